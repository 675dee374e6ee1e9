/*
 * Checks the expression language from the outside: texts are compiled and evaluated over small
 * hand-made environments, and the values, type letters and error messages are compared with tables
 * of expected results. Most tests share one sample record whose values the tables depend on, so
 * changing a field there changes expected results further down. Two further environments answer by
 * slot number instead of by name, to check that the evaluator resolves names once per layout id
 * and gives the same answers with and without text views. The function lookup, the text scanner
 * and the number formatter are also called directly.
 */
#include "platform/expr/expr.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/expr/functions.h"
#include "platform/expr/numbers.h"
#include "platform/expr/test_env.h"

namespace krev::expr {
namespace {

using testing::MapEnv;

// Text fields keep their trailing blanks, as in a fixed-width record, and several cases count
// them: name is 40 wide with 11 characters used, so len(name) is 40 and len(trim(name)) is 11.
MapEnv sample_record() {
  MapEnv env;
  env.fields = {
      {"mcode", Value("ABC123")},       {"aok", Value("Y")},
      {"ccode", Value("AU")},           {"pcode", Value("2000    ")},
      {"name", Value("Smith, John                             ")},
      {"addr1", Value("@12 High St         ")}, {"addr2", Value("Sydney  ")},
      {"comms", Value("AEN    ")},     {"hit_yymd", Value("20131215")},
      {"amt", Value(1234.5)},           {"qty", Value(3.0)},
      {"paid", Value(Date::from_ymd(2014, 2, 28))},
      {"nodate", Value(Date())},         {"ok", Value(true)},
      {"na.hit_yymd", Value("19970101")}, {"ctry.cname", Value("AUSTRALIA")},
  };
  // mcode exists both as a field and as a variable with different values, so the cases can tell a
  // bare name (the field, "ABC123") from m->mcode (the variable, "VAR").
  env.vars = {{"m_yymd", Value("20140105")}, {"lcount", Value(7.0)}, {"mcode", Value("VAR")}};
  Array cats = Array::one(3);
  cats.at(1) = Value("Members");
  cats.at(2) = Value("Friends");
  cats.at(3) = Value("Patrons");
  env.vars["m_cats"] = Value(cats);
  // The number RECNO() must report; str(recno(), 6) then gives four blanks and 42.
  env.rec = 42;
  return env;
}

// One row of the table: an expression and the value, type included, it must give over the sample
// record.
struct Case {
  const char* text;
  Value want;
};

TEST(Expr, EvaluatesTableOfExpressions) {
  const MapEnv env = sample_record();
  // Some results follow from less obvious rules. Powers group from the left, so 2 ** 3 ** 2 is 8
  // ** 2 = 64, and unary minus binds tighter than a power, so -2 ^ 2 is 4. Subtracting texts moves
  // the left side's trailing blanks to the end: two from "ab  " and one already in "cd " leave
  // three after "abcd". The date difference of 54 is 26 days left in January plus 28 in February.
  // Because of the prefix rule "20131215" is equal to "2013", hence not greater.
  const std::vector<Case> cases = {
      // literals
      {"\"abc\"", Value("abc")}, {"'say \"x\"'", Value("say \"x\"")}, {"[say \"hi\"]", Value("say \"hi\"")},
      {"12", Value(12)}, {".5 + 1.25", Value(1.75)}, {".T.", Value(true)}, {".f.", Value(false)},
      {".Y.", Value(true)}, {".n.", Value(false)},
      // fields, aliases, variables
      {"ccode", Value("AU")}, {"CCODE", Value("AU")}, {"na.hit_yymd", Value("19970101")},
      {"ctry->cname", Value("AUSTRALIA")}, {"lcount * 2", Value(14)},
      {"mcode", Value("ABC123")}, {"m->mcode", Value("VAR")}, {"m.mcode", Value("VAR")},
      {"field->mcode", Value("ABC123")}, {"m_cats[2]", Value("Friends")},
      // arithmetic
      {"1 + 2 * 3", Value(7)}, {"(1 + 2) * 3", Value(9)}, {"7 % 3", Value(1)}, {"2 ^ 10", Value(1024)},
      {"2 ** 3 ** 2", Value(64)}, {"-2 ^ 2", Value(4)}, {"- -3", Value(3)}, {"10 / 4", Value(2.5)},
      {"\"ab  \" + \"cd\"", Value("ab  cd")}, {"\"ab  \" - \"cd \"", Value("abcd   ")},
      {"paid + 1", Value(Date::from_ymd(2014, 3, 1))}, {"1 + paid", Value(Date::from_ymd(2014, 3, 1))},
      {"paid - 59", Value(Date::from_ymd(2013, 12, 31))}, {"paid - date()", Value(54)},
      // comparisons: prefix rule, exact, ordering
      {"ccode = \"AU\"", Value(true)}, {"ccode = \"A\"", Value(true)}, {"ccode = \"\"", Value(true)},
      {"\"A\" = ccode", Value(false)}, {"ccode == \"A\"", Value(false)}, {"ccode == \"AU\"", Value(true)},
      {"name = \"Smith\"", Value(true)}, {"name == \"Smith\"", Value(false)},
      {"ccode # \"NZ\"", Value(true)}, {"ccode <> \"AU\"", Value(false)}, {"ccode != \"A\"", Value(false)},
      {"\"abc\" < \"abd\"", Value(true)}, {"\"abc\" < \"ab\"", Value(false)}, {"\"abc\" >= \"ab\"", Value(true)},
      {"\"ab\" < \"abc\"", Value(true)}, {"hit_yymd > \"2013\"", Value(false)}, {"hit_yymd >= \"2013\"", Value(true)},
      {"hit_yymd <= \"20131215\"", Value(true)}, {"\"\xE9\" > \"z\"", Value(true)},
      // long texts: the same rules past the first few characters
      {"\"abcdefghijklmnopqrstu\xE9\" > \"abcdefghijklmnopqrstuz\"", Value(true)},
      {"\"abcdefghijklmnopqrstuvwxyz1\" = \"abcdefghijklmnopqrstuvwxyz\"", Value(true)},
      {"\"abcdefghijklmnopqrstuvwxyz\" = \"abcdefghijklmnopqrstuvwxyz1\"", Value(false)},
      {"\"abcdefghijklmnopqrstuvwxyz1\" == \"abcdefghijklmnopqrstuvwxyz\"", Value(false)},
      {"amt = 1234.5", Value(true)}, {"0.1 + 0.2 = 0.3", Value(true)}, {"qty < 3", Value(false)},
      {"paid > nodate", Value(true)}, {"ok = .T.", Value(true)},
      // containment and logic
      {"\"E\" $ comms", Value(true)}, {"\"X\" $ comms", Value(false)}, {"\"\" $ comms", Value(false)},
      {"aok$[ynd]", Value(false)}, {"\"y\" $ [ynd]", Value(true)},
      {"ccode = \"AU\" .and. \"E\" $ comms .and. aok = \"Y\"", Value(true)},
      {"ccode = \"NZ\" or aok = \"Y\"", Value(true)}, {"ccode = \"AU\" and not aok = \"Y\"", Value(false)},
      {"!ccode = \"NZ\"", Value(true)}, {".not. .t. .or. .t.", Value(true)}, {"ok.and.!ok", Value(false)},
      {"[/AB] $ [/]+mcode+[/]", Value(true)},
      // short-circuit: the right side is not evaluated
      {".F. .and. nosuch = 1", Value(false)}, {".T. .or. 1/0 = 1", Value(true)},
      // text functions, with abbreviations
      {"LEFT(mcode, 3)", Value("ABC")}, {"left(mcode, 0)", Value("")}, {"left(mcode, 99)", Value("ABC123")},
      {"RIGHT(mcode, 2)", Value("23")}, {"righ(hit_yymd, 4)", Value("1215")},
      {"SUBSTR(hit_yymd, 5, 2)", Value("12")}, {"subs(hit_yymd, 7)", Value("15")},
      {"substr(mcode, 9, 2)", Value("")}, {"substr(mcode, -2)", Value("23")},
      {"UPPER(\"aB\xE9z\")", Value("AB\xE9Z")}, {"lower(ccode)", Value("au")},
      {"TRIM(pcode) + \"|\"", Value("2000|")}, {"rtrim(\"  a  \")", Value("  a")},
      {"LTRIM(\"  a  \")", Value("a  ")}, {"alltrim(\"  a  \")", Value("a")}, {"allt(addr2)", Value("Sydney")},
      {"LEN(name)", Value(40)}, {"len(trim(name))", Value(11)}, {"len(m_cats)", Value(3)},
      {"AT(\"b\", \"abcb\")", Value(2)}, {"RAT(\"b\", \"abcb\")", Value(4)}, {"at(\"\", \"abc\")", Value(0)},
      {"SPACE(3)", Value("   ")}, {"REPLICATE(\"ab\", 3)", Value("ababab")}, {"repl(\"x\", -1)", Value("")},
      {"PADL(\"7\", 3, \"0\")", Value("007")}, {"PADR(\"ab\", 4)", Value("ab  ")}, {"padc(\"a\", 4, \"*\")", Value("*a**")},
      {"padl(\"abcd\", 2)", Value("cd")}, {"padr(\"abcd\", 2)", Value("ab")},
      {"STRTRAN(addr1, \"@\", \"\")", Value("12 High St         ")}, {"strt(\"a-b-c\", \"-\", \"+\")", Value("a+b+c")},
      {"STUFF(\"abcdef\", 2, 3, \"XY\")", Value("aXYef")}, {"CHR(65)", Value("A")}, {"ASC(\"a\")", Value(97)},
      {"ISUPPER(\"Ab\")", Value(true)}, {"islower(\"Ab\")", Value(false)}, {"isalpha(\"1\")", Value(false)},
      {"isdigit(\"1a\")", Value(true)},
      // the N&A locality key
      {"ccode + left(ltrim(upper(strtran(addr2 + addr1, \"@\", \"\"))), 20) + mcode",
       Value("AUSYDNEY  12 HIGH ST  ABC123")},
      // numbers
      {"STR(amt, 12, 2)", Value("     1234.50")}, {"str(42)", Value("        42")}, {"str(recno(), 6)", Value("    42")},
      {"STR(2.675, 5, 2)", Value(" 2.68")}, {"str(-2.5, 4)", Value("  -3")}, {"str(-0.001, 5, 2)", Value(" 0.00")},
      {"str(12345, 4)", Value("****")}, {"str(99.99, 5, 1)", Value("100.0")}, {"str(999.96, 5, 1)", Value("*****")},
      {"VAL(\" 12.5abc\")", Value(12.5)}, {"val(\"abc\")", Value(0)}, {"val(\"-3\")", Value(-3)},
      {"INT(-7.9)", Value(-7)}, {"int(7.9)", Value(7)}, {"ROUND(2.345, 2)", Value(2.35)}, {"round(1250, -2)", Value(1300)},
      {"ABS(-3)", Value(3)}, {"MOD(-7, 3)", Value(2)}, {"MIN(3, 2)", Value(2)}, {"MAX(\"a\", \"b\")", Value("b")},
      {"max(paid, nodate)", Value(Date::from_ymd(2014, 2, 28))},
      // dates
      {"DATE()", Value(Date::from_ymd(2014, 1, 5))}, {"YEAR(paid)", Value(2014)}, {"MONTH(paid)", Value(2)},
      {"DAY(paid)", Value(28)}, {"DOW(date())", Value(1)}, {"CDOW(date())", Value("Sunday")},
      {"CMONTH(paid)", Value("February")}, {"DTOS(paid)", Value("20140228")}, {"dtos(nodate)", Value("        ")},
      {"DTOC(paid)", Value("02/28/2014")}, {"CTOD(\"02/28/2014\")", Value(Date::from_ymd(2014, 2, 28))},
      {"ctod(\"02/30/2014\")", Value(Date())}, {"ctod(\"12/31/97\")", Value(Date::from_ymd(1997, 12, 31))},
      // any type
      {"BETWEEN(hit_yymd, \"20130101\", \"20131231\")", Value(true)}, {"betw(qty, 4, 9)", Value(false)},
      {"betwee(\"m\", \"a\", \"z\")", Value(true)},
      {"IIF(aok = \"Y\", \"yes\", 1/0)", Value("yes")}, {"iif(.f., 1, 2)", Value(2)},
      {"EMPTY(\"   \")", Value(true)}, {"empty(0)", Value(true)}, {"empt(nodate)", Value(true)},
      {"empty(ccode)", Value(false)}, {"empty(.f.)", Value(true)},
      // texts as the condition translator writes them
      {"left (hit_yymd,4) = [2013]", Value(true)}, {"righ(hit_yymd,4) >= [1201]", Value(true)},
      {"SUBSTR(hit_yymd,5,2) = [12]", Value(true)},
      {"BETWEEN(na.hit_yymd, [19970101], [99999999])", Value(true)},
      {"aok = \"Y\" or aok$[ynd]", Value(true)},
      // the record
      {"RECNO()", Value(42)}, {"recn()", Value(42)}, {"DELETED()", Value(false)}, {"dele()", Value(false)},
      {"mcode + str(recno(), 6)", Value("ABC123    42")},
  };
  for (const auto& c : cases) {
    // Names the expression in each failure reported inside this round, since all rows share the
    // same checks.
    SCOPED_TRACE(c.text);
    Value got;
    try {
      got = Expr::compile(c.text).eval(env);
    } catch (const ExprError& e) {
      // An unexpected error fails this row only; the loop goes on, so one run reports all the
      // broken rows.
      ADD_FAILURE() << e.what();
      continue;
    }
    // The type is checked on its own, so a result of the wrong type is reported as such and not
    // just as unequal.
    EXPECT_EQ(got.type(), c.want.type());
    // Numbers are compared to within a few units in the last place, because results such as
    // round(2.345, 2) need not have the same bits as the literal 2.35.
    if (got.is_number() && c.want.is_number()) {
      EXPECT_DOUBLE_EQ(got.number(), c.want.number());
    } else {
      // The message shows the result's text only when it is one; for other types it gives the type
      // letter.
      EXPECT_TRUE(got == c.want) << (got.is_text() ? "got \"" + got.text() + "\"" : std::string("got type ") + got.type());
    }
  }
}

// The letter 'U' stands for every way of having no usable type: an unknown name, a division by
// zero, a type fault, a whole array as the result, and a text that does not parse, the empty one
// included.
TEST(Expr, ReportsTypesWithoutEvaluatingTwice) {
  const MapEnv env = sample_record();
  const std::vector<std::pair<const char*, char>> cases = {
      {"mcode", 'C'}, {"amt * 2", 'N'}, {"paid", 'D'}, {"ok", 'L'}, {"ccode = \"AU\"", 'L'},
      {"nosuch", 'U'}, {"1/0", 'U'}, {"\"a\" + 1", 'U'}, {"m_cats", 'U'}, {"(", 'U'}, {"", 'U'},
      {"dtos(paid) + mcode", 'C'},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(type_of(text, env), want);
  }
  // A default-constructed Expr has nothing to evaluate and must answer 'U' instead of throwing.
  EXPECT_EQ(Expr().type(env), 'U');
}

TEST(Expr, ErrorsCarryClearMessages) {
  const MapEnv env = sample_record();
  // Each row gives the start of the message a user would see. The lookup rows mark the limits of
  // abbreviation: "le" is too short to stand for LEFT, and "lefts" is longer than the name it
  // resembles. Argument numbers in the messages count from 1.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"ccode = ", "Syntax error at end of expression"},
      {"ccode = = 1", "Syntax error at \"= 1\""},
      {"(1 + 2", "Syntax error at end of expression"},
      {"1 + 2)", "Syntax error at \")\""},
      {"\"abc", "Syntax error: text not closed"},
      {"[abc", "Syntax error: text not closed"},
      {"a @ b", "Syntax error at \"@ b\""},
      {"left(mcode 3)", "Syntax error at \"3)\""},
      {"xyz", "Unknown field or variable: xyz"},
      {"ctry->xyz", "Unknown field or variable: ctry->xyz"},
      {"m->ccode", "Unknown field or variable: ccode"},
      {"foo(1)", "Unknown function: foo"},
      {"le(mcode, 1)", "Unknown function: le"},
      {"lefts(mcode, 1)", "Unknown function: lefts"},
      {"system(\"rm -rf /\")", "Unknown function: system"},
      {"left(mcode)", "Wrong number of arguments to LEFT()"},
      {"date(1)", "Wrong number of arguments to DATE()"},
      {"\"a\" + 1", "Type mismatch: C + N"},
      {"ccode = 1", "Type mismatch: C = N"},
      {"1 $ \"a\"", "Type mismatch: N $ C"},
      {"ccode .and. ok", "Type mismatch: .AND. C"},
      {"-ccode", "Type mismatch: - C"},
      {"paid + paid", "Type mismatch: D + D"},
      {"left(amt, 2)", "Type mismatch in argument 1 of LEFT()"},
      {"str(\"1\")", "Type mismatch in argument 1 of STR()"},
      {"iif(1, 2, 3)", "Type mismatch"},
      {"1/0", "Division by zero"},
      {"5 % 0", "Division by zero"},
      {"mod(5, 0)", "Division by zero"},
      {"space(100000)", "Text too long in SPACE()"},
      {"10 ^ 400", "Numeric overflow"},
      {"m_cats[4]", "Array subscript out of range: m_cats"},
      {"mcode[1]", "Not an array: mcode"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    try {
      Expr::compile(text).eval(env);
      // Reached only when neither compiling nor evaluating threw, which is a failure for every row
      // here.
      ADD_FAILURE() << "no error";
    } catch (const ExprError& e) {
      // Searching backwards from position 0 can match only at the start, so this tests for a
      // prefix: a row may give just the opening words, as the IIF one does with "Type mismatch".
      EXPECT_EQ(std::string(e.what()).rfind(want, 0), 0u) << "got: " << e.what();
    }
  }
}

TEST(Expr, TestRequiresALogical) {
  const MapEnv env = sample_record();
  EXPECT_TRUE(Expr::compile("aok = \"Y\"").test(env));
  // aok holds the text "Y", which must not pass for a logical true.
  EXPECT_THROW(Expr::compile("aok").test(env), ExprError);
}

// A plus sign before a text is a sign without effect (sort orders that begin with "&" read as
// "+"); before a logical or date it is still a type fault.
TEST(Expr, PlusBeforeATextLeavesIt) {
  // A sign is judged by the type of its operand: plus leaves a text or a number as it is, while a
  // logical after plus and a text after minus give no type.
  const MapEnv env = sample_record();
  EXPECT_EQ(evaluate("+aok", env), Value("Y"));
  EXPECT_EQ(evaluate("+ccode+mcode", env), Value("AUABC123"));
  EXPECT_EQ(evaluate("+amt", env), Value(1234.5));
  EXPECT_EQ(type_of("+ok", env), 'U');
  EXPECT_EQ(type_of("-aok", env), 'U');
}

// Whether an expression calls a function is read from its parsed form, not from its text.
TEST(Expr, CallsIsReadFromTheParsedForm) {
  // The flag tells whether the text really calls DELETED(). The rows marked false carry the same
  // letters inside quoted or bracketed texts, where a plain search of the source would be misled.
  struct Calls {
    const char* text;
    bool deleted;
  } cases[] = {
      {"dele()", true},
      {"DELETED() .or. aok = \"Y\"", true},
      {"aok = \"Y\" .and. .not. delet()", true},
      {"iif(aok = \"Y\", .f., deleted())", true},  // never reached on this record: still a call
      {"\"DELE()\" $ name", false},
      {"upper(name) = \"DELE\" .and. \"()\" $ name", false},
      {"[dele()] = aok", false},
  };
  // The question is asked with the full name while the rows use "dele", "delet" and "DELETED", so
  // the match has to be on the function and not on its spelling.
  for (const Calls& c : cases) EXPECT_EQ(Expr::compile(c.text).calls("deleted"), c.deleted) << c.text;
  EXPECT_TRUE(Expr::compile("left(name, 2) = \"Sm\"").calls("LEFT"));
  // Asking about a name that is no function answers false and does not throw.
  EXPECT_FALSE(Expr::compile("name").calls("nosuchfunction"));
  // An empty Expr has no parsed form to walk, and must answer false too.
  EXPECT_FALSE(Expr().calls("deleted"));
}

TEST(Expr, FunctionNamesAbbreviateToFourLetters) {
  // STR, AT, DATE and DTOS are complete names and are found as such, whatever their length. "str"
  // must give STR although STRTRAN begins with the same letters.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"righ", "RIGHT"}, {"subs", "SUBSTR"}, {"SUBST", "SUBSTR"}, {"betw", "BETWEEN"},
      {"BETWEE", "BETWEEN"}, {"dele", "DELETED"}, {"repl", "REPLICATE"}, {"str", "STR"},
      {"strt", "STRTRAN"}, {"at", "AT"}, {"date", "DATE"}, {"dtos", "DTOS"},
  };
  for (const auto& [typed, full] : cases) {
    const FnInfo* f = find_function(typed);
    // Stops the test here when the lookup fails, because the next line reads through the pointer.
    ASSERT_NE(f, nullptr) << typed;
    EXPECT_STREQ(f->name, full);
  }
  // Refused for different reasons: "rig", "sub", "is" and the empty name are under four letters
  // and no full name, "righte" and "substrx" run on past or away from a name, and "isa1" has four
  // characters that begin none.
  for (const char* bad : {"rig", "sub", "righte", "substrx", "is", "isa1", ""}) EXPECT_EQ(find_function(bad), nullptr) << bad;
  // No four-letter abbreviation is shared by two functions.
  for (const auto& f : all_functions()) {
    // The lookup returns null for an abbreviation that fits two names, so adding a function whose
    // first four letters clash with another's fails here. Names shorter than four letters have no
    // abbreviation and are skipped.
    const std::string four = std::string(f.name).substr(0, 4);
    if (four.size() == 4) {
      EXPECT_NE(find_function(four), nullptr) << four;
    }
  }
}

TEST(ExprTexts, TheScannerEndsEachTextWhereTheParserDoes) {
  // The end is one past the closing character: in left("a]b", 1) the text opens at 5 and closes at
  // 9, so the end is 10. The bracket inside does not close it, as it is of another kind.
  struct Case { const char* s; size_t pos; size_t end; } cases[] = {
      {"\"ab\" + x", 0, 4},
      {"x = 'it''s'", 4, 8},        // no escapes: the second quote ends the text
      {"[a\"b'c] $ name", 0, 7},   // other quotes inside a bracket text are plain characters
      {"left(\"a]b\", 1)", 5, 10},
      {"'never closed", 0, std::string::npos},
      {"[open", 0, std::string::npos},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_end(c.s, c.pos), c.end) << c.s;
    if (c.end != std::string::npos) {  // the text the parser reads is the same
      // Leaves out the opening and closing characters: from 5 to 10 that is 3 characters starting
      // at 6, a]b.
      std::string inner = std::string(c.s).substr(c.pos + 1, c.end - c.pos - 2);
      // Cuts out just the piece the scanner found and lets the parser read it; if the two
      // disagreed on the end, this would throw or give another text.
      EXPECT_EQ(evaluate(std::string(c.s).substr(c.pos, c.end - c.pos), MapEnv{}).text(), inner) << c.s;
    }
  }
  for (char c : std::string("\"'[")) EXPECT_TRUE(opens_text(c)) << c;
  // A closing bracket ends a text but never opens one.
  for (char c : std::string("]()x ")) EXPECT_FALSE(opens_text(c)) << c;
}

