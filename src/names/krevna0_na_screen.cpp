/*
 * Shows one N&A record at a time in a window of its own and loops on single keys, passing each to
 * the routine that does the work. The record on view is the current record of the table under the
 * alias Na, so moving that record pointer and calling krevna3 is how the view changes. Shared
 * variables link the routines: op1 holds the key pressed, m_par_na the content filter, and m_lkey
 * the member code at which the next run opens. Alias records are stepped over when browsing, and
 * the work area Na is selected again after steps that may have left another one current.
 */
#include "names/krevna0_na_screen.h"

#include <algorithm>
#include <optional>

#include "names/greet_window.h"
#include "names/na_delete.h"
#include "names/na_find.h"
#include "names/na_editor.h"
#include "names/na_table.h"
#include "names/notes_window.h"
#include "names/phone_screen.h"
#include "names/print_one_na.h"
#include "names/skeleton_letter.h"
#include "platform/keys/keys.h"
#include "platform/os/files.h"
#include "platform/table/table.h"
#include "platform/table/workareas.h"
#include "platform/value/date_forms.h"
#include "platform/value/text.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/menu.h"
#include "ui/scopes.h"
#include "ui/tables.h"

namespace krev::names {

using table::Table;

namespace {

constexpr char kPlusMinus = '\xF1';
constexpr char kBar = '\xC4';
constexpr size_t kFamily = 5;  // members sharing the first five characters form a family
// With its heading the list takes up to 18 entries, so NaPlaces::list_entries must be at least
// that, or the subtraction in cen_flags_entries would go below zero.
constexpr int kListCodes = 17;
constexpr int kDescWidth = 30;

std::string text(const Table& t, const char* field) {
  Value v = t.get(field);
  return v.is_text() ? v.text() : std::string();
}

// An alias record is told by a lower-case letter at the start of aok; an empty aok counts as a
// real record.
bool alias_here(const Table& t) {
  std::string aok = text(t, "aok");
  return !aok.empty() && is_lower(static_cast<unsigned char>(aok[0]));
}

screen::Attr bold(screen::Attr a) {
  // Bit 8 of the foreground is the bright bit of the 16 text colours.
  a.fg |= 8;
  return a;
}

Table* na_table(ui::App& app) { return app.tables.find("Na"); }

// The condition of a content filter: the text before its last " or " (the rest keeps the alias
// records visible).
std::string filter_condition(const std::string& filter) {
  // For 'x or y or z' this gives 'x or y'. A filter without " or " comes back whole.
  size_t at = filter.rfind(" or ");
  return at == std::string::npos ? filter : filter.substr(0, at);
}

// Whether any record meets CONDITION; false also when it does not compile.
bool any_meets(Table& t, const std::string& condition) {
  // Leaves the table unfiltered and on another record, whatever the answer, so the caller must set
  // its filter and position again.
  try {
    t.set_filter(condition);
    t.go_top();
    bool any = !t.eof();
    t.set_filter("");
    return any;
  } catch (const table::TableError&) {
    t.set_filter("");
    return false;
  }
}

void drop_filter(ui::App& app, Table& t) {
  // The filter and its caption are cleared together, because krevna3 takes the screen title from
  // the two of them.
  t.set_filter("");
  app.vars.set("m_par_na", std::string());
  app.vars.set("m_par_na_v", std::string());
}

void first_real(Table& t) {
  // A table with nothing but alias records ends past the end, which the screen treats as having no
  // record.
  t.go_top();
  while (!t.eof() && alias_here(t)) t.skip();
}

void last_real(Table& t) {
  t.go_bottom();
  while (!t.eof() && !t.bof() && alias_here(t)) t.skip(-1);
  // Stepping back can stop at the top of the file while still on an alias record; going past the
  // end then reports that no real record was found.
  if (!t.eof() && alias_here(t)) t.go_past_end();
}

// The opening search: the saved member code, shortened one character at a time while it finds
// nothing or an alias record; at one character, the first real record.
void seek_saved(ui::App& app, Table& t, const std::string& saved) {
  std::string key = saved;
  bool found = t.seek(Value(key));
  if (!found) ui::ring_bell(app);
  // For a saved "SMITX1" that is gone, the search tries "SMITX", then "SMIT", and so on, so the
  // screen opens near the old place. The bell rings once, for the first miss only; a code found on
  // an alias record is shortened without it.
  while (t.eof() || alias_here(t)) {
    if (key.size() <= 1) {
      first_real(t);
      return;
    }
    key.pop_back();
    t.seek(Value(key));
  }
}

// Opens a home-folder table when it is there; the later screens that read it carry on without.
void open_if_present(ui::App& app, const char* file, const std::string& open_text) {
  if (!os::find_nocase(app.home, file)) return;
  app.tables.select(0);
  ui::open_direct(app, open_text);
}

void draw_list(ui::App& app, const std::vector<std::string>& entries) {
  Table* cf = app.tables.find("Cf");
  const screen::Attr hdg = ui::colours::hdg(app), fls = ui::colours::fls(app);
  for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
    const std::string& e = entries[static_cast<size_t>(i)];
    const int row = NaPlaces::list_row + i;
    if (is_blank(e)) continue;
    if (e == "-t-") {
      app.scr.say(row, NaPlaces::list_col, std::string(9, kBar) + "cen & flags" + std::string(9, kBar), hdg);
      continue;
    }
    // The entries are left-aligned but the table keeps its codes right-aligned, so "A  " has to be
    // looked up as "  A".
    const std::string code = pad_left(trim(e), 3);
    std::string desc;
    if (cf && cf->index_count() > 0) {
      // The position in the lookup table is kept and put back, so drawing the list does not move
      // it for others.
      long at = cf->recno();
      if (cf->seek(Value(code)) && text(*cf, "cen_flg") == code) desc = text(*cf, "cf_ln1");
      cf->go_to(static_cast<uint32_t>(at));
    }
    // A code without a description, or without a lookup table, is shown as itself.
    if (is_blank(desc)) desc = trim(e);
    app.scr.say(row, NaPlaces::list_col, fit(desc, kDescWidth), e[0] == '?' ? fls : hdg);
  }
}

void label(ui::App& app, int row, const std::string& s) {
  // Right-aligns the text so that its last character falls on label_right, whatever its length.
  app.scr.say(row, NaPlaces::label_right + 1 - static_cast<int>(s.size()), s, ui::colours::hdg(app));
}

void draw_status_block(ui::App& app, const NaRecord& rec) {
  // The order here must match the letters string below, since one index serves both.
  const std::string stats[9] = {rec.stat_a, rec.stat_b, rec.stat_f, rec.stat_l, rec.stat_m,
                                rec.stat_n, rec.stat_p, rec.stat_r, rec.stat_s};
  bool any = false;
  for (const std::string& s : stats) any |= !is_blank(s);
  if (!any) return;
  const Vars& v = app.vars;
  const screen::Attr hdg = ui::colours::hdg(app), nor = ui::colours::nor(app);
  const std::string date = fit(v.text("m_sta_dmmy"), 5);
  // Days from today to the status date. Today (0) up to 31 days ahead shows in the heading colour;
  // a past date or one further ahead is picked out.
  const int64_t ahead = kr_dayno(v, v.get("m_sta_yymd")) - kr_dayno(v, v.get("m_yymd"));
  app.scr.say(NaPlaces::status_row, NaPlaces::status_col, date, ahead < 0 || ahead > 31 ? ui::colours::fls(app) : hdg);
  app.scr.say(NaPlaces::status_row, NaPlaces::status_col + 5, " stat_", hdg);
  const char* letters = "ABFLMNPRS";
  for (int i = 0; i < 9; ++i) {
    // Three to a line: M has index 4 and goes on the second line, 6 columns in.
    const int row = NaPlaces::status_row + 1 + i / 3, col = NaPlaces::status_col + (i % 3) * 6;
    app.scr.say(row, col, std::string(1, letters[i]), hdg);
    app.scr.say(row, col + 1, fit(stats[i], 2), nor);
  }
}

}  // namespace

