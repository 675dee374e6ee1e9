#include "ui/browse.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/expr/expr.h"
#include "platform/keys/keys.h"
#include "platform/table/table.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/fields.h"
#include "ui/tables.h"

namespace krev::ui {

namespace {

using table::Table;

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool flag_is(const std::string& s, char c) {
  std::string t = trim(s);
  return t.size() == 1 && std::toupper(static_cast<unsigned char>(t[0])) == c;
}

bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool is_name(const std::string& s) {
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
  return std::all_of(s.begin(), s.end(), is_name_char);
}

// The position of the next CH at the top level of S (outside quotes, brackets and
// parentheses) from FROM, or npos.
size_t find_top(const std::string& s, char ch, size_t from = 0) {
  int paren = 0;
  char quote = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (i >= from && c == ch && paren == 0) return i;
    if (c == '"' || c == '\'') quote = c;
    else if (c == '[') quote = ']';
    else if (c == '(') ++paren;
    else if (c == ')' && paren > 0) --paren;
  }
  return std::string::npos;
}

std::vector<std::string> split_top(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t from = 0;
  for (;;) {
    size_t p = find_top(s, sep, from);
    if (p == std::string::npos) break;
    out.push_back(s.substr(from, p - from));
    from = p + 1;
  }
  out.push_back(s.substr(from));
  return out;
}

// The position of the next row clause ("valid" or "when" as a word at the top level) from
// FROM, or npos; WORD gets the keyword.
size_t find_row_clause(const std::string& s, size_t from, std::string& word) {
  int paren = 0;
  char quote = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (i >= from && paren == 0 && (i == 0 || s[i - 1] == ' ' || s[i - 1] == ',' || s[i - 1] == '\t')) {
      for (const char* kw : {"valid", "when"}) {
        size_t n = std::char_traits<char>::length(kw);
        if (lower(s.substr(i, n)) != kw) continue;
        char next = i + n < s.size() ? s[i + n] : ' ';
        if (next == ' ' || next == '\t' || (next == ':' && kw[0] == 'v')) {
          word = kw;
          return i;
        }
      }
    }
    if (c == '"' || c == '\'') quote = c;
    else if (c == '[') quote = ']';
    else if (c == '(') ++paren;
    else if (c == ')' && paren > 0) --paren;
  }
  return std::string::npos;
}

std::string bracketed(const std::string& s) {
  std::string t = trim(s);
  if (t.size() >= 2 && t.front() == '[' && t.back() == ']') return t.substr(1, t.size() - 2);
  return t;
}

BrowseColumn parse_column(const std::string& entry) {
  std::vector<std::string> parts = split_top(entry, ':');
  BrowseColumn col;
  std::string head = trim(parts[0]);
  size_t eq = find_top(head, '=');
  if (eq != std::string::npos) {
    col.name = trim(head.substr(0, eq));
    col.expression = trim(head.substr(eq + 1));
    if (col.expression.empty())
      throw std::invalid_argument("Browse column " + col.name + " has no expression.");
  } else {
    col.name = head;
  }
  if (!is_name(col.name))
    throw std::invalid_argument("Browse list entry \"" + trim(entry) + "\" does not name a column.");
  for (size_t i = 1; i < parts.size(); ++i) {
    std::string c = trim(parts[i]);
    if (c.empty()) continue;
    std::string key = upper(c.substr(0, 1));
    size_t ceq = c.find('=');
    std::string rest = ceq == std::string::npos ? "" : c.substr(ceq + 1);
    bool assign = ceq != std::string::npos && trim(c.substr(0, ceq)).size() == 1;
    if (assign && key == "H") {
      col.heading = bracketed(rest);
    } else if (assign && key == "V") {
      col.check = trim(rest);
      if (col.check.empty()) throw std::invalid_argument("Browse column " + col.name + " has an empty check.");
    } else if (assign && key == "P") {
      col.picture = bracketed(rest);
    } else if (c.size() == 1 && key == "F") {
      col.forced = true;
    } else if (c.size() == 1 && key == "R") {
      col.read_only = true;
    } else if (std::all_of(c.begin(), c.end(), [](char d) { return std::isdigit(static_cast<unsigned char>(d)); })) {
      int w = c.size() > 3 ? 999 : std::atoi(c.c_str());
      if (w < 1 || w > 254)
        throw std::invalid_argument("Browse column " + col.name + " has the width " + c + ", not 1 to 254.");
      col.width = w;
    } else {
      throw std::invalid_argument("Browse column " + col.name + " has an unknown clause \":" + c + "\".");
    }
  }
  return col;
}

}  // namespace

