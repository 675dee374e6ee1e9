#include "query/condition.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "support/driver.h"
#include "ui/app.h"
#include "platform/value/date_forms.h"

namespace krev::query {
namespace {

using test::working_vars;

RewrittenCondition rewrite(const std::string& typed, const Vars& vars) {
  return rewrite_date_names(typed, [&vars](const std::string& d) { return krevyymd(vars, Value(d)); });
}

struct Case {
  const char* typed;
  const char* rewritten;
  bool fault;
};

void check_cases(const std::vector<Case>& cases, const Vars& vars) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const RewrittenCondition r = rewrite(c.typed, vars);
    EXPECT_EQ(r.text, c.rewritten);
    EXPECT_EQ(r.dates_fault, c.fault);
  }
}

// Each rule with its example and a counter-example that the rule must not take.
TEST(ConditionRewrite, EveryRuleWithExampleAndCounterExample) {
  check_cases(
      {
          // A literal compared after the name; apostrophes and non-literals are reported.
          {"dmy = [15jan97]", "yymd = [19970115]", false},
          {"HIT_DMY>=\"01jan97\"", "HIT_yymd>=\"19970101\"", false},
          {"dmy=[15jan97]", "yymd=[19970115]", false},
          {"dmy = '15jan97'", "dmy = '15jan97'", true},
          {"hit_dmy > m_dmmy", "hit_dmy > m_dmmy", true},
          {"dmy = [15jan1997]", "dmy = [15jan1997]", true},
          // A literal compared before the name.
          {"[15jan97] <= hit_dmy", "[19970115] <= hit_yymd", false},
          {"[15jan97] hit_dmy", "[15jan97] hit_dmy", true},
          // BETWEEN, in all its spellings, with two full dates.
          {"BETWEEN(hit_dmy, [01jan97], [31dec97])", "BETWEEN(hit_yymd, [19970101], [19971231])",
           false},
          {"betw(from_dmy,\"01jan97\",\"9999999\")", "betw(from_yymd,\"19970101\",\"99999999\")",
           false},
          {"Betwee(dmy, [01jan97], [15jan9])", "Betwee(dmy, [01jan97], [15jan9])", true},
          // LEFT 5 and 2.
          {"LEFT(dmy,5) = [28feb]", "righ(yymd,4) = [0228]", false},
          {"LEFT(dmy,5) = [29feb]", "righ(yymd,4) = []", true},
          {"LEFT(dmy,2) = [05]", "righ(yymd,2) = [05]", false},
          {"LEFT(dmy,3) = [05o]", "LEFT(dmy,3) = [05o]", true},
          {"LEFT(dmy,5) = [15ja]", "righ(dmy,4) = [15ja]", true},
          {"[28feb] = LEFT(dmy,5)", "[0228] = righ(yymd,4)", false},
          // RIGHT and RIGH: the function word keeps its length.
          {"RIGHT(pd_to_dmy,5) = [oct97]", "left (pd_to_yymd,6) = [199710]", false},
          {"RIGH(dmy,2) = [97]", "left(yymd,4) = [1997]", false},
          {"RIGHT(dmy,4) = [ct97]", "RIGHT(dmy,4) = [ct97]", true},
          {"RIGHT(dmy,5) = [xyz97]", "left (yymd,6) = []", true},
          // SUBSTR, every pair of its table, and a pair outside it.
          {"SUBSTR(from_dmy,3,3) = [oct]", "SUBSTR(from_yymd,5,2) = [10]", false},
          {"SUBS(dmy,1,2) = [05]", "SUBS(yymd,7,2) = [05]", false},
          {"subst(dmy,1,5) = [05oct]", "subst(yymd,5,4) = [1005]", false},
          {"SUBSTR(dmy,3,5) = [oct97]", "SUBSTR(yymd,1,6) = [199710]", false},
          {"SUBSTR(dmy,6,2) = [97]", "SUBSTR(yymd,1,4) = [1997]", false},
          {"[oct] $ SUBSTR(dmy,3,3)", "[10] $ SUBSTR(yymd,5,2)", false},
          {"SUBSTR(dmy,2,2) = [5o]", "SUBSTR(dmy,2,2) = [5o]", true},
          {"SUBSTR(dmy,3,3) = [xyz]", "SUBSTR(yymd,5,2) = []", true},
          // Sort-order uses: alone or joined by plus signs and ampersands.
          {"cat+dmy", "cat+yymd", false},
          {"dmy", "yymd", false},
          {"cat+dmy+mcode", "cat+yymd+mcode", false},
          {"LEFT(dmy,5)&mcode", "righ(yymd,4)&mcode", false},
          {"Pd_To_Dmy&cat", "Pd_To_yymd&cat", false},
          {"aok = [Y] AND dmy", "aok = [Y] AND dmy", true},
          {"LEFT(dmy,5) > mcode", "righ(dmy,4) > mcode", true},
      },
      working_vars());
}

