/*
 * Runs the two-panel screen that shows one TRAN on the left and its P&R lines on the right, with
 * the text helpers both panels use. krev70a opens the tables, draws and enters run(), which shows
 * the menu of the focused panel and passes the answer to handle_pa or handle_tran until one asks
 * to leave. The panels work from the current record of tr and from lines, a copy of its P&Rs in
 * which hl and top mark the highlight and the window. Code that changes the tables has to reload
 * that copy before drawing. Deletions go through commit(), which checks the result first, reruns
 * the dues engine and undoes the writes on failure.
 */
#include "transactions/krev70a_tran_screen.h"

#include <algorithm>
#include <cstdlib>
#include <exception>

#include "names/full_name.h"
#include "names/na_table.h"
#include "names/name_tables.h"
#include "platform/keys/keys.h"
#include "platform/table/table.h"
#include "platform/value/date_forms.h"
#include "platform/value/text.h"
#include "transactions/krev20a_overdue.h"
#include "transactions/krev71a_pr_entry.h"
#include "transactions/krev75a_content.h"
#include "transactions/krev7b_bulk.h"
#include "transactions/show_all.h"
#include "transactions/tran_trim.h"
#include "transactions/krev72a_tran_edit.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/error_handler.h"
#include "ui/fields.h"
#include "ui/menu.h"
#include "ui/scopes.h"
#include "ui/tables.h"

