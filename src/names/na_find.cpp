/*
 * Finds N&As in three ways: Find by the start of a code or alias, with a pick list when several
 * fit; Look for characters anywhere in a record as shown or in its notes; and Content, a typed
 * condition that stays on as a filter. They move the open table Na to a record and then have
 * krevna3 show it. Alias records are rows of the same table with a lower-case aok and the target's
 * code in the name, so the searches skip or resolve them. The filter is kept twice, in m_par_na
 * and on the table, and the two must change together.
 */
#include "names/na_find.h"

#include <algorithm>
#include <stdexcept>

#include "names/krevna0_na_screen.h"
#include "names/na_table.h"
#include "names/patron_notes.h"
#include "platform/keys/keys.h"
#include "platform/table/table.h"
#include "platform/table/workareas.h"
#include "platform/value/date_forms.h"
#include "platform/value/text.h"
#include "query/condition.h"
#include "ui/browse.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/fields.h"
#include "ui/menu.h"
#include "ui/scopes.h"

namespace krev::names {

using table::Table;

namespace {

constexpr int kRow = NaPlaces::menu_row;
constexpr int kPickFirst = 4, kPickLines = 23;
constexpr char kBar = '\xC4';
// Stands between the fields of the look text, so that a match does not run from the end of one
// field into the next.
constexpr char kFieldEnd = '\x98';
// Joined to a content filter so that alias records (aok y, n or d) still pass it; code that walks
// the filtered table has to step over them itself.
const char* const kKeepAliases = " or aok$[ynd]";

std::string text(const Table& t, const char* field) {
  Value v = t.get(field);
  return v.is_text() ? v.text() : std::string();
}

bool begins(const std::string& s, const std::string& key) { return s.compare(0, key.size(), key) == 0; }

bool alias_here(const Table& t) {
  const std::string aok = text(t, "aok");
  return !aok.empty() && is_lower(static_cast<unsigned char>(aok[0]));
}

void first_real(Table& t) {
  t.go_top();
  while (!t.eof() && alias_here(t)) t.skip();
}

Table* na(ui::App& app) { return app.tables.find("Na"); }

void prompt_row(ui::App& app, const std::string& text) {
  app.scr.clear_rect(kRow, 0, kRow, NaPlaces::cols - 1, ui::colours::nor(app));
  app.scr.say(kRow, 0, text, ui::colours::hdg(app));
}

// The real N&As of T that meet CONDITION, counted in record order; throws when it cannot be
// evaluated. T is left without a filter, in the order it had.
long count_meeting(Table& t, const std::string& condition) {
  const int order = t.order();
  // Also runs when the condition throws, so a caller that catches the error finds no filter left
  // behind. The record position is not put back: callers have to move the table afterwards.
  ui::OnExit put_back([&] {
    t.set_filter("");
    t.set_order(order);
  });
  t.set_order(0);
  t.set_filter(condition);
  long n = 0;
  for (t.go_top(); !t.eof(); t.skip())
    if (!alias_here(t)) ++n;
  return n;
}

std::string country_name(ui::App& app, const std::string& ccode) {
  return rtrim(country_name_and_idd(app, ccode).first);
}

}  // namespace

// Decides under which code a candidate stands in the list. The first four characters of the code,
// less dots, are compared with the key over the shorter length: LEE.J1 with key LEE.J compares LEE
// and stands under its own code. SMITJ1 with key JON does not fit, so its first alias beginning
// with JON is used, or its own code when there is none.
std::string find_sort_key(const NaRecord& rec, const std::string& key) {
  std::string surname;
  for (char c : rec.mcode.substr(0, 4))
    if (c != '.') surname += c;
  surname = rtrim(surname);
  const size_t common = std::min(surname.size(), key.size());
  if (!surname.empty() && surname.compare(0, common, key, 0, common) == 0) return rec.mcode;
  for (const std::string* a : {&rec.alias1, &rec.alias2, &rec.alias3})
    if (!is_blank(*a) && begins(*a, key)) return *a;
  return rec.mcode;
}

std::string count_text(long n) {
  std::string digits = std::to_string(n < 0 ? -n : n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in when the digits still to come are a multiple of three: 1234567 gets one
    // before the 2 and one before the 5.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return n < 0 ? "-" + out : out;
}

// Builds the text much as the screen shows it, so that users find what they can read there: Town @
// with postcode 3000 becomes Town 3000, comm lines lose their kind letter and the date takes its
// display form. A date that does not convert leaves an empty part.
std::string look_text(const Vars& vars, const NaRecord& rec, const std::string& cname) {
  std::vector<std::string> parts = {rec.mcode, rec.alias1, rec.alias2, rec.alias3, rec.name};
  bool at_done = false;
  for (const std::string* line : {&rec.addr1, &rec.addr2, &rec.addr3, &rec.addr4}) {
    std::string l = rtrim(*line);
    const size_t at = l.find('@');
    if (!at_done && at != std::string::npos) {
      l.replace(at, 1, trim(rec.pcode));
      at_done = true;
    }
    parts.push_back(trim(l));
  }
  parts.push_back(trim(cname));
  for (const std::string& c : rec.comm) parts.push_back(trim(c.size() > 1 ? c.substr(1) : std::string()));
  parts.push_back(rec.cen);
  parts.push_back(trim(rec.flags));
  const Value d = krevdnum(vars, Value(rec.hit_yymd));
  parts.push_back(d.is_date() ? kr_dmmmy(vars, d) : std::string());
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += kFieldEnd;
    out += parts[i];
  }
  return out;
}

// The caption carries the typed text after a colon and a blank, as in "1,234 N&As: " and the
// condition. krevnav cuts it there to offer the text again, so both must keep to this form.
void set_content_filter(ui::App& app, const std::string& typed, const std::string& rewritten, long count) {
  app.vars.set("m_par_na_v", count_text(count) + " N&As: " + trim(typed));
  app.vars.set("m_par_na", rewritten + kKeepAliases);
  if (Table* t = na(app)) t->set_filter(rewritten + kKeepAliases);
}

void clear_content_filter(ui::App& app) {
  app.vars.set("m_par_na", std::string());
  app.vars.set("m_par_na_v", std::string());
  if (Table* t = na(app)) t->set_filter("");
}

// ---- The pick list ------------------------------------------------------------------------

size_t krevna7a(ui::App& app, const std::vector<FindCandidate>& candidates, const std::string& key) {
  ui::ModuleScope scope(app, "krevna7a");
  const int n = static_cast<int>(candidates.size());
  // This is 22, both the number of the bottom line and the step of a page, so one line stays in
  // view from page to page.
  const int page = kPickLines - 1;
  int top = 0, line = 0;
  const screen::Attr nor = ui::colours::nor(app), hdg = ui::colours::hdg(app), inv = ui::colours::inv(app);
  for (;;) {
    const int cur = top + line;
    ui::kr_clear(app);
    const std::string title = key + "  <--------- MCODEs & ALAISes found using this key";
    app.scr.say(0, std::max(0, (80 - static_cast<int>(title.size())) / 2), title, hdg);
    app.scr.say(2, 0, "        NAME, ADDR1, ADDR2                                           CC PCODE   ", hdg);
    app.scr.say(3, 0, std::string(80, kBar), hdg);
    app.scr.say(28, 0, std::string(80, kBar), hdg);
    for (int i = 0; i < kPickLines && top + i < n; ++i) {
      const FindCandidate& c = candidates[static_cast<size_t>(top + i)];
      std::string who = rtrim(c.rec.name);
      for (const std::string* a : {&c.rec.addr1, &c.rec.addr2})
        if (!is_blank(*a)) who += ", " + rtrim(*a);
      who.erase(std::remove(who.begin(), who.end(), '@'), who.end());
      const bool off = c.rec.aok == "N" || c.rec.aok == "D";
      const std::string l = fit(c.sort_key, 6) + (off ? " *" : "  ") + fit(who, 60) + " " + fit(c.rec.ccode, 2) +
                            " " + c.rec.pcode;
      app.scr.say(kPickFirst + i, 0, l, i == line ? inv : nor);
    }
    const bool last = cur >= n - 1, first = cur <= 0;
    const char* down = last ? "|" : "^";
    const char* up = first ? "|" : "^";
    const std::string msg = std::string(down) + "U" + up + ui::glyph::kUp + "  " + down + "Upg" + up + ui::glyph::kUp +
                            "  " + (line == 0 ? "|" : "^") + "Bar-to-top  ^Set-content-&-exit  e~Xit";
    app.vars.set("m_prv_msg", std::string());
    ui::krevmsg(app, msg, kRow, 1, 79);
    const std::string opt = app.vars.text("m_opt");
    const char k = opt.empty() ? 'X' : opt[0];
    switch (k) {
      case ui::glyph::kDown:
        if (last) break;
        if (line < page) ++line;
        else ++top;
        break;
      case ui::glyph::kUp:
        if (first) break;
        if (line > 0) --line;
        else --top;
        break;
      case ui::glyph::kPgDn:
        if (last) break;
        // The first press takes the bar to the bottom line, the next makes that line the top one.
        // With 50 candidates the bar goes from 0 to 22, then 44, then 49, where the min holds it
        // on the last.
        if (line == page) top = cur;
        line = std::min(page, n - 1 - top);
        break;
      case ui::glyph::kPgUp:
        if (first) break;
        if (line == 0) top = std::max(0, top - page);
        line = 0;
        break;
      case 'B':
        top = cur;
        line = 0;
        break;
      case 'S': {
        Table* t = na(app);
        // The key goes into the condition between [ and ], so a ] inside it would end the text
        // early.
        if (!t || key.find(']') != std::string::npos) {
          ui::ring_bell(app);
          break;
        }
        // The slash ties the key to the start of a code: /SMI is found in /SMITJ1, while /MIT is
        // not. With a key of five characters the condition has 53 characters and fits the 60 that
        // krevnav lets the user edit.
        const std::string condition = "[/" + key + "] $ [/]+mcode+[/]+alias1+[/]+alias2+[/]+alias3";
        long count = 0;
        try {
          count = count_meeting(*t, condition);
        } catch (const std::exception&) {
          ui::ring_bell(app);
          break;
        }
        set_content_filter(app, condition, condition, count);
        return static_cast<size_t>(cur);
      }
      default: return static_cast<size_t>(cur);
    }
  }
}

// ---- Find ---------------------------------------------------------------------------------

void krevna7(ui::App& app) {
  ui::ModuleScope scope(app, "krevna7");
  Table* t = na(app);
  if (!t) return;
  app.tables.select("Na");
  std::string typed(5, ' ');
  {
    const std::string p = "   Please enter MCODE to find";
    prompt_row(app, p);
    ui::Form f(app);
    f.text(kRow, static_cast<double>(p.size()) + 1, typed, 5).capitals();
    if (ui::kr_read(app, f) == ui::ReadEnd::escape) return;
  }
  typed = fit(upper(typed), 5);
  app.vars.set("mkey", typed);
  const std::string typed_key = rtrim(typed);
  // A blank entry becomes a key of one blank, because begins would accept every record for an
  // empty key.
  std::string key = typed_key.empty() ? std::string(" ") : typed_key;

  // The record reached: the key shortened while it finds nothing, or only obsolete alias records.
  t->seek(Value(key));
  // When no code fits SMITX, the key becomes SMIT, then SMI and so on. Aliases of status n are
  // passed over, and the record after them counts only if it still begins with the key.
  for (;;) {
    if (!t->eof() && text(*t, "aok") != "n") break;
    if (!t->eof()) {
      while (!t->eof() && text(*t, "aok") == "n") t->skip();
      if (!t->eof() && begins(text(*t, "mcode"), key)) break;
    }
    if (key.size() > 1) {
      key.pop_back();
      t->seek(Value(key));
      continue;
    }
    t->go_top();
    while (!t->eof() && text(*t, "aok") == "n") t->skip();
    key = t->eof() ? std::string(" ") : text(*t, "mcode").substr(0, 1);
    break;
  }

  auto go_code = [&](const std::string& code) {
    if (is_blank(code) || !t->seek(Value(fit(code, 6))) || alias_here(*t)) first_real(*t);
  };

  const NaRecord reached = read_na(*t);
  const long reached_no = t->recno();
  if (!t->eof() && !is_alias(reached)) {
    // Looks at the next record: if it does not begin with the key, the match stands alone and
    // needs no list. The table has to go back before krevna3 shows it.
    t->skip();
    const bool more = !t->eof() && begins(text(*t, "mcode"), key);
    t->go_to(static_cast<uint32_t>(reached_no));
    if (!more) {
      if (typed_key.empty() || !begins(reached.mcode, typed_key)) ui::ring_bell(app);
      krevna3(app);
      return;
    }
  }

  // The candidates: every record from the one reached on whose code begins with the key, each
  // alias replaced by its target; every real N&A once.
  std::vector<NaRecord> rows;
  // All rows are read before an alias is followed, because the seek for a target moves the table
  // and would break this walk.
  for (; !t->eof() && begins(text(*t, "mcode"), key); t->skip()) rows.push_back(read_na(*t));
  std::vector<NaRecord> kept;
  // Looks in ROWS as well as KEPT, so that an alias does not add an N&A whose own row comes later.
  auto listed = [&](const std::string& code) {
    for (const NaRecord& r : kept)
      if (r.mcode == code) return true;
    for (const NaRecord& r : rows)
      if (!is_alias(r) && r.mcode == code) return true;
    return false;
  };
  for (const NaRecord& r : rows) {
    if (r.aok == "n") continue;
    if (!is_alias(r)) {
      kept.push_back(r);
      continue;
    }
    const std::string target = fit(r.name, 6);
    if (listed(target)) continue;
    // An alias whose target is missing, or is itself an alias, adds nothing to the list.
    if (t->seek(Value(target)) && !alias_here(*t) && text(*t, "mcode") == target) kept.push_back(read_na(*t));
  }

  std::string code;
  if (kept.size() > 1) {
    std::vector<FindCandidate> cands;
    for (const NaRecord& r : kept) cands.push_back({r, find_sort_key(r, key)});
    std::stable_sort(cands.begin(), cands.end(), [](const FindCandidate& a, const FindCandidate& b) {
      return upper(a.sort_key) + a.rec.mcode < upper(b.sort_key) + b.rec.mcode;
    });
    code = cands[krevna7a(app, cands, key)].rec.mcode;
  } else {
    bool hit = !typed_key.empty() && !t->eof();
    // With one candidate or none, the bell stays quiet if the record reached has a code or alias
    // beginning with all that was typed. A blank entry rings.
    if (!typed_key.empty()) {
      hit = begins(reached.mcode, typed_key);
      for (const std::string* a : {&reached.alias1, &reached.alias2, &reached.alias3})
        hit = hit || (!is_blank(*a) && begins(*a, typed_key));
    }
    if (kept.empty() || !hit) ui::ring_bell(app);
    if (!kept.empty()) code = kept.front().mcode;
  }
  go_code(code);
  krevna3(app);
}

// ---- Look ---------------------------------------------------------------------------------

namespace {

// Redraws every occurrence of LOOK in FIELD (shown at ROW, COL) in the inverse colour.
void mark(ui::App& app, int row, int col, const std::string& field, const std::string& look) {
  // LOOK must come in upper case, since only the field is raised for the search. The place found
  // is used on the field as it stands, so its own case stays on the screen.
  const std::string up = upper(field);
  for (size_t at = up.find(look); at != std::string::npos; at = up.find(look, at + 1))
    app.scr.say(row, col + static_cast<int>(at), field.substr(at, look.size()), ui::colours::inv(app));
}

// Call after krevna3 has drawn REC: the places and widths here have to match that drawing, or the
// marks land beside the text.
void mark_fields(ui::App& app, const NaRecord& rec, const std::string& cname, const std::string& look) {
  const int vc = NaPlaces::value_col;
  app.scr.say(NaPlaces::mcode_row, vc, rec.mcode, ui::colours::nor(app));
  mark(app, NaPlaces::mcode_row, vc, rec.mcode, look);
  mark(app, NaPlaces::mcode_row, vc + 7, rec.alias1, look);
  mark(app, NaPlaces::mcode_row, vc + 14, rec.alias2, look);
  mark(app, NaPlaces::mcode_row, vc + 21, rec.alias3, look);
  mark(app, NaPlaces::name_row, vc, rec.name, look);
  const std::string pcode = trim(rec.pcode);
  const std::string* lines[4] = {&rec.addr1, &rec.addr2, &rec.addr3, &rec.addr4};
  for (int i = 0; i < 4; ++i) {
    std::string shown;
    // Town @ with postcode 3000 is searched as Town 3000, so a look for 300 is marked five columns
    // in.
    for (char c : *lines[i]) shown += c == '@' ? pcode : std::string(1, c);
    mark(app, NaPlaces::addr_row + i, vc, fit(shown, 38), look);
  }
  mark(app, NaPlaces::country_row, vc, cname, look);
  for (int i = 0; i < kCommLines; ++i) {
    const std::string& c = rec.comm[static_cast<size_t>(i)];
    if (c.empty() || c[0] == ' ') continue;
    mark(app, NaPlaces::comm_row + i, NaPlaces::kind_col + 2, fit(c.substr(1), kCommWidth - 1), look);
  }
  mark(app, NaPlaces::cen_row, vc, rec.cen, look);
  mark(app, NaPlaces::flags_row, vc, rec.flags, look);
  const Value d = krevdnum(app.vars, Value(rec.hit_yymd));
  if (d.is_date()) mark(app, NaPlaces::hit_row, vc, kr_dmmmy(app.vars, d), look);
}

// The note lines holding LOOK in the notes browse; true when it was left with Esc on a line,
// whose member code comes back in CODE.
bool look_in_notes(ui::App& app, const std::string& look, std::string& code, bool& any) {
  any = false;
  Table* nt = app.tables.find("nt");
  if (!nt) return false;
  const int area = app.tables.selected();
  const int window = app.scr.active_window();
  ui::OnExit back([&] {
    nt->set_filter("");
    app.tables.select(area);
    // The browse leaves another window active: the N&A window is drawn on again.
    if (app.scr.window(window)) app.scr.activate(window);
  });
  app.vars.set("lk_look", look);
  // CHR(0) parts the date from the note, so that a match does not span the two. The filter reads
  // lk_look by name, so that variable has to be set first.
  nt->set_filter(std::string("mcode # [") + kFreeNoteCode + "] .and. lk_look $ UPPER(dmy + CHR(0) + note)");
  nt->go_top();
  if (nt->eof()) return false;
  any = true;
  app.tables.select("nt");
  ui::kr_brow1(app, " Note lines containing \"" + look + "\"",
               "mcode :H=[mcode] :R, dmy :H=[  dmy] :R, note :H=[note] :R", "N", "N", "N");
  // Esc on a line picks its member; any other way out goes on to the N&As themselves.
  if (app.kb.last_key() != keys::kEsc || nt->eof()) return false;
  code = text(*nt, "mcode");
  return true;
}

}  // namespace

void krevna7b(ui::App& app) {
  ui::ModuleScope scope(app, "krevna7b");
  Table* t = na(app);
  if (!t) return;
  app.tables.select("Na");
  std::string look = fit(app.vars.text("m_look_for"), 20);
  {
    const std::string p = "                  Please enter characters to look for";
    prompt_row(app, p);
    ui::Form f(app);
    f.text(kRow, static_cast<double>(p.size()) + 1, look, 20).capitals();
    const ui::ReadEnd end = ui::kr_read(app, f);
    look = trim(upper(look));
    if (end == ui::ReadEnd::escape || look.empty()) return;
  }
  app.vars.set("m_look_for", look);
  // Lifted so that the whole table is searched. It comes after the read, so Esc or a blank entry
  // leaves the filter in force.
  clear_content_filter(app);
  const long remembered = t->recno();
  ui::kr_clear(app);

  std::string code;
  bool in_notes = false;
  if (look_in_notes(app, look, code, in_notes)) {
    app.tables.select("Na");
    if (!t->seek(Value(fit(code, 6))) || alias_here(*t)) t->go_to(static_cast<uint32_t>(remembered));
    krevna3(app);
    return;
  }
  app.tables.select("Na");

  long last_found = 0;
  std::string letters;
  bool stopped = false;
  for (first_real(*t); !t->eof(); t->skip()) {
    if (alias_here(*t)) continue;
    const NaRecord rec = read_na(*t);
    const char first = rec.mcode.empty() ? ' ' : rec.mcode[0];
    if (letters.empty() || letters.back() != first) {
      letters += first;
      prompt_row(app, "Looking in N&As starting with " + letters);
    }
    const std::string cname = country_name(app, rec.ccode);
    if (upper(look_text(app.vars, rec, cname)).find(look) == std::string::npos) continue;
    last_found = t->recno();
    krevna3(app);
    mark_fields(app, rec, cname, look);
    app.vars.set("m_prv_msg", std::string());
    ui::krevmsg(app, "~Continue   e^Xit", kRow, 1, NaPlaces::cols - 1);
    if (app.vars.text("m_opt") == "X" || app.kb.last_key() == keys::kEsc) {
      stopped = true;
      break;
    }
    // The skip of the loop has to step from the record just shown, whatever the drawing and the
    // message did to the table and the work area.
    t->go_to(static_cast<uint32_t>(last_found));
    app.tables.select("Na");
  }
  if (!stopped) {
    app.vars.set("m_prv_msg", std::string());
    ui::krevmsg(app, "*End of file.  Any ^k^e^y", kRow, 1, NaPlaces::cols - 1);
  }
  t->go_to(static_cast<uint32_t>(last_found ? last_found : remembered));
  krevna3(app);
}

// ---- Content ------------------------------------------------------------------------------

void krevnav(ui::App& app) {
  ui::ModuleScope scope(app, "krevnav");
  Table* t = na(app);
  if (!t) return;
  app.tables.select("Na");
  Vars& v = app.vars;
  const std::string caption = v.text("m_par_na_v");
  const size_t colon = caption.find(": ");
  std::string typed = fit(colon == std::string::npos ? std::string() : caption.substr(colon + 2), 60);
  const long shown = t->recno();
  std::string rewritten;
  long count = 0;

  ui::BindingsScope keys(app);
  if (v.get("m_test").is_logical() && v.get("m_test").logical()) {
    app.kb.bind(keys::kF5, [&app, &typed] {
      ui::SavedScreen picture(app);
      Vars& vv = app.vars;
      const bool had = vv.has("errs");
      const std::string shown_text = query::krevprs1(app, trim(typed));
      if (!had) vv.release("errs");
      ui::kr_pop_m(app, "DMY-things transformed into YYMD-things: " + shown_text);
    });
  }

  for (;;) {
    app.scr.clear_rect(kRow, 0, kRow, NaPlaces::cols - 1, ui::colours::nor(app));
    const screen::Attr hdg = ui::colours::hdg(app);
    app.scr.say(kRow, 62, std::string("F2  ") + ui::glyph::kEnter + " ok  ESCape", hdg);
    ui::Form f(app);
    f.text(kRow, 1, typed, 60);
    if (!is_blank(typed)) app.kb.type_front(std::string(1, static_cast<char>(keys::kEnd)), true);
    const ui::ReadEnd end = ui::kr_read(app, f);
    // The old filter goes before the new condition is tested, so the count covers the whole table.
    // Esc is turned into a blank entry and so takes the filter off.
    t->set_filter("");
    if (end == ui::ReadEnd::escape) typed.clear();
    typed = fit(ltrim(typed), 60);
    // Emptied first, so that a fault krevprs1 reports in it belongs to this entry.
    v.set("errs", std::string());
    rewritten = rtrim(query::krevprs1(app, trim(typed)));
    const bool dates_fault = !is_blank(v.text("errs"));
    v.release("errs");
    if (is_blank(typed)) {
      rewritten.clear();
      break;
    }
    bool bad = dates_fault;
    if (!bad) {
      // L is the type letter of a logical value: an expression that gives text, a number or a date
      // is no condition.
      const char kind = query::krevtst2(app, rewritten, query::TableKind::na);
      bad = kind != 'L';
    }
    if (!bad) {
      try {
        count = count_meeting(*t, rewritten);
      } catch (const std::exception&) {
        bad = true;
      }
    }
    if (!bad && count > 0) {
      prompt_row(app, "Please wait");
      // Aliases pass this filter too, so first_real is needed to land on an N&A that meets the
      // condition.
      t->set_filter(rewritten + kKeepAliases);
      first_real(*t);
      break;
    }
    v.set("m_prv_msg", std::string());
    ui::krevmsg(app, bad ? "* Error: content.  Any ^k^e^y" : "* Error: no records.  Any ^k^e^y", kRow, 1,
                NaPlaces::cols - 1);
    // Counting may have moved the table, so it goes back to the N&A shown before the same text is
    // offered again. Esc at the message gives up instead and ends with no filter.
    t->go_to(static_cast<uint32_t>(shown));
    if (app.kb.last_key() == keys::kEsc) {
      typed.clear();
      rewritten.clear();
      break;
    }
  }
  if (rewritten.empty()) clear_content_filter(app);
  else set_content_filter(app, typed, rewritten, count);
  krevna3(app);
}

}  // namespace krev::names
