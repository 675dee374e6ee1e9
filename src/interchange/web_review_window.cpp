// The review window of website lines (kr_brow2 over the table kr_w_2), its column and row
// checks, and the message boxes it shows.
#include <algorithm>
#include <set>

#include "interchange/web_review.h"
#include "interchange/web_review_tools.h"
#include "names/phone_formats.h"
#include "platform/keycodes/key_codes.h"
#include "platform/os/files.h"
#include "platform/table/dbf.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "ui/browse.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/tables.h"

namespace krev::interchange {

namespace fs = std::filesystem;

namespace {

// Gives one part more than there are separators, so empty text gives one empty part, and a
// separator at either end or two together give empty parts too. address_text_ok counts on that to
// find gaps.
std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> out(1);
  for (char c : text) {
    if (c == sep) out.emplace_back();
    else out.back() += c;
  }
  return out;
}

enum class Icon { information, stop, question };

// A message box: TITLE, the icon, TEXT wrapped, and BUTTONS (the hot key of each is its first
// letter); DEFAULT_BUTTON is taken by Enter and Esc. Left and Right (or Tab) move between the
// buttons. Answers the button chosen.
size_t message_box(ui::App& app, const std::string& title, const std::string& text, Icon icon,
                   const std::vector<std::string>& buttons = {"OK"}, size_t default_button = 0) {
  std::vector<std::string> lines;
  for (const std::string& part : split(text, '\n')) {
    // An empty paragraph wraps to no lines at all; one blank line is put in so that the spacing of
    // the text is kept.
    std::vector<std::string> w = ui::wrap_text(part, 56);
    if (w.empty()) w.push_back("");
    lines.insert(lines.end(), w.begin(), w.end());
  }
  while (!lines.empty() && trim(lines.back()).empty()) lines.pop_back();
  // With n lines the text takes rows 1 to n and the buttons row n + 2. Two lines give a height of
  // 7, so the window runs from row 8 to row 15.
  const int height = 5 + static_cast<int>(lines.size());
  const screen::WindowSpec desc = screen::WindowSpec::at(8, 6, 8 + height, 73)
                                      .with_title(title)
                                      .with_border(screen::Border::double_)
                                      .with_shadow()
                                      .with_attr(ui::colours::hdg(app));
  // Remembered so that the window below becomes active again when the box closes, provided it
  // still exists by then.
  const int previous = app.scr.active_window();
  const int win = app.scr.open_window(desc);
  const char* mark = icon == Icon::information ? " i " : icon == Icon::stop ? " X " : " ? ";
  app.scr.say(1, 2, mark, ui::colours::inv(app));
  for (size_t i = 0; i < lines.size(); ++i)
    app.scr.say(1 + static_cast<int>(i), 7, lines[i], ui::colours::hdg(app));
  size_t focus = default_button;
  auto draw_buttons = [&] {
    // Moves the start 6 columns left for each button: "Retry" and "Cancel" begin at 21 and, 9
    // characters and a gap of 2 later, at 32.
    int col = 33 - 6 * static_cast<int>(buttons.size());
    for (size_t b = 0; b < buttons.size(); ++b) {
      const std::string label = "[ " + buttons[b] + " ]";
      app.scr.say(2 + static_cast<int>(lines.size()), col, label,
                  b == focus ? ui::colours::inv(app) : ui::colours::hdg(app));
      col += static_cast<int>(label.size()) + 2;
    }
  };
  if (icon != Icon::question) ui::ring_bell(app);
  const bool cursor = app.scr.cursor_shown();
  app.scr.show_cursor(false);
  size_t chosen = default_button;
  for (;;) {
    draw_buttons();
    std::optional<keys::Key> k = app.kb.read(0, false);
    if (!k) continue;
    const int c = k->code;
    // Takes the button in focus, which is the default one only until the user moves. Esc takes the
    // default wherever the focus is.
    if (c == keys::kEnter || c == ' ' || c == keys::kClick) { chosen = focus; break; }
    if (c == keys::kEsc) { chosen = default_button; break; }
    // The size is added before the 1 is taken off because FOCUS is unsigned and would wrap below
    // zero. BUTTONS must not be empty, or the remainder would be a division by zero.
    if (c == keys::kLeft || c == keys::kShiftTab) { focus = (focus + buttons.size() - 1) % buttons.size(); continue; }
    if (c == keys::kRight || c == keys::kTab) { focus = (focus + 1) % buttons.size(); continue; }
    bool hit = false;
    // The first button with the letter wins, so buttons of one box need different first letters.
    // The range test keeps codes outside a single byte from being cut down to a letter by the
    // cast.
    for (size_t b = 0; b < buttons.size() && !hit; ++b)
      if (c > 0 && c < 256 && ascii_upper(static_cast<char>(c)) == ascii_upper(buttons[b][0])) {
        chosen = b;
        hit = true;
      }
    if (hit) break;
  }
  app.scr.show_cursor(cursor);
  app.scr.close_window(win);
  if (previous != 0 && app.scr.window(previous)) app.scr.activate(previous);
  return chosen;
}

// What the checks of the window consult, read once per window.
struct CheckData {
  std::set<std::string> countries;
  std::vector<std::string> home_postcodes;  // upper case, sorted
  std::string home;
};

// A table that cannot be read is no error here: the window still opens with whatever was loaded.
// With no countries loaded rv_ccode refuses each code it checks, and with no postcodes rv_pcode
// refuses each one typed for the home country.
CheckData load_check_data(ui::App& app) {
  CheckData d;
  d.home = trim(app.vars.text("m_cpcode"));
  try {
    table::Table c(app.home / "krevctry.dbf", false, "Ctry_r");
    for (uint32_t r = 1; r <= c.reccount(); ++r) {
      c.go_to(r);
      if (!c.deleted()) d.countries.insert(trim(c.get("ccode").text()));
    }
  } catch (const std::exception&) {
  }
  try {
    table::Table p(app.home / "krevpc.dbf", false, "Pc_r");
    for (uint32_t r = 1; r <= p.reccount(); ++r) {
      p.go_to(r);
      if (!p.deleted()) d.home_postcodes.push_back(upper(trim(p.get("pc_pcode").text())));
    }
  } catch (const std::exception&) {
  }
  // begins_some does a binary search and needs this order.
  std::sort(d.home_postcodes.begin(), d.home_postcodes.end());
  return d;
}

// The first entry not less than PREFIX is the one that begins with it, if any does: in "2000",
// "2010", "2600" the prefix "201" lands on "2010", while "21" lands on "2600" and fails.
bool begins_some(const std::vector<std::string>& sorted, const std::string& prefix) {
  auto it = std::lower_bound(sorted.begin(), sorted.end(), prefix);
  return it != sorted.end() && it->compare(0, prefix.size(), prefix) == 0;
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
  return s;
}

}  // namespace

