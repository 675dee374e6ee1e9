// The one expression evaluator: index keys, filters, conditions and sort orders over a record's
// fields and the program's variables. It is closed: fields, variables, literals, the operators
// and a fixed list of functions, nothing else, so nothing a user types can run anything.
#pragma once
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/value/value.h"

namespace krev::expr {

// An expression that does not parse, names something unknown, or meets a value of the wrong
// type. what() is a short message fit for the user.
struct ExprError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Where names are looked up while evaluating.
class Env {
 public:
  virtual ~Env() = default;
  // A field of the current record: ALIAS is empty for the selected table's field ("name"), or
  // the alias of "ctry->cname" / "ctry.cname". nullopt when there is no such field.
  virtual std::optional<Value> field(const std::string& alias, const std::string& name) const = 0;
  // A variable; nullopt when there is none. The default has none.
  virtual std::optional<Value> variable(const std::string& name) const { return std::nullopt; }
};

class Node;  // a parsed expression

class Expr {
 public:
  // Parses TEXT; throws ExprError when it is not an expression of the language.
  static Expr compile(const std::string& text);
  Expr() = default;
  const std::string& text() const { return text_; }

  // Evaluates over ENV; throws ExprError for unknown names and type faults.
  Value eval(const Env& env) const;
  // The type letter of the result (C, N, D, L), or 'U' when it does not evaluate.
  char type(const Env& env) const;

 private:
  std::string text_;
  std::shared_ptr<const Node> root_;
};

// One-shot helpers: compile and evaluate; the type letter is 'U' for text that does not parse
// or does not evaluate.
Value evaluate(const std::string& text, const Env& env);
char type_of(const std::string& text, const Env& env);

}  // namespace krev::expr