BrowseList parse_browse_list(const std::string& llbrowse) {
  BrowseList list;
  std::string text = trim(llbrowse);
  std::string word;
  size_t k = find_row_clause(text, 0, word);
  std::string cols = k == std::string::npos ? text : text.substr(0, k);
  if (!trim(cols).empty()) {
    std::vector<std::string> entries = split_top(cols, ',');
    for (size_t i = 0; i < entries.size(); ++i) {
      if (trim(entries[i]).empty()) {
        if (i + 1 == entries.size() && i > 0) continue;  // a comma before the row clauses
        throw std::invalid_argument("Browse list \"" + text + "\" has an empty entry.");
      }
      list.columns.push_back(parse_column(entries[i]));
    }
  }
  while (k != std::string::npos) {
    std::string kw = word;
    size_t next = find_row_clause(text, k + kw.size(), word);
    std::string seg = text.substr(k + kw.size(), next == std::string::npos ? std::string::npos : next - k - kw.size());
    seg = trim(seg);
    if (!seg.empty() && seg.back() == ',') seg = trim(seg.substr(0, seg.size() - 1));
    if (kw == "valid") {
      if (!seg.empty() && seg[0] == ':') {
        seg = trim(seg.substr(1));
        if (!seg.empty() && (seg[0] == 'F' || seg[0] == 'f') && (seg.size() == 1 || !is_name_char(seg[1]))) {
          list.row_forced = true;
          seg = trim(seg.substr(1));
        }
      }
      if (seg.empty()) throw std::invalid_argument("Browse list: \"Valid\" has no check.");
      list.row_check = seg;
    } else {
      if (seg.empty()) throw std::invalid_argument("Browse list: \"when\" has no condition.");
      list.when = seg;
    }
    k = next;
  }
  return list;
}

std::string browse_title(const std::string& lltitle, const std::string& lladd, const std::string& lldel) {
  std::string t = lltitle + "      F1";
  if (!flag_is(lladd, 'N')) t += "  ^A";
  if (!flag_is(lldel, 'N')) t += "  ^D";
  return t + "  ^X  Esc";
}

namespace {

// An expression of the list, ready to run: a call of one of the caller's routines, or an
// expression of the evaluator.
struct Call {
  std::string text;
  const BrowseFunction* hook = nullptr;
  std::vector<expr::Expr> args;
  expr::Expr whole;
  bool empty() const { return text.empty(); }
};

// The position of the parenthesis that closes the one at OPEN, or npos.
size_t closing(const std::string& s, size_t open) {
  int depth = 0;
  char quote = 0;
  for (size_t i = open; i < s.size(); ++i) {
    char c = s[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      quote = ']';
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      return i;
    }
  }
  return std::string::npos;
}

Call prepare(const std::string& text, const std::map<std::string, BrowseFunction>& functions) {
  Call c;
  c.text = trim(text);
  if (c.text.empty()) return c;
  size_t open = c.text.find('(');
  if (open != std::string::npos && closing(c.text, open) == c.text.size() - 1) {
    auto it = functions.find(lower(trim(c.text.substr(0, open))));
    if (it != functions.end()) {
      c.hook = &it->second;
      std::string inner = c.text.substr(open + 1, c.text.size() - open - 2);
      if (!trim(inner).empty())
        for (const std::string& a : split_top(inner, ',')) c.args.push_back(expr::Expr::compile(trim(a)));
      return c;
    }
  }
  c.whole = expr::Expr::compile(c.text);
  return c;
}

// The row being edited over the table's current record.
class RowEnv : public expr::Env {
 public:
  RowEnv(const App& app, const Table& t, const std::map<int, Value>* buf) : app_(app), t_(t), buf_(buf) {}
  std::optional<Value> field(const std::string& alias, const std::string& name) const override {
    if (buf_ && (alias.empty() || lower(alias) == lower(t_.alias()))) {
      int i = t_.field_index(name);
      if (i >= 0) {
        auto it = buf_->find(i);
        if (it != buf_->end()) return it->second;
      }
    }
    return t_.field(alias, name);
  }
  std::optional<Value> variable(const std::string& name) const override {
    if (app_.vars.has(name)) return app_.vars.get(name);
    return std::nullopt;
  }
  long recno() const override { return t_.recno(); }
  bool deleted() const override { return t_.deleted(); }

 private:
  const App& app_;
  const Table& t_;
  const std::map<int, Value>* buf_;
};

struct Col {
  BrowseColumn desc;
  int field = -1;       // index in the table; -1 for a computed column
  table::Field info;
  int width = 0;
  bool editable = false;
  Call computed;
  Call check;
};

std::string pad(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

std::string date_text(const Date& d) {
  if (d.blank()) return std::string(10, ' ');
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d.month(), d.day(), d.year());
  return buf;
}

std::string number_text(double n, int len, int dec) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.*f", len, dec, n);
  return buf;
}