// The pairs are applied in turn, and blanks around underscores must go before underscores are
// merged: "A _ _ B" becomes "A __B", then "A__B", then "A_B". Empty address parts between two
// others thus close up instead of being refused later.
std::string clean_address_text(const std::string& text) {
  std::string s = trim(text);
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"   ", " "}, {"  ", " "}, {"_ ", "_"}, {" _", "_"}, {"___", "_"}, {"__", "_"}})
    s = trim(replace_all(s, from, to));
  return s;
}

// Up to four parts of 1 to 30 characters, so at most 123 with the underscores, which fits the 130
// of the format 1 field. An underscore at either end makes an empty part and is refused; wholly
// empty text is accepted.
bool address_text_ok(const std::string& text) {
  if (text.empty()) return true;
  const std::vector<std::string> parts = split(text, '_');
  if (parts.size() > 4) return false;
  for (const std::string& p : parts)
    if (p.empty() || p.size() > 30) return false;
  return std::count(text.begin(), text.end(), '@') <= 1;
}

bool ask_retry_or_cancel(ui::App& app) {
  // Cancel is the default, so Esc, or Enter without moving, answers false; only choosing Retry
  // gives true.
  return message_box(app, "Retry or Cancel?", "Do you want to Retry the last screen        \nor Cancel altogether?\n\n",
                     Icon::question, {"Retry", "Cancel"}, 1) == 0;
}

