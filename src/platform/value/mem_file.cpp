/*
 * Stores variables as lines of plain text and reads them back. After a fixed first line, each
 * variable has a line with its name, a type letter and its value; an array has a line with its
 * size, followed by one line for each element; and a closing line counts the variables. mem_encode
 * and mem_decode mirror each other, so a change to one form of line must be made in both. Decoding
 * checks the whole text into a separate set of variables before it touches the caller's, so a
 * damaged file changes nothing. Failures leave as MemFileError, whose kind tells a missing,
 * unreadable, damaged or unwritable file apart.
 */
#include "platform/value/mem_file.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/os/env.h"
#include "platform/os/files.h"

namespace krev {

namespace fs = std::filesystem;

namespace {

// The reader compares this line exactly, so changing it makes it refuse every file already
// written.
constexpr const char* kFirstLine = "krev-mem 1";

std::string describe(const fs::path& file, int line, const std::string& what) {
  std::string where = file.empty() ? std::string("settings text") : file.string();
  if (line > 0) return "The file " + where + " is damaged at line " + std::to_string(line) + ": " + what;
  return "The file " + where + " " + what;
}

// Being noreturn, it can stand in a branch of a function that must return a value.
[[noreturn]] void damaged(const fs::path& file, int line, const std::string& what) {
  throw MemFileError(MemFileError::Kind::damaged, file, line, what);
}

// ---- writing -------------------------------------------------------------------------------

void put_text(std::string& out, const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  out += '"';
  // The unsigned type matters: bytes from 0x80 up would be negative in a signed char and give a
  // bad index into hex. A line feed is written as \x0A, so a value can never break the division
  // into lines.
  for (unsigned char c : s) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c <= 0x7E) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  out += '"';
}

void put_number(std::string& out, double n) {
  // NaN and the infinities are written as fixed words, which get_number looks for before it tries
  // to read digits.
  if (std::isnan(n)) { out += "nan"; return; }
  if (std::isinf(n)) { out += n < 0 ? "-inf" : "inf"; return; }
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, n);  // shortest form that reads back exactly
  out.append(buf, r.ptr);
}

// Writes the type letter and the value of a scalar (not an array).
void put_scalar(std::string& out, const Value& v) {
  switch (v.type()) {
    case 'C': out += "C "; put_text(out, v.text()); break;
    case 'N': out += "N "; put_number(out, v.number()); break;
    case 'D':
      out += "D ";
      // A blank date would otherwise be eight blanks, which the reader would take for separators.
      out += v.date().blank() ? std::string("-") : v.date().yyyymmdd();
      break;
    case 'L': out += v.logical() ? "L .T." : "L .F."; break;
    // An array also ends up here, so callers must deal with arrays before they call this.
    default: out += "U"; break;
  }
}

bool valid_name(const std::string& n) {
  // Names begin with a letter or "_", so they never meet the ".end" line.
  if (n.empty() || !(std::isalpha(static_cast<unsigned char>(n[0])) || n[0] == '_')) return false;
  // A blank would end the name early when it is read, and brackets are kept for element names such
  // as "name(2,1)".
  for (unsigned char c : n)
    if (c <= 0x20 || c >= 0x7F || c == '(' || c == ')' || c == '"' || c == '\\') return false;
  return true;
}

// ---- reading -------------------------------------------------------------------------------

struct Line {
  // A reading position within one line. rest is a view into the text being decoded and file a
  // reference, so both must outlive the Line; no counts from 1 for the messages.
  std::string_view rest;
  const fs::path& file;
  int no;

  [[noreturn]] void fail(const std::string& what) const { damaged(file, no, what); }

  std::string_view word() {
    size_t i = rest.find(' ');
    std::string_view w = rest.substr(0, i);
    // Exactly one blank is dropped. Two in a row give an empty next word, which the name, type and
    // number checks refuse.
    rest = i == std::string_view::npos ? std::string_view() : rest.substr(i + 1);
    return w;
  }
  void end() const {
    if (!rest.empty()) fail("unexpected text \"" + std::string(rest.substr(0, 20)) + "\"");
  }
};

