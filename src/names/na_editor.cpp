/*
 * Runs the full-screen entry of one N&A, new or existing, and hands the result to na_save. krevna8
 * keeps the record being edited in the program's variables and reads it in three steps: country
 * code, postcode, then all other fields in a loop. Each pass of the loop copies the variables into
 * locals bound to the form, runs whole_record_errors over them and writes the tidied values back,
 * so a retry shows the corrected text. The N&A table itself is not written before na_save, which
 * is why every way out through give_up needs only to go back to the old record and redraw.
 */
#include "names/na_editor.h"

#include <algorithm>

#include "names/comm_lines.h"
#include "names/full_name.h"
#include "names/krevna0_na_screen.h"
#include "names/na_save.h"
#include "names/na_table.h"
#include "names/name_tables.h"
#include "names/phone_formats.h"
#include "names/state_postcode.h"
#include "names/text.h"
#include "platform/keys/keys.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/fields.h"
#include "ui/menu.h"
#include "ui/scopes.h"

namespace krev::names {

using table::Table;

namespace {

constexpr int kLineWidth = 30;
// The characters allowed anywhere in a code; "&" and the apostrophe are allowed too, but not in
// first place.
constexpr const char* kCodeChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-.";

bool in(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

// A field that does not hold text reads as empty, so callers can compare without testing the type.
std::string text_of(const Table& t, const char* field) {
  const Value v = t.get(field);
  return v.is_text() ? v.text() : std::string();
}

// A beginning with nothing after it: one to five characters ending in "-" or ")", such as "021-"
// or "(09)".
bool is_stub(const std::string& value) {
  const std::string v = trim(value);
  return !v.empty() && v.size() < 6 && (v.back() == '-' || v.back() == ')');
}

bool begins_number(const std::string& v) { return !v.empty() && (is_digit(static_cast<unsigned char>(v[0])) || v[0] == '('); }

// The search for "@" comes first and fails on an empty value, so front and back are not read from
// an empty string. "a@b" passes, while "@b" and "a@b." do not.
bool email_ok(const std::string& value) {
  const std::string v = trim(value);
  return v.find('@') != std::string::npos && !in(v.front(), "@._") && !in(v.back(), "@._");
}

}  // namespace

// Cuts the key to six characters, drops trailing blanks and fills up with "1": "SMITJ" gives
// "SMITJ1" and "AB" gives "AB1111". An empty key gives six "1"s.
std::string proposed_code(std::string_view mkey) {
  std::string code = rtrim(std::string(mkey).substr(0, std::min<size_t>(mkey.size(), 6)));
  while (code.size() < 6) code += '1';
  return code;
}

// A blank code is fine for an alias but not for a member code, which needs its full six
// characters. Only trailing blanks are dropped, so a blank inside the code, as in "SM TJ1", is
// refused.
bool code_characters_ok(std::string_view code, bool member_code) {
  const std::string c = rtrim(code);
  if (c.empty()) return !member_code;
  if (member_code && c.size() < 6) return false;
  if (!in(c[0], kCodeChars)) return false;
  for (size_t i = 1; i < c.size(); ++i)
    if (!in(c[i], kCodeChars) && c[i] != '&' && c[i] != '\'') return false;
  return true;
}

// The order of kSuffixes decides which suffix is offered first; 0 means that every one is taken.
char first_free_suffix(std::string_view taken) {
  for (const char* s = kSuffixes; *s; ++s)
    if (taken.find(*s) == std::string_view::npos) return *s;
  return 0;
}

// Returns an empty text when CODE is free, else a message offering a free suffix. SELF is the
// record being edited, which does not count as its own duplicate, or 0 for a new N&A. The table's
// filter, order and position are changed for the search and put back before returning, except that
// with a SELF the table is left on that record.
std::string duplicate_message(Table& t, std::string_view code, long self) {
  const std::string c = fit(code, 6), five = c.substr(0, 5);
  const std::string filter = t.filter();
  const int order = t.order();
  const long was = t.recno();
  const bool was_eof = t.eof();
  // Records hidden by the current filter hold codes too, so the search has to see the whole table.
  t.set_filter("");
  if (t.index_count() > 0) t.set_order(1);
  bool duplicate = false;
  std::string taken;
  // The walk stops at the first code with another beginning, so it relies on order 1 keeping codes
  // with the same first five characters together.
  for (bool ok = t.seek(Value(five)); ok && !t.eof() && text_of(t, "mcode").compare(0, 5, five) == 0; t.skip()) {
    if (t.deleted()) continue;
    const std::string m = text_of(t, "mcode");
    // Suffixes of alias records and of the record itself are collected as well, so the one offered
    // clashes with none of them. With SMITJ1 and SMITJ2 on file, "taken" is "12".
    taken += m.size() >= 6 ? m[5] : ' ';
    const std::string aok = text_of(t, "aok");
    // Alias records carry a lower-case status letter. A member marked "D" has a capital one and so
    // still blocks its code.
    const bool alias = !aok.empty() && is_lower(static_cast<unsigned char>(aok[0]));
    if (m == c && !alias && t.recno() != self) duplicate = true;
  }
  t.set_order(order);
  try {
    t.set_filter(filter);
  } catch (const table::TableError&) {
  }
  // The position comes last, as the seek and the skips above have moved it.
  if (self > 0) t.go_to(static_cast<uint32_t>(self));
  else if (was_eof) t.go_past_end();
  else t.go_to(static_cast<uint32_t>(was));
  if (!duplicate) return "";
  const char free = first_free_suffix(taken);
  if (free == 0) return "Duplicate mcode, all 33 suffixes of " + five + " are taken";
  return "Duplicate mcode, " + five + std::string(1, free) + " available";
}

// Moves the filled lines as far down as they go, keeping their order, so that the free lines are
// at the top where new text is typed. When adding, the name moves too: name N, addr1 A and an "@"
// line in addr4 become N in addr2, A in addr3 and "@" in addr4. When modifying, the name stays,
// and so does addr1 if it carries the name on.
void push_lines_down(std::array<std::string, 5>& lines, bool modifying, const NoiseWords& noise) {
  bool addr1_continues = false;
  if (modifying) {
    const std::string name = rtrim(lines[0]);
    const size_t sp = name.rfind(' ');
    const std::string last = sp == std::string::npos ? name : name.substr(sp + 1);
    const std::string cls = kr_nse2(noise, last);
    // addr1 belongs to the name if it begins with "^", if the name ends in one of these signs, or
    // if the noise class of the name's last word has "J" as its second letter.
    addr1_continues = (!lines[1].empty() && lines[1][0] == '^') || (!name.empty() && in(name.back(), "_&-+")) ||
                      (cls.size() >= 2 && cls[1] == 'J');
  }
  const std::string blank(kLineWidth, ' ');
  for (int tgt = 4; tgt >= 1; --tgt) {
    for (int src = tgt - 1; src >= 0; --src) {
      if (modifying && (src == 0 || (src == 1 && addr1_continues))) continue;
      std::string& t = lines[static_cast<size_t>(tgt)];
      std::string& s = lines[static_cast<size_t>(src)];
      // An equal line above is the same text twice: the lower copy is blanked, then refilled from
      // the upper one, which leaves a single copy. The comparison is exact, so differing trailing
      // blanks keep two lines apart.
      if (t == s) t = fit(blank, t.size());
      if (is_blank(t) && !is_blank(s)) {
        t = s;
        s = fit(blank, s.size());
      }
    }
  }
}

// Tidies the record in place and returns one word for each thing found wrong, empty when it can be
// saved. The tidying comes before the tests that depend on it, so callers should take the values
// back from E even when there are errors. PHONE_OK is asked about the trimmed value of the A, N, D
// and F lines.
std::vector<std::string> whole_record_errors(EditLines& e, const std::function<bool(const std::string&)>& phone_ok) {
  std::vector<std::string> errs;
  auto& l = e.name_block;
  const std::string blank(kLineWidth, ' ');
  // Repeated address lines.
  auto same = [&](int a, int b) { return rtrim(l[static_cast<size_t>(a)]) == rtrim(l[static_cast<size_t>(b)]); };
  // Of two equal address lines the lower one stays; a line that repeats the name goes wherever it
  // stands.
  if (!is_blank(l[1]) && (same(1, 0) || same(1, 2) || same(1, 3) || same(1, 4))) l[1] = blank;
  if (!is_blank(l[2]) && (same(2, 0) || same(2, 3) || same(2, 4))) l[2] = blank;
  if (!is_blank(l[3]) && (same(3, 0) || same(3, 4))) l[3] = blank;
  if (!is_blank(l[4]) && same(4, 0)) l[4] = blank;
  const std::string pc = trim(e.pcode);
  for (std::string& line : l) {
    // Trimming puts a leading "^" in the first column, which the caret test further down depends
    // on.
    line = fit(trim(close_blanks(line)), kLineWidth);
    // The line as it will read, with "@" replaced by the postcode and "^" left out. A line of 28
    // characters with "@" and a postcode of 4 comes to 31 and is too long.
    std::string shown;
    for (char c : line) {
      if (c == '@') shown += pc;
      else if (c != '^') shown += c;
    }
    if (trim(shown).size() > static_cast<size_t>(kLineWidth)) errs.push_back("long @line");
  }
  // The first line in use counts as the name, even if it stands in an address line, and it may
  // hold neither mark.
  const auto first = std::find_if(l.begin(), l.end(), [](const std::string& s) { return !is_blank(s); });
  if (first == l.end() || first->find_first_of("@^") != std::string::npos) errs.push_back("name");
  int ats = 0, last_line = 0;
  bool bad_caret = false;
  for (int i = 1; i <= 4; ++i) {
    const std::string& a = l[static_cast<size_t>(i)];
    ats += static_cast<int>(std::count(a.begin(), a.end(), '@'));
    if (!is_blank(a)) last_line = i;
    // The search starts at the second character, since a "^" in first place is allowed.
    if (a.find('^', 1) != std::string::npos) bad_caret = true;
  }
  // With a postcode there must be exactly one "@" in the four address lines, and without one there
  // must be none. It also has to stand in the last line in use.
  if (!pc.empty() && ats == 0) errs.push_back("no @");
  if ((pc.empty() && ats > 0) || ats > 1) errs.push_back("too many @s");
  if (ats > 0 && (last_line == 0 || l[static_cast<size_t>(last_line)].find('@') == std::string::npos))
    errs.push_back("@ in wrong line");
  if (bad_caret) errs.push_back("bad ^");

  for (int i = 0; i < 7; ++i) {
    std::string& k = e.kind[static_cast<size_t>(i)];
    std::string& v = e.value[static_cast<size_t>(i)];
    k = fit(k, 1);
    v = fit(v, kCommValueWidth);
    // A kind letter without a value means nothing, so it goes, and the line is passed over below.
    if (is_blank(v)) k = " ";
    if (k == "E") v = lower(v);
  }
  // A beginning left unfinished in the first line is dropped instead of being reported.
  if (e.kind[0] == " " && is_stub(e.value[0])) e.value[0] = fit("", kCommValueWidth);

  // A double quote in any of these fields gives one "punct", however many there are.
  bool quote = e.cen.find('"') != std::string::npos || e.flags.find('"') != std::string::npos;
  for (const std::string& s : l) quote |= s.find('"') != std::string::npos;
  for (const std::string& s : e.value) quote |= s.find('"') != std::string::npos;
  if (quote) errs.push_back("punct");

  int greetings = 0;
  for (int i = 0; i < 7; ++i) {
    const std::string k = e.kind[static_cast<size_t>(i)], v = trim(e.value[static_cast<size_t>(i)]);
    if (v.empty()) continue;
    // A value whose kind is blank or unknown matches no branch and stays refused. The word names
    // the line counted from 1, so index 0 gives "comm1".
    bool ok = false;
    if (k == "A" || k == "N" || k == "D" || k == "F") ok = phone_ok(v);
    else if (k == "P" || k == "G") ok = !begins_number(v);
    else if (k == "E") ok = email_ok(v);
    else if (k == "C") ok = true;
    if (k == "G") ++greetings;
    if (!ok) errs.push_back("comm" + std::to_string(i + 1));
  }
  if (greetings > 1) errs.push_back(">1 G:line");
  const std::string cen = rtrim(e.cen);
  // Trailing blanks are cut first, so a short or empty cen passes, but a blank before or between
  // its characters does not.
  if (cen.find(':') != std::string::npos || cen.find(' ') != std::string::npos) errs.push_back("cen");
  e.flags = fit(ltrim(e.flags), 30);
  return errs;
}

// Expects at least one word, since the last ", " is cut off to make room for the full stop: "name"
// and "cen" give "name, cen.". The limit of 50 counts that last separator.
std::string error_list(const std::vector<std::string>& words) {
  std::string joined;
  for (const std::string& w : words) joined += w + ", ";
  if (joined.size() > 50) return "too many to detail.";
  return joined.substr(0, joined.size() - 2) + ".";
}

// Returns false when nothing was chosen. Without an installed look-up it shows a message and notes
// the country and postcode as looked up, so the same pair does not ask again, then returns true to
// let the entry go on.
bool krevna8_postcode_lookup(ui::App& app) {
  if (app.postcode_lookup) return app.postcode_lookup(app);
  ui::krevmsg(app, " The postcode look-up is not available in this version.", 24, 1, NaPlaces::cols - 1);
  app.vars.set("lset_cc", app.vars.text("mccode"));
  app.vars.set("lset_pc", app.vars.text("mpcode"));
  return true;
}

namespace {

// The editor's state over one run.
struct Editor {
  ui::App& app;
  // The variables hold the values between reads, and lset_cc and lset_pc the country and postcode
  // last looked up.
  Vars& v;
  Table& na;
  bool adding;
  std::string stored_code;  // the member code as the record holds it (blank for a new N&A)
  // The checks of the fields leave the text for a refused entry here.
  std::string lerror;