// With cen "A" and flags ":GB:*xy:" the codes are "A  ", "GB ", "*x " and "*y ", headed by "-t-".
// Blank entries go in front to fill the fixed length, so the list sits at the bottom of its area.
std::vector<std::string> cen_flags_entries(std::string_view cen, std::string_view flags) {
  std::vector<std::string> list;
  if (!is_blank(cen)) list.push_back(fit(cen, 3));
  const std::string f = rtrim(flags);
  std::string code;
  auto close_code = [&] {
    if (!code.empty()) list.push_back(fit(code, 3));
    code.clear();
  };
  // Starts at 1 because the first character is taken to be the opening colon.
  for (size_t i = 1; i < f.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(f[i]);
    if (c == ':') {
      close_code();
    } else if (c == '*') {
      close_code();
      // After a star each character up to the next colon is a code of its own. The inner loop
      // stops on that colon and the outer step passes over it, which loses nothing as the pending
      // code is already closed.
      for (++i; i < f.size() && f[i] != ':'; ++i)
        if (f[i] != ' ') list.push_back(std::string("*") + f[i] + " ");
    } else if (is_letter(c) || is_digit(c) || c == '?') {
      // Other characters are dropped without ending the code, so "A-B" is gathered as "AB".
      code += static_cast<char>(c);
    }
  }
  // Picks up a last flag that has no closing colon.
  close_code();
  if (!list.empty()) {
    // The cut comes before the heading is inserted, so the heading is never the entry lost.
    if (static_cast<int>(list.size()) > kListCodes) list.resize(kListCodes);
    list.insert(list.begin(), "-t-");
  }
  std::vector<std::string> out(static_cast<size_t>(NaPlaces::list_entries) - list.size(), "   ");
  out.insert(out.end(), list.begin(), list.end());
  return out;
}