TEST(ConditionRewrite, OpenEndsOfEachPart) {
  check_cases(
      {
          {"BETWEEN(dmy, [01jan97], [.......])", "BETWEEN(yymd, [19970101], [99999999])", false},
          {"dmy < [999....]", "yymd < [99999999]", false},
          {"dmy < [9999999]", "yymd < [99999999]", false},
          {"dmy < [9.9....]", "yymd < []", true},
          {"LEFT(dmy,5) <= [.....]", "righ(yymd,4) <= [9999]", false},
          {"LEFT(dmy,5) <= [99999]", "righ(yymd,4) <= [9999]", false},
          {"LEFT(dmy,2) <= [..]", "righ(yymd,2) <= [99]", false},
          {"SUBSTR(dmy,3,3) <= [999]", "SUBSTR(yymd,5,2) <= [99]", false},
          {"RIGHT(dmy,5) <= [.....]", "left (yymd,6) <= [999999]", false},
          {"RIGHT(dmy,2) <= [..]", "left (yymd,4) <= [9999]", false},
          {"RIGHT(dmy,2) <= [99]", "left (yymd,4) <= [1999]", false},  // 99 is a year
      },
      working_vars());
}

TEST(ConditionRewrite, TwoDigitYearsFollowTheWorkingDate) {
  check_cases({{"dmy > [15jan30]", "yymd > [19300115]", false},
               {"dmy > [15jan24]", "yymd > [20240115]", false},
               {"dmy > [15jan25]", "yymd > [19250115]", false}},
              working_vars("20140601"));
  check_cases({{"dmy > [15jan30]", "yymd > [20300115]", false}}, working_vars("20250101"));
}

TEST(ConditionRewrite, TrailingAmpersandAndBlanks) {
  check_cases({{"mcode&", "mcode", false},
               {"mcode & ", "mcode", false},
               {"mcode&&", "mcode&", false},
               {"cat+dmy &  ", "cat+yymd", false},
               {"", "", false},
               {"   ", "", false},
               {"&", "", false}},
              working_vars());
}

TEST(ConditionRewrite, WordsAreCutAsTheLanguageCutsThem) {
  check_cases(
      {
          // A point inside a name ends the word: the alias prefix stays, the name is rewritten.
          {"na.hit_dmy > [01jan97]", "na.hit_yymd > [19970101]", false},
          // .AND. is one unrecorded word and does not hide its neighbours.
          {"dmy = [15jan97] .AND. hit_dmy = [01feb97]", "yymd = [19970115] .AND. hit_yymd = [19970201]",
           false},
          // Several date names, each rewritten where the earlier rewrites moved it.
          {"BETWEEN(dmy,[01jan97],[31dec97]) .and. LEFT(hit_dmy,2)=[01] .and. [oct] $ SUBSTR(from_dmy,3,3)",
           "BETWEEN(yymd,[19970101],[19971231]) .and. righ(hit_yymd,2)=[01] .and. [10] $ SUBSTR(from_yymd,5,2)",
           false},
          // Other fields that merely contain the letters are no date names.
          {"xdmy = [15jan97] .and. dmy_x = [a]", "xdmy = [15jan97] .and. dmy_x = [a]", false},
          // Literals may hold blanks and other date names.
          {"note $ [dmy = x] .or. dmy = [15jan97]", "note $ [dmy = x] .or. yymd = [19970115]", false},
      },
      working_vars());
}

