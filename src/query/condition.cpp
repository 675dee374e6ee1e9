/*
 * Turns a typed condition on dates in ddmmmyy form into one on the yyyymmdd fields, and tries out
 * what kind of result an expression gives. The text is cut into classified words; then each date
 * name is examined with its neighbouring words, and the name, the functions and numbers around it
 * and the compared literal are rewritten in place. What fits no known pattern is marked as a dates
 * fault, which the wrappers with an App add to the errs variable. The trial compiles an
 * expression, asks its type and, if it is logical, evaluates it over the records of a table.
 */
#include "query/condition.h"
#include "platform/value/text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <exception>

#include "ui/app.h"
#include "platform/expr/expr.h"
#include "platform/value/date_forms.h"
#include "ui/menu.h"

namespace krev::query {
namespace {

// ---- Cutting the text into words ----------------------------------------------------------

enum class WordClass { function, number, literal, date_name, connector, op };

// Words are stored in text order, and pos must follow each edit of the text; Rewriter::replace
// sees to both.
struct Word {
  size_t pos;        // 0-based position in the text being rewritten
  std::string text;  // as it now stands in that text
  WordClass cls;
};

// Accented letters are excluded whatever the locale says, unlike in the is_letter of the text
// core, which this one hides.
bool is_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) && (c & 0x80) == 0; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// The test for zero is needed because strchr also finds the terminator of the set.
bool one_of(char c, const char* set) { return c != '\0' && std::strchr(set, c) != nullptr; }

// A dot can begin a word but not continue one, and an underscore or a closing bracket the other
// way round.
bool begins_word(char c) { return is_letter(c) || is_digit(c) || one_of(c, ".+&[!$#<>=\""); }
bool continues_word(char c) { return is_letter(c) || is_digit(c) || one_of(c, "_+&[]!$#<>=\""); }

// Whether a word ends just before C, which then begins the next word.
bool splits_before(char prev, char c) {
  // An operator character starts a new word unless it completes one of the four double operators:
  // in a<=b the = stays with the <, and b then starts a word of its own.
  if (one_of(c, "+&[!$#<>=\"")) {
    const std::string pair{prev, c};
    return pair != "<=" && pair != ">=" && pair != "<>" && pair != "==";
  }
  if (is_letter(c) || is_digit(c) || one_of(c, "_[]!")) return one_of(prev, "+&$=><!");
  return false;
}

bool is_date_name(const std::string& w) {
  const std::string l = ascii_lower(w);
  return l == "dmy" || l == "hit_dmy" || l == "from_dmy" || l == "pd_to_dmy";
}

enum class Func { none, left, right, substr, between };

// Shortened spellings lead to the same rules as the full name; RIGHT and its four-letter form, for
// instance, are handled alike.
Func function_of(const std::string& w) {
  const std::string l = ascii_lower(w);
  if (l == "left") return Func::left;
  if (l == "right" || l == "righ") return Func::right;
  if (l == "substr" || l == "subs" || l == "subst") return Func::substr;
  if (l == "between" || l == "betw" || l == "betwe" || l == "betwee") return Func::between;
  return Func::none;
}

bool is_number_word(const std::string& w) {
  if (w.empty() || w.size() > 10) return false;
  if (!std::all_of(w.begin(), w.end(), is_digit)) return false;
  // Leading zeros are refused, so 05 is no number word and the rules that look for 5 do not see
  // it.
  return w == "0" || w[0] != '0';
}

// A word without a class is not recorded, so neighbours are counted over recorded words only:
// field names, brackets and commas do not come between them. The word must not be empty, as its
// first character is read.
std::optional<WordClass> classify(const std::string& w) {
  if (function_of(w) != Func::none) return WordClass::function;
  if (is_number_word(w)) return WordClass::number;
  // An unclosed literal gets this class too; closed_literal_of tells them apart later.
  if (w[0] == '"' || w[0] == '[') return WordClass::literal;
  if (is_date_name(w)) return WordClass::date_name;
  const std::string l = ascii_lower(w);
  if (l == "and" || l == "or" || l == "not" || l == "!" || l == "+" || l == "&")
    return WordClass::connector;
  if (w == "$" || w == "=" || w == "==" || w == "<" || w == ">" || w == "<=" || w == ">=" ||
      w == "<>" || w == "#")
    return WordClass::op;
  return std::nullopt;
}

// A word that no rule can reach but that holds a date name standing on its own, glued to what
// stands before or after it without a break (as in "#dmy"): left alone it would compare the
// showing form.
bool hides_date_name(const std::string& w) {
  auto ident = [](char c) { return is_letter(c) || is_digit(c) || c == '_'; };
  // Takes whole runs of letters, digits and underscores, so #dmy holds the name dmy while xdmy is
  // one longer name and does not count.
  for (size_t i = 0; i < w.size();) {
    if (!ident(w[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < w.size() && ident(w[j])) ++j;
    if (is_date_name(w.substr(i, j - i))) return true;
    i = j;
  }
  return false;
}

struct Cut {
  std::vector<Word> recorded;
  bool hidden_date_name = false;
};

Cut cut_words(const std::string& t) {
  Cut cut;
  const size_t n = t.size();
  size_t i = 0;
  while (i < n) {
    if (!begins_word(t[i])) {
      ++i;
      continue;
    }
    const size_t start = i;
    size_t next;  // where the search for the next word starts
    size_t end;   // one past the word's last character
    if (t[i] == '"' || t[i] == '[') {
      // A literal is taken as one word, so a date name inside quotes is not seen. Without a
      // closing mark it runs to the end of the text.
      const size_t c = expr::text_end(t, i);
      end = next = (c == std::string::npos) ? n : c;
    } else {
      size_t j = i + 1;
      end = next = n;
      for (; j < n; ++j) {
        if (!continues_word(t[j])) {
          end = j;
          // Consuming it matters for na.dmy: were the dot left, it would begin the word .dmy,
          // which is no date name.
          next = j + 1;  // the character that ends the word is consumed
          break;
        }
        if (splits_before(t[j - 1], t[j])) {
          // Here the character belongs to the next word and must be looked at again, so it is not
          // skipped.
          end = next = j;
          break;
        }
      }
    }
    std::string w = t.substr(start, end - start);
    if (auto cls = classify(w)) {
      cut.recorded.push_back(Word{start, std::move(w), *cls});
    } else if (hides_date_name(w)) {
      cut.hidden_date_name = true;
    }
    i = next;
  }
  return cut;
}

// ---- Rewriting literals -------------------------------------------------------------------

// The parts of a date that a literal may hold, with how its inside is completed to a full
// ddmmmyy, which part of the yyyymmdd result replaces it, and its open ends.
enum class Part { full, ddmmm, dd, mmm, mmmyy, yy };

struct PartRule {
  size_t inside;       // characters inside the delimiters
  const char* before;  // filler before the inside
  const char* after;   // filler after it
  size_t from, len;    // the part of the yyyymmdd result (0-based)
};

// The filler completes a part without making a good one impossible: July has 31 days, and every
// month has a 15th. A typed feb becomes 15feb50, and the two digits from position 4 of the result,
// 02, replace it.
PartRule rule_of(Part p) {
  switch (p) {
    case Part::full: return {7, "", "", 0, 8};
    case Part::ddmmm: return {5, "", "50", 4, 4};
    case Part::dd: return {2, "", "jul50", 6, 2};
    case Part::mmm: return {3, "15", "50", 4, 2};
    case Part::mmmyy: return {5, "15", "", 0, 6};
    case Part::yy: return {2, "15sep", "", 0, 4};
  }
  return {7, "", "", 0, 8};
}

// Nines alone mark an open end for days and months, where 99 cannot occur, but not for a two-digit
// year, where it is a real value. For a full date both 99..... and seven dots pass, while 31dec99
// does not.
bool is_open_end(Part p, const std::string& inside) {
  if (p == Part::full) {  // a run of nines followed by dots, seven characters
    const size_t nines = inside.find_first_not_of('9');
    return nines == std::string::npos || inside.find_first_not_of('.', nines) == std::string::npos;
  }
  const bool dots = inside.find_first_not_of('.') == std::string::npos;
  const bool nines = inside.find_first_not_of('9') == std::string::npos;
  return p == Part::yy ? dots : (dots || nines);
}

// A closed literal of TOTAL characters, delimiters included.
bool closed_literal_of(const Word* w, size_t total) {
  // The total counts the delimiters, so a full date of seven characters needs 9. Null is accepted,
  // which lets callers pass a neighbour that does not exist.
  if (!w || w->cls != WordClass::literal || w->text.size() != total || total < 2) return false;
  const char close = w->text[0] == '"' ? '"' : ']';
  return w->text.back() == close;
}

// The literal rewritten for PART: the new inside, or "" when the completed date is impossible.
std::string rewrite_inside(Part p, const std::string& inside, const DmyToYymd& to_yymd) {
  const PartRule r = rule_of(p);
  std::string yyyymmdd;
  if (is_open_end(p, inside)) {
    // Sorts after the real dates, and a part cut from it is nines as well: four for a year, two
    // for a day.
    yyyymmdd = "99999999";
  } else {
    yyyymmdd = to_yymd(r.before + inside + r.after);
    // A result of another length means that the converter found no such date.
    if (yyyymmdd.size() != 8) return "";
  }
  return yyyymmdd.substr(r.from, r.len);
}

// ---- The rewriter -------------------------------------------------------------------------

constexpr size_t kExaminedWords = 43;

class Rewriter {
 public:
  // The converter is kept by reference and must outlive this object.
  Rewriter(std::string text, const DmyToYymd& to_yymd) : to_yymd_(to_yymd) {
    out_.text = std::move(text);
  }

  // Goes through the date names from left to right. Edits change the words' texts but not their
  // number or class, so the indexes stay good throughout. The result is moved out at the end, so
  // run can be called once per object.
  RewrittenCondition run() {
    Cut cut = cut_words(out_.text);
    words_ = std::move(cut.recorded);
    // No single recorded word is to blame, so the fault carries no note, and the other date names
    // are still examined.
    if (cut.hidden_date_name) fault_at(nullptr);
    for (size_t k = 0; k < words_.size(); ++k) {
      if (words_[k].cls != WordClass::date_name) continue;
      // Date names from index 43 on are reported and left as typed.
      if (k >= kExaminedWords) {
        fault_at(&words_[k]);
        continue;
      }
      examine(k);
    }
    return std::move(out_);
  }

 private:
  Word* at(size_t k, int offset) {
    // Signed arithmetic lets an offset before the first word come out negative; it then yields
    // null, which the helpers below accept.
    const long i = static_cast<long>(k) + offset;
    return (i < 0 || i >= static_cast<long>(words_.size())) ? nullptr : &words_[i];
  }
  static std::string text_of(const Word* w) { return w ? w->text : std::string(); }
  static bool is(const Word* w, WordClass c) { return w && w->cls == c; }
  static bool number_is(const Word* w, const char* n) { return is(w, WordClass::number) && w->text == n; }
  // True when the words on both sides are missing or are joining signs, so that the name is not
  // compared with something. Two ampersands, one on each side, are not accepted.
  static bool only_joins(const Word* a, const Word* b) {
    const std::string s = text_of(a) + text_of(b);
    return s.empty() || s == "+" || s == "&" || s == "++" || s == "&+" || s == "+&";
  }

  void fault_at(const Word* w) {
    out_.dates_fault = true;
    // The position counts from 1 in the text as it stands at this moment, with earlier
    // replacements already in it.
    if (w) out_.notes.push_back(RewriteNote{static_cast<int>(w->pos) + 1, w->text, ""});
  }

  // Replaces word K's text and moves every later word by the change of length.
  void replace(size_t k, const std::string& with) {
    Word& w = words_[k];
    if (w.text == with) return;
    // The note needs the old text and position, so it comes before the edit.
    out_.notes.push_back(RewriteNote{static_cast<int>(w.pos) + 1, w.text, with});
    out_.text.replace(w.pos, w.text.size(), with);
    const long delta = static_cast<long>(with.size()) - static_cast<long>(w.text.size());
    w.text = with;
    // When dmy becomes yymd the text grows by one, so the later words move one place right;
    // without this the next replacement would hit the wrong characters.
    for (size_t j = k + 1; j < words_.size(); ++j) words_[j].pos += delta;
  }
  // Finds the index from the pointer, which works because words_ is not resized once run has
  // filled it.
  void replace(Word* w, const std::string& with) { replace(static_cast<size_t>(w - words_.data()), with); }

  void convert(size_t k) {
    const std::string& name = words_[k].text;
    // The date names all end in dmy, so cutting three characters keeps the prefix as typed:
    // hit_dmy becomes hit_yymd.
    replace(k, name.substr(0, name.size() - 3) + "yymd");
  }

  // Rewrites the literal W for PART; an impossible date empties it and is a fault.
  void rewrite_literal(Word* w, Part p) {
    const std::string inside = w->text.substr(1, w->text.size() - 2);
    const std::string part = rewrite_inside(p, inside, to_yymd_);
    // The typed delimiters are kept, so a literal in square brackets stays in square brackets.
    replace(w, w->text.substr(0, 1) + part + w->text.substr(w->text.size() - 1));
    if (part.empty()) fault_at(w);
  }

  // Tries the patterns from the most specific to the loosest and stops at the first that fits. The
  // functions come first, because inside them the compared literal stands further away and covers
  // just part of a date. If nothing fits, the name is left as typed and reported.
  void examine(size_t k) {
    Word* p1 = at(k, -1);
    Word* p2 = at(k, -2);
    Word* n1 = at(k, 1);
    Word* n2 = at(k, 2);
    Word* n3 = at(k, 3);
    Word* n4 = at(k, 4);
    const Func f = is(p1, WordClass::function) ? function_of(p1->text) : Func::none;

    if (f == Func::between && closed_literal_of(n1, 9) && closed_literal_of(n2, 9)) {
      rewrite_literal(n1, Part::full);
      rewrite_literal(n2, Part::full);
      convert(k);
      return;
    }
    // Day and month open ddmmmyy but close yyyymmdd, so LEFT turns into RIGHT. For
    // left(dmy,5)="01jan" the result is righ(yymd,4)="0101"; with 2 the number can stay, as the
    // day has two digits in both forms.
    if (f == Func::left && (number_is(n1, "5") || number_is(n1, "2"))) {
      // Remembered now because the number is replaced before place needs the typed length to
      // recognise the literal.
      const bool five = n1->text == "5";
      replace(p1, "righ");
      if (five) replace(n1, "4");
      place(k, five ? Part::ddmmm : Part::dd, five ? 5 : 2, n2, n3);
      return;
    }
    if (f == Func::right && (number_is(n1, "5") || number_is(n1, "2"))) {
      const bool five = n1->text == "5";
      std::string word = "left";
      // Pads to the length of the word it replaces: right gives left and a blank, and the words
      // after it do not move.
      word.resize(std::max(word.size(), p1->text.size()), ' ');
      replace(p1, word);
      // The month and year become yyyymm, six characters, and the year alone becomes yyyy, four.
      replace(n1, five ? "6" : "4");
      place(k, five ? Part::mmmyy : Part::yy, five ? 5 : 2, n2, n3);
      return;
    }
    if (f == Func::substr && is(n1, WordClass::number) && is(n2, WordClass::number)) {
      struct Pair { const char *start, *len, *new_start, *new_len; Part part; };
      // Each row maps a typed start and length to those of the same part in yyyymmdd:
      // substr(dmy,3,3)="jan" becomes substr(yymd,5,2)="01". Other starts and lengths match no
      // later pattern either and end as a fault.
      static const std::array<Pair, 5> kPairs{{{"1", "2", "7", "2", Part::dd},
                                                {"1", "5", "5", "4", Part::ddmmm},
                                                {"3", "3", "5", "2", Part::mmm},
                                                {"3", "5", "1", "6", Part::mmmyy},
                                                {"6", "2", "1", "4", Part::yy}}};
      for (const Pair& pr : kPairs) {
        if (n1->text != pr.start || n2->text != pr.len) continue;
        // Taken from the table row, since the number word is about to be overwritten.
        const size_t typed_len = static_cast<size_t>(std::stoi(pr.len));
        replace(n1, pr.new_start);
        replace(n2, pr.new_len);
        place(k, pr.part, typed_len, n3, n4);
        return;
      }
    }
    if (is(n1, WordClass::op) && closed_literal_of(n2, 9)) {
      rewrite_literal(n2, Part::full);
      convert(k);
      return;
    }
    // The same comparison written the other way round, with the literal first.
    if (closed_literal_of(p2, 9) && is(p1, WordClass::op)) {
      rewrite_literal(p2, Part::full);
      convert(k);
      return;
    }
    if (only_joins(p1, n1)) {
      convert(k);
      return;
    }
    fault_at(&words_[k]);
  }

  // Places the literal compared with a LEFT, RIGHT or SUBSTR construct around date name K:
  // A is the word after the construct's last number, AFTER_A the word after that.
  void place(size_t k, Part part, size_t len, Word* a, Word* after_a) {
    Word* p2 = at(k, -2);
    Word* p3 = at(k, -3);
    // Looks for the literal after the construct, then before it, as in "01jan"=left(dmy,5). The
    // word directly before the name is the function, so the operator is two back and the literal
    // three. LEN is the typed length, to which the two delimiters are added.
    if (is(a, WordClass::op) && closed_literal_of(after_a, len + 2)) {
      rewrite_literal(after_a, part);
      convert(k);
    } else if (is(p2, WordClass::op) && closed_literal_of(p3, len + 2)) {
      rewrite_literal(p3, part);
      convert(k);
    } else if (only_joins(p2, a)) {
      convert(k);
    } else {
      fault_at(&words_[k]);
    }
  }

  const DmyToYymd& to_yymd_;
  std::vector<Word> words_;
  RewrittenCondition out_;
};

}  // namespace

RewrittenCondition rewrite_date_names(const std::string& typed, const DmyToYymd& to_yymd) {
  std::string t = rtrim(typed);
  // One trailing ampersand is dropped; blanks that stood before it are then at the end, which is
  // why the result is trimmed again below.
  if (!t.empty() && t.back() == '&') t.pop_back();
  RewrittenCondition r = Rewriter(std::move(t), to_yymd).run();
  r.text = rtrim(std::move(r.text));
  return r;
}

void add_to_errs(Vars& vars, const std::string& word) {
  const Value& errs = vars.get("errs");
  // Does nothing unless errs already exists as text, and adds the same word once only, however
  // many conditions are at fault.
  if (!errs.is_text() || errs.text().find(word) != std::string::npos) return;
  vars.set("errs", errs.text() + word);
}

RewrittenCondition krevprs1_detail(ui::App& app, const std::string& typed) {
  const Vars& vars = app.vars;
  RewrittenCondition r =
      rewrite_date_names(typed, [&vars](const std::string& dmy) { return krevyymd(vars, Value(dmy)); });
  if (r.dates_fault) add_to_errs(app.vars, "dates, ");
  return r;
}

std::string krevprs1(ui::App& app, const std::string& typed) { return krevprs1_detail(app, typed).text; }

// ---- Trying a rewritten text --------------------------------------------------------------

std::optional<TableKind> table_kind(const std::string& extract_kind) {
  const std::string k = ascii_lower(extract_kind);
  if (k == "n&a") return TableKind::na;
  if (k == "tr") return TableKind::tran;
  if (k == "pa") return TableKind::pr;
  if (k == "nt") return TableKind::notes;
  return std::nullopt;
}

table::Structure table_structure(TableKind kind) {
  table::Structure s;
  for (const auto& f : table_fields(kind)) s.push_back({ascii_upper(f.name), f.type, f.width, f.decimals, 0});
  return s;
}

const std::vector<FieldSpec>& table_fields(TableKind kind) {
  // Each list is built on the first call and lives as long as the program, so the returned
  // reference stays good. This list and the next hold dates in yymd form only: hit_dmy finds no
  // field here until it has been rewritten to hit_yymd.
  static const std::vector<FieldSpec> kNa = [] {
    std::vector<FieldSpec> f{{"mcode", 'C', 6, 0},  {"aok", 'C', 1, 0},    {"alias1", 'C', 6, 0},
                             {"alias2", 'C', 6, 0}, {"alias3", 'C', 6, 0}, {"per_ent", 'C', 1, 0},
                             {"name", 'C', 30, 0},  {"addr1", 'C', 30, 0}, {"addr2", 'C', 30, 0},
                             {"addr3", 'C', 30, 0}, {"addr4", 'C', 30, 0}, {"state", 'C', 3, 0},
                             {"unq_id", 'C', 5, 0}, {"ccode", 'C', 2, 0},  {"pcode", 'C', 8, 0},
                             {"pdiv", 'C', 4, 0}};
    for (int i = 1; i <= 7; ++i) f.push_back({"comm" + std::to_string(i), 'C', 50, 0});
    for (const FieldSpec& s : std::vector<FieldSpec>{{"comms", 'C', 7, 0},
                                                     {"cen", 'C', 3, 0},
                                                     {"flags", 'C', 30, 0},
                                                     {"notes", 'C', 1, 0},
                                                     {"hit_yymd", 'C', 8, 0}})
      f.push_back(s);
    for (char c : std::string("abflmnprs")) f.push_back({std::string("stat_") + c, 'C', 2, 0});
    return f;
  }();
  static const std::vector<FieldSpec> kTran{
      {"mcode", 'C', 6, 0},     {"cat", 'C', 1, 0},        {"copies", 'N', 1, 0},
      {"patron", 'C', 6, 0},    {"rate", 'N', 10, 2},      {"per", 'N', 2, 0},
      {"from_yymd", 'C', 8, 0}, {"pd_to_yymd", 'C', 8, 0}, {"tot_due", 'N', 10, 2},
      {"stat", 'C', 2, 0},      {"tot_amt", 'N', 11, 2},   {"cc_dd", 'C', 2, 0},
      {"aok", 'C', 1, 0},       {"ccode", 'C', 2, 0},      {"state", 'C', 3, 0},
      {"pcode", 'C', 8, 0},     {"pdiv", 'C', 4, 0},       {"comms", 'C', 7, 0},
      {"flags", 'C', 30, 0},    {"cen", 'C', 3, 0}};
  static const std::vector<FieldSpec> kPr{
      {"mcode", 'C', 6, 0}, {"cat", 'C', 1, 0}, {"amt", 'N', 10, 2}, {"yymd", 'C', 8, 0},
      {"dmy", 'C', 7, 0},   {"eff", 'C', 1, 0}, {"ind", 'C', 1, 0},  {"sub", 'C', 5, 0},
      {"via", 'C', 6, 0}};
  static const std::vector<FieldSpec> kNotes{
      {"mcode", 'C', 6, 0}, {"dmy", 'C', 7, 0}, {"yymd", 'C', 8, 0}, {"note", 'C', 80, 0}};
  switch (kind) {
    case TableKind::na: return kNa;
    case TableKind::tran: return kTran;
    case TableKind::pr: return kPr;
    case TableKind::notes: return kNotes;
  }
  return kNa;
}

BlankRecord::BlankRecord(TableKind kind, const Vars* vars) : kind_(kind), vars_(vars) {}

std::optional<Value> BlankRecord::field(const std::string& alias, const std::string& name) const {
  static const char* const kAliases[] = {"na", "tr", "pa", "nt"};
  // The kind's numeric value is the index, so the aliases must stand in the order of TableKind. An
  // empty alias matches the table at hand.
  if (!alias.empty() && ascii_lower(alias) != kAliases[static_cast<int>(kind_)]) return std::nullopt;
  const std::string n = ascii_lower(name);
  for (const FieldSpec& f : table_fields(kind_)) {
    if (f.name != n) continue;
    if (f.type == 'N') return Value(0.0);
    // Blanks to the full width give text functions the length that a real field would have.
    return Value(std::string(static_cast<size_t>(f.width), ' '));
  }
  return std::nullopt;
}

std::optional<Value> BlankRecord::variable(const std::string& name) const {
  // Without a Vars, names that are not fields stay unknown.
  if (!vars_ || !vars_->has(name)) return std::nullopt;
  return vars_->get(name);
}

// Answers E for an empty expression, C, N or L for a usable one, and U for one that does not
// compile, has another type or fails on some record.
char krevtst2(const std::string& expression, TrialTable& table,
              const std::function<void()>& please_wait) {
  if (expression.find_first_not_of(' ') == std::string::npos) return 'E';
  expr::Expr e;
  char type = 'U';
  try {
    e = expr::Expr::compile(expression);
    type = e.type(table.record());
  } catch (const std::exception&) {
    return 'U';
  }
  if (type == 'C' || type == 'N') return type;
  if (type != 'L') return 'U';
  // Only a logical expression is run over the records, which may take long; for text and numbers
  // the type is enough.
  if (please_wait) please_wait();
  char result = 'L';
  try {
    for (table.go_top(); !table.eof(); table.skip()) {
      e.test(table.record());  // throws for a record on which it is no logical
    }
  } catch (const std::exception&) {
    result = 'U';
  }
  try {
    // Puts the table back at its first record. A failure to do so is ignored and does not change
    // the answer.
    table.go_top();
  } catch (const std::exception&) {
  }
  return result;
}

char krevtst2(ui::App& app, const std::string& expression, TrialTable& table) {
  return krevtst2(expression, table, [&app] { ui::krevmsg(app, "Please wait"); });
}

char krevtst2(ui::App& app, const std::string& expression, TableKind kind) {
  // The trial runs on one made-up record, so no table has to be open; the record is declared first
  // and so outlives the table built on it.
  BlankRecord record(kind, &app.vars);
  OneRecordTable table(record);
  return krevtst2(app, expression, table);
}

std::string sequence_for_test(const std::string& sequence) {
  std::string s = sequence;
  // Works on a copy, so the caller's sequence keeps its ampersands.
  std::replace(s.begin(), s.end(), '&', '+');
  return s;
}

}  // namespace krev::query