// Tells whether the family has real records before or after this one; the table must be in
// member-code order. Among SMITJ1, SMITJ2 and SMITJ3, the first gives '+', the last '-' and the
// middle one the plus-minus sign. The table is returned to RECNO before the answer is given.
char family_indicator(Table& t, std::string_view mcode, long recno) {
  const std::string five = fit(mcode, kFamily);
  auto same_family = [&] { return !t.eof() && text(t, "mcode").compare(0, kFamily, five) == 0; };
  bool before = false, after = false;
  if (!is_blank(five)) {
    t.seek(Value(five));
    while (same_family() && alias_here(t)) t.skip();
    // The seek and the skip stop at the first real record of the family; if that is not this
    // record, an earlier one exists.
    before = same_family() && t.recno() != recno;
    t.go_to(static_cast<uint32_t>(recno));
    if (!t.eof()) {
      t.skip();
      while (same_family() && alias_here(t)) t.skip();
      after = same_family();
    }
  }
  t.go_to(static_cast<uint32_t>(recno));
  return before && after ? kPlusMinus : before ? '-' : after ? '+' : ' ';
}

std::string na_menu_line() {
  std::string m = "<";
  m += ui::glyph::kLeft;
  m += ui::glyph::kDown;
  m += ui::glyph::kUp;
  m += ui::glyph::kRight;
  m += ">  <";
  m += ui::glyph::kDown;
  m += "pg";
  m += ui::glyph::kUp;
  m += ">  <A>dd  <C>ontent  <D>el  <F>ind  <G>reet  <L>ook  <M>od  <N>ew  <P>hone  <S>keleton  <T>rim  <*>print  <";
  m += ui::glyph::kEnter;
  m += ">e<X>it";
  return m;
}