// A date name that the rules cannot reach is reported instead of being left in showing form.
TEST(ConditionRewrite, UnreachableDateNamesAreReported) {
  std::string prefix;  // 15 repeats of three recorded words: "=", "[A]", "AND"
  for (int i = 0; i < 15; ++i) prefix += "cen=[A] AND ";
  std::string short_prefix;
  for (int i = 0; i < 14; ++i) short_prefix += "cen=[A] AND ";
  std::string many;  // more words than the list was made for, and no date name
  for (int i = 0; i < 30; ++i) many += "cen=[A] AND ";
  many += "aok=[Y]";
  check_cases(
      {
          {"[15jan97]#dmy", "[15jan97]#dmy", true},
          {"aok=[Y] .and. #HIT_DMY", "aok=[Y] .and. #HIT_DMY", true},
          {"[15jan97] # dmy", "[19970115] # yymd", false},
          {"cen = [A] .or. dmy]", "cen = [A] .or. dmy]", true},
          {".dmy = [15jan97]", ".dmy = [15jan97]", true},
          {"dmy#[15jan97]", "yymd#[19970115]", false},
          // The 43rd recorded word is examined, the 46th is not.
          {(short_prefix + "dmy = [15jan97]").c_str(), (short_prefix + "yymd = [19970115]").c_str(),
           false},
          {(prefix + "dmy = [15jan97]").c_str(), (prefix + "dmy = [15jan97]").c_str(), true},
          {("dmy = [15jan97] AND " + many).c_str(), ("yymd = [19970115] AND " + many).c_str(), false},
          {many.c_str(), many.c_str(), false},
      },
      working_vars());
}

TEST(ConditionRewrite, UnbalancedLiteralsAreNeverRewritten) {
  check_cases(
      {
          {"dmy = [15jan97", "dmy = [15jan97", true},
          {"dmy = \"15jan97", "dmy = \"15jan97", true},
          {"dmy = [15jan9]]", "dmy = [15jan9]]", true},
          // Unbalanced parentheses are the evaluator's to refuse; the dates are rewritten.
          {"LEFT(dmy,5 = [28feb]", "righ(yymd,4 = [0228]", false},
      },
      working_vars());
}

TEST(ConditionRewrite, NotesTellWhatChangedAndWhatWasReported) {
  const RewrittenCondition ok = rewrite("LEFT(dmy,5) = [28feb]", working_vars());
  ASSERT_EQ(ok.notes.size(), 4u);
  EXPECT_EQ(ok.notes[0].typed, "LEFT");
  EXPECT_EQ(ok.notes[0].result, "righ");
  EXPECT_EQ(ok.notes[3].typed, "dmy");
  EXPECT_EQ(ok.notes[3].result, "yymd");
  EXPECT_EQ(ok.notes[3].position, 6);

  const RewrittenCondition bad = rewrite("aok = 'Y' AND dmy", working_vars());
  ASSERT_EQ(bad.notes.size(), 1u);
  EXPECT_EQ(bad.notes[0].position, 15);
  EXPECT_EQ(bad.notes[0].typed, "dmy");
  EXPECT_EQ(bad.notes[0].result, "");
}

// Whatever is typed, the rewriting returns a right-trimmed text and never throws.
TEST(ConditionRewrite, AnyTextIsAnswered) {
  const Vars vars = working_vars();
  const std::string alphabet = "dmyDMY_hit0123459[]\"'()#$=<>!&+.,- abcLEFTRIGHSUBTWN";
  const std::vector<std::string> pieces = {"dmy", "hit_dmy", "LEFT(", "RIGHT(", "SUBSTR(",
                                           "BETWEEN(", "[15jan97]", "[28feb]", ",5)", ",3,3)"};
  std::mt19937 rng(7);
  for (int round = 0; round < 3000; ++round) {
    std::string s;
    const int len = static_cast<int>(rng() % 60);
    for (int i = 0; i < len; ++i) {
      if (rng() % 4 == 0) s += pieces[rng() % pieces.size()];
      else s += alphabet[rng() % alphabet.size()];
    }
    RewrittenCondition r;
    ASSERT_NO_THROW(r = rewrite(s, vars)) << s;
    if (!r.text.empty()) {
      EXPECT_NE(r.text.back(), ' ') << s;
    }
  }
}

TEST(ConditionErrs, DatesIsAddedOnceAndOnlyToACallersList) {
  struct ErrsCase {
    std::optional<std::string> before;
    std::optional<std::string> after;
  };
  for (const ErrsCase& c : std::vector<ErrsCase>{{std::nullopt, std::nullopt},
                                                 {"", "dates, "},
                                                 {"dates, ", "dates, "},
                                                 {"content, ", "content, dates, "}}) {
    Vars v;
    if (c.before) v.set("errs", *c.before);
    add_to_errs(v, "dates, ");
    EXPECT_EQ(v.has("errs"), c.after.has_value());
    if (c.after) {
      EXPECT_EQ(v.text("errs"), *c.after);
    }
  }
}