namespace krev::transactions {

using table::Table;

namespace {

// Where the screen draws.
constexpr int kFirstRow = 5, kLastRow = 19, kWindowRows = 15;
// Column 38 holds the delete mark or the group glyph and the line text starts at 39. The panel's
// left rule at 37 also carries the scroll marks.
constexpr int kMarkCol = 38, kLineCol = 39, kPanelLeft = 37;

constexpr char kVertical = '\xB3', kTopCorner = '\xDA', kBottomCorner = '\xC0';
constexpr char kScrollUp = '\x18', kScrollDown = '\x19';

// A value that is not text reads as empty, so callers can compare without testing the type.
std::string text_of(const Table& t, const std::string& field) {
  Value v = t.get(field);
  return v.is_text() ? v.text() : std::string();
}

// The slot that holds the "patron of" hooks.
struct PatronSlot {
  PatronNote note;
};

}  // namespace

void set_patron_note(ui::App& app, PatronNote note) {
  app.slots.set(std::make_shared<PatronSlot>(PatronSlot{std::move(note)}));
}

// Gives an empty note when none has been set.
PatronNote patron_note(const ui::App& app) {
  auto s = app.slots.get<PatronSlot>();
  return s ? s->note : PatronNote{};
}

// ---- Texts ----------------------------------------------------------------------------------

std::string amount_picture(Cents c, std::string_view picture) {
  // Fills the picture from right to left: each 9 takes a digit while any remain, a comma appears
  // only if digits are still to come, and unused places stay blank. 25000 in "99,999,999.99" gives
  // 250.00 behind seven blanks.
  const bool negative = c < 0;
  unsigned long long v = static_cast<unsigned long long>(negative ? -c : c);
  std::string digits = std::to_string(v);
  while (digits.size() < 3) digits.insert(0, "0");  // at least 0.00
  std::string out(picture.size(), ' ');
  int d = static_cast<int>(digits.size()) - 1;
  int last_digit_at = -1;
  for (int i = static_cast<int>(picture.size()) - 1; i >= 0; --i) {
    char p = picture[static_cast<size_t>(i)];
    if (p == '9') {
      if (d >= 0) {
        out[static_cast<size_t>(i)] = digits[static_cast<size_t>(d--)];
        last_digit_at = i;
      }
    } else if (p == '.') {
      out[static_cast<size_t>(i)] = '.';
    } else if (p == ',') {
      if (d >= 0) out[static_cast<size_t>(i)] = ',';
    } else {
      out[static_cast<size_t>(i)] = p;
    }
  }
  // Digits left over mean the amount is too wide, and the whole field turns to asterisks rather
  // than showing a shortened number.
  bool fits = d < 0;
  if (fits && negative) {
    // The minus goes directly left of the leading digit and may take the place of an unused comma.
    // An amount that fills the picture has no room for it and counts as too wide.
    if (last_digit_at <= 0) fits = false;
    else out[static_cast<size_t>(last_digit_at - 1)] = '-';
  }
  if (!fits) return std::string(picture.size(), '*');
  return out;
}

std::string months_text(std::string_view stat, Cents tot_due, int per, std::string_view stat_yymd,
                        std::string_view pd_to_yymd) {
  TranState st = tran_state(stat, tot_due);
  // Only the plain status state goes on to a months count; the others have a text of their own.
  if (st != TranState::Status) return state_text(st);
  // Without a period there is nothing to measure the distance against.
  if (per == 0) return "";
  long long m28;
  try {
    m28 = months28(stat_yymd, pd_to_yymd);
  } catch (const DuesError&) {
    // Dates the calculation refuses give no text instead of stopping the redraw.
    return "";
  }
  // Rounded to whole months, halves away from zero.
  long long n = (std::llabs(m28) + 14) / 28;
  // The rounding ran on the absolute value, so 42 and -42 twenty-eighths give 2 and -2, while 41
  // gives 1.
  if (m28 < 0) n = -n;
  std::string word;
  // Behind starts past half a period, ahead only past a whole one. With per 12, -6 and 12 show
  // nothing, -7 is behind and 13 is ahead.
  if (2 * n < -per) word = "MONTHS BEHIND";
  else if (n > per) word = "MONTHS AHEAD";
  else return "";
  long long a = std::llabs(n);
  std::string num = std::to_string(a);
  // One comma is enough, because a number of a million or more is over seven places with it and
  // becomes asterisks.
  if (num.size() > 3) num.insert(num.size() - 3, ",");
  if (num.size() > 7) num = std::string(7, '*');
  return pad_left(num, 7) + " " + word;
}

std::string pa_line_text(const Vars& vars, const PaLine& l) {
  std::string date = kr_dmmmy(vars, Value(l.yymd));
  std::string s = fit(date, 7) + amount_picture(l.amt, "99999,999.99") + "  " + fit(l.eff, 1) +
                  "  " + fit(l.ind, 1) + "  " + fit(l.sub, 5);
  const std::string via = trim(l.via);
  if (!via.empty() && fit(l.via, 6) != fit(l.mcode, 6)) s += " " + fit(l.via, 6);
  else s += std::string(7, ' ');
  return s;
}

std::string legend_text(const PaLine& l, std::string_view description) {
  const char eff = l.eff.empty() ? ' ' : l.eff[0];
  const char ind = l.ind.empty() ? ' ' : l.ind[0];
  std::string s = effect_name(eff);
  std::string kind = kind_name(ind);
  if (!trim(kind).empty()) s += ", " + kind;
  if (!trim(description).empty()) s += ", " + trim(description);
  // Both words are eight wide, so the right-aligned legend does not shift between a refund and a
  // payment. Rate lines get neither.
  if (eff != kRateEffect) s += l.amt < 0 ? " Refund " : " Payment";
  return s;
}

// Draws a bracket down the lines of one date: top corner, verticals, bottom corner. A line alone
// on its date gets a blank.
char group_glyph(bool same_prev, bool same_next) {
  if (same_prev && same_next) return kVertical;
  if (same_next) return kTopCorner;
  if (same_prev) return kBottomCorner;
  return ' ';
}

std::string error_list(const std::vector<std::string>& words, size_t limit) {
  std::string joined;
  for (const std::string& w : words) joined += w + ", ";
  // The limit is tested with the trailing comma and blank still on, so "A, B" counts as six. An
  // empty list comes out as a single full stop.
  if (joined.size() > limit) return "too many to detail.";
  if (joined.size() >= 2) joined.resize(joined.size() - 2);
  return joined + ".";
}

// Reads a typed amount into cents. Blank input is accepted as 0; on a refusal the function returns
// false and leaves out as it was.
bool parse_amount(std::string_view typed, Cents& out) {
  std::string s = trim(typed);
  if (s.empty()) {
    out = 0;
    return true;
  }
  bool negative = false;
  if (s[0] == '-') {
    negative = true;
    s.erase(0, 1);
  }
  Cents whole = 0, frac = 0;
  int places = 0, digits = 0;
  bool point = false;
  for (char ch : s) {
    if (ch == '.' && !point) {
      point = true;
    } else if (ch >= '0' && ch <= '9') {
      if (point) {
        if (++places > 2) return false;
        frac = frac * 10 + (ch - '0');
      } else {
        // Leading zeros count towards the seven places, which also keeps the sum far from
        // overflow.
        if (++digits > 7) return false;
        whole = whole * 10 + (ch - '0');
      }
    } else {
      return false;
    }
  }
  // Refuses a lone minus or point, while "4." and ".5" pass.
  if (digits == 0 && places == 0) return false;
  // Fills the decimals up to two places: "5.5" has frac 5, which becomes 50, so the result is 550.
  for (; places < 2; ++places) frac *= 10;
  Cents c = whole * 100 + frac;
  if (negative) c = -c;
  if (c > kMaxAmount10 || c < kMinAmount10) return false;
  out = c;
  return true;
}

std::string amount_entry(Cents c, size_t width) {
  const bool negative = c < 0;
  Cents a = negative ? -c : c;
  std::string cents = std::to_string(a % 100);
  if (cents.size() < 2) cents.insert(0, "0");
  std::string s = std::to_string(a / 100) + "." + cents;
  // The sign is added to the finished text because the whole part of -5 cents is 0 and would lose
  // it; the result is "-0.05".
  if (negative) s.insert(0, "-");
  return pad_left(s, width);
}

// ---- The screen -----------------------------------------------------------------------------

TranScreen::TranScreen(ui::App& a) : app(a) {}

std::string TranScreen::tr_text(const std::string& field) const { return text_of(*tr, field); }
Cents TranScreen::tr_cents(const std::string& field) const { return field_cents(*tr, field); }
long TranScreen::tran_recno() const { return tr->recno(); }

std::string TranScreen::stat_yymd() const { return fit(app.vars.text("m_sta_yymd"), 8); }
std::string TranScreen::working_yymd() const { return fit(app.vars.text("m_yymd"), 8); }
std::string TranScreen::working_dmmy() const { return fit(app.vars.text("m_dmmy"), 7); }

bool TranScreen::is_frozen_date(const std::string& yymd) const {
  return is_frozen(yymd, trim(app.vars.text("m_prf_yymd")));
}

DuesSettings TranScreen::dues_settings() const {
  DuesSettings s;
  s.stat_yymd = stat_yymd();
  s.working_dmmy = working_dmmy();
  s.hl_parec = static_cast<long>(app.vars.number("m_hl_parec"));
  s.patron = patron_note(app);
  return s;
}

void TranScreen::remember() {
  // open() seeks this key the next time, so it is left alone when there is no current TRAN.
  if (tr && !tr->eof()) app.vars.set("m_lkey", mcode() + cat());
}

// Tests the filter by going to the top under it. If no record passes, the filter goes together
// with its text and caption, so the title cannot announce a filter that is off. The record is put
// back either way.
void TranScreen::drop_empty_filter() {
  if (tr->filter().empty()) return;
  const long at = tr->recno();
  tr->go_top();
  if (tr->eof()) {
    tr->set_filter("");
    app.vars.set("m_par_tr", std::string());
    app.vars.set("m_par_tr_v", std::string());
  }
  tr->go_to(static_cast<uint32_t>(at));
}

// Returns the first N&A record for the code that is not marked deleted and whose aok is Y, N or D,
// or 0. On success na stays on that record; otherwise its old position returns. The order is
// restored in both cases.
long TranScreen::find_na(const std::string& code) const {
  if (!na || trim(code).empty()) return 0;
  const long at = na->recno();
  const int order = na->order();
  na->set_order(1);
  long found = 0;
  if (na->seek(Value(fit(code, 6)))) {
    // The seek lands on the first record of the code, which may be marked or have another aok, so
    // the ones after it are tried too.
    for (; !na->eof() && text_of(*na, "mcode") == fit(code, 6); na->skip(1)) {
      const std::string aok = text_of(*na, "aok");
      if (!na->deleted() && (aok == "Y" || aok == "N" || aok == "D")) {
        found = na->recno();
        break;
      }
    }
  }
  na->set_order(order);
  if (found == 0) na->go_to(static_cast<uint32_t>(at));
  return found;
}

std::string TranScreen::na_status(const std::string& code) const {
  long at = find_na(code);
  if (at == 0) return "";
  na->go_to(static_cast<uint32_t>(at));
  return text_of(*na, "aok");
}

bool TranScreen::na_has_status(const std::string& code, std::string_view statuses) const {
  std::string s = na_status(code);
  // A missing record gives an empty status, which matches nothing.
  return s.size() == 1 && statuses.find(s[0]) != std::string_view::npos;
}

std::string TranScreen::member_categories(const std::string& code) const {
  std::string out;
  // Walking kCategories fixes the order of the letters, whatever order the records stand in.
  for (char c : kCategories)
    if (find_tran(code, std::string(1, c)) != 0) out += c;
  return out;
}

long TranScreen::find_tran(const std::string& code, const std::string& letter) const {
  const long at = tr->recno();
  const std::string filter = tr->filter();
  // The filter could hide the TRAN sought, so it is lifted for the seek. Filter and record are put
  // back before returning, which lets the drawing code call this midway.
  if (!filter.empty()) tr->set_filter("");
  long found = 0;
  const std::string key = fit(code, 6) + fit(letter, 1);
  if (tr->seek(Value(key))) {
    for (; !tr->eof() && text_of(*tr, "mcode") + text_of(*tr, "cat") == key; tr->skip(1))
      if (!tr->deleted()) {
        found = tr->recno();
        break;
      }
  }
  if (!filter.empty()) tr->set_filter(filter);
  tr->go_to(static_cast<uint32_t>(at));
  return found;
}

// Copies the P&Rs of the current TRAN, including those marked deleted, since the screen shows them
// and can recall them. The walk moves pa, so callers that need it on the highlighted record must
// place it again.
void TranScreen::load_lines() {
  lines.clear();
  if (tr->eof()) return;
  const std::string key = mcode() + cat();
  pa->set_order(1);
  if (pa->seek(Value(key))) {
    for (; !pa->eof() && text_of(*pa, "mcode") + text_of(*pa, "cat") == key; pa->skip(1)) {
      PaLine l;
      l.mcode = text_of(*pa, "mcode");
      l.cat = text_of(*pa, "cat");
      l.yymd = text_of(*pa, "yymd");
      l.eff = text_of(*pa, "eff");
      l.ind = text_of(*pa, "ind");
      l.sub = text_of(*pa, "sub");
      l.via = text_of(*pa, "via");
      try {
        l.amt = field_cents(*pa, "amt");
      } catch (const table::TableError&) {
        // An unreadable amount shows as 0 and the line stays in the list.
        l.amt = 0;
      }
      l.marked = pa->deleted();
      l.recno = pa->recno();
      lines.push_back(std::move(l));
    }
  }
  const int n = static_cast<int>(lines.size());
  app.vars.set("m_beg_pa", n ? lines.front().recno : 0L);
  app.vars.set("m_end_pa", n ? lines.back().recno : 0L);
}

// Null when the list is empty. The pointer goes into lines, so it is no longer valid once
// load_lines() has run.
const PaLine* TranScreen::highlighted() const {
  if (hl < 0 || hl >= static_cast<int>(lines.size())) return nullptr;
  return &lines[static_cast<size_t>(hl)];
}

bool TranScreen::open() {
  for (const char* n : {"m_hl_parec", "m_hl_palin", "m_beg_pa", "m_end_pa", "m_top_pa", "m_bot_pa"})
    app.vars.set(n, 0);
  ui::kr_clear(app);
  ui::kr_close(app);
  ui::kr_use(app, kTranOpenText, "EX");
  tr = app.tables.current();
  const std::string filter = trim(app.vars.text("m_par_tr"));
  if (!filter.empty()) {
    try {
      tr->set_filter(filter);
    } catch (const table::TableError&) {
      // An expression the table refuses is dropped with its text and caption, and the screen opens
      // unfiltered.
      tr->set_filter("");
      app.vars.set("m_par_tr", std::string());
      app.vars.set("m_par_tr_v", std::string());
    }
  }
  drop_empty_filter();
  // Selecting area 0 takes a free work area, so the next table does not replace the one just
  // opened.
  app.tables.select(0);
  ui::kr_use(app, names::kNaOpenText, "EX");
  na = app.tables.current();
  app.tables.select(0);
  ui::kr_use(app, "krevnt index krevnt alias Nt", "EX");
  nt = app.tables.current();
  app.tables.select(0);
  ui::kr_use(app, kPaOpenText, "EX");
  pa = app.tables.current();
  pa->set_order(1);

  std::string key = trim(app.vars.text("m_lkey"));
  std::string sought = key;
  tr->set_order(1);
  // Cuts the key from the right until a seek succeeds: KELLS1M, then KELLS1, then KELLS, and so
  // on. When nothing matches, it starts at the first record. krev70a compares the result with the
  // full key and reports a miss.
  for (;;) {
    if (sought.empty()) {
      tr->go_top();
      break;
    }
    if (tr->seek(Value(sought))) break;
    if (sought.size() == 1) {
      tr->go_top();
      break;
    }
    sought.pop_back();
  }
  return !tr->eof();
}

// ---- Drawing --------------------------------------------------------------------------------

void TranScreen::draw(Focus f, long show_rec) {
  // Rebuilds the whole screen from the current TRAN. A positive show_rec names the P&R to
  // highlight; without a match the last line is taken.
  focus = f;
  const screen::Attr h = ui::colours::hdg(app);
  ui::kr_clear(app);
  const std::string caption = trim(app.vars.text("m_par_tr_v"));
  ui::kr_stit(app, 0, caption.empty() ? "*TRANs and P&Rs" : caption);
  ui::kr_box(app, 2, 2, 22, 35);
  ui::kr_box(app, 4, 2, 4, 35);
  ui::kr_box(app, 10, 2, 10, 35);
  ui::kr_box(app, 19, 2, 19, 35);
  ui::kr_box(app, 2, kPanelLeft, 22, 79);
  ui::kr_box(app, 4, kPanelLeft, 4, 79);
  ui::kr_box(app, 20, kPanelLeft, 20, 79);
  app.scr.say(3, 6, "T R A N S A C T I O N", h);
  app.scr.say(3, 43, "P A Y M E N T S  &  R A T E S", h);
  app.scr.say(4, kLineCol + 1, "dmy", h);
  app.scr.say(4, kLineCol + 15, "amt", h);
  app.scr.say(4, kLineCol + 20, "eff", h);
  app.scr.say(4, kLineCol + 24, "ind", h);
  app.scr.say(4, kLineCol + 28, "sub", h);
  app.scr.say(4, kLineCol + 34, "via", h);
  app.scr.say(5, 3, "mcode", h);
  app.scr.say(5, 11, "aok", h);
  app.scr.say(5, 15, "ccode", h);
  app.scr.say(5, 21, "state", h);
  app.scr.say(5, 27, "pcode", h);
  app.scr.say(8, 3, "comms", h);
  app.scr.say(8, 18, "flags", h);
  app.scr.say(11, 3, "cat", h);
  app.scr.say(11, 14, "copies", h);
  app.scr.say(11, 24, "from_dmy", h);
  app.scr.say(13, 20, "rate", h);
  app.scr.say(15, 3, "per", h);
  app.scr.say(15, 11, "patron", h);
  app.scr.say(15, 20, "cc_dd", h);
  app.scr.say(17, 3, "pd_to_dmy", h);
  app.scr.say(20, 3, "tot_due", h);
  app.scr.say(20, 18, "stat", h);
  app.scr.say(20, 24, "as at", h);
  app.scr.say(21, 39, "tot_amt", h);

  // Without a TRAN only the frame and the heads are drawn.
  if (tr->eof()) return;
  const screen::Attr nor = ui::colours::nor(app);
  const std::string code = mcode();
  app.scr.say(6, 3, code, f == Focus::tran ? ui::colours::inv(app) : nor);
  app.scr.say(6, 12, fit(tr_text("aok"), 1), nor);
  app.scr.say(6, 16, fit(tr_text("ccode"), 2), nor);
  app.scr.say(6, 21, fit(tr_text("state"), 3), nor);
  std::string pcode = trim(tr_text("pcode"));
  // A code of more than five characters is right-aligned in the eight places, a shorter one
  // left-aligned.
  app.scr.say(6, 27, pcode.size() > 5 ? pad_left(pcode, 8) : fit(pcode, 8), nor);
  app.scr.say(8, 9, fit(tr_text("comms"), 7), nor);
  // The flags, with ":?:" in the warning colour.
  const std::string flags = fit(tr_text("flags"), 30);
  app.scr.say(9, 3, flags, nor);
  // Paints over the plain flags written just before, once for each occurrence.
  for (size_t at = flags.find(":?:"); at != std::string::npos; at = flags.find(":?:", at + 1))
    app.scr.say(9, 3 + static_cast<int>(at), ":?:", ui::colours::fls(app));
  const char current = cat().empty() ? ' ' : cat()[0];
  draw_category_row(code, current);
  app.scr.say(13, 3, category_name(app.vars.text("m_cats"), current), nor);
  draw_values();

  // The window.
  load_lines();
  const int n = static_cast<int>(lines.size());
  int show = -1;
  for (int i = 0; i < n; ++i)
    if (show_rec > 0 && lines[static_cast<size_t>(i)].recno == show_rec) show = i;
  // Puts the chosen line on the bottom row, or higher when fewer than fifteen lines lead up to it.
  // With 20 lines and no choice, top is 5 and hl is 19; with the line at index 16 chosen, top is
  // 2. An empty list gives hl -1, which highlighted() turns into null.
  top = show >= 0 ? std::max(0, show - (kWindowRows - 1)) : std::max(0, n - kWindowRows);
  hl = show >= 0 ? show : std::min(n - 1, top + kWindowRows - 1);
  draw_window();
  if (f == Focus::pa) {
    // load_lines() left pa past the lines, so it is moved to the record under the highlight.
    if (const PaLine* l = highlighted()) pa->go_to(static_cast<uint32_t>(l->recno));
    draw_legend();
  }
}

void TranScreen::draw_category_row(const std::string& code, char current) {
  const screen::Attr nor = ui::colours::nor(app), h = ui::colours::hdg(app);
  app.scr.clear_rect(12, 3, 12, 11, nor);
  const std::string cats = member_categories(code);
  // The letter of the TRAN on show stands out in the normal colour against the heading colour of
  // the others.
  for (size_t i = 0; i < cats.size(); ++i)
    app.scr.say(12, 3 + static_cast<int>(i), std::string(1, cats[i]), cats[i] == current ? nor : h);
}

void TranScreen::draw_values() {
  const std::string code = mcode();
  draw_na_line(code);
  draw_tran_numbers();
}

void TranScreen::draw_na_line(const std::string& code) {
  const screen::Attr nor = ui::colours::nor(app), warn = ui::colours::fls(app);
  app.scr.clear_rect(7, 3, 7, 34, nor);
  const long at = find_na(code);
  if (at == 0) {
    app.scr.say(7, 3, "No N&A record", warn);
  } else {
    na->go_to(static_cast<uint32_t>(at));
    const std::string aok = text_of(*na, "aok");
    // Covers the TRAN's own aok, which draw() has already written here, so this has to come
    // second.
    if (aok != "Y") app.scr.say(6, 12, aok, warn);
    if (aok == "D") {
      app.scr.say(7, 3, "DELETED N&A", warn);
    } else {
      std::string line;
      try {
        line = names::kr_grt2(names::name_tables(app).noise, code, text_of(*na, "name"),
                              text_of(*na, "addr1"));
      } catch (const std::exception&) {
        // If the formatted line cannot be built, the bare name is shown instead.
        line = trim(text_of(*na, "name"));
      }
      app.scr.say(7, 3, fit(line, 32), nor);
    }
  }
}

void TranScreen::draw_tran_numbers() {
  const screen::Attr nor = ui::colours::nor(app), warn = ui::colours::fls(app);
  const std::string code = mcode();
  Value copies = tr->get("copies");
  app.scr.say(12, 16, copies.is_number() ? std::to_string(static_cast<int>(copies.number())) : " ",
              nor);
  app.scr.say(12, 24, fit(kr_dmmmy(app.vars, Value(tr_text("from_yymd"))), 7), nor);
  Cents rate = 0, tot_due = 0, tot_amt = 0;
  try {
    // The first amount that fails leaves itself and those after it at 0.
    rate = tr_cents("rate");
    tot_due = tr_cents("tot_due");
    tot_amt = tr_cents("tot_amt");
  } catch (const table::TableError&) {
  }
  Value perv = tr->get("per");
  const int per = perv.is_number() ? static_cast<int>(perv.number()) : 12;
  app.scr.say(14, 20, fit(trim(amount_picture(rate, "9,999,999.99")), 12), nor);
  app.scr.say(16, 3, period_name(per), nor);
  const std::string patron = tr_text("patron");
  // A TRAN that is its own patron shows a blank.
  app.scr.say(16, 11, fit(patron, 6) == fit(code, 6) ? std::string(6, ' ') : fit(patron, 6), nor);
  app.scr.say(16, 20, fit(tr_text("cc_dd"), 2), nor);
  const std::string pd_to = tr_text("pd_to_yymd");
  app.scr.say(18, 3, fit(kr_dmmmy(app.vars, Value(pd_to)), 7), nor);
  // months_text() may return nothing, and a text from the previous state would then remain.
  app.scr.clear_rect(18, 11, 18, 34, nor);
  app.scr.say(18, 11, months_text(tr_text("stat"), tot_due, per, stat_yymd(), pd_to), warn);
  app.scr.say(21, 3, fit(trim(amount_picture(tot_due, "99,999,999.99")), 13), nor);
  app.scr.say(21, 19, fit(tr_text("stat"), 2), nor);
  // The status is labelled with the stat-date the engine worked it out at.
  app.scr.say(21, 24, fit(kr_dmmmy(app.vars, Value(stat_yymd())), 7), nor);
  app.scr.say(21, 47, amount_picture(tot_amt, "99999,999.99"), nor);
}

void TranScreen::draw_window() {
  const screen::Attr nor = ui::colours::nor(app), h = ui::colours::hdg(app),
                     warn = ui::colours::fls(app), inv = ui::colours::inv(app);
  const int n = static_cast<int>(lines.size());
  // Clears the full width first, since a reload can leave fewer lines than were drawn before.
  app.scr.clear_rect(kFirstRow, kMarkCol, kLastRow, 78, nor);
  const std::string stat = stat_yymd();
  int bottom = -1;
  for (int i = top; i < n && i < top + kWindowRows; ++i) {
    const PaLine& l = lines[static_cast<size_t>(i)];
    const int row = kFirstRow + (i - top);
    // Lines of one TRAN: the same mcode + cat + yymd is the same date.
    const bool same_prev = i > 0 && lines[static_cast<size_t>(i - 1)].yymd == l.yymd;
    const bool same_next = i + 1 < n && lines[static_cast<size_t>(i + 1)].yymd == l.yymd;
    // The delete mark takes the place of the group glyph, so a marked line interrupts the bracket.
    if (l.marked) app.scr.say(row, kMarkCol, "*", warn);
    else app.scr.say(row, kMarkCol, std::string(1, group_glyph(same_prev, same_next)), nor);
    screen::Attr a = nor;
    if (l.yymd > stat) a = h;
    else if (l.eff == "/" && l.amt == 0 && period_months(l.sub) != 0) a = warn;
    // Comes last so that the highlight wins over the date and warning colours; with the focus on
    // the TRAN no line is inverted.
    if (i == hl && focus == Focus::pa) a = inv;
    app.scr.say(row, kLineCol, pa_line_text(app.vars, l), a);
    bottom = i;
  }
  // The scroll marks on the panel's left rule.
  app.scr.say(kFirstRow, kPanelLeft, std::string(1, top > 0 ? kScrollUp : kVertical), h);
  for (int r = kFirstRow + 1; r < kLastRow; ++r) app.scr.say(r, kPanelLeft, std::string(1, kVertical), h);
  app.scr.say(kLastRow, kPanelLeft, std::string(1, top + kWindowRows < n ? kScrollDown : kVertical), h);
  // Publishes the window for code that works through the variables. dues_settings() reads
  // m_hl_parec back for the engine, so it is only as fresh as the last call here.
  app.vars.set("m_top_pa", n ? lines[static_cast<size_t>(top)].recno : 0L);
  app.vars.set("m_bot_pa", bottom >= 0 ? lines[static_cast<size_t>(bottom)].recno : 0L);
  const PaLine* l = highlighted();
  app.vars.set("m_hl_parec", l ? l->recno : 0L);
  app.vars.set("m_hl_palin", l ? static_cast<long>(kFirstRow + hl - top) : 0L);
}

void TranScreen::draw_legend() {
  const screen::Attr nor = ui::colours::nor(app);
  app.scr.clear_rect(1, 0, 1, 79, nor);
  const PaLine* l = highlighted();
  // Row 1 is already cleared, so an empty list leaves no old legend behind.
  if (!l) return;
  std::string description;
  const std::string code = text_centre_code(l->sub);
  if (!trim(code).empty() && l->eff != "/") {
    // The lookup may select another area, and the old one is selected again below whether it
    // succeeds or fails.
    const int area = app.tables.selected();
    try {
      Table* cf = app.tables.find("Cf");
      // Opened at the first line that needs it and then found by its alias.
      if (!cf) {
        app.tables.select(0);
        cf = &ui::open_direct(app, "krevcf index krevcf alias Cf", false);
      }
      if (cf->seek(Value(code))) description = trim(text_of(*cf, "cf_ln1"));
    } catch (const std::exception&) {
      description.clear();
    }
    app.tables.select(area);
  }
  const std::string s = legend_text(*l, description);
  // Right-aligned on a fixed end column: a 20-character legend without a description runs from 52
  // to 71. A longer one than fits starts at column 0.
  const int end = description.empty() ? 71 : 76;
  app.scr.say(1, std::max(0, end - static_cast<int>(s.size()) + 1), s, nor);
}

// ---- Menus and keys -------------------------------------------------------------------------

std::string TranScreen::pa_menu() const {
  const int n = static_cast<int>(lines.size());
  // The comparisons make an empty list, with hl -1 and no lines, both first and last.
  const bool first = hl <= 0, last = hl >= n - 1, on_top = hl == top;
  const PaLine* l = highlighted();
  // The same test as in handle_pa(), which rings the bell for C on other lines; the two have to
  // change together.
  const bool calc = l && l->eff == "N";
  std::string m;
  m += last ? "|" : "^";
  m += ui::glyph::kDown;
  m += "pg";
  m += first ? "|" : "^";
  m += ui::glyph::kUp;
  m += " ^";
  m += ui::glyph::kLeft;
  m += "^";
  m += ui::glyph::kRight;
  m += "  ^Add  ";
  m += on_top ? "|" : "^";
  m += "Bar-to-top  ";
  m += calc ? "^Calculate" : "Calculate";
  m += "  ^Del  ^Mod  ^Show-all  ^Trim  e~Xit";
  return m;
}

std::string TranScreen::tran_menu() const {
  std::string m = "^";
  m += ui::glyph::kDown;
  m += "^";
  m += ui::glyph::kUp;
  m += "^";
  m += ui::glyph::kLeft;
  m += "^";
  m += ui::glyph::kRight;
  m += "  ^Add  ^Bulk  ^Content  ";
  // Del loses its mark when stat is blank, matching the refusal in handle_tran().
  m += trim(tr_text("stat")).empty() ? "Del" : "^Del";
  m += "  ^Find  ^Mod  ^Overdues  ^Trim  e~Xit";
  return m;
}

void TranScreen::run() {
  for (;;) {
    // The last operation may have changed the only TRAN that passed the filter, so it is tested
    // before each TRAN menu.
    if (focus == Focus::tran) drop_empty_filter();
    // The menu line is drawn afresh: a redraw or an operation may have cleared row 24.
    app.vars.set("m_prv_msg", std::string());
    ui::krevmsg(app, focus == Focus::pa ? pa_menu() : tran_menu());
    const std::string opt = app.vars.text("m_opt");
    // An empty answer leaves the screen, as X does.
    const char k = opt.empty() ? 'X' : opt[0];
    if (k == 'X') break;
    // The handlers return true only to leave the screen; a refused or finished choice returns
    // false and the menu comes back.
    const bool leave = focus == Focus::pa ? handle_pa(k) : handle_tran(k);
    if (leave) break;
  }
}

bool TranScreen::handle_pa(char k) {
  switch (k) {
    case 'C': {
      const PaLine* l = highlighted();
      if (!l || l->eff != "N") {
        ui::ring_bell(app);
        return false;
      }
      // The question comes up only for a frozen date, and any answer but Yes leaves the P&R
      // untouched.
      if (is_frozen_date(l->yymd) && !frozen_prompt()) return false;
      krev71a(*this, 'C');
      ui::kr_flush(app);
      return false;
    }
    case 'S': krev81a(*this); return false;
    case 'T':
      krev78a(*this);
      ui::kr_flush(app);
      return false;
    // The arrow pointing away from the other panel leaves the screen: Right here, Left in
    // handle_tran().
    case ui::glyph::kRight: return true;
    case ui::glyph::kLeft: switch_panels(); return false;
    case 'A':
      krev71a(*this, 'A');
      ui::kr_flush(app);
      return false;
    case 'M': {
      const PaLine* l = highlighted();
      if (!l) {
        ui::ring_bell(app);
        return false;
      }
      if (is_frozen_date(l->yymd) && !frozen_prompt()) return false;
      krev71a(*this, 'M');
      ui::kr_flush(app);
      return false;
    }
    case 'D':
      pr_delete();
      ui::kr_flush(app);
      return false;
    // Vertical moves and Bar-to-top end up here, and unknown keys get their bell from
    // move_highlight().
    default: move_highlight(k); return false;
  }
}

bool TranScreen::handle_tran(char k) {
  switch (k) {
    case 'B': bulk_choice(*this); return false;
    case 'C': krev75a(*this); return false;
    case 'O': krev20a(*this); return false;
    case 'T':
      krev78a(*this);
      ui::kr_flush(app);
      return false;
    case ui::glyph::kLeft: return true;
    case ui::glyph::kRight: switch_panels(); return false;
    case ui::glyph::kDown: next_tran(true); return false;
    case ui::glyph::kUp: next_tran(false); return false;
    case 'A':
      krev72a(*this);
      ui::kr_flush(app);
      return false;
    case 'M':
      krev72b(*this);
      ui::kr_flush(app);
      return false;
    case 'D':
      if (trim(tr_text("stat")).empty()) {
        ui::ring_bell(app);
        return false;
      }
      krev73a_tran(*this);
      ui::kr_flush(app);
      return false;
    case 'F': find(); return false;
    default: ui::ring_bell(app); return false;
  }
}

bool TranScreen::frozen_prompt() {
  ui::krevmsg(app, "*P&R is frozen!  Do you want to proceed anyway?  ^Yes?  ~No?");
  // Escape counts as No even if m_opt holds "Y".
  return app.vars.text("m_opt") == "Y" && app.kb.last_key() != keys::kEsc;
}

void TranScreen::switch_panels() {
  const screen::Attr nor = ui::colours::nor(app);
  if (focus == Focus::pa) {
    // Set before drawing, because draw_window() inverts the highlighted line only while the focus
    // is on the P&Rs.
    focus = Focus::tran;
    draw_window();
    app.scr.clear_rect(1, 0, 1, 79, nor);
    app.scr.say(6, 3, mcode(), ui::colours::inv(app));
  } else {
    focus = Focus::pa;
    app.scr.say(6, 3, mcode(), nor);
    if (const PaLine* l = highlighted()) pa->go_to(static_cast<uint32_t>(l->recno));
    draw_window();
    draw_legend();
  }
}

void TranScreen::move_highlight(char k) {
  const int n = static_cast<int>(lines.size());
  if (n == 0) return;
  // The row before the move decides whether the highlight only shifts or the window scrolls.
  const int row = kFirstRow + hl - top;
  const int old_hl = hl, old_top = top;
  switch (k) {
    case ui::glyph::kUp:
      if (hl > 0) {
        if (row > kFirstRow) {
          --hl;
        } else {
          --hl;
          top = hl;
        }
      }
      break;
    case ui::glyph::kDown:
      if (hl < n - 1) {
        ++hl;
        // Scrolls just enough to keep the new line on the bottom row.
        if (row >= kLastRow) top = hl - (kWindowRows - 1);
      }
      break;
    // Brings the highlighted line to the first row; near the end of the list the rows below stay
    // empty.
    case 'B': top = hl; break;
    case ui::glyph::kPgUp:
      if (hl > 0) {
        // The first press goes to the top of the window, the next one goes back 14 lines, so that
        // one line stays in view.
        if (row > kFirstRow) hl = top;
        else hl = top = std::max(0, top - (kWindowRows - 1));
      }
      break;
    case ui::glyph::kPgDn:
      if (hl < n - 1) {
        if (row < kLastRow) {
          hl = std::min(n - 1, top + kWindowRows - 1);
        } else {
          // The old bottom line becomes the top one. With 40 lines, top 0 and hl 14, this gives
          // top 14 and hl 28.
          top = top + kWindowRows - 1;
          hl = std::min(n - 1, top + kWindowRows - 1);
        }
      }
      break;
    default: ui::ring_bell(app); return;
  }
  // A key that changes nothing, such as Up on the first line, costs no redraw.
  if (hl == old_hl && top == old_top) return;
  draw_window();
  if (const PaLine* l = highlighted()) pa->go_to(static_cast<uint32_t>(l->recno));
  draw_legend();
}

void TranScreen::next_tran(bool down) {
  const long at = tr->recno();
  tr->skip(down ? 1 : -1);
  if (tr->eof() || tr->bof()) {
    // Going past either end continues at the other.
    if (down) tr->go_top();
    else tr->go_bottom();
  }
  // Back on the same record means there is no other TRAN to show, under the filter if one is set.
  if (tr->recno() == at) {
    ui::ring_bell(app);
    return;
  }
  remember();
  draw(Focus::tran);
}

void TranScreen::find() {
  std::string entry = fit(mcode() + cat(), 7);
  app.scr.clear_rect(24, 0, 24, 79, ui::colours::nor(app));
  app.scr.say(24, 1, "Please enter MCODE + CATegory to find", ui::colours::hdg(app));
  app.vars.set("m_cmenu", std::string());
  {
    ui::Form form(app);
    form.text(24, 40, entry, 7).name("lfind").capitals();
    if (ui::kr_read(app, form) == ui::ReadEnd::escape) {
      // The prompt has overwritten row 24, so the screen is redrawn even though nothing was
      // sought.
      draw(Focus::tran);
      return;
    }
  }
  std::string key = trim(entry);
  // Kept apart from key so that the check after the search uses what was typed.
  const std::string typed = key;
  const int area = app.tables.selected();
  // The search is run with the TRAN area selected, and the earlier area comes back afterwards.
  app.tables.select("Tr");
  ui::kr_fnd(app, "*", key);
  app.tables.select(area);
  if (tr->eof()) tr->go_top();
  const std::string found = mcode() + cat();
  // A partial entry is enough: "KEL" is satisfied by KELLS1M. The bell tells that the TRAN shown
  // does not begin with the entry.
  if (found.compare(0, typed.size(), typed) != 0) ui::ring_bell(app);
  remember();
  draw(Focus::tran);
}

// Switches the delete mark of the highlighted P&R: a live line is marked, a marked one recalled.
void TranScreen::pr_delete() {
  const PaLine* l = highlighted();
  if (!l) {
    ui::ring_bell(app);
    return;
  }
  if (is_frozen_date(l->yymd) && !frozen_prompt()) return;
  // Copied now because reloading the lines below makes l invalid.
  const long rec = l->recno;
  const bool marked = l->marked;
  std::vector<DuesLine> projected;
  int live = 0;
  for (const PaLine& o : lines) {
    // Builds the lines as they will count afterwards: the chosen one is in only if it is marked
    // now, the others only if they are not.
    const bool counts = o.recno == rec ? marked : !o.marked;
    if (!o.marked) ++live;
    if (counts) projected.push_back(DuesLine{o.yymd, o.eff.empty() ? ' ' : o.eff[0], o.sub, o.amt});
  }
  // The last live line cannot be marked, so a TRAN keeps at least one; recalling is not limited.
  if (!marked && live <= 1) {
    ui::ring_bell(app);
    return;
  }
  const bool ok = commit(
      tran_recno(),
      [&](Change& c) {
        pa->go_to(static_cast<uint32_t>(rec));
        if (marked) {
          pa->recall();
          // Added right after the write, so commit() reverses only what was done. It moves pa
          // again because other steps may have moved it.
          c.undo.push_back([this, rec] {
            pa->go_to(static_cast<uint32_t>(rec));
            pa->delete_record();
          });
        } else {
          pa->delete_record();
          c.undo.push_back([this, rec] {
            pa->go_to(static_cast<uint32_t>(rec));
            pa->recall();
          });
        }
      },
      &projected);
  (void)ok;
  // Reloaded whether or not the change went through. A marked line stays in the list, so hl still
  // points at the same P&R.
  load_lines();
  draw_values();
  draw_window();
  if (const PaLine* h = highlighted()) pa->go_to(static_cast<uint32_t>(h->recno));
  draw_legend();
}

// ---- Changes --------------------------------------------------------------------------------

void TranScreen::run_engine(long tran_recno) {
  // The engine works on the current TRAN. The record is set again after it, so that the replace
  // below reaches the right one.
  tr->go_to(static_cast<uint32_t>(tran_recno));
  DuesOutcome o = run_dues(*tr, *pa, na, dues_settings());
  tr->go_to(static_cast<uint32_t>(tran_recno));
  // The engine revives a deleted member but leaves the TRAN's copy of the status letter.
  if (o.na == NaChange::Revived && tr_text("aok") != "N") tr->replace("aok", Value(std::string("N")));
}

// Carries out a change as a whole: the projected lines are tried first, then the writes run, then
// the engine. A failure in either of the last two undoes the writes, shows the reason and returns
// false. Without projected lines the trial is skipped.
bool TranScreen::commit(long tran_recno, const std::function<void(Change&)>& writes,
                        const std::vector<DuesLine>* projected, bool engine) {
  if (projected) {
    try {
      (void)compute_dues(*projected, stat_yymd());
    } catch (const DuesError& e) {
      ui::kr_pop_e(app, std::string("The change was not made: ") + e.what());
      return false;
    }
  }
  // The TRAN's fields that the engine writes, put back when a later write (the N&A's) fails.
  std::vector<std::pair<std::string, Value>> tran_before;
  // A record number of 0 takes no snapshot, so no TRAN fields are put back on failure.
  if (tran_recno > 0) {
    tr->go_to(static_cast<uint32_t>(tran_recno));
    for (const char* f : {"from_yymd", "rate", "per", "pd_to_yymd", "tot_due", "stat", "tot_amt",
                          "aok", "ccode", "flags"})
      tran_before.emplace_back(f, tr->get(f));
  }
  Change c;
  try {
    writes(c);
    if (engine) run_engine(tran_recno);
    return true;
  } catch (const std::exception& e) {
    // Newest first, so each step finds the state it was written for. An undo that throws does not
    // keep the rest from running.
    for (auto it = c.undo.rbegin(); it != c.undo.rend(); ++it) {
      try {
        (*it)();
      } catch (...) {
      }
    }
    try {
      tr->go_to(static_cast<uint32_t>(tran_recno));
      // Comes after the undo steps, so the saved values are what remains.
      if (!tran_before.empty() && !tr->eof()) tr->replace(tran_before);
    } catch (...) {
    }
    ui::kr_pop_e(app, std::string("The change was not made: ") + e.what());
    return false;
  }
}

void krev70a(ui::App& app) {
  ui::ModuleScope module(app, "krev70a");
  // Noted before open(), while the last key is still the one that led here.
  const bool by_right = app.kb.last_key() == keys::kRight;
  TranScreen s(app);
  const bool any = s.open();
  if (!any) {
    ui::kr_pop_m(app, "There are no TRANsactions in this folder.");
    ui::kr_close(app);
    return;
  }
  const std::string key = trim(app.vars.text("m_lkey"));
  const std::string found = s.mcode() + s.cat();
  TranScreen::Focus f = TranScreen::Focus::pa;
  // The bell tells that open() had to settle for another TRAN than the remembered one, and the
  // focus goes to the TRAN panel. An empty key matches any record.
  if (found.compare(0, key.size(), key) != 0) {
    ui::ring_bell(app);
    f = TranScreen::Focus::tran;
  } else if (by_right) {
    f = TranScreen::Focus::tran;
  }
  s.draw(f);
  s.run();
  // Needs the current TRAN, so it has to come before the tables are closed.
  s.remember();
  ui::kr_close(app);
}

}  // namespace krev::transactions