void krevna3(ui::App& app) {
  Table* t = na_table(app);
  if (!t) return;
  app.tables.select("Na");
  Vars& v = app.vars;
  const int rows = NaPlaces::rows, cols = NaPlaces::cols;
  const screen::Attr nor = ui::colours::nor(app), hdg = ui::colours::hdg(app), inv = ui::colours::inv(app),
                     fls = ui::colours::fls(app);

  // No record under an active filter: the user is told, the filter goes, and the screen falls back
  // to the first real record. This must come before the record is read, or the blank one would be
  // drawn.
  if (t->eof() && !trim(v.text("m_par_na")).empty()) {
    ui::krevmsg(app, "*No records match <C>ontent.  Any ^k^e^y", NaPlaces::menu_row, 1, cols - 1);
    drop_filter(app, *t);
    first_real(*t);
  }

  NaRecord rec = read_na(*t);
  buffer_from_table(app, *t);
  // Past the end there is no record to point at, so the number set with the buffer is overridden
  // with 0.
  if (t->eof()) v.set("mrec", Value(0));
  const std::string op1 = v.text("op1");
  // Only these choices bring mkey up to the record on view; browsing with the arrows leaves it
  // alone.
  if (op1.size() == 1 && std::string("AMCD*T").find(op1[0]) != std::string::npos) v.set("mkey", rec.mcode);

  const std::string caption = v.text("m_par_na_v");
  if (trim(v.text("m_par_na")).empty() || is_blank(caption)) ui::kr_stit(app, 0, "*Name & Address", NaPlaces::title_width);
  else ui::kr_stit(app, 0, trim(caption), NaPlaces::title_width);

  app.scr.clear_rect(1, 0, rows - 6, cols - 1, nor);
  draw_status_block(app, rec);
  const std::string notes = trim(rec.notes);
  if (!notes.empty() && notes != "N") {
    app.scr.say(NaPlaces::notes_row, NaPlaces::notes_col, "notes", hdg);
    app.scr.say(NaPlaces::notes_row + 1, NaPlaces::notes_col + 2, notes, nor);
  }

  const int vc = NaPlaces::value_col;
  label(app, NaPlaces::mcode_row, "mcode alias1-3");
  if (!t->eof()) {
    // Moves through the table but comes back to the same record, so rec still matches it.
    const char fam = family_indicator(*t, rec.mcode, t->recno());
    app.scr.say(NaPlaces::mcode_row, vc - 1, std::string(1, fam), hdg);
  }
  app.scr.say(NaPlaces::mcode_row, vc, rec.mcode, inv);
  app.scr.say(NaPlaces::mcode_row, vc + 7, rec.alias1 + " " + rec.alias2 + " " + rec.alias3, nor);

  if (rec.aok == "D") app.scr.say(NaPlaces::aok_row, NaPlaces::per_ent_col, "Deleted", bold(fls));
  else if (rec.aok == "N") app.scr.say(NaPlaces::aok_row, NaPlaces::per_ent_col, "Not OK", bold(fls));
  label(app, NaPlaces::aok_row, "aok");
  app.scr.say(NaPlaces::aok_row, vc, rec.aok, rec.aok == "Y" ? nor : bold(fls));

  draw_per_ent(app, rec.per_ent);
  label(app, NaPlaces::name_row, "name");
  app.scr.say(NaPlaces::name_row, vc, rec.name, nor);

  const std::string pcode = trim(rec.pcode);
  const char* addr_labels[4] = {"addr1", "2", "3", "4"};
  const std::string* lines[4] = {&rec.addr1, &rec.addr2, &rec.addr3, &rec.addr4};
  for (int i = 0; i < 4; ++i) {
    std::string line;
    for (char c : *lines[i]) {
      // An "@" in an address line stands for the postcode: "Leeds @" with postcode "X1 2YZ" shows
      // as "Leeds X1 2YZ". The result is then cut to 38 characters.
      if (c == '@') line += pcode;
      else line += c;
    }
    label(app, NaPlaces::addr_row + i, addr_labels[i]);
    app.scr.say(NaPlaces::addr_row + i, vc, fit(line, 38), nor);
  }
  label(app, NaPlaces::country_row, "country");
  app.scr.say(NaPlaces::country_row, vc, trim(v.text("mcname")), nor);

  for (int i = 0; i < kCommLines; ++i) {
    const int row = NaPlaces::comm_row + i;
    label(app, row, i == 0 ? std::string("ANDFEPGC comm1") : std::to_string(i + 1));
    const std::string& line = rec.comm[static_cast<size_t>(i)];
    // The first character of a line is its kind; a line without one is not shown, even if text
    // follows.
    if (line.empty() || line[0] == ' ') continue;
    app.scr.say(row, NaPlaces::kind_col, line.substr(0, 1), hdg);
    app.scr.say(row, NaPlaces::kind_col + 2, fit(line.substr(1), kCommWidth - 1), nor);
  }

  label(app, NaPlaces::cen_row, "cen");
  app.scr.say(NaPlaces::cen_row, vc, rec.cen, nor);
  label(app, NaPlaces::flags_row, "flags");
  app.scr.say(NaPlaces::flags_row, vc, rec.flags, nor);
  // Repaints each doubt mark over the flags already drawn. The search resumes one character on,
  // not three, so marks sharing a colon, as in ":?:?:", are both found.
  for (size_t at = rec.flags.find(":?:"); at != std::string::npos; at = rec.flags.find(":?:", at + 1))
    app.scr.say(NaPlaces::flags_row, vc + static_cast<int>(at), ":?:", fls);
  draw_hit_date(app, rec.hit_yymd);

  draw_list(app, cen_flags_entries(rec.cen, rec.flags));
  app.tables.select("Na");
}