// What a value shows in a cell of a field F (or of a computed column when F is null).
std::string show_value(const Value& v, const table::Field* f) {
  switch (v.type()) {
    case 'C': return v.text();
    case 'N': {
      if (f) return number_text(v.number(), f->len, f->dec);
      double n = v.number();
      return n == static_cast<double>(static_cast<long long>(n)) ? number_text(n, 1, 0) : number_text(n, 1, 2);
    }
    case 'D': return date_text(v.date());
    case 'L': return v.logical() ? "T" : "F";
    default: return "";
  }
}

// The text of a cell fitted to WIDTH: numbers right-aligned, too wide ones as stars.
std::string fit(const std::string& s, char type, int width) {
  if (type != 'N') return pad(s, static_cast<size_t>(width));
  std::string t = trim(s);
  if (static_cast<int>(t.size()) > width) return std::string(static_cast<size_t>(width), '*');
  return std::string(static_cast<size_t>(width) - t.size(), ' ') + t;
}

int edit_width(const table::Field& f) {
  switch (f.type) {
    case 'D': return 10;
    case 'L': return 1;
    default: return f.len;
  }
}

std::optional<Value> parse_edit(const std::string& text, const table::Field& f) {
  std::string t = trim(text);
  switch (f.type) {
    case 'C': return Value(text);
    case 'N': {
      if (t.empty()) return Value(0.0);
      char* end = nullptr;
      double n = std::strtod(t.c_str(), &end);
      if (!end || *end != '\0') return std::nullopt;
      if (static_cast<int>(trim(number_text(n, 1, f.dec)).size()) > f.len) return std::nullopt;
      return Value(n);
    }
    case 'D': {
      if (t.empty()) return Value(Date());
      int m = 0, d = 0, y = 0;
      char extra = 0;
      if (std::sscanf(t.c_str(), "%d/%d/%d%c", &m, &d, &y, &extra) != 3) return std::nullopt;
      if (y < 100) y += 1900;
      if (!Date::valid_ymd(y, m, d)) return std::nullopt;
      return Value(Date::from_ymd(y, m, d));
    }
    case 'L': {
      char c = t.empty() ? 'F' : static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
      if (c == 'T' || c == 'Y') return Value(true);
      if (c == 'F' || c == 'N') return Value(false);
      return std::nullopt;
    }
    default: return std::nullopt;
  }
}

bool template_char(char p) { return p == '9' || p == '#' || p == 'A' || p == 'N' || p == 'X' || p == '!'; }

// Whether CH may be typed at a position with picture character P (0: none) into a field of TYPE;
// CH comes back as it is stored.
bool accepts(char p, char type, char& ch) {
  unsigned char u = static_cast<unsigned char>(ch);
  switch (p) {
    case '9': return std::isdigit(u) || (type == 'N' && (ch == '-' || ch == '.' || ch == ' '));
    case '#': return std::isdigit(u) || ch == ' ' || ch == '-' || ch == '+' || ch == '.';
    case 'A': return std::isalpha(u) != 0;
    case 'N': return std::isalnum(u) != 0;
    case '!': ch = static_cast<char>(std::toupper(u)); return true;
    case 'X': return true;
    default: break;
  }
  switch (type) {
    case 'N': return std::isdigit(u) || ch == '-' || ch == '.' || ch == ' ';
    case 'D': return std::isdigit(u) || ch == '/' || ch == ' ';
    case 'L': {
      char c = static_cast<char>(std::toupper(u));
      if (c != 'T' && c != 'F' && c != 'Y' && c != 'N') return false;
      ch = c;
      return true;
    }
    default: return true;
  }
}

enum class Leave { save, escape };

class Browser;

class Row : public BrowseRow {
 public:
  Row(Browser& b, std::string column) : b_(b), column_(std::move(column)) {}
  table::Table& table() override;
  Value get(const std::string& field) const override;
  void set(const std::string& field, const Value& v) override;
  const std::string& column() const override { return column_; }

 private:
  Browser& b_;
  std::string column_;
};

// Puts the cursor and the key bindings back and closes the window however the browse ends.
struct Restore {
  App& app;
  bool cursor;
  int window = 0;
  ~Restore() {
    if (window) app.scr.close_window(window);
    app.scr.show_cursor(cursor);
    app.kb.pop_bindings();
  }
};

class Browser {
 public:
  Browser(App& app, Table& t, const BrowseOptions& opt, bool add, bool del, bool mod)
      : app_(app), t_(&t), opt_(opt), add_(add), del_(del), mod_(mod) {}

  // Builds the columns; false after a message for a list the table cannot show.
  bool setup(const std::string& llbrowse);
  Leave run(const std::string& title);
  void finish(Leave how);

  Table& table() { return *t_; }
  std::map<int, Value> buf;
  bool dirty = false;

