// Random text thrown at the parser and evaluator: each round either evaluates or fails with an
// ExprError, never anything else.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/expr/expr.h"
#include "platform/expr/test_env.h"

namespace krev::expr {
namespace {

// Holds a field of each scalar type (text, number, date, logical), an aliased field and two
// variables, one of them a 2 by 2 array, so that random operators and calls meet matching as well
// as mismatching operands.
testing::MapEnv fuzz_env() {
  testing::MapEnv env;
  env.fields = {{"mcode", Value("ABC123")}, {"amt", Value(12.5)}, {"paid", Value(Date::from_ymd(2014, 2, 28))},
                {"ok", Value(true)}, {"na.aok", Value("Y")}};
  Array a = Array::two(2, 2);
  env.vars = {{"lvar", Value(3.0)}, {"arr", Value(a)}};
  return env;
}

// Swallows ExprError alone: another exception type escapes and fails the test, which is the rule
// being checked. A text that does not parse skips both evaluations; type() is called first because
// it must answer 'U' where eval() throws.
void run_one(const std::string& text, const Env& env) {
  try {
    const Expr e = Expr::compile(text);
    (void)e.type(env);
    (void)e.eval(env);
  } catch (const ExprError&) {
  }
}

TEST(ExprFuzz, RandomTokensNeverCrash) {
  const std::vector<std::string> pieces = {
      "mcode", "amt", "paid", "ok", "na.aok", "na->aok", "m->lvar", "arr", "nosuch", "lvar",
      "\"ab\"", "'c'", "[d]", "\"", "'", "[", "]", "12", ".5", "1.", "0", "-1", "1e9", ".T.", ".f.",
      ".and.", ".or.", ".not.", " and ", " or ", " not ", "!", "+", "-", "*", "/", "%", "^", "**",
      "=", "==", "#", "<>", "!=", "<", ">", "<=", ">=", "$", "(", ")", ",", " ", ".", "->",
      "left(", "righ(", "subs(", "betw(", "upper(", "str(", "val(", "len(", "trim(", "iif(",
      "space(", "repl(", "padl(", "strtran(", "stuff(", "date()", "recno()", "dele()", "ctod(",
      "dtos(", "min(", "max(", "round(", "int(", "chr(", "asc(", "mod(", "at(", "empty(",
      "99999999999", "-999999999", "1e308",
  };
  // The fixed seed makes each run try the same texts, so a failure can be reproduced.
  std::mt19937 rng(20140105);
  const testing::MapEnv env = fuzz_env();
  for (int round = 0; round < 30000; ++round) {
    std::string text;
    // One to fourteen pieces, joined without separators, so neighbours may fuse into new names or
    // numbers.
    const int n = 1 + static_cast<int>(rng() % 14);
    for (int i = 0; i < n; ++i) text += pieces[rng() % pieces.size()];
    SCOPED_TRACE(text);
    run_one(text, env);
  }
}

TEST(ExprFuzz, RandomBytesNeverCrash) {
  std::mt19937 rng(97);
  const testing::MapEnv env = fuzz_env();
  for (int round = 0; round < 20000; ++round) {
    // Lengths run from 0 to 39, so the empty text is tried too.
    std::string text(rng() % 40, ' ');
    // Covers all byte values, NUL and those above 127 included.
    for (auto& c : text) c = static_cast<char>(rng() % 256);
    run_one(text, env);
  }
}

TEST(ExprFuzz, DeepAndLongTextsAreRefusedNotOverflowed) {
  const testing::MapEnv env = fuzz_env();
  // Three texts nest 100000 levels deep and the fourth is a flat chain of 50001 terms; each must
  // end in an ExprError from compile(), not in an exhausted stack.
  for (const std::string& text : {std::string(100000, '('), std::string(100000, '-') + "1",
                                  std::string(100000, '!') + ".t.", [] {
                                    std::string s = "1";
                                    for (int i = 0; i < 50000; ++i) s += "+1";
                                    return s;
                                  }()}) {
    EXPECT_THROW(Expr::compile(text), ExprError);
  }
  // Within the limits, a long chain still evaluates.
  std::string s = "1";
  // The leading 1 plus 500 more gives 501.
  for (int i = 0; i < 500; ++i) s += "+1";
  EXPECT_DOUBLE_EQ(Expr::compile(s).eval(env).number(), 501);
}

}  // namespace
}  // namespace krev::expr