void draw_per_ent(ui::App& app, const std::string& per_ent) {
  // Six columns hold either word, so clearing them first removes the old one when the value
  // changes or is neither P nor E.
  app.scr.clear_rect(NaPlaces::name_row, NaPlaces::per_ent_col, NaPlaces::name_row, NaPlaces::per_ent_col + 5,
                     ui::colours::nor(app));
  if (per_ent == "P") app.scr.say(NaPlaces::name_row, NaPlaces::per_ent_col, "PERSON", ui::colours::hdg(app));
  else if (per_ent == "E") app.scr.say(NaPlaces::name_row, NaPlaces::per_ent_col, "ENTITY", bold(ui::colours::nor(app)));
}

void draw_hit_date(ui::App& app, const std::string& hit_yymd) {
  label(app, NaPlaces::hit_row, "hit_dmy");
  const Value d = krevdnum(app.vars, Value(hit_yymd));
  // A value that does not convert to a date is shown as seven blanks, which also wipes an earlier
  // date.
  app.scr.say(NaPlaces::hit_row, NaPlaces::value_col, fit(d.is_date() ? kr_dmmmy(app.vars, d) : std::string(), 7),
              ui::colours::nor(app));
}

// Moves one real record down when op1 holds the down glyph and up for anything else, so op1 must
// be set first. Both directions wrap round: down from the last real record gives the first, up
// from the first gives the last.
void krevna6(ui::App& app) {
  Table* t = na_table(app);
  if (!t) return;
  app.tables.select("Na");
  const std::string op1 = app.vars.text("op1");
  if (op1 == std::string(1, ui::glyph::kDown)) {
    if (!t->eof()) t->skip();
    while (!t->eof() && alias_here(*t)) t->skip();
    if (t->eof()) first_real(*t);
  } else {
    if (t->eof()) {
      last_real(*t);
    } else {
      t->skip(-1);
      while (!t->bof() && alias_here(*t)) t->skip(-1);
      if (t->bof()) last_real(*t);
    }
  }
  krevna3(app);
}