 private:
  friend class Row;
  App& app_;
  Table* t_;
  const BrowseOptions& opt_;
  bool add_, del_, mod_;
  std::vector<Col> cols_;
  Call row_check_, when_;
  bool row_forced_ = false;

  long cur_ = 0;   // record number of the current row; 0 when the table shows none
  long top_ = 0;   // record number of the first row shown
  int ccol_ = 0;   // current column
  int left_ = 0;   // first column shown
  std::map<long, bool> marks_;  // rows whose mark this browse changed: their mark before it

  // The cell being edited.
  bool editing_ = false;
  std::string ebuf_;
  int epos_ = 0;
  int eoff_ = 0;
  bool echanged_ = false;
  bool row_open_ = true;  // the row's "when" condition
  int move_ = 0;          // columns to move by, from the last check's verdict
  bool take_move();

  int data_rows() const { return std::max(1, app_.scr.rows() - 2); }
  Value run_call(const Call& c, const std::string& column);
  std::optional<Value> safe_call(const Call& c, const std::string& column, bool report);
  Value cell_value(const Col& c);
  void enter_row();
  void enter_cell();
  bool commit_cell();
  bool leave_row();
  bool write_row();
  void keep_visible();
  std::vector<long> page();
  void draw();
  void place_cursor();
  bool move_rows(long n);
  void next_cell();
  void prev_cell();
  void type_char(char ch);
  void toggle_mark();
  void append_row();
  void refuse() { ring_bell(app_); }
};

Table& Row::table() { return b_.table(); }

Value Row::get(const std::string& field) const {
  int i = b_.table().field_index(field);
  if (i < 0) throw table::TableError("No field " + field + " in table " + b_.table().alias() + ".");
  auto it = b_.buf.find(i);
  return it != b_.buf.end() ? it->second : b_.table().get(i);
}

void Row::set(const std::string& field, const Value& v) {
  int i = b_.table().field_index(field);
  if (i < 0) throw table::TableError("No field " + field + " in table " + b_.table().alias() + ".");
  b_.buf[i] = v;
  b_.dirty = true;
}

bool Browser::setup(const std::string& llbrowse) {
  std::string problem;
  try {
    BrowseList list = parse_browse_list(llbrowse);
    if (list.columns.empty()) {
      for (const table::Field& f : t_->fields()) {
        BrowseColumn c;
        c.name = f.name;
        list.columns.push_back(c);
      }
    }
    RowEnv env(app_, *t_, nullptr);
    for (const BrowseColumn& desc : list.columns) {
      Col c;
      c.desc = desc;
      if (desc.expression.empty()) {
        c.field = t_->field_index(desc.name);
        if (c.field < 0) {
          problem = "The browse names the field " + upper(desc.name) + ", which table " + t_->alias() + " does not have.";
          break;
        }
        c.info = t_->fields()[static_cast<size_t>(c.field)];
        c.desc.name = c.info.name;
        c.editable = mod_ && !desc.read_only && c.info.type != 'M';
      } else {
        c.computed = prepare(desc.expression, opt_.functions);
        if (!c.computed.hook) c.computed.whole.eval(env);  // names it cannot find show now
      }
      c.check = prepare(desc.check, opt_.functions);
      if (c.desc.heading.empty() && desc.heading.empty()) c.desc.heading = desc.name;
      c.width = desc.width;
      if (c.width == 0) {
        int w = 0;
        if (c.field >= 0) {
          w = c.info.type == 'M' ? 4 : c.info.type == 'D' ? 10 : c.info.type == 'L' ? 1 : c.info.len;
        } else if (!c.computed.hook) {
          w = static_cast<int>(show_value(c.computed.whole.eval(env), nullptr).size());
        }
        c.width = std::max({w, static_cast<int>(c.desc.heading.size()), 1});
      }
      cols_.push_back(std::move(c));
    }
    if (problem.empty()) {
      row_check_ = prepare(list.row_check, opt_.functions);
      row_forced_ = list.row_forced;
      when_ = prepare(list.when, opt_.functions);
    }
  } catch (const std::invalid_argument& e) {
    problem = e.what();
  } catch (const expr::ExprError& e) {
    problem = std::string("The browse cannot show its columns: ") + e.what();
  } catch (const table::TableError& e) {
    problem = e.what();
  }
  if (!problem.empty()) {
    kr_pop_e(app_, problem);
    return false;
  }
  return true;
}

Value Browser::run_call(const Call& c, const std::string& column) {
  RowEnv env(app_, *t_, &buf);
  if (!c.hook) return c.whole.eval(env);
  std::vector<Value> args;
  for (const expr::Expr& a : c.args) args.push_back(a.eval(env));
  Row row(*this, column);
  return (*c.hook)(app_, row, args);
}