TEST(Numbers, StrFormsAsThePlatformDoes) {
  // The columns are number, width, decimals and result. A number too wide for its field fills it
  // with asterisks, the minus sign counting as a character: -10 in width 2 gives "**". Halves
  // round away from zero, and 1.005 must give 1.01 even though its binary value lies slightly
  // below the half. A width of 0 gives an empty text.
  const std::vector<std::tuple<double, int, int, const char*>> cases = {
      {0, 3, 0, "  0"}, {5, 1, 0, "5"}, {10, 1, 0, "*"}, {-1, 2, 0, "-1"}, {-10, 2, 0, "**"},
      {1.005, 6, 2, "  1.01"}, {1234567.891, 12, 2, "  1234567.89"}, {0.5, 3, 0, "  1"},
      {-0.5, 3, 0, " -1"}, {1e300, 10, 0, "**********"}, {3, 0, 0, ""},
  };
  for (const auto& [n, len, dec, want] : cases) EXPECT_EQ(str_number(n, len, dec), want) << n;
}

// An environment with slots, counting how often names are resolved.
class SlotEnv : public Env {
 public:
  // Mutable because slot(), which counts here, is a const method.
  mutable int resolved = 0;
  // Must not be 0, which would tell the evaluator that there are no slots. The test changes it to
  // announce a new layout.
  uint64_t id = 1;
  std::string ccode = "AU";
  // With a layout id on offer the evaluator has to go through slot() and field_at(), so a lookup
  // by name is itself a failure.
  std::optional<Value> field(const std::string&, const std::string&) const override {
    ADD_FAILURE() << "slot environment asked by name";
    return std::nullopt;
  }
  uint64_t layout_id() const override { return id; }
  // Counts misses as well as hits, so the test can see that a -1 answer is remembered too.
  int slot(const std::string& alias, const std::string& name) const override {
    ++resolved;
    return alias.empty() && name == "ccode" ? 0 : -1;
  }
  std::optional<Value> field_at(int slot) const override {
    if (slot == 0) return Value(ccode);
    return std::nullopt;
  }
  // lvar is no field, so the evaluator must come here after slot() has answered -1.
  std::optional<Value> variable(const std::string& name) const override {
    if (name == "lvar") return Value(1.0);
    return std::nullopt;
  }
};

