/*
 * Moves records and field lists between tables, and between tables and text files. Record copies
 * resolve the wanted fields first, create or collect the target, and walk the source from go_top
 * to eof, so they follow its filter and order and leave it past the end. Appends go the other way:
 * convert or from_text turns a value into the target field's type before append is called.
 * restructure builds on append_from, filling a temporary file that then takes the original's
 * place. File errors are turned into TableError or TableMissing, or swallowed during cleanup.
 */
#include "platform/table/transfer.h"
#include "platform/value/text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/os/env.h"
#include "platform/os/files.h"

namespace krev::table {

namespace {

std::string upper(std::string s) {
  // toupper is undefined for negative values, which bytes above 127 are where char is signed,
  // hence the cast.
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

void write_text(const fs::path& to, const std::string& data) {
  try {
    os::write_atomic(to, data);
  } catch (const os::FileError& e) {
    throw TableError(e.what());
  }
}

// Turns names into field positions, in the order given and with repeats kept; no names means the
// whole table. Callers run this before they create or write anything, so an unknown name leaves no
// half-made output.
std::vector<int> field_list(const Table& t, const std::vector<std::string>& names) {
  std::vector<int> out;
  if (names.empty()) {
    for (size_t i = 0; i < t.fields().size(); ++i) out.push_back(static_cast<int>(i));
    return out;
  }
  for (const auto& n : names) {
    int i = t.field_index(trim(n));
    if (i < 0) throw TableError("Table " + t.alias() + " has no field " + trim(n) + ".");
    out.push_back(i);
  }
  return out;
}

Structure chosen(const Table& t, const std::vector<int>& idx) {
  Structure s;
  for (int i : idx) s.push_back(t.fields()[static_cast<size_t>(i)]);
  return s;
}

// A value converted to the type of field F (appends between tables with different types).
Value convert(const Value& v, const Field& f) {
  if (!v.defined()) return blank_value(f);
  // Memo fields take text values, so 'M' counts as 'C' and a text bound for a memo passes through
  // unchanged.
  char want = f.type == 'M' ? 'C' : f.type;
  if (v.type() == want) return v;
  std::string text;
  switch (v.type()) {
    case 'N': {
      char buf[64];
      // The decimals come from the destination field, not from the source: with dec 2, 12.5
      // becomes "12.50".
      std::snprintf(buf, sizeof buf, "%.*f", f.dec, v.number());
      text = buf;
      break;
    }
    case 'D': text = v.date().blank() ? "" : v.date().yyyymmdd(); break;
    case 'L': text = v.logical() ? "T" : "F"; break;
    default: text = trim(v.text());
  }
  Field c = f;
  if (f.type == 'M' || f.type == 'C') return Value(text);
  std::string padded = text;
  if (f.type == 'N') {
    padded = trim(text);
    return decode(f, padded.empty() ? std::string(" ") : padded);
  }
  return decode(c, padded);
}

// A value read from text for field F.
Value from_text(const std::string& s, const Field& f) {
  switch (f.type) {
    case 'N': {
      std::string t = trim(s);
      // decode gets a single blank in place of an empty string, which is what two adjacent commas
      // give for a number.
      return decode(f, t.empty() ? std::string(" ") : t);
    }
    case 'D': return decode(f, trim(s));
    case 'L': return decode(f, trim(s));
    default: return Value(s);
  }
}

std::string text_of(const Value& v, const Field& f, TextFormat fmt) {
  if (fmt == TextFormat::Fixed) {
    // The memo's text is not written; ten blanks hold its column so that later fields stay
    // aligned.
    if (f.type == 'M') return std::string(10, ' ');
    return encode(f, v);
  }
  switch (f.type) {
    // encode pads to the field's width, which only the fixed layout wants: 12.5 in a field of
    // width 10 with 2 decimals comes out as "12.50".
    case 'N': return trim(encode(f, v));
    case 'D': return v.date().blank() ? "" : v.date().yyyymmdd();
    case 'L': return v.logical() ? "T" : "F";
    default: {
      std::string t = trim(v.text());
      std::string out = "\"";
      for (char c : t) {
        // O"Neil is written as "O""Neil", which split_delimited turns back.
        if (c == '"') out += '"';
        out += c;
      }
      return out + "\"";
    }
  }
}

std::vector<std::string> read_lines(const fs::path& from) {
  std::string data;
  try {
    data = os::read_file(from);
  } catch (const os::FileError& e) {
    throw TableMissing(e.what());
  }
  std::vector<std::string> lines;
  std::string cur;
  for (char c : data) {
    if (c == '\n') {
      // A CR is dropped only directly before the LF or at the end of the data; one inside a line
      // stays.
      if (!cur.empty() && cur.back() == '\r') cur.pop_back();
      lines.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty() && cur.back() == '\r') cur.pop_back();
  while (!cur.empty() && cur.back() == '\x1a') cur.pop_back();
  // The last line may lack a line ending. When the data ends in CR LF and an end-of-file mark
  // (0x1A), the mark has just been stripped and no extra line is added.
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

}  // namespace

void copy_structure(Table& from, const fs::path& to, const std::vector<std::string>& fields) {
  DbfFile::create(to, chosen(from, field_list(from, fields)));
}

void copy_structure_extended(Table& from, const fs::path& to) {
  DbfFile::create(to, {{"FIELD_NAME", 'C', 10, 0}, {"FIELD_TYPE", 'C', 1, 0}, {"FIELD_LEN", 'N', 3, 0},
                       {"FIELD_DEC", 'N', 3, 0}});
  Table t(to, true, "Struct");
  for (const auto& f : from.fields())
    t.append({{"field_name", Value(f.name)}, {"field_type", Value(std::string(1, f.type))},
              {"field_len", Value(f.len)}, {"field_dec", Value(f.dec)}});
  t.close();
}

void create_from(const fs::path& structure_table, const fs::path& to) {
  Structure s;
  {
    // The inner block ends the structure table's life before the new table is created.
    Table t(structure_table, false, "Struct");
    for (t.go_top(); !t.eof(); t.skip()) {
      if (t.deleted()) continue;
      Field f;
      f.name = trim(t.get("field_name").text());
      std::string type = trim(t.get("field_type").text());
      f.type = type.empty() ? ' ' : type[0];
      f.len = static_cast<int>(t.get("field_len").number());
      f.dec = static_cast<int>(t.get("field_dec").number());
      s.push_back(f);
    }
  }
  DbfFile::create(to, s);
}

// The list is taken by value, so the caller's own list stays as it was even when this throws.
// Names match regardless of case: "mcode" finds MCODE.
Structure insert_after(Structure s, const std::string& after, Field field) {
  if (after.empty()) {
    s.push_back(field);
    return s;
  }
  for (size_t i = 0; i < s.size(); ++i)
    if (upper(s[i].name) == upper(after)) {
      s.insert(s.begin() + static_cast<long>(i) + 1, field);
      return s;
    }
  throw TableError("There is no field " + after + ".");
}

Structure widen(Structure s, const std::string& name, int len) {
  for (auto& f : s)
    if (upper(f.name) == upper(name)) {
      f.len = len;
      return s;
    }
  throw TableError("There is no field " + name + ".");
}

void restructure(const fs::path& path, const Structure& new_fields) {
  fs::path tmp = path;
  // The temporary file sits beside the original, krevtr.dbf being rebuilt as krevtr.rs~.dbf, so
  // the last step is a rename within one folder.
  tmp.replace_filename(path.stem().string() + ".rs~.dbf");
  {
    // Both tables live inside this block so that they are closed before the rename replaces the
    // file.
    Table old(path, true, "Old");
    // A memo table would need its memo file replaced too, and two renames cannot be made one
    // step; none of the rebuilt tables has memo fields, so they are refused rather than risked.
    for (const auto& f : old.fields())
      if (f.type == 'M') throw TableError("Table " + path.filename().string() + " has memo fields and cannot be rebuilt.");
    for (const auto& f : new_fields)
      if (f.type == 'M' || f.type == 'm') throw TableError("A rebuilt table cannot gain memo fields.");
    DbfFile::create(tmp, new_fields);
    try {
      Table t(tmp, true, "New");
      append_from(t, old);
      t.close();
    } catch (...) {
      try {
        // t was destroyed while the exception left the try block, so the temporary file is no
        // longer open through it when it is removed.
        os::remove_file(tmp);
      } catch (const os::FileError&) {
      }
      throw;
    }
    old.close();
  }
  try {
    // This is the first step that touches the original file; a failure further up leaves it with
    // its old structure and records.
    os::rename_durably(tmp, path);
  } catch (const os::FileError& e) {
    try {
      os::remove_file(tmp);  // gone already when only the folder's flush failed
    } catch (const os::FileError&) {
    }
    throw TableError("Cannot rebuild table " + path.filename().string() + ": " + e.what());
  }
}

void sort_to(Table& from, const fs::path& to, const std::vector<std::string>& on) {
  struct Key { int field; bool desc; };
  std::vector<Key> keys;
  for (const auto& k : on) {
    std::string s = trim(k);
    bool desc = false;
    size_t slash = s.find('/');
    if (slash != std::string::npos) {
      // Only the first letter after the slash counts: "/D" and "/desc" both sort downwards,
      // anything else upwards.
      desc = upper(trim(s.substr(slash + 1))).rfind("D", 0) == 0;
      s = trim(s.substr(0, slash));
    }
    int i = from.field_index(s);
    if (i < 0) throw TableError("Table " + from.alias() + " has no field " + s + ".");
    keys.push_back({i, desc});
  }
  // Each row is held in memory with its raw record, its memo texts in field order and one key per
  // sort field. Keys are built once here, so comparing rows does not have to move the table's
  // pointer.
  struct Row { std::string rec; std::vector<std::string> memos; std::vector<std::string> k; };
  std::vector<Row> rows;
  for (from.go_top(); !from.eof(); from.skip()) {
    Row r{from.raw(), {}, {}};
    for (size_t i = 0; i < from.fields().size(); ++i)
      if (from.fields()[i].type == 'M') r.memos.push_back(from.get(static_cast<int>(i)).text());
    for (const auto& k : keys) r.k.push_back(key_bytes(from.get(k.field)));
    rows.push_back(std::move(r));
  }
  std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
    for (size_t i = 0; i < keys.size(); ++i) {
      int c = a.k[i].compare(b.k[i]);
      // The first differing key decides. With "cat" and "rate/D", rows A 12.50 and A 100.00 tie on
      // cat, and the reversed test then puts 100.00 first.
      if (c != 0) return keys[i].desc ? c > 0 : c < 0;
    }
    // Equal rows must compare false both ways, or the sort's ordering rule is broken.
    return false;
  });
  DbfFile::create(to, from.fields());
  Table t(to, true, "Sorted");
  for (const auto& r : rows) t.append_raw(r.rec, r.memos);
  t.close();
}

long append_from(Table& into, const fs::path& from) {
  Table src(from, false, "Source~");
  return append_from(into, src);
}

long append_from(Table& into, Table& src) {
  const fs::path from = src.path();
  std::vector<std::pair<int, int>> map;  // into field, source field
  for (size_t i = 0; i < into.fields().size(); ++i) {
    int j = src.field_index(into.fields()[i].name);
    // Fields are paired by name once, before the loop; source fields without a counterpart drop
    // out here.
    if (j >= 0) map.emplace_back(static_cast<int>(i), j);
  }
  long n = 0;
  const uint32_t keep = static_cast<uint32_t>(src.recno());
  // Counting record numbers instead of using go_top and skip keeps the stored order, so records
  // appended to an empty table keep their numbers. restructure depends on this for existing index
  // files.
  for (uint32_t r = 1; r <= src.reccount(); ++r) {
    src.go_to(r);
    std::vector<std::pair<std::string, Value>> v;
    for (auto [i, j] : map) {
      const Field& f = into.fields()[static_cast<size_t>(i)];
      Value x = convert(src.get(j), f);
      // Text too long for the target is cut to its width without an error, unlike numbers, which
      // are refused below.
      if (f.type == 'C' && x.is_text()) x = Value(x.text().substr(0, static_cast<size_t>(f.len)));
      if (f.type == 'N' && x.is_number()) {
        try {
          // The encoded text is thrown away; the call is made only for its exception, so that the
          // message can name the record and field.
          encode(f, x);
        } catch (const TableError&) {
          throw TableError("Record " + std::to_string(r) + " of " + from.filename().string() + ": field " +
                           f.name + " is too narrow for " + std::to_string(x.number()) + ".");
        }
      }
      v.emplace_back(f.name, x);
    }
    into.append(v);
    // The mark goes on the record just appended, so this must follow append directly.
    if (src.deleted()) into.delete_record();
    ++n;
  }
  src.go_to(keep);
  return n;
}

long append_from_text(Table& into, const fs::path& from, TextFormat format) {
  long n = 0;
  const auto& fs = into.fields();
  for (const auto& line : read_lines(from)) {
    if (line.empty()) continue;
    std::vector<std::pair<std::string, Value>> v;
    if (format == TextFormat::Delimited) {
      auto parts = split_delimited(line);
      // Values pair with fields by position. A memo field uses up its value without storing it,
      // missing values leave the remaining fields out of v, and surplus values are ignored.
      for (size_t i = 0; i < fs.size() && i < parts.size(); ++i)
        if (fs[i].type != 'M') v.emplace_back(fs[i].name, from_text(parts[i], fs[i]));
    } else {
      size_t at = 0;
      for (const auto& f : fs) {
        // A short line stops here; substr would throw once the start lay beyond the end of the
        // line.
        if (at >= line.size()) break;
        std::string part = line.substr(at, static_cast<size_t>(f.len));
        // The width is added for memo fields too, or the fields after them would be read from the
        // wrong columns.
        at += static_cast<size_t>(f.len);
        if (f.type != 'M') v.emplace_back(f.name, from_text(part, f));
      }
    }
    try {
      into.append(v);
    } catch (const TableError& e) {
      throw TableError("Line " + std::to_string(n + 1) + " of " + from.filename().string() + ": " + e.what());
    }
    ++n;
  }
  return n;
}

// Each round reads one value and stops at the comma after it. For "a,b",,3 the quoted comma is
// kept as text, the second round finds a comma at once and gives an empty value, and the third
// gives 3.
std::vector<std::string> split_delimited(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  const size_t n = line.size();
  for (;;) {
    std::string cur;
    while (i < n && line[i] == ' ') ++i;
    if (i < n && line[i] == '"') {
      ++i;
      while (i < n) {
        if (line[i] == '"') {
          // Two quotes in a row stand for one; a single quote ends the value. Without a closing
          // quote the value runs to the end of the line.
          if (i + 1 < n && line[i + 1] == '"') { cur += '"'; i += 2; continue; }
          ++i;
          break;
        }
        cur += line[i++];
      }
      while (i < n && line[i] != ',') ++i;  // anything after the closing quote
    } else {
      while (i < n && line[i] != ',') cur += line[i++];
      // Only unquoted values are trimmed; blanks inside quotes are part of the text.
      cur = trim(cur);
    }
    out.push_back(cur);
    // The end is tested before the comma is passed, so "a," gives two values, the second empty,
    // and an empty line gives one empty value.
    if (i >= n) break;
    ++i;  // the comma
  }
  return out;
}

Rows collect(Table& from, const std::vector<std::string>& fields) {
  auto idx = field_list(from, fields);
  Rows r;
  r.fields = chosen(from, idx);
  for (from.go_top(); !from.eof(); from.skip()) {
    std::vector<Value> row;
    for (int i : idx) row.push_back(from.get(i));
    r.rows.push_back(std::move(row));
  }
  return r;
}

long copy_to(Table& from, const fs::path& to, const std::vector<std::string>& fields) {
  auto idx = field_list(from, fields);
  DbfFile::create(to, chosen(from, idx));
  Table t(to, true, "Copy~");
  long n = 0;
  for (from.go_top(); !from.eof(); from.skip()) {
    std::vector<std::pair<std::string, Value>> v;
    for (int i : idx) v.emplace_back(from.fields()[static_cast<size_t>(i)].name, from.get(i));
    t.append(v);
    if (from.deleted()) t.delete_record();
    ++n;
  }
  t.close();
  return n;
}

long copy_to_text(Table& from, const fs::path& to, TextFormat format, const std::vector<std::string>& fields) {
  auto idx = field_list(from, fields);
  std::string out;
  long n = 0;
  for (from.go_top(); !from.eof(); from.skip()) {
    bool first = true;
    for (int i : idx) {
      if (format == TextFormat::Delimited && !first) out += ',';
      first = false;
      const Field& f = from.fields()[static_cast<size_t>(i)];
      out += text_of(from.get(i), f, format);
    }
    out += "\r\n";
    ++n;
  }
  // The text is built completely before it is written, so an error while reading records leaves
  // the target file alone.
  write_text(to, out);
  return n;
}

}  // namespace krev::table