int hexval(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string get_text(Line& ln) {
  // Works on the rest of the line and not on word(), because a text may contain blanks.
  std::string_view s = ln.rest;
  if (s.empty() || s[0] != '"') ln.fail("a text must be written between double quotes");
  std::string out;
  size_t i = 1;
  for (;;) {
    if (i >= s.size()) ln.fail("the text has no closing quote");
    char c = s[i];
    if (c == '"') { ++i; break; }
    if (c == '\\') {
      if (i + 1 >= s.size()) ln.fail("the text ends inside an escape");
      char e = s[i + 1];
      if (e == '\\' || e == '"') { out += e; i += 2; continue; }
      // i + 3 must be inside the line for both digits to be there: \x41 gives 4 * 16 + 1 = 65, the
      // letter A.
      if (e == 'x' && i + 3 < s.size() && hexval(s[i + 2]) >= 0 && hexval(s[i + 3]) >= 0) {
        out += static_cast<char>(hexval(s[i + 2]) * 16 + hexval(s[i + 3]));
        i += 4;
        continue;
      }
      ln.fail("bad escape in a text");
    }
    // The writer escapes such bytes, so finding one raw means that the line was not written by
    // put_text.
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
      ln.fail("a text holds a byte that must be escaped");
    out += c;
    ++i;
  }
  // Whatever follows the closing quote stays in rest, where get_scalar's call to end() refuses it.
  ln.rest = s.substr(i);
  return out;
}

double get_number(Line& ln) {
  std::string_view w = ln.word();
  if (w == "nan") return std::nan("");
  if (w == "inf") return HUGE_VAL;
  if (w == "-inf") return -HUGE_VAL;
  double d = 0;
  auto r = std::from_chars(w.data(), w.data() + w.size(), d);
  // from_chars stops at the first character it cannot use, so the end pointer is checked too:
  // "12x" would otherwise pass as 12.
  if (w.empty() || r.ec != std::errc() || r.ptr != w.data() + w.size())
    ln.fail("\"" + std::string(w) + "\" is not a number");
  return d;
}

long get_count(Line& ln, const char* what) {
  std::string_view w = ln.word();
  long n = -1;
  auto r = std::from_chars(w.data(), w.data() + w.size(), n);
  // The upper limit keeps a damaged size from asking for a huge array before its elements have
  // been seen.
  if (w.empty() || r.ec != std::errc() || r.ptr != w.data() + w.size() || n < 0 || n > 1000000)
    ln.fail(std::string("bad ") + what);
  return n;
}

Value get_scalar(Line& ln, std::string_view type) {
  Value v;
  if (type == "C") {
    v = Value(get_text(ln));
  } else if (type == "N") {
    v = Value(get_number(ln));
  } else if (type == "D") {
    std::string_view w = ln.word();
    if (w == "-") {
      v = Value(Date());
    } else {
      int y = 0, m = 0, d = 0;
      // The length and digit test comes first, so that the three fixed ranges below stay inside
      // the word.
      bool digits = w.size() == 8;
      for (char c : w) digits = digits && c >= '0' && c <= '9';
      if (digits) {
        std::from_chars(w.data(), w.data() + 4, y);
        std::from_chars(w.data() + 4, w.data() + 6, m);
        std::from_chars(w.data() + 6, w.data() + 8, d);
      }
      if (!digits || !Date::valid_ymd(y, m, d)) ln.fail("\"" + std::string(w) + "\" is not a date");
      v = Value(Date::from_ymd(y, m, d));
    }
  } else if (type == "L") {
    std::string_view w = ln.word();
    if (w == ".T.") v = Value(true);
    else if (w == ".F.") v = Value(false);
    else ln.fail("\"" + std::string(w) + "\" is not a logical");
  } else if (type == "U") {
    v = Value();
  } else {
    ln.fail("unknown type \"" + std::string(type) + "\"");
  }
  // Applies to each type, so nothing may follow a value, not even after "U".
  ln.end();
  return v;
}

// Splits TEXT into lines; every line, the last included, must end with a line feed.
std::vector<std::string_view> split_lines(const std::string& text, const fs::path& file) {
  // The views point into TEXT, which must stay alive and unchanged while they are used. A carriage
  // return would stay in its line and make the first-line check fail.
  std::vector<std::string_view> lines;
  std::string_view s(text);
  size_t start = 0;
  while (start < s.size()) {
    size_t nl = s.find('\n', start);
    if (nl == std::string_view::npos)
      damaged(file, static_cast<int>(lines.size()) + 1, "the last line is cut off (the file is truncated)");
    lines.push_back(s.substr(start, nl - start));
    start = nl + 1;
  }
  return lines;
}

}  // namespace