void kr_brow2(ui::App& app, const std::string& title, const std::string& columns, const std::string& add,
              const std::string& del, const std::string& mod, const std::string& rule, int depth,
              const std::map<std::string, ui::BrowseFunction>& functions) {
  ui::BrowseOptions opt;
  opt.width = 150;
  opt.depth = depth;
  opt.from_row = 0;
  opt.from_col = 0;
  opt.functions = functions;
  opt.save_keys = {keys::ctrl_letter('m')};
  opt.title_end = " ^M  Esc";
  const std::string r = upper(trim(rule));
  // Works as a switch: a deleted line is recalled under each rule, and RULE limits only new
  // deletions. R is captured by copy, so the function does not depend on this call's variables.
  opt.mark_row = [r](ui::App& a, table::Table& t) {
    if (t.deleted()) {
      t.recall();
    } else if (r == "Y" || (t.recno() == 1 && r != "N")) {
      t.delete_record();
    } else if (r == "N") {
      message_box(a, "Delete not allowed.", "You cannot delete a line.       ", Icon::information);
    } else {
      message_box(a, "Delete not allowed.", "You can only delete line 1.     ", Icon::information);
    }
  };
  ui::kr_brow1(app, title, columns, add, del, mod, opt);
}

namespace {

// Ties a column of the work table to a member of ReviewRow, so that one list serves to create the
// table, fill it and read it back.
struct Field {
  const char* name;
  int len;
  std::string ReviewRow::*member;
};

// The lengths are the widths of the table's character fields. phone exists only for format 1 and
// query only for format 3, so window_columns may name them only for those kinds.
std::vector<Field> window_fields(ReviewKind kind) {
  std::vector<Field> f = {{"mcode", 6, &ReviewRow::mcode},   {"alias1", 6, &ReviewRow::alias1},
                          {"ccode", 2, &ReviewRow::ccode},   {"state", 10, &ReviewRow::state},
                          {"pcode", 8, &ReviewRow::pcode},   {"name", 60, &ReviewRow::name},
                          {"addrs", kind == ReviewKind::format1 ? 130 : 250, &ReviewRow::addrs},
                          {"email", 50, &ReviewRow::email},  {"eml_pos", 1, &ReviewRow::eml_pos},
                          {"trans", 3, &ReviewRow::trans},   {"hit_dmy", 7, &ReviewRow::hit_dmy}};
  if (kind == ReviewKind::format1) f.push_back({"phone", 30, &ReviewRow::phone});
  if (kind == ReviewKind::format3) f.push_back({"query", 250, &ReviewRow::query});
  return f;
}

// Each function named after :V= or :F must be a key of the map that review_window fills; a new
// check needs both. state and eml_pos are in the table but have no column here.
std::string window_columns(ReviewKind kind) {
  if (kind == ReviewKind::format1)
    return "mcode :H=[mcode] :R :7, alias1 :H=[ALIAS] :P=[!!!!!!] :7, ccode :H=[CCODE] :P=[!!] :V=rv_ccode() :6, "
           "pcode :H=[PCODE] :V=rv_pcode() :6, name :H=[NAME] :V=rv_name() :23, email :H=[EMAIL] :V=rv_email() :24, "
           "addrs :H=[ADDR1_2_3_4] :V=rv_addrs() :40, phone :H=[PHONE] :V=rv_phone() :13, trans :H=[TRs] :R :4, "
           "hit_dmy :H=[hit-date] :R :10, Valid :F rv_row()";
  // Format 3 narrows email by 6 and addrs by 5 to make room for the query column.
  const bool f3 = kind == ReviewKind::format3;
  std::string list =
      "mcode :H=[mcode] :R :7, alias1 :H=[ALIAS] :P=[!!!!!!] :7, ccode :H=[CCODE] :P=[!!] :V=rv_ccode() :6, "
      "pcode :H=[PCODE] :V=rv_pcode() :6, name :H=[NAME] :V=rv_name() :23, email :H=[EMAIL] :V=rv_email() :" +
      std::string(f3 ? "20" : "26") + ", addrs :H=[ADDR1_2_3_4] :V=rv_addrs() :" + (f3 ? "35" : "40") + ", ";
  if (f3) list += "query :H=[QUERY] :15, ";
  return list + "trans :H=[trans] :R :7, hit_dmy :H=[hit_dmy] :R :10, Valid :F rv_row()";
}

}  // namespace

