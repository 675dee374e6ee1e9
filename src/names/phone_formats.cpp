/*
 * Lays out typed phone numbers in the style of their country and checks the patterns that this
 * relies on. A typed text is split into number and narrative, the number is cut down to its
 * national digits, and keys made from these are tried until a stored pattern is found, whose
 * places the digits then fill. format_number and check_format reach stored formats only through a
 * callback; kr_comm1_result and kr_comm2 supply it from the country and format tables. Both sides
 * must build keys alike, from digits and "n" without punctuation, or lookups fail.
 */
#include "names/phone_formats.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/keys/keys.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "ui/draw.h"
#include "ui/fields.h"
#include "ui/scopes.h"
#include "ui/tables.h"

namespace krev::names {

using table::Table;

// C_KEY is 12 wide, which sets the longest key the lookups and checks accept. It is C_PAT without
// parentheses and dashes, and ODD holds "?" or a blank.
table::Structure kr_comms_structure() {
  return {{"CCODE", 'C', 2, 0},    {"C_KEY", 'C', 12, 0}, {"C_PAT", 'C', 20, 0},
          {"TRUNKACC", 'C', 2, 0}, {"COUNT", 'N', 6, 0},  {"ODD", 'C', 1, 0}};
}

namespace {

constexpr const char* kNumberChars = "+()-,. 0123456789";

// Gives -1 for a non-digit and for a place past the end, so callers need no length test.
int digit_at(const std::string& s, size_t i) { return i < s.size() && is_digit(static_cast<unsigned char>(s[i])) ? s[i] - '0' : -1; }

// "a" or "a-b" (b of one or two digits); a blank first position counts as 0.
void sizes(const std::string& text, int& lo, int& hi) {
  // Only the right side is trimmed, so that a blank first place still counts as 0. "3-4" gives 3
  // and 4, "8" gives 8 and 8, and " -4" gives 0 and 4. Without digits after the dash, hi stays
  // equal to lo.
  const std::string t = rtrim(text);
  lo = digit_at(t, 0) < 0 ? 0 : digit_at(t, 0);
  hi = lo;
  const size_t dash = t.find('-');
  if (dash == std::string::npos) return;
  const std::string b = trim(t.substr(dash + 1));
  if (!b.empty() && b.find_first_not_of("0123456789") == std::string::npos) hi = std::stoi(b);
}

bool starts_with(const std::string& s, const std::string& prefix) {
  // An empty prefix never matches. Otherwise a country with no trunk prefix would have all its
  // patterns refused in check_format.
  return !prefix.empty() && s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

std::string remove_chars(const std::string& s, const char* chars) {
  std::string out;
  for (char c : s)
    if (!std::strchr(chars, c)) out += c;
  return out;
}

std::string text_of(const Value& v) { return v.is_text() ? v.text() : std::string(); }

}  // namespace

DialFacts dial_facts(const std::string& intacc, const std::string& idd, const std::string& trunkacc,
                     const std::string& areacode, const std::string& localnum) {
  DialFacts f;
  f.intacc = trim(intacc);
  f.idd = trim(idd);
  f.trunkacc = trim(trunkacc);
  sizes(areacode, f.area_min, f.area_max);
  sizes(localnum, f.local_min, f.local_max);
  return f;
}

TypedNumber split_typed_number(const std::string& text) {
  TypedNumber out;
  if (text.empty()) return out;
  size_t i = 0;
  if (!std::strchr(kNumberChars, text[0])) {
    // A text that opens with a foreign character yields a one-character number, which
    // format_number then reports as too short.
    i = 1;
  } else {
    for (; i < text.size(); ++i) {
      const char c = text[i];
      if (!std::strchr(kNumberChars, c)) break;
      // An early "+" or "(" belongs to the number, as in "(01234) 567890". From index 6 on it
      // starts the narrative: "555 1234 (home)" splits into "555 1234 " and "(home)".
      if ((c == '+' || c == '(') && i >= 6) break;
    }
  }
  out.number = text.substr(0, i);
  out.narrative = ltrim(text.substr(i));
  return out;
}

std::string national_digits(const std::string& number_part, const DialFacts& facts) {
  std::string d = remove_chars(number_part, "+()-,. ");
  // The prefixes come off in the order they are dialled: international access, country code, trunk
  // prefix. The access code loses its commas and blanks first, because it is compared with bare
  // digits.
  const std::string intacc = remove_chars(facts.intacc, ", ");
  if (starts_with(d, intacc)) d.erase(0, intacc.size());
  // The country code is removed only when there are more digits than longest(), so a national
  // number that happens to begin with the same digits stays whole. With idd "44", trunk "0" and
  // longest() 10, "+44 (0)1234 567890" ends as "1234567890".
  if (starts_with(d, facts.idd) && static_cast<int>(d.size()) > facts.longest()) d.erase(0, facts.idd.size());
  if (facts.trunkacc != "na" && starts_with(d, facts.trunkacc)) d.erase(0, facts.trunkacc.size());
  return d;
}

std::string lay_out(const std::string& pattern, const std::string& digits) {
  std::string out;
  size_t next = 0;
  for (char c : pattern) {
    // A fixed digit in the pattern is a place like "n" and prints the number's own digit.
    // "(20)nnnn-nnnn" with "2079460000" gives "(20)7946-0000". Digits beyond the last place are
    // dropped, and places without a digit print nothing.
    if (c == 'n' || is_digit(static_cast<unsigned char>(c))) {
      if (next < digits.size()) out += digits[next++];
    } else {
      out += c;
    }
  }
  return out;
}

PhoneResult format_number(const std::string& typed, const DialFacts& facts,
                          const std::function<std::optional<std::string>(const std::string& key)>& find_pattern) {
  PhoneResult r;
  const std::string text = trim(typed);
  if (text.size() < 5) {
    r.outcome = PhoneOutcome::too_short;
    return r;
  }
  const TypedNumber split = split_typed_number(text);
  const std::string digits = national_digits(split.number, facts);
  // The loop below needs at least five digits: with fewer, the unsigned subtraction for the run of
  // "n" would wrap round to a huge length.
  if (digits.size() < 5) {
    r.outcome = PhoneOutcome::too_short;
    return r;
  }
  // Keys go from most to least specific and the first hit wins. For "1234567890" they are
  // "12345nnnnn", "1234nnnnnn" and so on down to ten "n".
  for (int fixed = 5; fixed >= 0; --fixed) {
    const std::string key = digits.substr(0, static_cast<size_t>(fixed)) + std::string(digits.size() - static_cast<size_t>(fixed), 'n');
    const std::optional<std::string> pattern = find_pattern(key);
    if (!pattern) continue;
    r.key = key;
    std::string value = lay_out(rtrim(*pattern), digits);
    if (!split.narrative.empty()) value += "  " + split.narrative;
    // A value that is too long is returned unpadded and uncut with its key, whereas a formatted
    // one is padded to the full width.
    if (value.size() > kCommValueWidth) {
      r.outcome = PhoneOutcome::too_long;
      r.value = value;
      return r;
    }
    r.outcome = PhoneOutcome::formatted;
    r.value = pad_right(value, kCommValueWidth);
    return r;
  }
  r.outcome = PhoneOutcome::no_format;
  return r;
}

namespace {

// A table of the home folder under ALIAS, opened through the open routine in a free work area
// when it is not open, with its order, filter and record put back (or closed) afterwards.
class Borrowed {
 public:
  Borrowed(ui::App& app, const std::string& alias, const std::string& open_text, const std::string& mode)
      : app_(app), alias_(alias) {
    t_ = app.tables.find(alias);
    if (t_) {
      order_ = t_->order();
      filter_ = t_->filter();
      recno_ = t_->recno();
      // A filter set by the caller could hide the wanted row, so it is lifted until the destructor
      // puts it back.
      if (!filter_.empty()) t_->set_filter("");
      return;
    }
    app.tables.select(0);
    ui::kr_use(app, open_text, mode);
    t_ = app.tables.current();
    opened_ = true;
  }
  ~Borrowed() {
    try {
      if (opened_) {
        // Only a table opened here is closed. One that was open before is looked up again by
        // alias, and if it is gone by then nothing is restored.
        ui::kr_close(app_, alias_);
      } else if (Table* t = app_.tables.find(alias_)) {
        t->set_order(order_);
        if (!filter_.empty()) t->set_filter(filter_);
        t->go_to(static_cast<uint32_t>(recno_));
      }
    } catch (...) {
    }
  }
  Table& operator*() { return *t_; }
  Table* operator->() { return t_; }