std::optional<Value> Browser::safe_call(const Call& c, const std::string& column, bool report) {
  try {
    return run_call(c, column);
  } catch (const expr::ExprError& e) {
    if (report) kr_pop_e(app_, "The check " + c.text + " failed: " + e.what());
  } catch (const table::TableError& e) {
    if (report) kr_pop_e(app_, e.what());
  }
  return std::nullopt;
}

Value Browser::cell_value(const Col& c) {
  if (c.field < 0) {
    auto v = safe_call(c.computed, "", false);
    return v ? *v : Value("?");
  }
  auto it = buf.find(c.field);
  return it != buf.end() ? it->second : t_->get(c.field);
}

void Browser::enter_row() {
  row_open_ = true;
  if (!when_.empty() && cur_ > 0) {
    auto v = safe_call(when_, "", false);
    row_open_ = v && v->is_logical() && v->logical();
  }
}

void Browser::enter_cell() {
  editing_ = false;
  echanged_ = false;
  epos_ = eoff_ = 0;
  if (cur_ == 0 || cols_.empty()) return;
  const Col& c = cols_[static_cast<size_t>(ccol_)];
  if (!c.editable) return;
  t_->go_to(static_cast<uint32_t>(cur_));
  ebuf_ = pad(show_value(cell_value(c), &c.info), static_cast<size_t>(edit_width(c.info)));
  editing_ = true;
  if (!c.desc.picture.empty())
    while (epos_ < static_cast<int>(c.desc.picture.size()) && epos_ + 1 < static_cast<int>(ebuf_.size()) &&
           !template_char(c.desc.picture[static_cast<size_t>(epos_)]))
      ++epos_;
}

// Leaves the cell: stores what was typed and runs the column's check. False keeps the cursor in
// the cell. A check that answers a number moves the cursor by that many columns.
bool Browser::commit_cell() {
  if (cur_ == 0 || cols_.empty()) return true;
  const Col& c = cols_[static_cast<size_t>(ccol_)];
  if (!editing_) return true;
  std::optional<Value> before;
  if (auto it = buf.find(c.field); it != buf.end()) before = it->second;
  if (echanged_) {
    std::optional<Value> v = parse_edit(ebuf_, c.info);
    if (!v) {
      refuse();
      return false;
    }
    buf[c.field] = *v;
  }
  int move = 0;
  if (!c.check.empty() && (echanged_ || c.desc.forced)) {
    t_->go_to(static_cast<uint32_t>(cur_));
    std::optional<Value> verdict = safe_call(c.check, c.desc.name, true);
    bool ok = true;
    if (verdict && verdict->is_logical()) ok = verdict->logical();
    if (verdict && verdict->is_number()) {
      move = static_cast<int>(verdict->number());
      ok = move != 0;
    }
    if (!ok) {
      if (before) buf[c.field] = *before;
      else if (echanged_) buf.erase(c.field);
      refuse();
      return false;
    }
  }
  if (echanged_) dirty = true;
  echanged_ = false;
  editing_ = false;
  move_ = move;
  return true;
}

bool Browser::write_row() {
  if (!dirty || cur_ == 0) return true;
  std::vector<std::pair<std::string, Value>> values;
  for (const auto& [i, v] : buf) values.emplace_back(t_->fields()[static_cast<size_t>(i)].name, v);
  try {
    t_->go_to(static_cast<uint32_t>(cur_));
    t_->replace(values);
  } catch (const table::TableError& e) {
    kr_pop_e(app_, e.what());
    return false;
  }
  buf.clear();
  dirty = false;
  return true;
}

// Leaves the row: the cell first, then the row check, then the row's changes are written.
bool Browser::leave_row() {
  if (!commit_cell()) return false;
  move_ = 0;
  if (cur_ == 0) return true;
  if (!row_check_.empty() && (row_forced_ || dirty)) {
    t_->go_to(static_cast<uint32_t>(cur_));
    std::optional<Value> v = safe_call(row_check_, "", true);
    if (v && v->is_logical() && !v->logical()) {
      refuse();
      enter_cell();
      return false;
    }
  }
  if (!write_row()) {
    enter_cell();
    return false;
  }
  return true;
}

std::vector<long> Browser::page() {
  std::vector<long> rows;
  if (cur_ == 0) return rows;
  const int n = data_rows();
  auto collect = [&] {
    rows.clear();
    t_->go_to(static_cast<uint32_t>(top_));
    for (int i = 0; i < n && !t_->eof(); ++i) {
      rows.push_back(t_->recno());
      t_->skip(1);
    }
  };
  auto has_cur = [&] { return std::find(rows.begin(), rows.end(), cur_) != rows.end(); };
  if (top_ == 0) top_ = cur_;
  collect();
  if (!has_cur()) {
    // Above the page: the page starts with the current row; below it: ends with it.
    bool above = false;
    t_->go_to(static_cast<uint32_t>(cur_));
    for (int i = 0; i < n && !t_->eof() && !above; ++i) {
      above = t_->recno() == top_;
      t_->skip(1);
    }
    if (above) {
      top_ = cur_;
    } else {
      t_->go_to(static_cast<uint32_t>(cur_));
      t_->skip(-(n - 1));
      top_ = t_->eof() ? cur_ : t_->recno();
    }
    collect();
    if (!has_cur()) {  // a row the filter does not show (a blank row just appended)
      top_ = cur_;
      collect();
      if (!has_cur()) rows.insert(rows.begin(), cur_), rows.resize(static_cast<size_t>(n));
    }
  }
  t_->go_to(static_cast<uint32_t>(cur_));
  return rows;
}