// Copies ROWS to a work table, lets the user edit it in kr_brow2 and copies the result back. Esc
// answers false and leaves ROWS as it was; any other way out answers true. ROWS must not be empty,
// because the first line's deleted mark is set without a test.
bool review_window(ui::App& app, ReviewRows& rows, ReviewKind kind) {
  const fs::path path = app.cwd / "kr_w_2.dbf";
  const std::vector<Field> fields = window_fields(kind);
  table::Structure st;
  // The line number links a record to its place in ROWS. Three characters hold numbers up to 999.
  st.push_back({"ROWNO", 'C', 3});
  for (const Field& f : fields) st.push_back({upper(f.name), 'C', f.len});
  // A table still open under this alias is closed first, because its file is about to be deleted
  // and created again.
  ui::kr_close(app, "S2");
  try { os::remove_file(path); } catch (const os::FileError&) {}
  table::DbfFile::create(path, table::checked_structure(st, "kr_w_2"));
  app.tables.select(0);
  table::Table& t = app.tables.open(path, {}, "S2", true);
  for (size_t i = 0; i < rows.size(); ++i) {
    std::vector<std::pair<std::string, Value>> values{{"rowno", Value(std::to_string(i + 1))}};
    for (const Field& f : fields) values.emplace_back(f.name, Value(rows[i].*f.member));
    t.append(values);
  }
  t.go_top();

  // The checks below hold references to this and to the helper functions, which is sound because
  // kr_brow2 returns before they go out of scope.
  const CheckData data = load_check_data(app);
  // A refused value: while the user is leaving with Ctrl+W or Ctrl+M it goes back to what it
  // was; otherwise the user stays in the cell. A terminal sends Ctrl+W as the code of Ctrl+End.
  auto refuse = [](ui::App& a, ui::BrowseRow& row) {
    // Read before a box is shown, since the box reads keys itself.
    const int last = a.kb.last_key();
    if (last == keys::ctrl_letter('w') || last == keys::kCtrlEnd || last == keys::ctrl_letter('m')) {
      message_box(a, "Restoring data error",
                  "I will now restore the \"error\" field to what is was before you changed it.   ", Icon::information);
      // The table still holds the value from before the edit; it replaces the typed one, and the
      // true answer lets the user leave.
      row.set(row.column(), row.table().get(row.column()));
      return Value(true);
    }
    message_box(a, "Possible error", "Oops! That looks wrong to me, please try again!    ", Icon::stop);
    return Value(false);
  };
  // With Esc, F1 or F2 no check is made; otherwise a wrong value would hold back a user who wants
  // to give up the window.
  auto passes_at_once = [](ui::App& a) {
    const int last = a.kb.last_key();
    return last == keys::kEsc || last == keys::kF1 || last == keys::kF2;
  };
  auto text = [](ui::BrowseRow& row, const char* f) { return row.get(f).text(); };
  std::map<std::string, ui::BrowseFunction> fn;
  fn["rv_ccode"] = [&](ui::App& a, ui::BrowseRow& row, const std::vector<Value>&) {
    if (passes_at_once(a)) return Value(true);
    const std::string cc = upper(trim(text(row, "ccode")));
    // The tidied value goes back into the row before it is judged, so the user sees what was
    // checked. The postcode, name, e-mail and address checks do the same.
    row.set("ccode", Value(cc));
    if (data.countries.count(cc)) return Value(true);
    return refuse(a, row);
  };
  fn["rv_pcode"] = [&](ui::App& a, ui::BrowseRow& row, const std::vector<Value>&) {
    if (passes_at_once(a)) return Value(true);
    const std::string pc = upper(clean_postcode(text(row, "pcode")));
    row.set("pcode", Value(pc));
    // Only lines of the home country are checked, and the beginning of a known postcode is enough.
    // An empty one passes here; rv_row decides whether the line needs it.
    if (trim(text(row, "ccode")) != data.home || pc.empty() || begins_some(data.home_postcodes, pc)) return Value(true);
    return refuse(a, row);
  };
  fn["rv_name"] = [&](ui::App& a, ui::BrowseRow& row, const std::vector<Value>&) {
    if (passes_at_once(a)) return Value(true);
    const std::string n = trim(text(row, "name"));
    row.set("name", Value(n));
    return n.empty() ? refuse(a, row) : Value(true);
  };
  fn["rv_email"] = [&](ui::App& a, ui::BrowseRow& row, const std::vector<Value>&) {
    if (passes_at_once(a)) return Value(true);
    const std::string e = clean_email(trim(text(row, "email")));
    row.set("email", Value(e));
    // The first line must have an e-mail; on the others it may be empty, but if given it must have
    // the right form. The stored line number decides, not the position on the screen.
    const bool first = trim(text(row, "rowno")) == "1";
    if ((first && e.empty()) || (!e.empty() && !email_form_ok(e))) return refuse(a, row);
    return Value(true);
  };
  fn["rv_addrs"] = [&](ui::App& a, ui::BrowseRow& row, const std::vector<Value>&) {
    if (passes_at_once(a)) return Value(true);
    const std::string s = clean_address_text(text(row, "addrs"));
    row.set("addrs", Value(s));
    return address_text_ok(s) ? Value(true) : refuse(a, row);
  };
  fn["rv_phone"] = [&](ui::App& a, ui::BrowseRow& row, const std::vector<Value>&) {
    if (passes_at_once(a)) return Value(true);
    const std::string p = trim(text(row, "phone"));
    if (p.empty()) return Value(true);
    // kr_comm1 lays the number out for the line's country; an empty result counts as a refusal,
    // and otherwise the laid-out form replaces what was typed.
    const std::string laid = trim(names::kr_comm1(a, trim(text(row, "ccode")), p));
    if (laid.empty()) return refuse(a, row);
    row.set("phone", Value(laid));
    return Value(true);
  };
  fn["rv_row"] = [&](ui::App& a, ui::BrowseRow& row, const std::vector<Value>&) {
    if (passes_at_once(a) || row.table().deleted()) return Value(true);
    const bool at = text(row, "addrs").find('@') != std::string::npos;
    const bool pc = !trim(text(row, "pcode")).empty();
    // True when both are present or both are missing. A postcode of 2000 with no "@" in the
    // address is refused, and so is an "@" without a postcode. A deleted line has already passed
    // above.
    if (at == pc) return Value(true);
    message_box(a, "PCODE/@ error.", "You must have a PCODE and an \"@\" in ADDRS1_2_3_4, or neither.     ",
                Icon::information);
    return Value(false);
  };

  ui::kr_clear(app);
  kr_brow2(app, review_title(rows.size()), window_columns(kind), "N", "Y", "Y", "1", 30, fn);
  // Taken at once, before anything else can read a key, as it alone decides whether the edits are
  // kept.
  const bool esc = app.kb.last_key() == keys::kEsc;
  if (!esc) {
    table::Table* s2 = app.tables.find("S2");
    std::vector<bool> seen(rows.size(), false);
    for (uint32_t r = 1; s2 && r <= s2->reccount(); ++r) {
      s2->go_to(r);
      if (s2->deleted()) continue;
      // The "0" in front turns a blank number into 0, which the next line skips; without it
      // std::stoul would throw.
      const size_t i = static_cast<size_t>(std::stoul("0" + trim(s2->get("rowno").text())));
      if (i == 0 || i > rows.size()) continue;
      seen[i - 1] = true;
      // mcode, trans, hit_dmy and eml_pos keep the values they had in ROWS; the other fields come
      // back trimmed.
      for (const Field& f : fields)
        if (std::string(f.name) != "mcode" && std::string(f.name) != "trans" && std::string(f.name) != "hit_dmy" &&
            std::string(f.name) != "eml_pos")
          rows[i - 1].*f.member = trim(s2->get(f.name).text());
    }
    rows[0].deleted = !seen[0];
  }
  ui::kr_close(app, "S2");
  // Opening the work table changed the selected table; Na is selected again when it is open.
  if (app.tables.find("Na")) app.tables.select("Na");
  try { os::remove_file(path); } catch (const os::FileError&) {}
  return !esc;
}

}  // namespace krev::interchange