 private:
  ui::App& app_;
  std::string alias_;
  Table* t_ = nullptr;
  bool opened_ = false;
  int order_ = 0;
  std::string filter_;
  long recno_ = 0;
};

constexpr const char* kCountryText = "..\\krevctry index ..\\krevctry, ..\\krevcn alias Ctry";
constexpr const char* kCommsText = "..\\kr_comms index ..\\kr_comms alias Co";

// The country row of CCODE in T (order 1 by code): false when there is none.
bool seek_country(Table& t, const std::string& ccode) {
  const std::string code = fit(ccode, 2);
  // A blank code is turned away before the seek, so it cannot match a row with a blank code.
  if (is_blank(code)) return false;
  t.set_order(1);
  return t.seek(Value(code)) && text_of(t.get("ccode")) == code;
}

DialFacts facts_of(Table& ctry) {
  return dial_facts(text_of(ctry.get("intacc")), text_of(ctry.get("idd")), text_of(ctry.get("trunkacc")),
                    text_of(ctry.get("areacode")), text_of(ctry.get("localnum")));
}

// The first live row of kr_comms with country CCODE and key KEY, or 0.
long find_format(Table& co, const std::string& ccode, const std::string& key) {
  // fit would cut a longer key to 12 characters, and thirteen "n" would then match the format for
  // twelve. Shorter keys are padded with blanks, so they match only formats of their own length.
  if (key.size() > 12) return 0;
  co.set_order(1);
  const std::string whole = fit(ccode, 2) + fit(key, 12);
  if (!co.seek(Value(whole))) return 0;
  // Several rows may share a key when some are marked deleted, so the walk passes over those. 0
  // means none, as record numbers start at 1.
  for (; !co.eof() && co.current_key() == whole; co.skip())
    if (!co.deleted()) return co.recno();
  return 0;
}

}  // namespace

PhoneResult kr_comm1_result(ui::App& app, const std::string& ccode, const std::string& text) {
  ui::BindingsScope keys(app);
  const int area = app.tables.selected();
  // Declared before the borrowed tables, so it runs after they are closed or put back and the
  // caller's work area is the one left selected.
  ui::OnExit back([&] { app.tables.select(area); });
  PhoneResult r;
  {
    Borrowed ctry(app, "Ctry", kCountryText, "");
    if (!seek_country(*ctry, ccode)) {
      r.outcome = PhoneOutcome::no_country;
      return r;
    }
    const DialFacts facts = facts_of(*ctry);
    if (!app.tables.find("Co") && !std::filesystem::exists(app.home / "kr_comms.dbf")) {
      // Without a format table the text still goes through format_number, so a short number is
      // reported as too short and others as having no format.
      return format_number(text, facts, [](const std::string&) { return std::nullopt; });
    }
    Borrowed co(app, "Co", kCommsText, "EX");
    long used = 0;
    r = format_number(text, facts, [&](const std::string& key) -> std::optional<std::string> {
      const long rec = find_format(*co, ccode, key);
      if (!rec) return std::nullopt;
      used = rec;
      return text_of(co->get("c_pat"));
    });
    // Use is counted only when a value was really produced; a pattern whose result was too long is
    // not counted. A count that is not a number starts from 0.
    if (r.outcome == PhoneOutcome::formatted && used) {
      co->go_to(static_cast<uint32_t>(used));
      const Value n = co->get("count");
      co->replace("count", Value((n.is_number() ? n.number() : 0) + 1));
    }
  }
  return r;
}

std::string kr_comm1(ui::App& app, const std::string& ccode, const std::string& text) {
  const PhoneResult r = kr_comm1_result(app, ccode, text);
  // Every outcome but formatted gives an empty string; callers that need the reason use
  // kr_comm1_result.
  return r.outcome == PhoneOutcome::formatted ? r.value : std::string();
}

FormatCheck check_format(const std::string& typed, const std::string& trunkacc, const DialFacts& facts,
                         const std::function<bool(const std::string& key)>& key_taken) {
  FormatCheck c;
  // Normalise.
  std::string p;
  // Separators all become single dashes, so "NNN  nnn.nnnn" is stored as "nnn-nnn-nnnn" with the
  // key "nnnnnnnnnn".
  for (char ch : trim(typed)) p += ch == 'N' ? 'n' : ch;
  std::string q;
  for (char ch : p) {
    if (ch == ' ' && !q.empty() && q.back() == ' ') continue;
    q += ch;
  }
  for (char& ch : q)
    if (ch == ' ' || ch == '.' || ch == '/' || ch == '_' || ch == ',') ch = '-';
  std::string pattern;
  for (char ch : q) {
    if (ch == '-' && !pattern.empty() && pattern.back() == '-') continue;
    pattern += ch;
  }
  c.pattern = pattern;
  c.key = remove_chars(pattern, "()-");

  // Later refusals do not replace the first reason, so the order of the tests decides which one is
  // reported.
  auto refuse = [&](const char* why) {
    if (c.accepted) c.reason = why;
    c.accepted = false;
  };
  const size_t opens = static_cast<size_t>(std::count(pattern.begin(), pattern.end(), '('));
  const size_t closes = static_cast<size_t>(std::count(pattern.begin(), pattern.end(), ')'));
  const std::string trunk = trim(trunkacc);
  if (key_taken(c.key)) refuse("duplicate");
  // national_digits takes the trunk prefix off before keys are made, so patterns have to be
  // written without it. With trunk "0", the key "0123nnnnnn" is refused.
  if (facts.trunkacc != "na" && starts_with(c.key, facts.trunkacc)) refuse("trunk prefix");
  if (c.key.size() > 12) refuse("too long");
  if (c.key.empty() || !(c.key[0] == 'n' || is_digit(static_cast<unsigned char>(c.key[0])))) refuse("first place");
  {
    // At least one "n" is required, and nothing else may stand between the first and the last:
    // "20nnnnnn" passes and "2n0n" does not.
    const size_t first = c.key.find('n');
    const size_t last = c.key.rfind('n');
    if (first == std::string::npos || c.key.substr(first, last - first + 1).find_first_not_of('n') != std::string::npos)
      refuse("n run");
  }
  if (opens != closes || opens > 1) refuse("parentheses");
  // With one of each and "(" in first place, ")" must come after it; "()" with nothing inside is
  // refused.
  if (opens == 1 && (pattern[0] != '(' || pattern.find("()") != std::string::npos)) refuse("parentheses");
  if (!pattern.empty() && (pattern.front() == '-' || pattern.back() == '-')) refuse("dash");
  // Blanks have become dashes by now, so "(20) nnnnnnnn" is refused for its ")-" while
  // "(20)nnnnnnnn" passes.
  for (const char* bad : {"-(", "(-", "-)", ")-"})
    if (pattern.find(bad) != std::string::npos) refuse("dash");
  if (!(trunk.empty() || trunk == "na" || trunk == facts.trunkacc)) refuse("trunk access");
  if (opens > 0 && facts.area_max == 0) refuse("no area codes");
  // Key characters other than digits and "n" are refused by the run test above.
  if (c.key.find_first_not_of("0123456789n") != std::string::npos) refuse("n run");

  // Odd mark.
  bool odd = !c.accepted;
  std::string rest = pattern;
  const size_t open = pattern.find('('), close = pattern.find(')');
  if (open != std::string::npos && close != std::string::npos && close > open) {
    // For "(20)nnnnnnnn" the parentheses stand at 0 and 3, so inside is 2 and the rest has 8
    // places. Without parentheses all places count as local, so "20-nnnnnnnn" has 10 and is marked
    // where local_max is 8.
    const int inside = static_cast<int>(close - open - 1);
    if (inside > facts.area_max || inside < facts.area_min) odd = true;
    rest = pattern.substr(close + 1);
  }
  const int places = static_cast<int>(remove_chars(rest, "()-").size());
  if (places > facts.local_max || places < facts.local_min) odd = true;
  c.odd = odd ? "?" : " ";
  return c;
}

bool kr_comm2(ui::App& app, ui::BrowseRow& row, const std::string& what) {
  const bool record = ascii_lower(what) == "record";
  const bool esc = app.kb.last_key() == keys::kEsc;
  if (!record && ui::check_exempt(app)) return true;
  Table* ctry = app.tables.find("Ctry");
  Table& co = row.table();
  // With no country table open, the code is two blanks and the dial facts keep their defaults.
  const std::string ccode = ctry ? text_of(ctry->get("ccode")) : std::string("  ");
  const DialFacts facts = ctry ? facts_of(*ctry) : DialFacts{};
  row.set("ccode", Value(ccode));

  const long self = co.recno();
  // A row being added has no stored record yet, so the steps that delete or put back a record are
  // kept for existing ones.
  const bool existing = !co.eof() && self <= static_cast<long>(co.reccount());
  // Whether another live row of the country has KEY; the table's record pointer is put back.
  auto taken = [&](const std::string& key) {
    // Empty and overlong keys are not looked up; check_format refuses them by its own tests. The
    // row itself is left out below, or an unchanged format would be its own duplicate.
    if (key.empty() || key.size() > 12) return false;
    const int order = co.order();
    bool found = false;
    co.set_order(1);
    const std::string whole = fit(ccode, 2) + fit(key, 12);
    if (co.seek(Value(whole)))
      for (; !co.eof() && co.current_key() == whole; co.skip())
        if (co.recno() != self && !co.deleted()) found = true;
    co.set_order(order);
    co.go_to(static_cast<uint32_t>(self));
    return found;
  };

  // Emptying the pattern is the way to delete a format, and a row already deleted is left alone.
  // Both skip the check and let the user go on.
  if ((existing && co.deleted()) || is_blank(text_of(row.get("c_pat")))) {
    if (existing && !co.deleted()) co.delete_record();
    return true;
  }
  FormatCheck c = check_format(text_of(row.get("c_pat")), text_of(row.get("trunkacc")), facts, taken);
  if (record && esc && existing && !c.accepted) {
    // Esc on a format that was stored valid puts it back rather than losing it.
    const std::string stored = text_of(co.get("c_pat"));
    const std::string stored_trunk = text_of(co.get("trunkacc"));
    if (!is_blank(stored)) {
      FormatCheck before = check_format(stored, stored_trunk, facts, taken);
      // The stored pattern must pass today's check as well. If it fails, the typed values go on
      // and the record is deleted below.
      if (before.accepted) {
        for (const char* f : {"c_pat", "c_key", "trunkacc", "odd", "count"}) row.set(f, co.get(f));
        return true;
      }
    }
  }
  // The normalised pattern is put in the row even when refused, so the user sees the text that was
  // checked.
  row.set("c_pat", Value(c.pattern));
  row.set("c_key", Value(c.key));
  row.set("odd", Value(c.odd));
  if (record) {
    // Marking a refused format deleted keeps find_format from using it.
    if (!c.accepted && existing && !co.deleted()) co.delete_record();
    if (is_blank(text_of(row.get("trunkacc")))) row.set("trunkacc", Value(facts.trunkacc));
  }
  if (!c.accepted && !esc) ui::ring_bell(app);
  // Esc while recording counts as success even for a refused pattern, so the user can leave the
  // row.
  return c.accepted || (record && esc);
}

}  // namespace krev::names