TEST(Expr, ResolvesFieldSlotsOncePerLayout) {
  SlotEnv env;
  const Expr e = Expr::compile("ccode = \"AU\" .and. lvar = 1");
  // All rounds use the same Expr, because the remembered slots belong to it.
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(e.test(env));
  EXPECT_EQ(env.resolved, 2);  // ccode and lvar (not a field), each once
  // Only the value changes and the layout id stays, so the result must follow the record at once:
  // slots may be kept, values may not.
  env.ccode = "NZ";
  EXPECT_FALSE(e.test(env));
  env.id = 2;  // a new layout: names are resolved afresh (lvar is not reached)
  EXPECT_FALSE(e.test(env));
  // The two lookups from before plus one for ccode. With "NZ" the left side of .and. is false, so
  // lvar is not looked up under the new id.
  EXPECT_EQ(env.resolved, 3);
}

// Fields of one fixed-width record, offered by slot, with or without text views.
class RecordEnv : public Env {
 public:
  bool views = true;
  // Laid out by the offsets and lengths below: mcode takes characters 0 to 5, aok 6, ccode 7 and
  // 8, comms 9 to 15. A replacement must keep the 16 characters.
  std::string rec = "ABC123YAUAEN    ";
  double amt = 12.5;
  // Goes through the same slots, so access by name and by slot cannot give different values.
  std::optional<Value> field(const std::string& alias, const std::string& name) const override {
    const int s = slot(alias, name);
    return s < 0 ? std::nullopt : field_at(s);
  }
  // Turning views on or off has to change the id, because the evaluator remembers a false answer
  // from text_at() for as long as the id stays the same.
  uint64_t layout_id() const override { return views ? 11 : 12; }
  int slot(const std::string& alias, const std::string& name) const override {
    if (!alias.empty()) return -1;
    // The bound must match the number of entries in kNames.
    for (int i = 0; i < 5; ++i)
      if (name == kNames[i]) return i;
    return -1;
  }
  std::optional<Value> field_at(int s) const override {
    // amt is kept outside the record text, so it is answered before the offset tables are used.
    if (s == 4) return Value(amt);
    return Value(rec.substr(kOff[s], kLen[s]));
  }
  // Refuses amt, which is no text, and refuses every slot when views are off; the evaluator then
  // falls back on field_at().
  bool text_at(int s, std::string_view& out) const override {
    if (!views || s == 4) return false;
    // The view points into rec, so it lasts only until rec is changed. Calling substr on the view,
    // not on the string, avoids a copy that would be gone on return.
    out = std::string_view(rec).substr(kOff[s], kLen[s]);
    return true;
  }