  screen::Attr nor() const { return ui::colours::nor(app); }
  screen::Attr hdg() const { return ui::colours::hdg(app); }

  // Right-aligned: the label's last character falls on column label_right whatever its length.
  void label(int row, const std::string& s) { app.scr.say(row, NaPlaces::label_right + 1 - static_cast<int>(s.size()), s, hdg()); }

  // set_ctry: the country code as the table has it, with its name and dialling code.
  void set_ctry() {
    const std::string cc = v.text("mccode");
    auto found = find_country(app, cc);
    const std::string now = found ? fit(cc, 2) : std::string("  ");
    // A postcode looked up under another country says nothing about this one, so it is forgotten
    // and the postcode check will look again.
    if (now != fit(v.text("lset_cc"), 2)) v.set("lset_pc", std::string());
    v.set("mccode", now);
    v.set("mcname", found ? found->first : std::string());
    v.set("midd", found ? found->second : std::string());
    draw_country();
  }

  void draw_country() {
    const int vc = NaPlaces::value_col;
    app.scr.clear_rect(2, 0, 3, 40, nor());
    label(2, "ccode");
    app.scr.say(2, vc, fit(v.text("mccode"), 2), nor());
    label(3, "pcode");
    app.scr.say(3, vc, fit(v.text("mpcode"), 8), nor());
    app.scr.clear_rect(12, 0, 13, 80, nor());
    label(12, "pdiv/unq_id");
    // A new N&A has no unq_id yet and shows blanks, even if the table stands on another record.
    NaRecord r = adding ? NaRecord().fitted() : read_at_mrec();
    app.scr.say(12, vc, fit(v.text("mpdiv") + "/" + r.unq_id, 16), nor());
    label(13, "country");
    app.scr.say(13, vc, trim(v.text("mcname")), nor());
    // The bracket joining the country and postcode rows to the address and country rows.
    const char bracket[] = {'\xDA', '\xB3', '\xB3', '\xB3', '\xB3', '\xB3', '\xB3', '\xB3', '\xB3', '\xB3', '\xB3', '\xC0'};
    // The array has one character for each of the rows 2 to 13; the two have to change together.
    for (int r2 = 2; r2 <= 13; ++r2) app.scr.say(r2, vc - 2, std::string(1, bracket[r2 - 2]), hdg());
  }

