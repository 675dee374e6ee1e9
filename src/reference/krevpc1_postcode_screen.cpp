/*
 * Runs the screen that maintains the postcode table of one country at a time, and moves that table
 * to and from a text file per country in the home folder. The screen loops: it draws, krevmsg puts
 * the chosen key in m_opt, and act carries it out. What is shown rests on two values, the record
 * number of the top row and the highlighted line below it; the rows between are found by walking
 * the index. The methods move the table's record pointer freely, so each goes to its record before
 * it reads or writes.
 */
#include "reference/krevpc1_postcode_screen.h"

#include <algorithm>
#include <functional>
#include <set>

#include "platform/keys/keys.h"
#include "platform/os/files.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/fields.h"
#include "ui/menu.h"
#include "ui/scopes.h"
#include "ui/tables.h"

namespace krev::reference {

using table::Table;

namespace {

// A value that is not text gives an empty string, so callers can trim and compare without looking
// at the type.
std::string text(const Table& t, const char* field) {
  Value v = t.get(field);
  return v.is_text() ? v.text() : std::string();
}

bool two_letters(const std::string& cc) {
  return cc.size() == 2 && cc[0] >= 'A' && cc[0] <= 'Z' && cc[1] >= 'A' && cc[1] <= 'Z';
}

}  // namespace

// The code is trimmed and may be in either case: " au" and "AU" both give kr_pc_au.txt. Anything
// but two letters gives an empty path, which callers must test before use.
std::filesystem::path postcode_file(const std::filesystem::path& home, const std::string& ccode) {
  const std::string cc = upper(trim(ccode));
  if (!two_letters(cc)) return {};
  return home / ("kr_pc_" + ascii_lower(cc) + ".txt");
}

std::string layout_text(int layout) {
  switch (layout) {
    case 2: return "city/suburb state @";
    case 3: return "@ city/suburb state";
    default: return "city/suburb @ state";
  }
}

// Answers the reason for refusing the name, or "" when it will do. Leading blanks are taken off
// the caller's string even when the name is refused. The search for a duplicate comes last, so it
// is made only for a name of the right form.
std::string postcode_name_fault(std::string& name, const std::function<bool(const std::string&)>& name_taken) {
  name = ltrim(name);
  const std::string n = rtrim(name);
  if (n.empty()) return "no name";
  if (n.size() < 2) return "name shorter than 2";
  if (n.size() > 20) return "name longer than 20";
  // The export puts values between double quotes without doubling any inside, so a quote in a name
  // would break the line when it is read back.
  if (n.find('"') != std::string::npos) return "name holds a double quote";
  if (name_taken(n)) return "name already on file";
  return "";
}

std::string postcode_code_fault(std::string& pcode) {
  pcode = ltrim(pcode);
  const std::string p = rtrim(pcode);
  if (p.empty()) return "no postcode";
  if (p.size() > 8) return "postcode longer than 8";
  if (p.find('"') != std::string::npos) return "postcode holds a double quote";
  return "";
}

// Writes the rows in the table's current order, each as "name","code" with trailing blanks
// dropped, and answers the number written. The table is left at its end, so a caller that needs a
// record must go back to it.
long export_postcodes(Table& t, const std::filesystem::path& file) {
  std::string out;
  long n = 0;
  for (t.go_top(); !t.eof(); t.skip()) {
    // Rows marked for deletion are left out of both the file and the count, so an export followed
    // by an import drops them for good.
    if (t.deleted()) continue;
    out += "\"" + rtrim(text(t, "pc_name")) + "\",\"" + rtrim(text(t, "pc_pcode")) + "\"\r\n";
    ++n;
  }
  // The text is gathered in full and written in one go.
  os::write_atomic(file, out);
  return n;
}

namespace {

// The values of one line of comma-delimited text: quoted values (a doubled quote inside stands
// for one) or bare ones. False for a line that is not of that form.
bool split_line(const std::string& line, std::vector<std::string>& values) {
  values.clear();
  size_t i = 0;
  for (;;) {
    std::string v;
    size_t j = i;
    while (j < line.size() && line[j] == ' ') ++j;
    // Blanks before a value are skipped only when a quote follows them; a bare value keeps its
    // leading blanks.
    if (j < line.size() && line[j] == '"') i = j;
    if (i < line.size() && line[i] == '"') {
      ++i;
      for (;;) {
        if (i >= line.size()) return false;  // no closing quote
        if (line[i] == '"') {
          // Two quotes together stand for one and do not end the value: "a""b" is read as a"b.
          if (i + 1 < line.size() && line[i + 1] == '"') {
            v += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        v += line[i++];
      }
      while (i < line.size() && line[i] == ' ') ++i;
    } else {
      while (i < line.size() && line[i] != ',') v += line[i++];
    }
    values.push_back(v);
    // The end of the line is tested after a value is stored, so a comma at the very end adds an
    // empty last value: "A", counts as two.
    if (i >= line.size()) return true;
    // Anything but a comma after a closing quote, as in "A"x, makes the whole line unusable.
    if (line[i] != ',') return false;
    ++i;
  }
}

}  // namespace

// Replaces the table's contents with the good lines of the file and answers the refused ones. The
// file is read and judged in full before the table is emptied. Names are compared only within the
// file, since the old rows are about to go.
std::vector<RefusedLine> import_postcodes(Table& t, const std::filesystem::path& file) {
  const std::string data = os::read_file(file);
  std::vector<RefusedLine> refused;
  std::vector<std::pair<std::string, std::string>> rows;
  std::set<std::string> names;
  int n = 0;
  size_t pos = 0;
  std::vector<std::string> values;
  while (pos < data.size()) {
    size_t nl = data.find('\n', pos);
    // A last line without a line end runs to the end of the data; pos then passes the end and the
    // loop stops.
    if (nl == std::string::npos) nl = data.size();
    std::string line = data.substr(pos, nl - pos);
    pos = nl + 1;
    // Blank lines are counted as well, so the number in a refusal is the line's place in the file.
    ++n;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (trim(line).empty()) continue;
    if (!split_line(line, values) || values.size() != 2) {
      refused.push_back({n, "not two values in quotes"});
      continue;
    }
    std::string name = values[0], pcode = values[1];
    std::string why = postcode_name_fault(name, [&](const std::string& nm) { return names.count(upper(nm)) > 0; });
    // The postcode is looked at only when the name has passed, so a line is refused for one
    // reason.
    if (why.empty()) why = postcode_code_fault(pcode);
    if (!why.empty()) {
      refused.push_back({n, why});
      continue;
    }
    names.insert(upper(rtrim(name)));
    rows.push_back({rtrim(name), rtrim(pcode)});
  }
  t.zap();
  for (const auto& [name, pcode] : rows) t.append({{"pc_name", Value(name)}, {"pc_pcode", Value(pcode)}});
  t.reindex();
  t.go_top();
  return refused;
}

std::string refused_message(const std::vector<RefusedLine>& refused) {
  if (refused.empty()) return "";
  const std::string count = std::to_string(refused.size()) + (refused.size() == 1 ? " line" : " lines");
  return "*" + count + " not loaded: line " + std::to_string(refused[0].line) + ", " + refused[0].reason +
         ".  Any ^k^e^y";
}

namespace {

// Holds the window over the open table "pc". Order 1 must be the name index and order 2 the
// postcode index, as the highlight, the search and the keys depend on it. top_ is a record number,
// 0 for an empty table, and must be set again whenever records are renumbered.
class PostcodeScreen {
 public:
  explicit PostcodeScreen(ui::App& app) : app_(app) {}

  void run() {
    t_ = app_.tables.find("pc");
    t_->set_order(1);
    t_->go_top();
    top_ = t_->eof() ? 0 : t_->recno();
    line_ = 0;
    for (;;) {
      draw();
      ui::krevmsg(app_, hot_keys());
      const std::string opt = app_.vars.text("m_opt");
      // An empty answer counts as exit, so the loop cannot go on without a key.
      const char k = opt.empty() ? 'X' : opt[0];
      if (k == 'X') return;
      act(k);
    }
  }

 private:
  // ---- The window ---------------------------------------------------------------------------
  std::vector<long> page() {
    // Lists the record numbers in the window, from the top row on in the current order. The list
    // is shorter than the window near the end of the table and empty when there are no rows. The
    // record pointer is left beyond the last row listed.
    std::vector<long> out;
    if (top_ <= 0 || t_->reccount() == 0) return out;
    t_->go_to(static_cast<uint32_t>(top_));
    for (int i = 0; i < kPcLines && !t_->eof(); ++i, t_->skip()) out.push_back(t_->recno());
    return out;
  }
  long current() {
    std::vector<long> p = page();
    if (p.empty()) return 0;
    if (line_ >= static_cast<int>(p.size())) line_ = static_cast<int>(p.size()) - 1;
    return p[static_cast<size_t>(line_)];
  }
  bool first_row(long rec) {
    if (!rec) return true;
    t_->go_to(static_cast<uint32_t>(rec));
    t_->skip(-1);
    // Stepping back from the first row sets the beginning-of-file mark and from any other row does
    // not. The step moves the pointer, so callers must go to their record again.
    return t_->bof();
  }
  bool last_row(long rec) {
    if (!rec) return true;
    t_->go_to(static_cast<uint32_t>(rec));
    t_->skip(1);
    return t_->eof();
  }
  // REC highlighted on window line LINE (or as near it as the rows before REC allow).
  void place(long rec, int line) {
    if (!rec) {
      t_->go_top();
      top_ = t_->eof() ? 0 : t_->recno();
      line_ = 0;
      return;
    }
    t_->go_to(static_cast<uint32_t>(rec));
    int k = 0;
    while (k < line) {
      t_->skip(-1);
      if (t_->bof()) {
        t_->go_top();
        break;
      }
      ++k;
    }
    top_ = t_->recno();
    line_ = k;
  }

  // Builds the key the current index uses for a row, in upper case, so that the row can be found
  // again when its record number is no longer valid.
  std::string key_of(long rec) {
    t_->go_to(static_cast<uint32_t>(rec));
    return t_->order() == 2 ? upper(text(*t_, "pc_pcode") + text(*t_, "pc_name")) : upper(text(*t_, "pc_name"));
  }

  // ---- Drawing --------------------------------------------------------------------------------
  std::string country_name() {
    Table* c = app_.tables.find("Ctry");
    const std::string code = fit(app_.vars.text("m_cpcode"), 2);
    if (!c) return "";
    c->set_order(1);
    // The field is compared as well as the seek's answer, so only an exact code gives a name.
    if (c->seek(Value(code)) && text(*c, "ccode") == code) return rtrim(text(*c, "cname"));
    return "unknown country";
  }

  int layout() const {
    const int l = static_cast<int>(app_.vars.number("m_pclayout", 1));
    return l >= 1 && l <= 3 ? l : 1;
  }

  void draw_line(int i, long rec, bool highlighted) {
    const int row = kPcFirstRow + i;
    const screen::Attr n = ui::colours::nor(app_), inv = ui::colours::inv(app_);
    app_.scr.clear_rect(row, 0, row, kPcBoxCol - 2, n);
    if (!rec) return;
    t_->go_to(static_cast<uint32_t>(rec));
    const bool by_code = t_->order() == 2;
    app_.scr.say(row, kPcNameCol - 1, t_->deleted() ? "*" : " ", ui::colours::fls(app_));
    // The highlight falls on the column the table is ordered by, which also shows the user which
    // order is in force.
    app_.scr.say(row, kPcNameCol, fit(text(*t_, "pc_name"), 20), highlighted && !by_code ? inv : n);
    app_.scr.say(row, kPcCodeCol, fit(text(*t_, "pc_pcode"), 8), highlighted && by_code ? inv : n);
  }

  void draw_boxes() {
    const screen::Attr h = ui::colours::hdg(app_), n = ui::colours::nor(app_);
    ui::kr_box(app_, 2, kPcBoxCol, 6, 78);
    app_.scr.say(3, kPcBoxCol + 2, "Country", h);
    app_.scr.say(3, kPcBoxCol + 10, fit(app_.vars.text("m_cpcode"), 2), n);
    app_.scr.say(3, kPcBoxCol + 13, fit(country_name(), 16), h);
    app_.scr.say(5, kPcBoxCol + 2, "Layout ", h);
    const std::string lt = layout_text(layout());
    // Written a character at a time because the @ takes another colour than the words around it.
    for (size_t i = 0; i < lt.size(); ++i)
      app_.scr.say(5, kPcBoxCol + 10 + static_cast<int>(i), std::string(1, lt[i]), lt[i] == '@' ? n : h);
    ui::kr_box(app_, 9, kPcBoxCol, 15, 78);
    const std::string name = country_name();
    const std::vector<std::string> note = {"Layout and PCODE file data", "used only for " + name + ".",
                                           "Krev also allows you to look", "up pcode data for ALL count-",
                                           "ries using your N&A file."};
    for (size_t i = 0; i < note.size(); ++i) app_.scr.say(10 + static_cast<int>(i), kPcBoxCol + 2, note[i], h);
  }

  void draw() {
    ui::kr_clear(app_);
    ui::kr_stit(app_, 0, "Maintain PCODE file");
    app_.scr.say(kPcHeadRow, kPcNameCol, "city/suburb STATE    pcode", ui::colours::hdg(app_));
    // Must come before the rows are drawn: current may move line_ back into the page, and the loop
    // below compares against it.
    const long cur = current();
    std::vector<long> p = page();
    for (int i = 0; i < kPcLines; ++i) draw_line(i, i < static_cast<int>(p.size()) ? p[static_cast<size_t>(i)] : 0, p.size() && i == line_);
    draw_boxes();
    // Drawing has moved the pointer, so it is put back on the highlighted row.
    if (cur) t_->go_to(static_cast<uint32_t>(cur));
  }

  std::string hot_keys() {
    const long cur = current();
    const bool last = last_row(cur), first = first_row(cur);
    // A key that would do nothing is marked "|" in place of "^". These tests have to match the
    // ones in act: down on the last row, up on the first, and Bar with the highlight already on
    // top.
    std::string m = std::string(last ? "|" : "^") + ui::glyph::kDown + "pg" + (first ? "|" : "^") + ui::glyph::kUp;
    m += std::string(" ^") + ui::glyph::kLeft + "^" + ui::glyph::kRight;
    m += "  ^Add^Mod^Del^New  ";
    m += line_ == 0 ? "|Bar" : "^Bar";
    m += " ^Country ^Export ^Import ^Find ^Layout ^Trim e~Xit";
    app_.vars.set("m_prv_msg", std::string());
    return m;
  }

  // ---- Keys -----------------------------------------------------------------------------------
  void act(char k) {
    const long cur = current();
    switch (k) {
      case ui::glyph::kDown:
        if (!cur || last_row(cur)) break;
        // While there is room the highlight moves down. On the bottom line the window moves one
        // row on instead and the highlight stays where it is.
        if (line_ < kPcLines - 1) {
          ++line_;
        } else {
          t_->go_to(static_cast<uint32_t>(top_));
          t_->skip();
          top_ = t_->recno();
        }
        break;
      case ui::glyph::kUp:
        if (!cur || first_row(cur)) break;
        if (line_ > 0) {
          --line_;
        } else {
          t_->go_to(static_cast<uint32_t>(top_));
          t_->skip(-1);
          top_ = t_->recno();
        }
        break;
      case ui::glyph::kPgDn: {
        if (!cur || last_row(cur)) break;
        const int shown = static_cast<int>(page().size());
        // The first press goes to the bottom of the page. A press there makes the bottom row the
        // new top, so one row stays in view from page to page.
        if (line_ < shown - 1) {
          line_ = std::min(kPcLines, shown) - 1;
        } else {
          top_ = cur;
          line_ = static_cast<int>(page().size()) - 1;
        }
        break;
      }
      case ui::glyph::kPgUp:
        if (!cur || first_row(cur)) break;
        if (line_ > 0) {
          line_ = 0;
        } else {
          // The highlighted row becomes the bottom of the page before, or as near it as the rows
          // above allow, and the highlight then goes to the top.
          place(cur, kPcLines - 1);
          line_ = 0;
        }
        break;
      case 'B':
        if (cur && line_ > 0) {
          top_ = cur;
          line_ = 0;
        }
        break;
      case ui::glyph::kLeft:
      case ui::glyph::kRight:
        t_->set_order(t_->order() == 1 ? 2 : 1);
        // The same record stays highlighted, on the same line where possible, though its
        // neighbours change with the order.
        place(cur, line_);
        break;
      case 'A': edit(cur, 'A'); break;
      case 'N': edit(cur, 'N'); break;
      case 'M':
        if (cur) edit(cur, 'M');
        else ui::ring_bell(app_);
        break;
      case 'D':
        // The count includes marked rows, so it is the number of records that must be at least
        // two. The key works both ways: pressed on a marked row it takes the mark off.
        if (!cur || t_->reccount() < 2) {
          ui::ring_bell(app_);
          break;
        }
        t_->go_to(static_cast<uint32_t>(cur));
        if (t_->deleted()) t_->recall();
        else t_->delete_record();
        break;
      case 'C': switch_country(); break;
      case 'E': export_file(); break;
      case 'I': import_file(); break;
      case 'F': find(); break;
      // Steps round the three layouts: 1 to 2, 2 to 3, and 3 back to 1.
      case 'L': app_.vars.set("m_pclayout", Value(static_cast<double>(layout() % 3 + 1))); break;
      case 'T': trim_table(cur); break;
      default: break;
    }
  }

  // Whether a row other than EXCEPT has NAME, ignoring case (marked rows included).
  bool name_taken(const std::string& name, long except) {
    const int order = t_->order();
    // The search needs the name index whatever order the screen is in; the order is put back
    // afterwards, but the record pointer is not.
    t_->set_order(1);
    const std::string want = upper(rtrim(name));
    bool taken = false;
    // The walk goes over the names that begin with the wanted one and compares each in full, so
    // "YORKTOWN" is passed over when "YORK" is asked for.
    if (t_->seek(Value(want)))
      for (; !t_->eof() && upper(rtrim(text(*t_, "pc_name"))).compare(0, want.size(), want) == 0; t_->skip())
        if (upper(rtrim(text(*t_, "pc_name"))) == want && t_->recno() != except) taken = true;
    t_->set_order(order);
    return taken;
  }

  // Add starts from a copy of the highlighted row, New keeps only its postcode, and Modify changes
  // the row itself. The fields are edited in local strings, so leaving with Esc changes nothing in
  // the table.
  void edit(long cur, char how) {
    std::string name, pcode;
    if (cur) {
      t_->go_to(static_cast<uint32_t>(cur));
      name = text(*t_, "pc_name");
      pcode = text(*t_, "pc_pcode");
    }
    if (how == 'N') name.clear();
    name = fit(name, 20);
    pcode = fit(pcode, 8);
    // A row being modified may keep its own name. For a new row nothing is excepted, so a copied
    // name has to be changed before it is accepted.
    const long except = how == 'M' ? cur : 0;
    const int row = kPcFirstRow + line_;
    app_.scr.clear_rect(row, 0, row, kPcBoxCol - 2, ui::colours::nor(app_));
    ui::Form f(app_);
    f.text(row, kPcNameCol, name, 20).check([&] {
      // The check works on a copy, because it strips leading blanks; the field takes the stripped
      // value only when it is good.
      std::string v = name;
      const bool ok = postcode_name_fault(v, [&](const std::string& n) { return name_taken(n, except); }).empty();
      if (ok) name = fit(v, 20);
      return ui::kr_valid(app_, ok);
    });
    f.text(row, kPcCodeCol, pcode, 8).capitals().check([&] {
      std::string v = pcode;
      const bool ok = postcode_code_fault(v).empty();
      if (ok) pcode = fit(v, 8);
      return ui::kr_valid(app_, ok);
    });
    app_.vars.set("m_prv_msg", std::string());
    if (ui::kr_read(app_, f) == ui::ReadEnd::escape || app_.kb.last_key() == keys::kEsc) return;
    // A read ended by PgDn leaves fields unchecked: check them all once more.
    std::string n = name, p = pcode;
    if (!postcode_name_fault(n, [&](const std::string& x) { return name_taken(x, except); }).empty() ||
        !postcode_code_fault(p).empty()) {
      ui::ring_bell(app_);
      return;
    }
    const std::vector<std::pair<std::string, Value>> fields = {{"pc_name", Value(fit(n, 20))},
                                                               {"pc_pcode", Value(fit(upper(p), 8))}};
    if (how == 'M') {
      t_->go_to(static_cast<uint32_t>(cur));
      t_->replace(fields);
    } else {
      t_->append(fields);
    }
    // A changed or new row stands where the index puts it, so the window is laid out afresh around
    // that record.
    place(t_->recno(), line_);
  }

  void switch_country() {
    std::string code = fit(app_.vars.text("m_cpcode"), 2);
    Table* ctry = app_.tables.find("Ctry");
    ui::Form f(app_);
    f.text(3, kPcBoxCol + 10, code, 2).capitals().check([&] {
      const std::string cc = upper(trim(code));
      bool ok = two_letters(cc) && ctry;
      if (ok) {
        ctry->set_order(1);
        // A code is accepted only when the country table has it and its text file exists in the
        // home folder.
        ok = ctry->seek(Value(cc)) && text(*ctry, "ccode") == cc;
      }
      if (ok) ok = std::filesystem::exists(postcode_file(app_.home, cc));
      return ui::kr_valid(app_, ok);
    });
    if (ui::kr_read(app_, f) == ui::ReadEnd::escape || app_.kb.last_key() == keys::kEsc) return;
    const std::string cc = upper(trim(code));
    // The same country again leaves the table alone, so changes not yet exported are kept.
    if (cc == trim(app_.vars.text("m_cpcode"))) return;
    const std::filesystem::path file = postcode_file(app_.home, cc);
    if (file.empty() || !std::filesystem::exists(file)) return;
    // Set before the load, since the load may draw the screen and the country box reads this
    // variable.
    app_.vars.set("m_cpcode", Value(cc));
    ui::krevmsg(app_, "Please wait");
    load(file);
  }

  void load(const std::filesystem::path& file) {
    const std::vector<RefusedLine> refused = import_postcodes(*t_, file);
    // The old record numbers mean nothing after the table is refilled, so the window goes to the
    // first row before anything is drawn.
    place(0, 0);
    if (!refused.empty()) {
      // Drawn first so that the loaded rows are on the screen behind the message about the refused
      // lines.
      draw();
      ui::krevmsg(app_, refused_message(refused));
    }
  }

  void export_file() {
    const std::filesystem::path file = postcode_file(app_.home, app_.vars.text("m_cpcode"));
    if (file.empty()) {
      ui::ring_bell(app_);
      return;
    }
    const std::string name = file.filename().string();
    ui::krevmsg(app_, "Export current pcode file to " + name + "?   ^Continue   e~Xit");
    if (app_.vars.text("m_opt") != "C") return;
    ui::krevmsg(app_, "Writing text file " + name + ",  please wait");
    const long top = top_;
    const int line = line_;
    export_postcodes(*t_, file);
    top_ = top;
    line_ = line;
  }

  void import_file() {
    const std::filesystem::path file = postcode_file(app_.home, app_.vars.text("m_cpcode"));
    if (file.empty() || !std::filesystem::exists(file)) return;
    ui::krevmsg(app_, "Import \\" + file.filename().string() + "?   ^Continue   e~Xit");
    // The import empties the table first, so any answer but C leaves it untouched.
    if (app_.vars.text("m_opt") != "C") return;
    ui::krevmsg(app_, "Please wait");
    load(file);
  }

  void find() {
    const bool by_name = t_->order() == 1;
    const std::string prompt = by_name ? "         Please enter city/suburb to find" : "     Please enter pcode to find";
    // The key follows the current order: up to 12 characters of a name or 8 of a postcode.
    const int width = by_name ? 12 : 8;
    app_.scr.clear_rect(24, 0, 24, 79, ui::colours::nor(app_));
    app_.scr.say(24, 1, prompt, ui::colours::hdg(app_));
    app_.vars.set("m_cmenu", std::string());
    std::string key(static_cast<size_t>(width), ' ');
    ui::Form f(app_);
    f.text(24, 2 + static_cast<int>(prompt.size()), key, width).capitals();
    if (ui::kr_read(app_, f) == ui::ReadEnd::escape || app_.kb.last_key() == keys::kEsc) return;
    key = upper(key);
    // kr_fnd is not told which table to search, so the postcode table must be the selected one.
    app_.tables.select(std::string("pc"));
    ui::kr_fnd(app_, "*", key);
    // A search that runs off the end shows the last row, so the window is empty only when the
    // table is.
    if (t_->eof()) t_->go_bottom();
    top_ = t_->eof() ? 0 : t_->recno();
    line_ = 0;
  }

  void trim_table(long cur) {
    // Taken before the pack, which renumbers the records; the key is what leads back to the
    // highlighted row.
    const std::string key = cur ? key_of(cur) : std::string();
    const int order = t_->order(), line = line_;
    ui::krevmsg(app_, "Please wait");
    app_.tables.select(std::string("pc"));
    ui::kr_pack(app_);
    // The table is looked up again by its alias and its order set again, so nothing here depends
    // on either lasting through the pack.
    t_ = app_.tables.find("pc");
    t_->set_order(order);
    long rec = 0;
    if (!key.empty() && t_->seek(Value(key), true) && !t_->eof()) rec = t_->recno();
    else if (!key.empty()) {
      // The highlighted row may itself have been marked and is then gone. The window settles on
      // the row where the seek stops, or on the last row if it stops at the end.
      t_->seek(Value(key), true);
      if (t_->eof()) t_->go_bottom();
      if (!t_->eof()) rec = t_->recno();
    }
    place(rec, line);
  }

  ui::App& app_;
  Table* t_ = nullptr;
  long top_ = 0;
  int line_ = 0;
};

}  // namespace

void krevpc1(ui::App& app) {
  ui::ModuleScope scope(app, "krevpc1");
  // Set up before the opens, so the tables are closed even when one of the opens fails.
  ui::OnExit close([&] { ui::kr_close(app, "pc, Ctry"); });
  app.tables.close("Pc");  // a shared look-up copy; the screen needs the table to itself
  app.tables.select(0);
  ui::kr_use(app, "..\\krevctry index ..\\krevctry, ..\\krevcn alias Ctry", "");
  app.tables.current()->seek(Value(fit(app.vars.text("m_cpcode"), 2)));
  app.tables.select(0);
  app.tables.open(app.home / "krevpc.dbf",
                  {*table::standard_index_key((app.home / "krevpca.idx").string()),
                   *table::standard_index_key((app.home / "krevpcn.idx").string())},
                  "pc", true);
  PostcodeScreen(app).run();
}

}  // namespace krev::reference