void krevna0(ui::App& app) {
  ui::ModuleScope scope(app, "krevna0");
  Vars& v = app.vars;

  // The window is larger than an ordinary screen: the main screen grows to hold it while the
  // screen runs, and is an ordinary screen again afterwards.
  const int main_rows = app.scr.main_rows(), main_cols = app.scr.main_cols();
  // Clears up when krevna0 is left. The windows are closed before the main screen is put back to
  // its old size, since the N&A window needs the larger one.
  ui::OnExit put_back([&app, main_rows, main_cols, &v] {
    app.tables.close_all();
    v.release("op1");
    while (app.scr.active_window() != 0) app.scr.close_window(app.scr.active_window());
    if (app.scr.main_rows() != main_rows || app.scr.main_cols() != main_cols) app.scr.resize_main(main_rows, main_cols);
  });

  ui::kr_use(app, "..\\krevctry index ..\\krevctry, ..\\krevcn alias Ctry", "");
  app.tables.select(0);
  Table& t = open_na_table(app);
  app.tables.select(0);
  if (os::find_nocase(app.cwd, "krevcf.dbf")) ui::open_direct(app, "krevcf index krevcf alias Cf");
  app.tables.select("Na");

  // The saved content filter, dropped when nothing meets it.
  const std::string filter = v.text("m_par_na");
  if (!trim(filter).empty()) {
    const std::string condition = filter_condition(filter);
    // The condition is tried without its last part, because that part lets alias records through
    // and would make a filter matching no real record seem to match.
    if (trim(condition).empty() || !any_meets(t, condition)) {
      drop_filter(app, t);
      t.go_top();
    } else {
      try {
        // The trial has left the table unfiltered, so the whole filter is set here. It can still
        // fail to compile although its condition did.
        t.set_filter(filter);
      } catch (const table::TableError&) {
        drop_filter(app, t);
      }
    }
  }

  const std::string saved = v.text("m_lkey").substr(0, 6);
  seek_saved(app, t, saved);
  // Keeps the code asked for, even when the search settled on another record; the first draw
  // leaves it alone because op1 is empty.
  v.set("mkey", saved);

  ui::kr_clear(app);
  if (app.scr.main_rows() < NaPlaces::rows || app.scr.main_cols() < NaPlaces::cols)
    app.scr.resize_main(std::max(main_rows, NaPlaces::rows), std::max(main_cols, NaPlaces::cols));
  app.scr.open_window(screen::WindowSpec::at(0, 0, NaPlaces::rows - 1, NaPlaces::cols - 1)
                          .with_name("krevna0")
                          .with_attr(ui::colours::nor(app)));
  v.set("op1", std::string());
  krevna3(app);

  // These tables are opened after the first draw, so the record is on view while they open.
  open_if_present(app, "krevtz.dbf", "..\\krevtz index ..\\krevtz alias tz");
  open_if_present(app, "krevpd.dbf", "..\\krevpd index ..\\krevpd1, ..\\krevpd2 alias pd");
  open_if_present(app, "krevpc.dbf", "..\\krevpc index ..\\krevpca, ..\\krevpcn alias pc");
  for (const char* text : {"krevnt index krevnt alias nt", "krevtr index krevtr alias tr", "krevpa index krevpa alias pa"}) {
    app.tables.select(0);
    ui::open_direct(app, text);
  }
  app.tables.select("Na");

  std::string keyset = "ACDFGLMNPST*X";
  for (int k : {keys::kLeft, keys::kDown, keys::kUp, keys::kRight, keys::kPgDn, keys::kPgUp})
    keyset += static_cast<char>(k);

  for (;;) {
    ui::kr_mnu(app, NaPlaces::menu_row, 0, "", "", na_menu_line(), NaPlaces::cols - 1);
    const std::string key = ui::kr_ink(app, keyset, "0");
    char k = key.empty() ? 'X' : key[0];
    switch (k) {
      // Key codes become the glyphs that the menu and krevna6 use; krevna6 compares op1 with the
      // down glyph, so this has to happen before op1 is set.
      case keys::kLeft: k = ui::glyph::kLeft; break;
      case keys::kRight: k = ui::glyph::kRight; break;
      case keys::kDown: k = ui::glyph::kDown; break;
      case keys::kUp: k = ui::glyph::kUp; break;
      case keys::kPgDn: k = ui::glyph::kPgDn; break;
      case keys::kPgUp: k = ui::glyph::kPgUp; break;
      case keys::kEsc: case keys::kEnter: k = 'X'; break;
      default: break;
    }
    v.set("op1", std::string(1, k));
    app.tables.select("Na");

    if (k == 'X' || k == ui::glyph::kLeft || k == ui::glyph::kRight) {
      // Saves the place for the next run. Past the end there is no member code to save, so the old
      // one is kept.
      if (Table* na = na_table(app)) v.set("m_lkey", na->eof() ? v.text("m_lkey") : text(*na, "mcode"));
      return;
    }
    if (k == ui::glyph::kDown || k == ui::glyph::kUp) {
      krevna6(app);
      continue;
    }
    if (k == 'A' || k == 'M' || k == 'N') {
      krevna8(app);
      continue;
    }
    if (k == 'G') {
      kr_grt5(app);
      continue;
    }
    if (k == 'S') {
      krevskel(app);
      krevna3(app);
      continue;
    }
    if (k == '*') {
      kr_prna(app);
      krevna3(app);
      continue;
    }
    if (k == 'P') {
      krevnaa(app);
      // Keys typed ahead in the other screen are dropped, so that they are not taken as choices
      // here.
      app.kb.clear();
      krevna3(app);
      continue;
    }
    if (k == 'F' || k == 'L' || k == 'C' || k == 'D' || k == 'T') {
      if (k == 'F') krevna7(app);
      else if (k == 'L') krevna7b(app);
      else if (k == 'C') krevnav(app);
      else if (k == 'D') krevna2(app);
      else krevna1(app);
      if (k == 'D' || k == 'T') app.kb.clear();
      continue;
    }
    if (k == ui::glyph::kPgDn || k == ui::glyph::kPgUp) {
      // The notes browse leaves the main screen active: the N&A window is drawn on again.
      const int window = app.scr.active_window();
      krevnan(app);
      // The window is activated only if it still exists after the browse; krevna3 then draws into
      // it.
      if (window != 0 && app.scr.window(window)) app.scr.activate(window);
      app.kb.clear();
      krevna3(app);
      continue;
    }
    krevna3(app);
  }
}

}  // namespace krev::names