  // Reads the edited record without disturbing the table's position.
  NaRecord read_at_mrec() {
    const long was = na.recno();
    na.go_to(static_cast<uint32_t>(v.number("mrec")));
    NaRecord r = read_na(na);
    na.go_to(static_cast<uint32_t>(was));
    return r;
  }

  void title() {
    app.scr.clear_rect(NaPlaces::menu_row, 0, NaPlaces::menu_row, NaPlaces::cols - 1, nor());
    app.scr.say(NaPlaces::menu_row, 1, adding ? "Adding a N&A record" : "Modifying a N&A record", hdg());
  }
};

// Shows PREFIX and the error LIST on the menu row of the N&A window, then waits for one of
// OPTIONS (hot-key marks) when given. A "^" of an error word ("bad ^") is shown as it is: the
// message line would read it as a hot-key mark, so it is written over the place afterwards.
void say_error_words(ui::App& app, const std::string& prefix, const std::string& list, const std::string& options) {
  std::string plain = list;
  // One blank for each "^" keeps the length, so the columns worked out below still fit.
  std::replace(plain.begin(), plain.end(), '^', ' ');
  const int row = NaPlaces::menu_row, first = 5;  // a message from column 1 starts in column 5
  ui::krevmsg(app, prefix + plain + (options.empty() ? "" : "   "), row, 1, NaPlaces::cols - 1);
  // A leading "*" is not shown and takes no column: after "*Errors: " the list starts in column
  // 13, after "Retrying " in column 14.
  const int text_col = first + static_cast<int>(prefix.size()) - (prefix[0] == '*' ? 1 : 0);
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] == '^') app.scr.say(row, text_col + static_cast<int>(i), "^", ui::colours::hdg(app));
  if (options.empty()) return;
  const int col = text_col + static_cast<int>(plain.size()) + 3;
  int shown = 0;
  // Hot-key marks take no room on the screen: "~Retry   e^Xit" has 14 characters but is 12 columns
  // wide.
  for (char c : options) shown += c == '^' || c == '~' || c == '`' || c == '|' ? 0 : 1;
  ui::krevmsg(app, options, row, col, col + shown - 1);
}

}  // namespace