void Browser::keep_visible() {
  const int width = app_.scr.cols();
  if (ccol_ < left_) left_ = ccol_;
  for (;;) {
    int x = 2;
    for (int i = left_; i < ccol_; ++i) x += cols_[static_cast<size_t>(i)].width + 1;
    if (left_ >= ccol_ || x + cols_[static_cast<size_t>(ccol_)].width <= width) break;
    ++left_;
  }
}

void Browser::draw() {
  const screen::Attr nor = colours::nor(app_), hdg = colours::hdg(app_), fld = colours::fld(app_),
                     fls = colours::fls(app_);
  app_.scr.clear(nor);
  const int width = app_.scr.cols();
  keep_visible();
  std::string line(static_cast<size_t>(width), '\xC4');
  int x = 1;
  for (int i = left_; i < static_cast<int>(cols_.size()) && x < width; ++i) {
    const Col& c = cols_[static_cast<size_t>(i)];
    app_.scr.say(0, x, "\xB3", hdg);
    line[static_cast<size_t>(x)] = '\xC5';
    app_.scr.say(0, x + 1, pad(c.desc.heading, static_cast<size_t>(c.width)), hdg);
    x += c.width + 1;
  }
  app_.scr.say(1, 0, line, hdg);
  std::vector<long> rows = page();
  for (size_t r = 0; r < rows.size(); ++r) {
    const bool current = rows[r] == cur_;
    t_->go_to(static_cast<uint32_t>(rows[r]));
    const int y = static_cast<int>(r) + 2;
    app_.scr.say(y, 0, t_->deleted() ? "\xFE" : " ", fls);
    std::map<int, Value> saved;
    if (!current) saved.swap(buf);  // other rows show what the table holds
    x = 1;
    for (int i = left_; i < static_cast<int>(cols_.size()) && x < width; ++i) {
      const Col& c = cols_[static_cast<size_t>(i)];
      app_.scr.say(y, x, "\xB3", hdg);
      std::string text;
      char type = c.field >= 0 ? c.info.type : 'C';
      if (current && i == ccol_ && editing_) {
        text = pad(ebuf_.substr(static_cast<size_t>(eoff_)), static_cast<size_t>(c.width));
      } else if (c.field >= 0 && c.info.type == 'M') {
        text = pad(t_->get(c.field).is_text() && !t_->get(c.field).text().empty() ? "Memo" : "memo",
                   static_cast<size_t>(c.width));
      } else {
        Value v = cell_value(c);
        if (c.field < 0) type = v.type();
        text = fit(show_value(v, c.field >= 0 ? &c.info : nullptr), type, c.width);
      }
      app_.scr.say(y, x + 1, text, current && i == ccol_ ? fld : nor);
      x += c.width + 1;
    }
    if (!current) saved.swap(buf);
  }
  if (cur_ > 0) t_->go_to(static_cast<uint32_t>(cur_));
}

void Browser::place_cursor() {
  if (cur_ == 0 || cols_.empty()) {
    app_.scr.move_cursor(2, 1);
    return;
  }
  std::vector<long> rows = page();
  int y = 2;
  for (size_t r = 0; r < rows.size(); ++r)
    if (rows[r] == cur_) y = static_cast<int>(r) + 2;
  int x = 2;
  for (int i = left_; i < ccol_; ++i) x += cols_[static_cast<size_t>(i)].width + 1;
  app_.scr.move_cursor(y, x + (editing_ ? epos_ - eoff_ : 0));
}

// Moves N rows (negative: up; past either end: to the first or last row); false when the row
// cannot be left or there is no row that way (the bell rings).
bool Browser::move_rows(long n) {
  if (cur_ == 0) {
    refuse();
    return false;
  }
  if (!leave_row()) return false;
  t_->go_to(static_cast<uint32_t>(cur_));
  t_->skip(n);
  if (t_->eof()) t_->go_bottom();
  const long dest = t_->eof() ? cur_ : t_->recno();
  if (dest == cur_) {
    t_->go_to(static_cast<uint32_t>(cur_));
    refuse();
    enter_cell();
    return false;
  }
  cur_ = dest;
  enter_row();
  enter_cell();
  return true;
}