// The base class is initialised first, so describe still sees the path before it is moved into the
// member. For the other kinds the caller's message is used as it is.
MemFileError::MemFileError(Kind k, fs::path f, int l, const std::string& what)
    : std::runtime_error(k == Kind::damaged ? describe(f, l, what) : what),
      kind(k), file(std::move(f)), line(l) {}

std::string mem_encode(const Vars& vars, const std::string& pattern, const fs::path& file) {
  std::string out = std::string(kFirstLine) + "\n";
  long count = 0;
  for (const auto& [name, v] : vars.all()) {
    if (!Vars::matches(name, pattern)) continue;
    // A bad name stops the whole encoding instead of being skipped, so a save never silently
    // leaves out a variable that matches the pattern.
    if (!valid_name(name))
      throw MemFileError(MemFileError::Kind::unwritable, file, 0,
                         "The variable \"" + name + "\" cannot be stored in " + file.string());
    ++count;
    out += name;
    out += ' ';
    if (!v.is_array()) {
      put_scalar(out, v);
      out += '\n';
      continue;
    }
    const Array& a = v.array();
    // No columns means one dimension: "A 3" is a list of three, "A 2 3" two rows of three.
    out += "A " + std::to_string(a.rows);
    if (a.cols > 0) out += " " + std::to_string(a.cols);
    out += '\n';
    for (size_t i = 0; i < a.items.size(); ++i) {
      const Value& e = a.items[i];
      if (e.is_array())
        throw MemFileError(MemFileError::Kind::unwritable, file, 0,
                           "The array \"" + name + "\" holds an array, which cannot be stored in " +
                               file.string());
      out += name;
      // Items lie row by row: with 3 columns, item 4 is written as (4 / 3 + 1, 4 % 3 + 1) = (2,2).
      if (a.cols > 0)
        out += "(" + std::to_string(i / a.cols + 1) + "," + std::to_string(i % a.cols + 1) + ") ";
      else
        out += "(" + std::to_string(i + 1) + ") ";
      put_scalar(out, e);
      out += '\n';
    }
  }
  // Counts variables, not lines: an array adds one, however many elements it has.
  out += ".end " + std::to_string(count) + "\n";
  return out;
}