// Edits the N&A in record mrec, or a new one, as op1 tells: "M" modifies, "A" adds starting from
// the values already in the variables, and "N" adds with empty fields. Esc in any of the reads, or
// X after errors, leaves through give_up.
void krevna8(ui::App& app) {
  ui::ModuleScope scope(app, "krevna8");
  Vars& v = app.vars;
  Table* tp = app.tables.find("Na");
  if (!tp) return;
  // Comes before the record is read, so that "stored" holds the state this call leaves.
  recover_na_save(app);
  Table& na = *tp;
  app.tables.select("Na");
  const std::string op1 = v.text("op1");
  Editor ed{app, v, na, op1 == "A" || op1 == "N", "", ""};
  const long mrec = static_cast<long>(v.number("mrec"));
  NaRecord stored = NaRecord().fitted();
  if (mrec > 0) {
    na.go_to(static_cast<uint32_t>(mrec));
    stored = read_na(na);
  }
  if (!ed.adding && mrec <= 0) return krevna3(app);
  // Six blanks equal no valid member code, so a new N&A never counts as having kept its code.
  ed.stored_code = ed.adding ? std::string(6, ' ') : stored.mcode;
  auto give_up = [&] {
    app.tables.select("Na");
    if (mrec > 0) na.go_to(static_cast<uint32_t>(mrec));
    krevna3(app);
  };

  // Starting.
  const screen::Attr nor = ui::colours::nor(app);
  if (ed.adding) {
    // These start afresh for "A" as well as "N": codes, status fields and notes belong to one
    // member and are not copied to another. For "N" the country code is kept while the postcode
    // and the rest are emptied.
    v.set("mmcode", proposed_code(v.text("mkey")));
    v.set("maok", std::string("Y"));
    for (const char* f : {"malias1", "malias2", "malias3"}) v.set(f, std::string(6, ' '));
    for (const char* c = "abflmnprs"; *c; ++c) v.set(std::string("mstat_") + *c, std::string(2, ' '));
    v.set("mnotes", std::string("N"));
    v.set("mper_ent", std::string(" "));
    if (op1 == "N") {
      v.set("mpcode", std::string(8, ' '));
      for (const char* f : {"mname", "maddr1", "maddr2", "maddr3", "maddr4"}) v.set(f, std::string(30, ' '));
      v.set("mpdiv", std::string(4, ' '));
      for (int i = 1; i <= 7; ++i) v.set("mcomm" + std::to_string(i), std::string(50, ' '));
      v.set("mcen", std::string(3, ' '));
      v.set("mflags", std::string(30, ' '));
    }
  }
  app.scr.clear_rect(1, 0, NaPlaces::menu_row, 85, nor);
  ed.title();
  // A new N&A has no centre code or flags yet: their list goes.
  if (op1 == "N")
    app.scr.clear_rect(NaPlaces::list_row, NaPlaces::list_col, NaPlaces::list_row + NaPlaces::list_entries - 1,
                       NaPlaces::cols - 1, nor);
  // The values at the start count as already looked up, so leaving the postcode unchanged does not
  // open the look-up.
  v.set("lset_cc", v.text("mccode"));
  v.set("lset_pc", v.text("mpcode"));
  ed.set_ctry();
  if (op1 != "N") {
    // set_maddr4: the '@' line goes to addr4.
    std::array<std::string, 4> a = {v.text("maddr1"), v.text("maddr2"), v.text("maddr3"), v.text("maddr4")};
    int last = -1;
    for (int i = 0; i < 4; ++i)
      if (!is_blank(a[static_cast<size_t>(i)])) last = i;
    if (last >= 0 && a[static_cast<size_t>(last)].find('@') != std::string::npos) {
      const std::string at = a[static_cast<size_t>(last)];
      // Blanks the line's old place and any copies before it goes into addr4. "12 Road" and "Town
      // @" in addr1 and addr2 become "12 Road" in addr1 and "Town @" in addr4.
      for (int i = 0; i < 3; ++i)
        if (a[static_cast<size_t>(i)] == at) a[static_cast<size_t>(i)] = std::string(30, ' ');
      a[3] = at;
      for (int i = 0; i < 4; ++i) v.set("maddr" + std::to_string(i + 1), a[static_cast<size_t>(i)]);
    }
  }

  // Taken from the record as stored, not from the variables, so typing cannot change what the
  // checks below allow.
  const bool person = stored.per_ent == "P";
  const bool has_notes_or_status = [&] {
    const std::string n = trim(stored.notes);
    if (n == "P" || n == "Y" || n == "!") return true;
    for (const std::string* s : {&stored.stat_a, &stored.stat_b, &stored.stat_f, &stored.stat_l, &stored.stat_m,
                                 &stored.stat_n, &stored.stat_p, &stored.stat_r, &stored.stat_s})
      if (!is_blank(*s)) return true;
    return false;
  }();

  // The fields of the third read, taken from the buffer at each pass.
  std::string mcode, aok, cen, flags;
  std::array<std::string, 3> alias;
  std::array<std::string, 5> lines;
  const char* line_vars[5] = {"mname", "maddr1", "maddr2", "maddr3", "maddr4"};
  std::array<std::string, 7> kind, value;
  // The fields are bound to these locals, so they are refilled from the variables before each form
  // is built. The widths are fixed here, which also makes the cuts of the comm text valid: its
  // first character is the kind, the other 49 the value.
  auto load = [&] {
    mcode = fit(v.text("mmcode"), 6);
    for (int i = 0; i < 3; ++i) alias[static_cast<size_t>(i)] = fit(v.text("malias" + std::to_string(i + 1)), 6);
    aok = fit(v.text("maok"), 1);
    for (int i = 0; i < 5; ++i) lines[static_cast<size_t>(i)] = fit(v.text(line_vars[i]), 30);
    for (int i = 0; i < 7; ++i) {
      const std::string c = fit(v.text("mcomm" + std::to_string(i + 1)), 50);
      kind[static_cast<size_t>(i)] = c.substr(0, 1);
      value[static_cast<size_t>(i)] = c.substr(1);
    }
    cen = fit(v.text("mcen"), 3);
    flags = fit(v.text("mflags"), 30);
  };
  // Serves both the plain display and the read, so the two have the same layout. The checks refer
  // to the locals above and run during the read, after this call has returned.
  auto build = [&](ui::Form& f) {
    const int vc = NaPlaces::value_col;
    ed.label(NaPlaces::mcode_row, "mcode alias1-3");
    ed.label(NaPlaces::aok_row, "aok");
    ed.label(NaPlaces::name_row, "name");
    const char* addr_labels[4] = {"addr1", "2", "3", "4"};
    for (int i = 0; i < 4; ++i) ed.label(NaPlaces::addr_row + i, addr_labels[i]);
    for (int i = 0; i < 7; ++i) ed.label(NaPlaces::comm_row + i, i == 0 ? std::string("ANDFEPGC comm1") : std::to_string(i + 1));
    ed.label(NaPlaces::cen_row, "cen");
    ed.label(NaPlaces::flags_row, "flags");
    f.text(NaPlaces::mcode_row, vc, mcode, 6).name("mmcode").capitals().error(ed.lerror).check([&] {
      if (ui::check_exempt(app)) return ui::Verdict(true);
      if (!code_characters_ok(mcode, true)) {
        ed.lerror = "Invalid Input";
        return ui::kr_pg(app, false);
      }
      // When modifying, the record's own number is passed so that keeping its code is no
      // duplicate.
      const std::string dup = duplicate_message(na, mcode, ed.adding ? 0 : mrec);
      ed.lerror = dup;
      return ui::kr_pg(app, dup.empty());
    });
    for (int i = 0; i < 3; ++i)
      f.text(NaPlaces::mcode_row, vc + 7 * (i + 1), alias[static_cast<size_t>(i)], 6)
          .name("malias" + std::to_string(i + 1))
          .capitals()
          .check([&, i] {
            if (ui::check_exempt(app)) return ui::Verdict(true);
            return ui::kr_pg(app, code_characters_ok(alias[static_cast<size_t>(i)], false));
          });
    f.text(NaPlaces::aok_row, vc, aok, 1).name("maok").capitals().check([&] {
      if (ui::check_exempt(app)) return ui::Verdict(true);
      if (aok == " ") aok = "Y";
      // "D" is open only to a stored N&A without notes or status, the same condition krevna2 sets
      // for a delete.
      const bool ok = aok == "Y" || aok == "N" || (aok == "D" && !ed.adding && !has_notes_or_status);
      return ui::kr_pg(app, ok);
    });
    for (int i = 0; i < 5; ++i) f.text(NaPlaces::name_row + i, vc, lines[static_cast<size_t>(i)], 30).name(line_vars[i]);
    for (int i = 0; i < 7; ++i) {
      const size_t n = static_cast<size_t>(i);
      const int row = NaPlaces::comm_row + i;
      // The index is captured by copy, since the check runs after the loop that made it has ended.
      f.text(row, NaPlaces::kind_col, kind[n], 1).name("Wcomm" + std::to_string(i + 1) + "a").capitals().error(ed.lerror).check([&, n] {
        if (ui::check_exempt(app)) return ui::Verdict(true);
        const char k = kind[n][0];
        ed.lerror.clear();
        // A stored person may not get a P line while the code is unchanged; with a new code the
        // test no longer applies.
        if (k == 'P' && !ed.adding && person && mcode == ed.stored_code) {
          ed.lerror = "P lines only allowed in ENTITIES";
          return ui::kr_pg(app, false);
        }
        if (in(k, " ANDFEPGC")) return ui::kr_pg(app, true);
        ed.lerror = "Must be ANDFEPG or C";
        return ui::kr_pg(app, false);
      });
      // Looser than the test of the whole record: a P or G line must not begin like a number, and
      // an E line needs only an "@" here, its ends being tested later.
      f.text(row, NaPlaces::kind_col + 2, value[n], 49).name("Wcomm" + std::to_string(i + 1) + "b").error(ed.lerror).check([&, n] {
        if (ui::check_exempt(app)) return ui::Verdict(true);
        ed.lerror.clear();
        std::string& val = value[n];
        val = fit(ltrim(val), kCommValueWidth);
        const char k = kind[n][0];
        if (is_blank(val)) return ui::kr_pg(app, true);
        if (n == 0 && k == ' ' && is_stub(val)) return ui::kr_pg(app, true);
        if ((k == 'P' || k == 'G') && !begins_number(val)) return ui::kr_pg(app, true);
        if (k == 'E' && val.find('@') != std::string::npos) return ui::kr_pg(app, true);
        if (k == 'C') return ui::kr_pg(app, true);
        if (in(k, "ANDF")) {
          // An empty result means that the number fits no format; otherwise the formatted text
          // replaces what was typed.
          const std::string formatted = kr_comm1(app, v.text("mccode"), trim(val));
          app.tables.select("Na");
          if (!formatted.empty()) {
            val = fit(formatted, kCommValueWidth);
            return ui::kr_pg(app, true);
          }
          ed.lerror = "Either modify/delete/<Esc> or <F2> to review Phone/Fax formats";
          return ui::kr_pg(app, false);
        }
        // Text without a kind, or not fitting its P, G or E, sends the cursor back one field, to
        // the kind letter.
        ui::ring_bell(app);
        return ui::Verdict::move(-1);
      });
    }
    f.text(NaPlaces::cen_row, vc, cen, 3).name("mcen").capitals();
    f.text(NaPlaces::flags_row, vc, flags, 30).name("mflags").capitals();
  };
  // Draws the fields without reading them, so they can be seen during the country and postcode
  // steps.
  auto show_fields = [&] {
    load();
    ui::Form f(app);
    build(f);
    f.show();
  };
  show_fields();

  // The country code.
  std::string ccode = fit(v.text("mccode"), 2), pcode = fit(v.text("mpcode"), 8);
  {
    ui::Form f(app);
    f.text(2, NaPlaces::value_col, ccode, 2).name("mccode").capitals().check([&] {
      if (ui::check_exempt(app)) return ui::Verdict(true);
      const bool ok = find_country(app, ccode).has_value();
      if (ok) {
        v.set("mccode", ccode);
        // Refreshes the country's name and dialling code, and clears the looked-up postcode if the
        // country is new.
        ed.set_ctry();
      }
      return ui::kr_pg(app, ok);
    });
    if (ui::kr_read(app, f) == ui::ReadEnd::escape) return give_up();
  }
  v.set("mccode", ccode);
  // The postcode.
  {
    ui::Form f(app);
    f.text(3, NaPlaces::value_col, pcode, 8).name("mpcode").capitals().check([&] {
      if (ui::check_exempt(app)) return ui::Verdict(true);
      // A look-up window on top (its own fields are being read): nothing to check here.
      const screen::WindowSpec* top = app.scr.window(app.scr.active_window());
      if (top && top->name != "krevna0") return ui::Verdict(true);
      pcode = fit(ltrim(pcode), 8);
      app.scr.say(3, NaPlaces::value_col, pcode, ui::colours::inv(app));
      const char c0 = pcode[0];
      // The first character may be a blank, which lets an empty postcode through; a double quote
      // is refused anywhere.
      const bool chars = (c0 == ' ' || (c0 >= 'A' && c0 <= 'Z') || (c0 >= '0' && c0 <= '9')) &&
                         pcode.find('"') == std::string::npos;
      if (!chars) return ui::kr_pg(app, false);
      // "N" in m_pc_lu turns the look-up off, and the postcode is taken as typed.
      if (trim(v.text("m_pc_lu")) == "N") return ui::kr_pg(app, true);
      if (pcode != fit(v.text("lset_pc"), 8) || fit(v.text("mccode"), 2) != fit(v.text("lset_cc"), 2)) {
        // The look-up works on the variable, so the typed text has to be there before the call.
        v.set("mpcode", pcode);
        const bool chosen = krevna8_postcode_lookup(app);
        app.tables.select("Na");
        // The look-up may have set the country, the postcode, the '@' line and more.
        pcode = fit(v.text("mpcode"), 8);
        if (!chosen) {
          // The postcode stays in its field and counts as looked up, so entering it again under
          // the same country accepts it without a second look-up.
          v.set("lset_pc", pcode);
          return ui::Verdict(false);
        }
        ed.set_ctry();
        show_fields();
      }
      return ui::kr_pg(app, true);
    });
    if (ui::kr_read(app, f) == ui::ReadEnd::escape) return give_up();
  }
  v.set("mpcode", pcode);
  v.set("mpdiv", fit(krevpd2(app, v.text("mccode"), pcode), 4));
  app.tables.select("Na");
  ed.draw_country();

  if (op1 != "N") {
    std::array<std::string, 5> block;
    for (int i = 0; i < 5; ++i) block[static_cast<size_t>(i)] = v.text(line_vars[i]);
    // Waits until the postcode step is over, because the look-up may have filled address lines.
    push_lines_down(block, op1 == "M", name_tables(app).noise);
    for (int i = 0; i < 5; ++i) v.set(line_vars[i], block[static_cast<size_t>(i)]);
  }
  show_fields();


  // The read loop.
  for (;;) {
    // On a retry this picks up the tidied values that the last pass stored.
    load();
    ed.lerror.clear();
    ui::ReadEnd end;
    {
      ui::Form f(app);
      build(f);
      end = ui::kr_read(app, f);
    }

    if (end == ui::ReadEnd::escape) return give_up();

    EditLines e;
    e.name_block = lines;
    e.pcode = v.text("mpcode");
    e.kind = kind;
    e.value = value;
    e.cen = cen;
    e.flags = flags;
    const std::string cc = v.text("mccode");
    // The whole record is tested again because fields left untouched, or passed by an exempt
    // check, have not been tested one by one.
    std::vector<std::string> errs = whole_record_errors(e, [&](const std::string& val) {
      const bool ok = !kr_comm1(app, cc, val).empty();
      app.tables.select("Na");
      return ok;
    });
    // Stored even when there are errors, so that a retry goes on from what was typed.
    v.set("mmcode", mcode);
    for (int i = 0; i < 3; ++i) v.set("malias" + std::to_string(i + 1), alias[static_cast<size_t>(i)]);
    v.set("maok", aok == " " ? std::string("Y") : aok);
    for (int i = 0; i < 5; ++i) v.set(line_vars[i], e.name_block[static_cast<size_t>(i)]);
    for (int i = 0; i < 7; ++i) {
      const size_t n = static_cast<size_t>(i);
      // An empty line is stored as 50 blanks, without a stray kind letter.
      v.set("mcomm" + std::to_string(i + 1), is_blank(e.value[n]) ? std::string(50, ' ') : fit(e.kind[n] + e.value[n], 50));
    }
    v.set("mcen", e.cen);
    v.set("mflags", e.flags);
    if (errs.empty()) break;
    const std::string list = error_list(errs);
    say_error_words(app, "*Errors: ", list, "~Retry   e^Xit");
    // Any answer other than X goes round the loop again.
    if (v.text("m_opt") == "X") return give_up();
    say_error_words(app, "Retrying ", list, "");
  }

  // The save.
  std::string warnings;
  // A failed save is reported and the editor leaves as on Esc; what was typed is not offered
  // again.
  try {
    warnings = na_save(app);
  } catch (const std::exception& ex) {
    ui::krevmsg(app, std::string("*The N&A was not saved: ") + ex.what() + "  Any ^k^e^y", NaPlaces::menu_row, 1,
                NaPlaces::cols - 1);
    return give_up();
  }
  show_save_warnings(app, warnings);
  app.tables.select("Na");
  // The number is read afresh, since for a new N&A the local mrec is that of another record or
  // none.
  na.go_to(static_cast<uint32_t>(v.number("mrec")));
  krevna3(app);
}

}  // namespace krev::names