// ---- Trying a rewritten text ---------------------------------------------------------------

TEST(ConditionTest, TypeLettersOverEachTableKind) {
  Vars vars = working_vars();
  vars.set("m_day", Date::from_ymd(2014, 6, 1));
  struct TypeCase {
    TableKind kind;
    const char* expression;
    char letter;
  };
  for (const TypeCase& c : std::vector<TypeCase>{
           {TableKind::na, "", 'E'},
           {TableKind::na, "    ", 'E'},
           {TableKind::na, "mcode+name", 'C'},
           {TableKind::na, "aok = [Y] .and. [E] $ comms", 'L'},
           {TableKind::na, "na.hit_yymd > [19970101]", 'L'},
           {TableKind::na, "righ(hit_yymd,4) = [0228]", 'L'},
           {TableKind::na, "nofield = [x]", 'U'},
           {TableKind::na, "rate > 0", 'U'},
           {TableKind::na, "m_day", 'U'},  // date-valued expressions
           {TableKind::na, "DATE()", 'U'},
           {TableKind::na, "LEFT(mcode", 'U'},
           {TableKind::na, "[abc", 'U'},
           {TableKind::tran, "rate * 2", 'N'},
           {TableKind::tran, "tot_amt > 10 .and. cat = [A]", 'L'},
           {TableKind::tran, "BETWEEN(pd_to_yymd, [19970101], [99999999])", 'L'},
           {TableKind::tran, "tr.from_yymd", 'C'},
           {TableKind::tran, "amt > 0", 'U'},
           {TableKind::pr, "amt < 0 .or. eff = [/]", 'L'},
           {TableKind::pr, "dmy", 'C'},
           {TableKind::notes, "[patron] $ note", 'L'},
           {TableKind::notes, "mcode+yymd", 'C'},
           {TableKind::notes, "name = [x]", 'U'},
       }) {
    SCOPED_TRACE(c.expression);
    BlankRecord record(c.kind, &vars);
    OneRecordTable table(record);
    EXPECT_EQ(krevtst2(c.expression, table), c.letter);
  }
}

TEST(ConditionTest, SortOrdersReadAmpersandAsPlus) {
  BlankRecord record(TableKind::tran);
  OneRecordTable table(record);
  EXPECT_EQ(sequence_for_test("cat&mcode+pd_to_yymd"), "cat+mcode+pd_to_yymd");
  EXPECT_EQ(krevtst2(sequence_for_test("cat&mcode"), table), 'C');
  EXPECT_EQ(krevtst2(sequence_for_test("rate&mcode"), table), 'U');
}

// A table of several records, one of which cannot be read, for the trial count.
class FaultyTable : public TrialTable {
 public:
  struct Rec : expr::Env {
    bool broken = false;
    std::optional<Value> field(const std::string&, const std::string& name) const override {
      if (name == "aok") {
        if (broken) throw expr::ExprError("record cannot be read");
        return Value("Y");
      }
      return std::nullopt;
    }
  };
  explicit FaultyTable(int broken_at) {
    if (broken_at >= 0) recs_[broken_at].broken = true;
  }
  const expr::Env& record() const override { return recs_[at_ < 3 ? at_ : 0]; }
  void go_top() override { at_ = 0; ++tops; }
  void skip() override { ++at_; ++skips; }
  bool eof() const override { return at_ >= 3; }
  int tops = 0, skips = 0;

 private:
  Rec recs_[3];
  int at_ = 0;
};

TEST(ConditionTest, TrialCountTurnsARunTimeErrorIntoU) {
  int waits = 0;
  FaultyTable sound(-1);
  EXPECT_EQ(krevtst2("aok = [Y]", sound, [&] { ++waits; }), 'L');
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(sound.skips, 3);

  FaultyTable first(0);  // the current record is broken: the type check already fails
  EXPECT_EQ(krevtst2("aok = [Y]", first, [&] { ++waits; }), 'U');
  EXPECT_EQ(waits, 1);

  FaultyTable late(2);  // only the last record is broken
  EXPECT_EQ(krevtst2("aok = [Y]", late, [&] { ++waits; }), 'U');
  EXPECT_EQ(waits, 2);
  EXPECT_FALSE(late.eof());  // back on the first record
  EXPECT_GE(late.tops, 2);
}