void mem_decode(const std::string& text, const fs::path& file, Vars& out) {
  if (text.empty()) damaged(file, 0, "is empty");
  std::vector<std::string_view> lines = split_lines(text, file);
  if (lines.empty() || lines[0] != kFirstLine)
    damaged(file, 1, "this is not a settings file of ours (its first line is not \"" +
                         std::string(kFirstLine) + "\")");
  // Variables gather here and reach OUT only once the end line has been accepted.
  Vars read;
  long count = 0;
  bool ended = false;
  size_t i = 1;
  while (i < lines.size()) {
    Line ln{lines[i], file, static_cast<int>(i) + 1};
    if (ended) ln.fail("text after the end line");
    std::string_view name = ln.word();
    if (name == ".end") {
      long n = get_count(ln, "count on the end line");
      ln.end();
      // Catches whole lines lost from the middle, which the line feed check cannot see.
      if (n != count)
        ln.fail("the end line counts " + std::to_string(n) + " values but the file holds " +
                std::to_string(count));
      ended = true;
      ++i;
      continue;
    }
    std::string key = Vars::key(std::string(name));
    if (!valid_name(key)) ln.fail("bad variable name \"" + std::string(name) + "\"");
    if (read.has(key)) ln.fail("the variable \"" + key + "\" is written twice");
    std::string_view type = ln.word();
    ++count;
    // Moves on before the value is read, so that an array's loop starts at its first element line.
    // ln keeps its own view and line number.
    ++i;
    if (type != "A") {
      read.set(key, get_scalar(ln, type));
      continue;
    }
    long rows = get_count(ln, "array size");
    long cols = 0;
    if (!ln.rest.empty()) cols = get_count(ln, "array column count");
    ln.end();
    // "A 0" is a valid empty list, but no rows with some columns is refused.
    if (rows == 0 && cols > 0) ln.fail("bad array size");
    // Each count may pass its own limit while the product does not: 2000 by 2000 would make
    // 4000000 elements.
    if (cols > 0 && rows * cols > 1000000) ln.fail("bad array size");
    Array a = cols > 0 ? Array::two(static_cast<int>(rows), static_cast<int>(cols))
                       : Array::one(static_cast<int>(rows));
    // k walks the elements and i the lines together. Each line must carry exactly the name the
    // writer gives that element, so a lost, doubled or swapped line is found where it occurs.
    for (size_t k = 0; k < a.items.size(); ++k, ++i) {
      std::string want = key;
      if (cols > 0)
        want += "(" + std::to_string(k / cols + 1) + "," + std::to_string(k % cols + 1) + ")";
      else
        want += "(" + std::to_string(k + 1) + ")";
      if (i >= lines.size())
        damaged(file, static_cast<int>(i) + 1, "the array \"" + key + "\" ends early (the file is truncated)");
      Line el{lines[i], file, static_cast<int>(i) + 1};
      std::string_view ename = el.word();
      if (Vars::key(std::string(ename)) != want)
        el.fail("expected the element " + want + " of the array \"" + key + "\"");
      std::string_view etype = el.word();
      // get_scalar would refuse "A" as an unknown type; this test gives the message that fits.
      if (etype == "A") el.fail("an array element cannot be an array");
      a.items[k] = get_scalar(el, etype);
    }
    read.set(key, Value(std::move(a)));
  }
  if (!ended)
    damaged(file, static_cast<int>(lines.size()) + 1, "the end line is missing (the file is truncated)");
  // Adds to what OUT holds: a variable of the same name is replaced and the others stay.
  for (const auto& [k, v] : read.all()) out.set(k, v);
}

void mem_save(const fs::path& path, const Vars& vars, const std::string& pattern) {
  // The text is complete before the file is touched, so a variable that cannot be stored leaves
  // the old file as it was.
  std::string text = mem_encode(vars, pattern, path);
  try {
    os::write_atomic(path, text);
  } catch (const os::FileError& e) {
    throw MemFileError(MemFileError::Kind::unwritable, path, 0, e.what());
  }
}

namespace {

std::string read_whole(const fs::path& path) {
  // Asked first, so that a missing file and a folder get their own messages and do not end in the
  // general read failure.
  struct stat st{};
  if (os::current().stat(path, st) != 0)
    throw MemFileError(MemFileError::Kind::missing, path, 0, "The file " + path.string() + " is missing");
  if (S_ISDIR(st.st_mode))
    throw MemFileError(MemFileError::Kind::unreadable, path, 0,
                       "The file " + path.string() + " cannot be read: it is a folder");
  try {
    return os::read_file(path);
  } catch (const os::FileError& e) {
    throw MemFileError(MemFileError::Kind::unreadable, path, 0,
                       "The file " + path.string() + " cannot be read");
  }
}

}  // namespace

void mem_restore(const fs::path& path, Vars& vars) {
  Vars read;
  mem_decode(read_whole(path), path, read);
  // Must come after decoding: if the file is missing or damaged, the exception leaves before this
  // line and VARS keeps its values.
  vars.release_all();
  for (const auto& [k, v] : read.all()) vars.set(k, v);
}

void mem_restore_adding(const fs::path& path, Vars& vars) {
  // Passing VARS directly is enough, because mem_decode writes to it only after the whole text has
  // been accepted.
  mem_decode(read_whole(path), path, vars);
}

}  // namespace krev
