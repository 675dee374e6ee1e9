/*
 * Holds the table of the language's functions, finds a function by its name or abbreviation, and
 * computes a call from arguments that are already evaluated. A caller first gets an entry from
 * find_function(), whose limits say how many arguments are allowed, and then passes the entry's id
 * to call_function(), which writes the result into OUT. The number of arguments is not checked
 * again there, while their types are checked as each one is read. Faults are thrown as ExprError.
 * IIF is in the table but cannot be computed here.
 */
#include "platform/expr/functions.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "platform/expr/compare.h"
#include "platform/expr/expr.h"
#include "platform/expr/numbers.h"
#include "platform/value/text.h"

namespace krev::expr {
namespace {

// Each row gives the id, the name, and the fewest and most arguments. Names must be in upper case,
// since lookups convert the typed name to upper case before comparing. A new name should not share
// its first four letters with another, or that abbreviation stops working for both.
const std::vector<FnInfo> kFunctions = {
    {Fn::Left, "LEFT", 2, 2},         {Fn::Right, "RIGHT", 2, 2},
    {Fn::Substr, "SUBSTR", 2, 3},     {Fn::Upper, "UPPER", 1, 1},
    {Fn::Lower, "LOWER", 1, 1},       {Fn::Trim, "TRIM", 1, 1},
    {Fn::Rtrim, "RTRIM", 1, 1},       {Fn::Ltrim, "LTRIM", 1, 1},
    {Fn::Alltrim, "ALLTRIM", 1, 1},   {Fn::Len, "LEN", 1, 1},
    {Fn::At, "AT", 2, 2},             {Fn::Rat, "RAT", 2, 2},
    {Fn::Space, "SPACE", 1, 1},       {Fn::Replicate, "REPLICATE", 2, 2},
    {Fn::Padl, "PADL", 2, 3},         {Fn::Padr, "PADR", 2, 3},
    {Fn::Padc, "PADC", 2, 3},         {Fn::Strtran, "STRTRAN", 2, 3},
    {Fn::Stuff, "STUFF", 4, 4},       {Fn::Chr, "CHR", 1, 1},
    {Fn::Asc, "ASC", 1, 1},           {Fn::Isupper, "ISUPPER", 1, 1},
    {Fn::Islower, "ISLOWER", 1, 1},   {Fn::Isalpha, "ISALPHA", 1, 1},
    {Fn::Isdigit, "ISDIGIT", 1, 1},   {Fn::Str, "STR", 1, 3},
    {Fn::Val, "VAL", 1, 1},           {Fn::Int, "INT", 1, 1},
    {Fn::Round, "ROUND", 2, 2},       {Fn::Abs, "ABS", 1, 1},
    {Fn::Mod, "MOD", 2, 2},           {Fn::Date, "DATE", 0, 0},
    {Fn::Year, "YEAR", 1, 1},         {Fn::Month, "MONTH", 1, 1},
    {Fn::Day, "DAY", 1, 1},           {Fn::Dow, "DOW", 1, 1},
    {Fn::Cdow, "CDOW", 1, 1},         {Fn::Cmonth, "CMONTH", 1, 1},
    {Fn::Dtos, "DTOS", 1, 1},         {Fn::Dtoc, "DTOC", 1, 1},
    {Fn::Ctod, "CTOD", 1, 1},         {Fn::Between, "BETWEEN", 3, 3},
    {Fn::Min, "MIN", 2, 2},           {Fn::Max, "MAX", 2, 2},
    {Fn::Iif, "IIF", 3, 3},           {Fn::Empty, "EMPTY", 1, 1},
    {Fn::Recno, "RECNO", 0, 0},       {Fn::Deleted, "DELETED", 0, 0},
};

// A plain search is enough, as names are needed only for error messages. An id without a row gives
// "?".
const char* fname(Fn fn) {
  for (const auto& f : kFunctions)
    if (f.fn == fn) return f.name;
  return "?";
}

// ARG counts from 0 as in the argument array, while the message counts from 1: index 0 is reported
// as argument 1.
[[noreturn]] void mismatch(Fn fn, int arg) {
  throw ExprError("Type mismatch in argument " + std::to_string(arg + 1) + " of " + fname(fn) +
                  "()");
}

// The reference points into the argument's own value, so it is good only while that argument
// lives.
const std::string& text_arg(Fn fn, const Value* const* a, int i) {
  if (!a[i]->is_text()) mismatch(fn, i);
  return a[i]->text();
}
double num_arg(Fn fn, const Value* const* a, int i) {
  if (!a[i]->is_number()) mismatch(fn, i);
  return a[i]->number();
}
Date date_arg(Fn fn, const Value* const* a, int i) {
  if (!a[i]->is_date()) mismatch(fn, i);
  return a[i]->date();
}
// A count or position: truncated toward zero and kept within reach of any text.
long int_arg(Fn fn, const Value* const* a, int i) {
  // The limits are applied before the cast because converting a double that does not fit a long is
  // undefined; one thousand million fits even a 32-bit long. NaN counts as 0, and -7.9 becomes -7.
  const double d = num_arg(fn, a, i);
  if (std::isnan(d)) return 0;
  if (d > 1e9) return 1000000000L;
  if (d < -1e9) return -1000000000L;
  return static_cast<long>(d);
}
// For lengths that decide how much memory a result takes: negative ones become 0, and those above
// kMaxText are refused before anything is allocated.
size_t length_arg(Fn fn, const Value* const* a, int i) {
  const long n = int_arg(fn, a, i);
  if (n < 0) return 0;
  if (static_cast<size_t>(n) > kMaxText) throw ExprError(std::string("Text too long in ") + fname(fn) + "()");
  return static_cast<size_t>(n);
}

// N is the number of arguments passed; the third may be read only when it is there. Just the first
// character of the fill text counts, and an empty one means a blank.
char fill_arg(Fn fn, const Value* const* a, int n) {
  if (n < 3) return ' ';
  const std::string& f = text_arg(fn, a, 2);
  return f.empty() ? ' ' : f[0];
}

// Compares two values of one type for BETWEEN, MIN and MAX (texts by the prefix rule).
int compare_same(Fn fn, const Value& x, const Value& y, int arg) {
  // ARG is the argument to blame when the types differ, so BETWEEN can name the bound that does
  // not fit.
  if (x.type() != y.type()) mismatch(fn, arg);
  switch (x.type()) {
    case 'C': return compare_text(x.text(), y.text(), false);
    case 'N': return compare_numbers(x.number(), y.number());
    case 'D': return x.date() < y.date() ? -1 : (y.date() < x.date() ? 1 : 0);
    // False sorts before true.
    case 'L': return static_cast<int>(x.logical()) - static_cast<int>(y.logical());
    default: mismatch(fn, arg);
  }
}

const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

}  // namespace

const std::vector<FnInfo>& all_functions() { return kFunctions; }

// A complete name wins over any abbreviation, so "str" finds STR although STRTRAN begins with it.
// Otherwise four or more letters must begin exactly one name. Returns null when nothing fits; a
// pointer leads into the constant table, so the caller must not free it.
const FnInfo* find_function(const std::string& name) {
  const std::string up = ascii_upper(name);
  for (const auto& f : kFunctions)
    if (up == f.name) return &f;
  if (up.size() < 4) return nullptr;
  const FnInfo* found = nullptr;
  for (const auto& f : kFunctions) {
    // A table name shorter than the typed one is compared whole and so cannot match: "lefts" does
    // not find LEFT.
    if (std::string_view(f.name).substr(0, up.size()) == up) {
      if (found) return nullptr;  // ambiguous abbreviation
      found = &f;
    }
  }
  return found;
}

// A holds N pointers to evaluated arguments. N must lie within the limits of the function's table
// row, since the cases read their required arguments without looking at N.
void call_function(Fn fn, const Value* const* a, int n, const Env& env, Value& out) {
  switch (fn) {
    case Fn::Left: {
      const std::string& s = text_arg(fn, a, 0);
      const long k = int_arg(fn, a, 1);
      // A count beyond the end takes the whole text, because substr stops there by itself.
      out = k <= 0 ? std::string() : s.substr(0, static_cast<size_t>(k));
      return;
    }
    case Fn::Right: {
      const std::string& s = text_arg(fn, a, 0);
      const long k = int_arg(fn, a, 1);
      // Both limits are handled first so that the subtraction below cannot wrap around.
      if (k <= 0) out = std::string();
      else if (static_cast<size_t>(k) >= s.size()) out = s;
      else out = s.substr(s.size() - static_cast<size_t>(k));
      return;
    }
    case Fn::Substr: {
      const std::string& s = text_arg(fn, a, 0);
      long start = int_arg(fn, a, 1);
      const long size = static_cast<long>(s.size());
      // In "ABC123", -2 becomes 6 - 2 + 1 = 5 and gives "23". A start still before the text, such
      // as -9, is moved to 1 by the next line.
      if (start < 0) start = size + start + 1;  // counted from the right
      if (start < 1) start = 1;
      // Also catches the empty text, where a start of 1 is already past size 0. Without this test
      // substr could throw std::out_of_range, which is no ExprError.
      if (start > size) { out = std::string(); return; }
      long len = n > 2 ? int_arg(fn, a, 2) : size;
      if (len <= 0) { out = std::string(); return; }
      out = s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(len));
      return;
    }
    case Fn::Upper:
    case Fn::Lower: {
      // ASCII case only: index keys built with UPPER() must not change with the case rules.
      const std::string s = text_arg(fn, a, 0);
      out = fn == Fn::Upper ? ascii_upper(s) : ascii_lower(s);
      return;
    }
    case Fn::Trim:
    case Fn::Rtrim: out = rtrim(text_arg(fn, a, 0)); return;
    case Fn::Ltrim: out = ltrim(text_arg(fn, a, 0)); return;
    case Fn::Alltrim: out = ltrim(rtrim(text_arg(fn, a, 0))); return;
    case Fn::Len:
      // An array gives its number of elements; anything else must be a text.
      if (a[0]->is_array()) out = static_cast<double>(a[0]->array().size());
      else out = static_cast<double>(text_arg(fn, a, 0).size());
      return;
    case Fn::At:
    case Fn::Rat: {
      const std::string& f = text_arg(fn, a, 0);
      const std::string& s = text_arg(fn, a, 1);
      size_t p = std::string::npos;
      // The library finds an empty text everywhere, but here searching for one must give 0, not
      // found. Positions count from 1, so a hit at index 3 is reported as 4.
      if (!f.empty()) p = fn == Fn::At ? s.find(f) : s.rfind(f);
      out = p == std::string::npos ? 0.0 : static_cast<double>(p + 1);
      return;
    }
    case Fn::Space: out = std::string(length_arg(fn, a, 0), ' '); return;
    case Fn::Replicate: {
      const std::string& s = text_arg(fn, a, 0);
      const long k = int_arg(fn, a, 1);
      if (k <= 0 || s.empty()) { out = std::string(); return; }
      // Checked before the reserve, so a huge count fails without taking memory.
      if (s.size() * static_cast<size_t>(k) > kMaxText) throw ExprError("Text too long in REPLICATE()");
      std::string r;
      r.reserve(s.size() * k);
      for (long i = 0; i < k; ++i) r += s;
      out = std::move(r);
      return;
    }
    case Fn::Padl:
    case Fn::Padr:
    case Fn::Padc: {
      const std::string& s = text_arg(fn, a, 0);
      const size_t w = length_arg(fn, a, 1);
      const char fill = fill_arg(fn, a, n);
      // A text that is already wide enough is cut to the width. PADL keeps the right end, so
      // "abcd" in 2 gives "cd"; the other two keep the left end and give "ab".
      if (s.size() >= w) { out = fn == Fn::Padl ? s.substr(s.size() - w) : s.substr(0, w); return; }
      // For PADC an odd count puts the extra character on the right: "a" in width 4 has 3 to fill,
      // 1 before and 2 after.
      const size_t pad = w - s.size();
      if (fn == Fn::Padl) out = std::string(pad, fill) + s;
      else if (fn == Fn::Padr) out = s + std::string(pad, fill);
      else out = std::string(pad / 2, fill) + s + std::string(pad - pad / 2, fill);
      return;
    }
    case Fn::Strtran: {
      const std::string& s = text_arg(fn, a, 0);
      const std::string& f = text_arg(fn, a, 1);
      // Without a third argument the matches are simply removed.
      const std::string r = n > 2 ? text_arg(fn, a, 2) : std::string();
      // An empty search text would match without moving forward, and the loop below would never
      // end.
      if (f.empty()) { out = s; return; }
      std::string res;
      size_t i = 0;
      // The search goes on after the match in the source text, so replaced text is not searched
      // again: "aaa" with "aa" turned into "a" gives "aa".
      for (size_t p; (p = s.find(f, i)) != std::string::npos; i = p + f.size()) {
        res.append(s, i, p - i);
        res += r;
        if (res.size() > kMaxText) throw ExprError("Text too long in STRTRAN()");
      }
      // Adds what follows the last match, or the whole text when there was none.
      res.append(s, i, std::string::npos);
      out = std::move(res);
      return;
    }
    case Fn::Stuff: {
      const std::string& s = text_arg(fn, a, 0);
      long start = int_arg(fn, a, 1);
      long del = int_arg(fn, a, 2);
      const std::string& ins = text_arg(fn, a, 3);
      const long size = static_cast<long>(s.size());
      // The limits keep both cuts inside the text, where substr would otherwise throw. A start of
      // size + 1 appends. For "abcdef", 2, 3, "XY" the parts are "a", "XY" and what follows index
      // 4, "ef".
      if (start < 1) start = 1;
      if (start > size + 1) start = size + 1;
      if (del < 0) del = 0;
      if (del > size - start + 1) del = size - start + 1;
      out = s.substr(0, start - 1) + ins + s.substr(static_cast<size_t>(start - 1 + del));
      return;
    }
    case Fn::Chr: {
      const long c = int_arg(fn, a, 0);
      // Wraps any number into 0 to 255. The remainder of a negative number is negative in C++,
      // hence the added 256: -1 gives 255.
      out = std::string(1, static_cast<char>(static_cast<unsigned char>(((c % 256) + 256) % 256)));
      return;
    }
    case Fn::Asc: {
      const std::string& s = text_arg(fn, a, 0);
      // Going through unsigned char gives bytes above 127 their codes from 128 to 255 instead of
      // negative numbers.
      out = s.empty() ? 0.0 : static_cast<double>(static_cast<unsigned char>(s[0]));
      return;
    }
    case Fn::Isupper:
    case Fn::Islower:
    case Fn::Isalpha:
    case Fn::Isdigit: {
      const std::string& s = text_arg(fn, a, 0);
      // Only the first character is judged, and an empty text fails all four tests because NUL is
      // neither letter nor digit.
      const char c = s.empty() ? '\0' : s[0];
      const bool up = c >= 'A' && c <= 'Z', lo = c >= 'a' && c <= 'z';
      bool r = false;
      if (fn == Fn::Isupper) r = up;
      else if (fn == Fn::Islower) r = lo;
      else if (fn == Fn::Isalpha) r = up || lo;
      else r = c >= '0' && c <= '9';
      out = r;
      return;
    }
    case Fn::Str: {
      const double v = num_arg(fn, a, 0);
      // Left out, the width is 10 and there are no decimals.
      const long len = n > 1 ? int_arg(fn, a, 1) : 10;
      const long dec = n > 2 ? int_arg(fn, a, 2) : 0;
      if (len > 255) throw ExprError("Text too long in STR()");
      out = str_number(v, static_cast<int>(len), static_cast<int>(dec < 0 ? 0 : dec > 15 ? 15 : dec));
      return;
    }
    case Fn::Val: out = val_number(text_arg(fn, a, 0)); return;
    case Fn::Int: out = std::trunc(num_arg(fn, a, 0)); return;
    // A negative count rounds to the left of the point: 1250 with -2 gives 1300.
    case Fn::Round: out = round_half_away(num_arg(fn, a, 0), static_cast<int>(int_arg(fn, a, 1))); return;
    case Fn::Abs: out = std::fabs(num_arg(fn, a, 0)); return;
    case Fn::Mod: {
      const double x = num_arg(fn, a, 0), y = num_arg(fn, a, 1);
      if (y == 0) throw ExprError("Division by zero");
      // fmod takes the sign of the dividend, so -7 by 3 first gives -1 and then becomes 2, while 7
      // by -3 goes from 1 to -2.
      double r = std::fmod(x, y);
      if (r != 0 && ((r < 0) != (y < 0))) r += y;  // the result takes the divisor's sign
      out = r;
      return;
    }
    // Taken from the environment and not from the clock, so an environment can fix the date.
    case Fn::Date: out = env.today(); return;
    case Fn::Year: out = static_cast<double>(date_arg(fn, a, 0).year()); return;
    case Fn::Month: out = static_cast<double>(date_arg(fn, a, 0).month()); return;
    case Fn::Day: out = static_cast<double>(date_arg(fn, a, 0).day()); return;
    case Fn::Dow: out = static_cast<double>(date_arg(fn, a, 0).weekday()); return;
    case Fn::Cdow: out = date_arg(fn, a, 0).weekday_name(); return;
    case Fn::Cmonth: {
      const Date d = date_arg(fn, a, 0);
      // Blank dates are answered before the table is indexed, which starts at 0: month 2 reads
      // entry 1.
      out = d.blank() ? std::string() : std::string(kMonths[d.month() - 1]);
      return;
    }
    case Fn::Dtos: out = date_arg(fn, a, 0).yyyymmdd(); return;
    case Fn::Dtoc: {
      const Date d = date_arg(fn, a, 0);
      // Ten characters, the same width as a formatted date, so columns and keys keep their length.
      if (d.blank()) { out = std::string("  /  /    "); return; }
      char buf[16];
      std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d.month(), d.day(), d.year());
      out = std::string(buf);
      return;
    }
    case Fn::Ctod: {
      // Month/day/year, the environment's order; a two-digit year is of the 1900s.
      const std::string& s = text_arg(fn, a, 0);
      // Collects up to three groups of digits, in the order month, day, year; K is the current
      // group and so also counts the separators seen.
      int part[3] = {0, 0, 0}, digits[3] = {0, 0, 0}, k = 0;
      bool bad = false;
      for (char c : s) {
        if (c >= '0' && c <= '9') {
          // A fourth group or a fifth digit makes the text no date; the limit also keeps the
          // numbers small. Blanks are skipped wherever they stand.
          if (k > 2 || digits[k] >= 4) { bad = true; break; }
          part[k] = part[k] * 10 + (c - '0');
          ++digits[k];
        } else if (c == '/' || c == '-' || c == '.') {
          ++k;
        } else if (c != ' ') {
          bad = true;
          break;
        }
      }
      int y = part[2];
      // The number of digits decides, not the value: "97" becomes 1997, "0097" stays 97.
      if (digits[2] > 0 && digits[2] <= 2) y += 1900;
      // Anything malformed gives a blank date, not an error, as does a day that does not exist,
      // such as 02/30.
      out = bad || k != 2 ? Date() : Date::from_ymd(y, part[0], part[1]);
      return;
    }
    case Fn::Between: {
      // Both bounds are included. When the value is below the lower bound the upper one is not
      // looked at, so its type goes unchecked.
      const bool r = compare_same(fn, *a[0], *a[1], 1) >= 0 && compare_same(fn, *a[0], *a[2], 2) <= 0;
      out = r;
      return;
    }
    case Fn::Min:
    case Fn::Max: {
      const int c = compare_same(fn, *a[0], *a[1], 1);
      // On a tie MIN returns the first argument and MAX the second. This shows with texts equal by
      // the prefix rule: for "ABC" and "AB", MIN gives "ABC" and MAX gives "AB".
      out = (fn == Fn::Min) == (c <= 0) ? *a[0] : *a[1];
      return;
    }
    case Fn::Empty: {
      const Value& v = *a[0];
      bool r = true;
      switch (v.type()) {
        case 'C': r = is_blank(v.text()); break;
        case 'N': r = v.number() == 0; break;
        case 'D': r = v.date().blank(); break;
        case 'L': r = !v.logical(); break;
        // An array counts as empty only when it has no elements; what the elements hold does not
        // matter.
        case 'A': r = v.array().size() == 0; break;
        default: r = true;
      }
      out = r;
      return;
    }
    case Fn::Recno: out = static_cast<double>(env.recno()); return;
    case Fn::Deleted: out = env.deleted(); return;
    // IIF must be handled before this call, because its arguments would arrive here evaluated, and
    // the branch not chosen must not be. Reaching this point throws.
    case Fn::Iif:
    case Fn::None: break;
  }
  throw ExprError("Unknown function");
}

}  // namespace krev::expr