 private:
  // The three arrays run in parallel and the slot number is the index into each. The zeros for amt
  // are never read.
  static constexpr const char* kNames[] = {"mcode", "aok", "ccode", "comms", "amt"};
  static constexpr int kOff[] = {0, 6, 7, 9, 0};
  static constexpr int kLen[] = {6, 1, 2, 7, 0};
};

TEST(Expr, TextViewsGiveTheSameAnswers) {
  // The last row names an unknown variable on purpose: aok is "Y", so the left side of .or. is
  // true and the right side must not be evaluated, with views or without.
  const std::vector<std::pair<const char*, bool>> cases = {
      {"ccode = \"AU\" .and. \"E\" $ comms .and. aok = \"Y\"", true},
      {"ccode = \"A\"", true}, {"ccode == \"A\"", false}, {"\"A\" = ccode", false},
      {"mcode >= \"ABC2\"", false}, {"mcode < [ABD]", true}, {"comms $ \"xAEN    x\"", true},
      {"ccode # mcode", true}, {"amt > 12 .and. left(mcode, 1) = \"A\"", true},
      {"!(aok = \"N\") .or. nosuch", true},
  };
  RecordEnv env;
  for (const auto& [text, want] : cases) {
    const Expr e = Expr::compile(text);
    // The same Expr goes from views to none and back, so anything it remembered under one layout
    // id must be dropped when the other appears.
    for (bool views : {true, false, true}) {
      env.views = views;
      EXPECT_EQ(e.test(env), want) << text << (views ? " with views" : " without views");
    }
  }
  // aok becomes "N" and ccode "NZ" while the layout id stays as it was, so a new record under a
  // known layout must be read afresh.
  env.rec = "ABC123NNZAEN    ";
  EXPECT_FALSE(Expr::compile(cases[0].first).test(env));
  // A number to the left of $ must still be a type fault when the other side could be read as a
  // view.
  EXPECT_THROW(Expr::compile("amt $ ccode").test(env), ExprError);
}

}  // namespace
}  // namespace krev::expr