// Applies a move that the last check asked for; true when there was one.
bool Browser::take_move() {
  const int m = move_;
  move_ = 0;
  if (m == 0) return false;
  ccol_ = std::clamp(ccol_ + m, 0, static_cast<int>(cols_.size()) - 1);
  enter_cell();
  return true;
}

void Browser::next_cell() {
  if (cols_.empty() || !commit_cell() || take_move()) return;
  if (ccol_ + 1 < static_cast<int>(cols_.size())) {
    ++ccol_;
    enter_cell();
    return;
  }
  int keep = ccol_;
  ccol_ = 0;
  if (!move_rows(1)) {
    ccol_ = keep;
    enter_cell();
  }
}

void Browser::prev_cell() {
  if (cols_.empty() || !commit_cell() || take_move()) return;
  if (ccol_ > 0) {
    --ccol_;
    enter_cell();
    return;
  }
  int keep = ccol_;
  ccol_ = static_cast<int>(cols_.size()) - 1;
  if (!move_rows(-1)) {
    ccol_ = keep;
    enter_cell();
  }
}

void Browser::type_char(char ch) {
  if (!editing_ || !row_open_) {
    refuse();
    return;
  }
  const Col& c = cols_[static_cast<size_t>(ccol_)];
  const std::string& pic = c.desc.picture;
  const int len = static_cast<int>(ebuf_.size());
  char p = epos_ < static_cast<int>(pic.size()) ? pic[static_cast<size_t>(epos_)] : 0;
  if (p && !template_char(p)) p = 'X';  // a literal the cursor could not step over
  if (!accepts(p, c.info.type, ch)) return;  // refused characters are ignored
  if (app_.kb.insert_mode()) {
    ebuf_.insert(static_cast<size_t>(epos_), 1, ch);
    ebuf_.resize(static_cast<size_t>(len));
  } else {
    ebuf_[static_cast<size_t>(epos_)] = ch;
  }
  echanged_ = true;
  ++epos_;
  while (epos_ < len && epos_ < static_cast<int>(pic.size()) && !template_char(pic[static_cast<size_t>(epos_)]))
    ++epos_;
  if (epos_ >= len) {  // a full cell is left as with Enter
    epos_ = len - 1;
    next_cell();
  }
}

void Browser::toggle_mark() {
  if (!del_ || cur_ == 0) {
    refuse();
    return;
  }
  t_->go_to(static_cast<uint32_t>(cur_));
  bool was = t_->deleted();
  marks_.try_emplace(cur_, was);
  if (was) t_->recall();
  else t_->delete_record();
}

void Browser::append_row() {
  if (!add_) {
    refuse();
    return;
  }
  if (!leave_row()) return;
  try {
    t_->append_blank();
  } catch (const table::TableError& e) {
    kr_pop_e(app_, e.what());
    return;
  }
  cur_ = t_->recno();
  marks_.try_emplace(cur_, false);
  ccol_ = 0;
  for (size_t i = 0; i < cols_.size(); ++i)
    if (cols_[i].editable) {
      ccol_ = static_cast<int>(i);
      break;
    }
  enter_row();
  enter_cell();
}

