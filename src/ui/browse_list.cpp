/*
 * Turns the text of a browse column list into columns ready to run over a table, and works out
 * which records fill a page. The text is first cut at the row clauses, then at commas into entries
 * and at colons into clauses; these cuts go through one scanner that ignores separators inside
 * texts and parentheses. make_columns then ties each entry to a table field or compiles its
 * expression, and settles its width. page_rows stands apart from this: it steps the table's record
 * pointer and puts it back on the current row.
 */
#include "ui/browse_list.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>

#include "platform/value/text.h"
#include "ui/browse_cells.h"

namespace krev::ui {

namespace {

bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool is_name(const std::string& s) {
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
  return std::all_of(s.begin(), s.end(), is_name_char);
}

// Walks S from its start, stepping over texts whole, and calls VISIT(i, depth) for each other
// character with the depth of the parentheses around it, until VISIT answers true; that
// position comes back, or npos at the end. An unclosed text runs to the end.
template <class Visit>
size_t scan_outside_texts(const std::string& s, Visit visit) {
  // Both parentheses of a pair are reported with the depth outside them: in "f(a)" the f, the "("
  // and the ")" get 0 and the a gets 1. A ")" without a partner leaves the depth at 0.
  int depth = 0;
  for (size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (expr::opens_text(c)) {
      i = expr::text_end(s, i);
      if (i == std::string::npos) break;
      continue;
    }
    if (c == ')' && depth > 0) --depth;
    if (visit(i, c == '(' ? depth++ : depth)) return i;
    ++i;
  }
  return std::string::npos;
}

// The position of the next CH at the top level of S (outside texts and parentheses) from
// FROM, or npos.
size_t find_top(const std::string& s, char ch, size_t from = 0) {
  // The scan starts at 0 even for a later FROM, so that the depth and the ends of texts are right
  // when FROM is reached.
  return scan_outside_texts(s, [&](size_t i, int depth) { return i >= from && depth == 0 && s[i] == ch; });
}

// The result has at least one piece, and empty pieces are kept for the caller to judge: "a,,b"
// gives "a", "" and "b", and an empty text gives one empty piece.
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
  return scan_outside_texts(s, [&](size_t i, int depth) {
    if (i < from || depth != 0 || !(i == 0 || s[i - 1] == ' ' || s[i - 1] == ',' || s[i - 1] == '\t')) return false;
    for (const char* kw : {"valid", "when"}) {
      size_t n = std::char_traits<char>::length(kw);
      if (ascii_lower(s.substr(i, n)) != kw) continue;
      char next = i + n < s.size() ? s[i + n] : ' ';
      // A colon may follow only "valid", which takes the :F flag; "when:5" is thus left to be read
      // as a column named when.
      if (next == ' ' || next == '\t' || (next == ':' && kw[0] == 'v')) {
        word = kw;
        return true;
      }
    }
    return false;
  });
}

// Blanks outside the brackets go and those inside stay, so a heading can be indented; text without
// brackets is just trimmed.
std::string bracketed(const std::string& s) {
  std::string t = trim(s, " \t");
  if (t.size() >= 2 && t.front() == '[' && t.back() == ']') return t.substr(1, t.size() - 2);
  return t;
}

BrowseColumn parse_column(const std::string& entry) {
  std::vector<std::string> parts = split_top(entry, ':');
  BrowseColumn col;
  std::string head = trim(parts[0], " \t");
  // The first top-level "=" parts name from expression. In "pd = iif(via == mcode, space(6), via)"
  // the later "==" lies inside parentheses and is passed over.
  size_t eq = find_top(head, '=');
  if (eq != std::string::npos) {
    col.name = trim(head.substr(0, eq), " \t");
    col.expression = trim(head.substr(eq + 1), " \t");
    if (col.expression.empty())
      throw std::invalid_argument("Browse column " + col.name + " has no expression.");
  } else {
    col.name = head;
  }
  if (!is_name(col.name))
    throw std::invalid_argument("Browse list entry \"" + trim(entry, " \t") + "\" does not name a column.");
  for (size_t i = 1; i < parts.size(); ++i) {
    std::string c = trim(parts[i], " \t");
    // An empty clause has to be skipped here: it would pass the all-digits test below and be
    // refused as width 0.
    if (c.empty()) continue;
    std::string key = ascii_upper(c.substr(0, 1));
    size_t ceq = c.find('=');
    std::string rest = ceq == std::string::npos ? "" : c.substr(ceq + 1);
    // Only a single letter before the first "=" makes an assignment, so in V=a=b the check is
    // "a=b", and a check may hold further equal signs.
    bool assign = ceq != std::string::npos && trim(c.substr(0, ceq), " \t").size() == 1;
    if (assign && key == "H") {
      col.heading = bracketed(rest);
    } else if (assign && key == "V") {
      col.check = trim(rest, " \t");
      if (col.check.empty()) throw std::invalid_argument("Browse column " + col.name + " has an empty check.");
    } else if (assign && key == "P") {
      col.picture = bracketed(rest);
    } else if (c.size() == 1 && key == "F") {
      col.forced = true;
    } else if (c.size() == 1 && key == "R") {
      col.read_only = true;
    } else if (std::all_of(c.begin(), c.end(), [](char d) { return std::isdigit(static_cast<unsigned char>(d)); })) {
      // More than three digits are not converted but set to 999, which the range check refuses, so
      // a long run of digits cannot overflow atoi.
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
  std::string text = trim(llbrowse, " \t");
  std::string word;
  // Row clauses are looked for before the commas are split, because a check or condition may hold
  // top-level commas or follow the last column without one.
  size_t k = find_row_clause(text, 0, word);
  std::string cols = k == std::string::npos ? text : text.substr(0, k);
  if (!trim(cols, " \t").empty()) {
    std::vector<std::string> entries = split_top(cols, ',');
    for (size_t i = 0; i < entries.size(); ++i) {
      if (trim(entries[i], " \t").empty()) {
        if (i + 1 == entries.size() && i > 0) continue;  // a comma before the row clauses
        throw std::invalid_argument("Browse list \"" + text + "\" has an empty entry.");
      }
      list.columns.push_back(parse_column(entries[i]));
    }
  }
  // Each pass takes the text from behind one keyword up to the next. A repeated clause replaces
  // the text of the earlier one.
  while (k != std::string::npos) {
    // The keyword is copied first, because the search for the next clause overwrites word.
    std::string kw = word;
    size_t next = find_row_clause(text, k + kw.size(), word);
    std::string seg = text.substr(k + kw.size(), next == std::string::npos ? std::string::npos : next - k - kw.size());
    seg = trim(seg, " \t");
    // Drops the comma that may stand between two row clauses, as in "valid a, when b".
    if (!seg.empty() && seg.back() == ',') seg = trim(seg.substr(0, seg.size() - 1), " \t");
    if (kw == "valid") {
      if (!seg.empty() && seg[0] == ':') {
        seg = trim(seg.substr(1), " \t");
        // The F counts as the flag only when no name character follows: ":F kr_row()" is forced
        // with the check "kr_row()", while ":found()" is merely the check "found()".
        if (!seg.empty() && (seg[0] == 'F' || seg[0] == 'f') && (seg.size() == 1 || !is_name_char(seg[1]))) {
          list.row_forced = true;
          seg = trim(seg.substr(1), " \t");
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

namespace browsing {

namespace {

// The position of the parenthesis that closes the first one of S, or npos.
size_t closing(const std::string& s) {
  // The scanner reports a ")" with the depth outside it, so the first one at depth 0 after the
  // opening is the partner. In "f(a)+g(b)" that is position 3, not the end.
  bool opened = false;
  return scan_outside_texts(s, [&](size_t i, int depth) {
    if (s[i] == '(' && depth == 0) opened = true;
    return opened && s[i] == ')' && depth == 0;
  });
}

}  // namespace

Call prepare(const std::string& text, const std::map<std::string, BrowseFunction>& functions) {
  Call c;
  c.text = trim(text, " \t");
  if (c.text.empty()) return c;
  size_t open = c.text.find('(');
  // The call must span the whole text: "f(1)+g(2)" is compiled as an expression even when f is one
  // of the caller's routines.
  if (open != std::string::npos && closing(c.text) == c.text.size() - 1) {
    auto it = functions.find(ascii_lower(trim(c.text.substr(0, open), " \t")));
    if (it != functions.end()) {
      // This points into the caller's map, so the map and this entry must outlive the Call.
      c.hook = &it->second;
      std::string inner = c.text.substr(open + 1, c.text.size() - open - 2);
      // split_top would give one empty piece for "f()", so a call without arguments is kept away
      // from it.
      if (!trim(inner, " \t").empty())
        for (const std::string& a : split_top(inner, ',')) c.args.push_back(expr::Expr::compile(trim(a, " \t")));
      return c;
    }
  }
  c.whole = expr::Expr::compile(c.text);
  return c;
}

std::optional<Value> RowEnv::field(const std::string& alias, const std::string& name) const {
  // Only an unqualified name or this table's own alias sees the edited values; a field of another
  // alias goes straight to the table.
  if (buf_ && (alias.empty() || ascii_lower(alias) == ascii_lower(t_.alias()))) {
    int i = t_.field_index(name);
    if (i >= 0) {
      auto it = buf_->find(i);
      if (it != buf_->end()) return it->second;
    }
  }
  return t_.field(alias, name);
}

std::optional<Value> RowEnv::variable(const std::string& name) const {
  if (app_.vars.has(name)) return app_.vars.get(name);
  return std::nullopt;
}

Columns make_columns(const App& app, const table::Table& t, const std::string& llbrowse,
                     const std::map<std::string, BrowseFunction>& functions, bool editable) {
  Columns out;
  BrowseList list = parse_browse_list(llbrowse);
  if (list.columns.empty()) {
    for (const table::Field& f : t.fields()) {
      BrowseColumn c;
      c.name = f.name;
      list.columns.push_back(c);
    }
  }
  // No row is being edited yet, so names are looked up in the current record alone.
  RowEnv env(app, t, nullptr);
  for (const BrowseColumn& desc : list.columns) {
    Col c;
    c.desc = desc;
    if (desc.expression.empty()) {
      c.field = t.field_index(desc.name);
      if (c.field < 0)
        throw std::invalid_argument("The browse names the field " + ascii_upper(desc.name) + ", which table " + t.alias() +
                                    " does not have.");
      c.info = t.fields()[static_cast<size_t>(c.field)];
      // From here the name has the table's spelling, while a missing heading is filled below with
      // the spelling used in the list.
      c.desc.name = c.info.name;
      c.editable = editable && !desc.read_only && c.info.type != 'M';
    } else {
      c.computed = prepare(desc.expression, functions);
      // A caller's routine is not run here, since it needs a BrowseRow and none exists yet.
      if (!c.computed.hook) c.computed.whole.eval(env);  // names it cannot find show now
    }
    c.check = prepare(desc.check, functions);
    if (c.desc.heading.empty() && desc.heading.empty()) c.desc.heading = desc.name;
    c.width = desc.width;
    // Without a given width the column takes the larger of its data and its heading, and at least
    // 1. A computed column is measured on the current record only; a routine's column goes by its
    // heading.
    if (c.width == 0) {
      int w = 0;
      if (c.field >= 0) {
        w = c.info.type == 'M' ? 4 : c.info.type == 'D' ? 10 : c.info.type == 'L' ? 1 : c.info.len;
      } else if (!c.computed.hook) {
        w = static_cast<int>(show_value(c.computed.whole.eval(env), nullptr).size());
      }
      c.width = std::max({w, static_cast<int>(c.desc.heading.size()), 1});
    }
    out.cols.push_back(std::move(c));
  }
  out.row_check = prepare(list.row_check, functions);
  out.row_forced = list.row_forced;
  out.when = prepare(list.when, functions);
  return out;
}

std::vector<long> page_rows(table::Table& t, long& top, long cur, int n) {
  std::vector<long> rows;
  if (cur == 0) return rows;
  // Reads forward from top, at most n rows, stopping early at the end of the table.
  auto collect = [&] {
    rows.clear();
    t.go_to(static_cast<uint32_t>(top));
    for (int i = 0; i < n && !t.eof(); ++i) {
      rows.push_back(t.recno());
      t.skip(1);
    }
  };
  auto has_cur = [&] { return std::find(rows.begin(), rows.end(), cur) != rows.end(); };
  if (top == 0) top = cur;
  collect();
  if (!has_cur()) {
    // Above the page: the page starts with the current row; below it: ends with it.
    bool above = false;
    // Stepping forward from cur tells on which side of the page it lies. With n = 3 and top = 5,
    // cur = 4 meets 5 on the second step and becomes the top; cur = 8 does not, so the pointer
    // goes back two rows and the page is 6, 7, 8.
    t.go_to(static_cast<uint32_t>(cur));
    for (int i = 0; i < n && !t.eof() && !above; ++i) {
      above = t.recno() == top;
      t.skip(1);
    }
    if (above) {
      top = cur;
    } else {
      t.go_to(static_cast<uint32_t>(cur));
      t.skip(-(n - 1));
      top = t.eof() ? cur : t.recno();
    }
    collect();
    if (!has_cur()) {  // a row the filter does not show (a blank row just appended)
      top = cur;
      collect();
      if (!has_cur()) rows.insert(rows.begin(), cur), rows.resize(static_cast<size_t>(n));
    }
  }
  t.go_to(static_cast<uint32_t>(cur));
  return rows;
}

}  // namespace browsing
}  // namespace krev::ui
