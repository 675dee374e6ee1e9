/*
 * Works out town, state and postcode from the last filled address line, where "@" marks the
 * postcode's place, and checks the state against the postcode table. kr_st_ok ties this together:
 * it parses the current record, stores the state, looks it up and rewrites the line when the two
 * can be reconciled. The functions act on the currently selected table, so those that select
 * another put the selection back on exit. Unique IDs and the search for a postcode's range are
 * separate services at the end.
 */
#include "names/state_postcode.h"

#include <filesystem>

#include "names/full_name.h"
#include "names/name_tables.h"
#include "platform/settings/mem_file.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "ui/quit.h"
#include "ui/scopes.h"
#include "ui/tables.h"

namespace krev::names {

using table::Table;

namespace {

constexpr const char* kIdLetters = "ABCDEFGHJKM";

std::string text_of(const Value& v) { return v.is_text() ? v.text() : std::string(); }

bool is_sep(char c) { return c == ' ' || c == '.' || c == ',' || c == '-'; }

// Blanks, ".", "," and "-" taken off both ends, never below one character.
std::string strip_marks(std::string s) {
  while (s.size() > 1 && is_sep(s.back())) s.pop_back();
  // One character is kept even when it is a mark, so "." stays ".", but a lone blank becomes
  // empty.
  size_t i = 0;
  while (s.size() - i > 1 && is_sep(s[i])) ++i;
  s.erase(0, i);
  if (s.size() == 1 && s[0] == ' ') s.clear();
  return s;
}

std::string join_words(std::initializer_list<std::string> parts) {
  std::string out;
  for (const std::string& p : parts) {
    if (p.empty()) continue;
    if (!out.empty()) out += ' ';
    out += p;
  }
  return out;
}

}  // namespace

AtLine parse_at_line(const std::array<std::string, 4>& addr, const std::string& pcode, bool addr1_continues_name) {
  AtLine at;
  at.line = 1;
  for (int i = 4; i >= 2; --i)
    if (!is_blank(addr[static_cast<size_t>(i - 1)])) {
      at.line = i;
      break;
    }
  std::string text = rtrim(addr[static_cast<size_t>(at.line - 1)]);
  // A line without "@" gets one at its end and is read as town, state, postcode. Of several the
  // first counts and the others become blanks.
  size_t pos = text.find('@');
  if (pos == std::string::npos) {
    at.had_at = false;
    text += " @";
    pos = text.size() - 1;
  } else {
    for (size_t i = pos + 1; i < text.size(); ++i)
      if (text[i] == '@') {
        text[i] = ' ';
        at.two_ats = true;
      }
    text = rtrim(text);
  }
  at.pcode = trim(pcode);
  // Digits and hyphens touching the "@" belong to the postcode: "@-123" with 2000 gives 2000-123.
  // They are kept apart as well so that rewrite_at_line can put them back.
  while (pos + 1 < text.size() && (is_digit(static_cast<unsigned char>(text[pos + 1])) || text[pos + 1] == '-')) {
    at.glued_after += text[pos + 1];
    text.erase(pos + 1, 1);
  }
  at.pcode += at.glued_after;
  // The same for what touches it in front, back to a blank, "." or ",": "A@" with 123 gives A123.
  // POS moves down with each erased character to stay on the "@".
  while (pos > 0 && text[pos - 1] != ' ' && text[pos - 1] != '.' && text[pos - 1] != ',') {
    at.glued_before.insert(at.glued_before.begin(), text[pos - 1]);
    text.erase(pos - 1, 1);
    --pos;
  }
  at.pcode = at.glued_before + at.pcode;

  if (pos == 0 || pos + 1 == text.size()) {
    at.layout = pos + 1 == text.size() ? AtLayout::city_state_at : AtLayout::at_city_state;
    std::string rest = trim(text.substr(0, pos) + text.substr(pos + 1));
    while (rest.size() > 1 && is_sep(rest.back())) rest.pop_back();
    // The last word is tried as the state: "Sydney NSW" splits into Sydney and NSW. More than
    // three characters cannot be one, so "Alice Springs" goes whole to the town.
    const size_t cut = rest.find_last_of(" .,-");
    if (cut == std::string::npos) {
      at.state = rest;
    } else {
      at.city = rest.substr(0, cut);
      at.state = rest.substr(cut + 1);
    }
    if (at.state.size() > 3) {
      at.city = rest;
      at.state.clear();
    }
    // With no town on the line, as in "NSW @", the line above supplies it, but not addr1 when that
    // continues the name.
    if (trim(at.city).empty() && (at.line >= 3 || (at.line == 2 && !addr1_continues_name))) {
      at.city = trim(addr[static_cast<size_t>(at.line - 2)]);
      at.city_from_above = !at.city.empty();
    }
  } else {
    at.layout = AtLayout::city_at_state;
    at.city = trim(text.substr(0, pos));
    at.state = trim(text.substr(pos + 1));
  }
  at.state = strip_marks(at.state);
  at.city = strip_marks(at.city);
  return at;
}

// A town from the line above is left out, since it is not on this line. An empty answer means the
// new line is wider than WIDTH, and the caller then keeps the old one.
std::string rewrite_at_line(const AtLine& at, const std::string& state, size_t width) {
  const std::string st = upper(trim(state));
  const std::string city = at.city_from_above ? std::string() : at.city;
  const std::string mark = at.glued_before + "@" + at.glued_after;
  std::string line;
  switch (at.layout) {
    case AtLayout::city_at_state: line = join_words({city, mark, st}); break;
    case AtLayout::city_state_at: line = join_words({city, st, mark}); break;
    case AtLayout::at_city_state: line = join_words({mark, city, st}); break;
  }
  return line.size() > width ? std::string() : line;
}

namespace {

// Whether the full name takes in addr1 (it then ends in a blank).
bool addr1_continues(ui::App& app, const Table& t) {
  const std::string addr1 = text_of(t.get("addr1"));
  if (is_blank(addr1)) return false;
  const std::string full = kr_grt2(name_tables(app).noise, text_of(t.get("mcode")), text_of(t.get("name")), addr1);
  return !full.empty() && full.back() == ' ';
}

AtLine parse_record(ui::App& app, const Table& t) {
  std::array<std::string, 4> addr = {text_of(t.get("addr1")), text_of(t.get("addr2")), text_of(t.get("addr3")),
                                     text_of(t.get("addr4"))};
  // The name is looked at only when the town would be taken from addr1.
  bool continues = false;
  // Only with addr2 as the last filled line can the town come from addr1. The probe passes true to
  // forbid that, so an empty town shows that the name has to be looked at.
  if (is_blank(addr[2]) && is_blank(addr[3]) && !is_blank(addr[1])) {
    AtLine probe = parse_at_line(addr, text_of(t.get("pcode")), true);
    if (trim(probe.city).empty()) continues = addr1_continues(app, t);
  }
  return parse_at_line(addr, text_of(t.get("pcode")), continues);
}

}  // namespace

// A blank MCODE means the current record. When there is no record the w_ variables keep their old
// values. The answer is in capitals, while w_s holds the state as written.
std::string kr_csp(ui::App& app, const std::string& mcode) {
  Table* t = app.tables.current();
  if (!t) return "";
  if (!is_blank(mcode)) t->seek(Value(mcode));
  if (t->eof()) return "";
  AtLine at = parse_record(app, *t);
  app.vars.set("w_c", Value(at.city));
  app.vars.set("w_s", Value(at.state));
  app.vars.set("w_pcode", Value(at.pcode));
  app.vars.set("w_addr", Value("ADDR" + std::to_string(at.line)));
  return upper(at.state);
}

std::string state_in_postcodes(Table& t, const std::string& pcode, const std::string& city) {
  // The key is the postcode padded to 8 and then the town. If the two together are not found, the
  // first row for the postcode alone decides.
  const std::string key = pad_right(ltrim(upper(pcode)), 8).substr(0, 8);
  const std::string town = upper(trim(city));
  auto state_here = [&] {
    const std::string name = rtrim(text_of(t.get("pc_name")));
    // The state is read from the last three characters of pc_name; trimming turns " SA" into "SA".
    return upper(trim(name.size() > 3 ? name.substr(name.size() - 3) : name));
  };
  if (!town.empty() && t.seek(Value(key + town))) return state_here();
  if (!t.seek(Value(key))) return "";
  return state_here();
}

std::string kr_st_lu(ui::App& app, const std::string& ccode, const std::string& pcode, const std::string& city) {
  if (fit(ccode, 2) != fit(app.vars.text("m_cpcode"), 2)) return "";
  const int area = app.tables.selected();
  ui::OnExit back([&] { app.tables.select(area); });
  Table* pc = app.tables.find("Pc");
  if (!pc) {
    if (!std::filesystem::exists(app.home / "krevpc.dbf")) return "";
    app.tables.select(0);
    ui::kr_use(app, "..\\krevpc index ..\\krevpcn alias Pc", "");
    pc = app.tables.current();
  }
  const int order = pc->order();
  const long recno = pc->recno();
  // krevpcn is the second index when the postcode screen has the table open with both.
  int by_pcode = 0;
  // The index is found by its file name because its position varies. If it is not open it is added
  // and stays open, while the order and record are put back below.
  for (int i = 1; i <= pc->index_count(); ++i)
    if (ascii_lower(pc->index(i).path().stem().string()) == "krevpcn") by_pcode = i;
  if (by_pcode == 0) {
    pc->open_index({app.home / "krevpcn.idx"});
    by_pcode = pc->index_count();
  }
  pc->set_order(by_pcode);
  const std::string state = state_in_postcodes(*pc, pcode, city);
  pc->set_order(order);
  pc->go_to(static_cast<uint32_t>(recno));
  return state;
}

namespace {

bool is_na_table(const Table& t) { return ascii_lower(t.path().filename().string()) == "krevn&a.dbf"; }

// The TRANs of MCODE get STATE.
void set_tran_states(ui::App& app, const std::string& mcode, const std::string& state) {
  const int area = app.tables.selected();
  ui::OnExit back([&] { app.tables.select(area); });
  Table* tr = app.tables.find("tr");
  bool opened = false;
  if (!tr) {
    if (!std::filesystem::exists(app.cwd / "krevtr.dbf")) return;
    app.tables.select(0);
    ui::kr_use(app, "krevtr index krevtr alias tr", "");
    tr = app.tables.current();
    opened = true;
  }
  // Declared after BACK, so it runs first: the table is closed before the old area is selected
  // again.
  ui::OnExit close([&] {
    if (opened) ui::kr_close(app, "tr");
  });
  const int order = tr->order();
  const long recno = tr->recno();
  if (tr->index_count() == 0) tr->open_index({app.cwd / "krevtr.idx"});
  tr->set_order(1);
  const std::string code = fit(mcode, 6);
  // The record numbers are gathered before anything is written, so the writing cannot disturb the
  // walk along the index.
  std::vector<uint32_t> mine;
  if (tr->seek(Value(code)))
    for (; !tr->eof() && text_of(tr->get("mcode")) == code; tr->skip()) mine.push_back(static_cast<uint32_t>(tr->recno()));
  for (uint32_t r : mine) {
    tr->go_to(r);
    tr->replace("state", Value(state));
  }
  if (!opened) {
    tr->set_order(order);
    tr->go_to(static_cast<uint32_t>(recno));
  }
}

}  // namespace

// Answers false when the lookup finds no state, the line has more than one "@", or the written
// state contradicts the postcode. Records of another country or without aok "Y" are not looked up
// and answer true.
bool kr_st_ok(ui::App& app) {
  Table* t = app.tables.current();
  if (!t || t->eof()) return true;
  const AtLine at = parse_record(app, *t);
  auto set_state = [&](const std::string& value) {
    std::string st = upper(trim(value));
    if (st.size() > 3) st.resize(3);
    // An unchanged state is not written, which also spares the pass through the TRANs.
    if (st == rtrim(text_of(t->get("state")))) return;
    t->replace("state", Value(st));
    if (is_na_table(*t)) set_tran_states(app, text_of(t->get("mcode")), st);
  };
  set_state(at.state);
  if (is_blank(text_of(t->get("unq_id")))) {
    const std::string id = kr_unq_id(app);
    t->replace("unq_id", Value(id));
  }
  if (fit(text_of(t->get("ccode")), 2) != fit(app.vars.text("m_cpcode"), 2) || text_of(t->get("aok")) != "Y") return true;
  const std::string looked = kr_st_lu(app, text_of(t->get("ccode")), text_of(t->get("pcode")), at.city);
  t = app.tables.current();
  set_state(looked);
  if (looked.empty()) return false;
  if (at.two_ats) return false;
  const std::string field = "addr" + std::to_string(at.line);
  const std::string line = trim(text_of(t->get(field)));
  auto rewrite = [&] {
    const std::string again = rewrite_at_line(at, looked);
    if (!again.empty()) t->replace(field, Value(again));
  };
  if (line == "@") {
    rewrite();
    return true;
  }
  if (looked != at.state) {
    const std::string written = upper(at.state);
    // The written state may be a beginning of the right one: "V", "vic" or nothing at all becomes
    // VIC, but NSW against VIC is left for the user.
    if (looked.compare(0, written.size(), written) != 0) return false;
    rewrite();
    return true;
  }
  return true;
}

std::string next_unique_id(const std::string& last) {
  const std::string letters = kIdLetters;
  if (last.size() != 5) return "";
  size_t a = letters.find(last[0]), b = letters.find(last[1]);
  if (a == std::string::npos || b == std::string::npos) return "";
  for (int i = 2; i < 5; ++i)
    if (!is_digit(static_cast<unsigned char>(last[static_cast<size_t>(i)]))) return "";
  // AA999 is followed by AB000 and AM999 by BA000; after MM999 there is nothing left and the
  // answer is empty.
  int n = (std::stoi(last.substr(2)) + 1) % 1000;
  if (n == 0) {
    if (++b == letters.size()) {
      b = 0;
      if (++a == letters.size()) return "";
    }
  }
  const std::string digits = std::to_string(n);
  return std::string{letters[a], letters[b]} + std::string(3 - digits.size(), '0') + digits;
}

std::string kr_unq_id(ui::App& app) {
  std::string last = app.vars.text("m_unq_id");
  if (is_blank(last)) last = "AA000";
  const std::string next = next_unique_id(last);
  if (next.empty()) {
    if (last == "MM999") ui::kr_qt(app, "Krev has run out of unique IDs.//Please contact Ulvan.");
    ui::kr_qt(app, "The last unique ID, " + last + ", is damaged.//Please contact Ulvan.");
  }
  if (!app.in_home_folder()) {
    const std::filesystem::path file = app.cwd / "krev70a.mem";
    Vars stored;
    // The file is read before it is saved so that its other settings survive. The new ID is on
    // disk before it is handed out.
    if (std::filesystem::exists(file)) mem_restore(file, stored);
    stored.set("m_unq_id", Value(next));
    mem_save(file, stored);
  }
  app.vars.set("m_unq_id", Value(next));
  return next;
}

std::string pdiv_in_ranges(Table& t, const std::string& ccode, const std::string& pcode) {
  const std::string blank(4, ' ');
  if (t.reccount() == 0) return blank;
  const std::string cc = fit(ccode, 2);
  const std::string key = cc + fit(pcode, 8);
  t.set_order(1);
  bool found = false;
  // The key is shortened from the right until a seek succeeds, down to the two letters of the
  // country; after that the search starts at the top.
  for (size_t n = key.size(); n >= 1 && !found; --n) {
    if (n == 1) {
      t.go_top();
      found = true;
    } else {
      found = t.seek(Value(key.substr(0, n)));
    }
  }
  auto start = [&] { return text_of(t.get("pd_ccode")) + text_of(t.get("pd_pc1")); };
  auto end = [&] { return text_of(t.get("pd_ccode")) + text_of(t.get("pd_pc2")); };
  // The seek lands near the range, not surely in it. With ranges 1000-2499 and 2500-2999, 2150
  // matches first at "2", on the second range, and the backward loop then steps to the first. A
  // postcode in a gap fails the final test and gives blanks.
  while (!t.eof() && key > end()) {
    t.skip();
    if (t.eof()) {
      t.go_bottom();
      break;
    }
  }
  while (key < start()) {
    t.skip(-1);
    if (t.bof()) {
      t.go_top();
      break;
    }
  }
  if (key >= start() && key <= end()) return fit(text_of(t.get("pd_pdiv")), 4);
  return blank;
}

// A closed pd table gives four blanks. An open one is left in order 1 on the row where the search
// ended.
std::string krevpd2(ui::App& app, const std::string& ccode, const std::string& pcode) {
  Table* pd = app.tables.find("pd");
  if (!pd) return std::string(4, ' ');
  const int area = app.tables.selected();
  ui::OnExit back([&] { app.tables.select(area); });
  return pdiv_in_ranges(*pd, ccode, pcode);
}

}  // namespace krev::names