Leave Browser::run(const std::string& title) {
  Restore restore{app_, app_.scr.cursor_shown()};
  app_.kb.push_bindings();
  app_.kb.clear_bindings();
  app_.kb.bind(keys::kF1, [this] {
    if (app_.show_help) app_.show_help(app_);
  });
  app_.scr.show_cursor(true);

  screen::WindowSpec desc;
  const int mr = app_.scr.main_rows(), mc = app_.scr.main_cols();
  int w = std::clamp(opt_.width, 6, mc), d = std::clamp(opt_.depth, 5, mr);
  int left = std::clamp(opt_.from_col, 0, mc - w), top = std::clamp(opt_.from_row, 0, mr - d);
  desc.top = top;
  desc.left = left;
  desc.bottom = top + d - 1;
  desc.right = left + w - 1;
  desc.title = title;
  desc.border = screen::Border::single;
  desc.attr = colours::hdg(app_);
  restore.window = app_.scr.open_window(desc);

  t_->go_top();
  cur_ = t_->eof() ? 0 : t_->recno();
  top_ = cur_;
  enter_row();
  enter_cell();
  Leave how = Leave::escape;
  for (;;) {
    if (!cols_.empty() && cur_ > 0) app_.field_name = cols_[static_cast<size_t>(ccol_)].desc.name;
    draw();
    place_cursor();
    std::optional<keys::Key> key = app_.kb.read(0, true);
    if (!key) continue;
    const int code = key->code;
    const int len = static_cast<int>(ebuf_.size());
    if (code == keys::kEsc) {
      editing_ = false;  // the typing of this cell is dropped
      write_row();
      how = Leave::escape;
      break;
    }
    if (code == keys::ctrl_letter('x') || code == keys::ctrl_letter('w') || code == keys::kCtrlEnd) {
      if (leave_row()) {
        how = Leave::save;
        break;
      }
      continue;
    }
    if (code == keys::ctrl_letter('d')) { toggle_mark(); continue; }
    if (code == keys::ctrl_letter('a')) { append_row(); continue; }
    switch (code) {
      case keys::kUp: move_rows(-1); break;
      case keys::kDown: move_rows(1); break;
      case keys::kPgUp: move_rows(-data_rows()); break;
      case keys::kPgDn: move_rows(data_rows()); break;
      case keys::kCtrlPgUp: move_rows(-static_cast<long>(t_->reccount()) - 1); break;
      case keys::kCtrlPgDn: move_rows(static_cast<long>(t_->reccount()) + 1); break;
      case keys::kTab:
      case keys::kEnter: next_cell(); break;
      case keys::kShiftTab: prev_cell(); break;
      case keys::kLeft:
        if (editing_ && epos_ > 0) --epos_;
        else prev_cell();
        break;
      case keys::kRight:
        if (editing_ && epos_ + 1 < len) ++epos_;
        else next_cell();
        break;
      case keys::kHome: if (editing_) epos_ = 0; break;
      case keys::kEnd:
        if (editing_) {
          size_t e = ebuf_.find_last_not_of(' ');
          epos_ = e == std::string::npos ? 0 : std::min(static_cast<int>(e) + 1, len - 1);
        }
        break;
      case keys::kIns: app_.kb.toggle_insert(); break;
      case keys::kBackspace:
      case keys::kDel:
        if (!editing_ || !row_open_) { refuse(); break; }
        if (code == keys::kBackspace) {
          if (epos_ == 0) break;
          --epos_;
        }
        ebuf_.erase(static_cast<size_t>(epos_), 1);
        ebuf_.resize(static_cast<size_t>(len), ' ');
        echanged_ = true;
        break;
      case keys::kF2: break;  // no function inside the browse
      default:
        if (code == keys::ctrl('y')) {
          if (!editing_ || !row_open_) { refuse(); break; }
          ebuf_.replace(static_cast<size_t>(epos_), std::string::npos, static_cast<size_t>(len - epos_), ' ');
          echanged_ = true;
        } else if (code >= 32 && code <= 255) {
          if (cur_ == 0 || cols_.empty()) refuse();
          else type_char(static_cast<char>(code));
        } else {
          refuse();
        }
    }
    if (editing_) {
      const int cw = cols_[static_cast<size_t>(ccol_)].width;
      if (epos_ < eoff_) eoff_ = epos_;
      if (epos_ >= eoff_ + cw) eoff_ = epos_ - cw + 1;
    }
  }
  app_.field_name.clear();
  return how;
}

void Browser::finish(Leave how) {
  const long last = cur_;
  if (how == Leave::escape && !opt_.keep_deletions) {
    for (const auto& [recno, was] : marks_) {
      if (recno > static_cast<long>(t_->reccount())) continue;
      t_->go_to(static_cast<uint32_t>(recno));
      if (t_->deleted() == was) continue;
      if (was) t_->delete_record();
      else t_->recall();
    }
  } else {
    bool any = false;
    for (uint32_t r = 1; r <= t_->reccount() && !any; ++r) {
      t_->go_to(r);
      any = t_->deleted();
    }
    if (any) {
      const int order = t_->order();
      kr_pack(app_);
      t_ = app_.tables.current();
      if (t_ && order <= t_->index_count()) t_->set_order(order);
    }
  }
  if (!t_) return;
  const long n = static_cast<long>(t_->reccount());
  if (n == 0) t_->go_past_end();
  else t_->go_to(static_cast<uint32_t>(last > 0 && last <= n ? last : n));
}

}  // namespace

void kr_brow1(App& app, const std::string& lltitle, const std::string& llbrowse, const std::string& lladd,
              const std::string& lldel, const std::string& llmod, const BrowseOptions& options) {
  ModuleScope scope(app, "kr_brow1");
  Table* t = app.tables.current();
  if (!t) {
    kr_pop_e(app, "There is no table to browse.");
    return;
  }
  const bool hide = t->hide_deleted();
  t->set_hide_deleted(false);
  Browser b(app, *t, options, flag_is(lladd, 'Y'), flag_is(lldel, 'Y'), flag_is(llmod, 'Y'));
  if (!b.setup(llbrowse)) {
    t->set_hide_deleted(hide);
    return;
  }
  Leave how = b.run(browse_title(lltitle, lladd, lldel));
  b.finish(how);
  if (Table* now = app.tables.current()) now->set_hide_deleted(hide);
}

}  // namespace krev::ui