TEST(ConditionTest, RewrittenConditionsPassTheTrial) {
  const Vars vars = working_vars();
  for (const auto& [kind, typed] : std::vector<std::pair<TableKind, const char*>>{
           {TableKind::na, "LEFT(hit_dmy,5) = [28feb]"},
           {TableKind::na, "na.hit_dmy > [01jan97] .and. aok = [Y]"},
           {TableKind::tran, "RIGHT(pd_to_dmy,5) = [oct97] .or. SUBSTR(from_dmy,3,3) = [oct]"},
           {TableKind::pr, "BETWEEN(dmy, [01jan97], [.......])"},
           {TableKind::notes, "RIGH(dmy,2) = [97]"}}) {
    SCOPED_TRACE(typed);
    const RewrittenCondition r = rewrite(typed, vars);
    EXPECT_FALSE(r.dates_fault);
    BlankRecord record(kind, &vars);
    OneRecordTable table(record);
    EXPECT_EQ(krevtst2(r.text, table), 'L');
  }
  // An unbalanced condition passes the rewriting but not the trial.
  BlankRecord record(TableKind::na, &vars);
  OneRecordTable table(record);
  EXPECT_EQ(krevtst2(rewrite("LEFT(hit_dmy,5 = [28feb]", vars).text, table), 'U');
}

TEST(ConditionTest, ExtractKindsAndLayouts) {
  EXPECT_EQ(table_kind("N&A"), TableKind::na);
  EXPECT_EQ(table_kind("tr"), TableKind::tran);
  EXPECT_EQ(table_kind("PA"), TableKind::pr);
  EXPECT_EQ(table_kind("NT"), TableKind::notes);
  EXPECT_EQ(table_kind("NA"), std::nullopt);
  // The record sizes that recognise the layouts: the fields plus the deletion mark.
  auto size = [](TableKind k) {
    int n = 1;
    for (const FieldSpec& f : table_fields(k)) n += f.width;
    return n;
  };
  EXPECT_EQ(size(TableKind::na), 616);
  EXPECT_EQ(size(TableKind::notes), 102);
}

// ---- Through the App ------------------------------------------------------------------------

TEST(Krevprs1, RewritesWithTheSettingsAndReportsIntoErrs) {
  test::Session s;
  ui::App& app = s.app();
  app.vars.set("m_mths", default_month_table());
  app.vars.set("m_yymd", std::string("20140601"));

  // No errs made by the caller: no report, and none made.
  EXPECT_EQ(krevprs1(app, "dmy = '15jan97'"), "dmy = '15jan97'");
  EXPECT_FALSE(app.vars.has("errs"));

  app.vars.set("errs", std::string(""));
  EXPECT_EQ(krevprs1(app, "LEFT(dmy,5) = [28feb] &"), "righ(yymd,4) = [0228]");
  EXPECT_EQ(app.vars.text("errs"), "");
  EXPECT_EQ(krevprs1(app, "LEFT(dmy,5) = [29feb]"), "righ(yymd,4) = []");
  EXPECT_EQ(app.vars.text("errs"), "dates, ");
  krevprs1(app, "hit_dmy > m_dmmy");
  EXPECT_EQ(app.vars.text("errs"), "dates, ");

  // The century window follows the working date.
  app.vars.set("m_yymd", std::string("20250101"));
  EXPECT_EQ(krevprs1_detail(app, "dmy > [15jan30]").text, "yymd > [20300115]");

  // Without a month table setting the installation's table serves.
  app.vars.release("m_mths");
  EXPECT_EQ(krevprs1(app, "SUBSTR(from_dmy,3,3) = [OCT]"), "SUBSTR(from_yymd,5,2) = [10]");
}

TEST(Krevtst2, JudgesOverABlankRecordOfTheKindWithTheVariables) {
  test::Session s;
  ui::App& app = s.app();
  app.vars.set("m_lim", std::string("SMITJ1"));
  EXPECT_EQ(krevtst2(app, "mcode > m_lim", TableKind::na), 'L');
  EXPECT_TRUE(s.contains("Please wait"));  // shown on the message line for the count
  EXPECT_EQ(krevtst2(app, "mcode > m_nothing", TableKind::na), 'U');
  EXPECT_EQ(krevtst2(app, "", TableKind::tran), 'E');
  EXPECT_EQ(krevtst2(app, "rate", TableKind::tran), 'N');
}

}  // namespace
}  // namespace krev::query
