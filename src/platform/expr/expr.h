// The one expression evaluator: index keys, filters, conditions and sort orders over a record's
// fields and the program's variables. It is closed: fields, variables, literals, the operators
// and a fixed list of functions, nothing else, so nothing a user types can run anything.
//
// The language:
//   literals    "text" 'text' [text], numbers 12 1.5 .5, logicals .T. .F. .Y. .N.
//   names       field, alias->field, alias.field, m->var / m.var (a variable only),
//               field->name (the selected table's field only), var[i] / var[i,j] (array element)
//               A bare name is a field of the selected table when it has one, else a variable.
//   operators   from loosest to tightest:
//                 .OR. OR | .AND. AND | .NOT. NOT ! | = == # <> != < > <= >= $ |
//                 + - | * / % | ^ ** | unary + -
//   functions   the list in functions.h; a name of four letters or more may stand for any
//               function whose name begins with it (righ, subs, betw, dele).
// Texts compare as the environment defaults say: with "=" and the ordering operators a text
// compares equal to any text it begins with (an empty right side matches anything); "=="
// compares whole texts. Names (fields, aliases, variables, functions) ignore case.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/value/error.h"
#include "platform/value/value.h"

namespace krev::expr {

// An expression that does not parse, names something unknown, or meets a value of the wrong
// type. what() is a short message fit for the user: "Syntax error at ...", "Unknown field or
// variable: xyz", "Unknown function: xyz", "Type mismatch: C + N", "Division by zero".
struct ExprError : Error {
  explicit ExprError(const std::string& what) : Error(ErrorKind::expression, what) {}
};

// Where names are looked up while evaluating. Names and aliases arrive in lower case.
class Env {
 public:
  virtual ~Env() = default;
  // A field of the current record: ALIAS is empty for the selected table's field ("name"), or
  // the alias of "ctry->cname" / "ctry.cname". nullopt when there is no such field.
  virtual std::optional<Value> field(const std::string& alias, const std::string& name) const = 0;
  // A variable; nullopt when there is none. The default has none.
  virtual std::optional<Value> variable(const std::string& name) const { return std::nullopt; }

  // Optional fast path for evaluating one expression over many records. When layout_id() is
  // not 0, slot() turns a field name into a number once (-1: no such field), and field_at()
  // reads that field on the current record; the evaluator keeps the number for as long as
  // layout_id() returns the same value, so an environment must return a new id whenever the
  // meaning of its slots changes (another table, other aliases). The default has no slots.
  virtual uint64_t layout_id() const { return 0; }
  virtual int slot(const std::string& alias, const std::string& name) const { return -1; }
  virtual std::optional<Value> field_at(int slot) const { return std::nullopt; }
  // Faster still, for text fields: the field's text on the current record without a copy,
  // valid until the record or the environment changes; false when SLOT is no text field or the
  // environment offers no views (field_at is used then). The evaluator remembers a false
  // answer for a slot while layout_id() stays the same.
  virtual bool text_at(int slot, std::string_view& out) const { return false; }

  // RECNO() and DELETED() of the selected table's current record (0 and false by default),
  // and DATE() (the system clock's date by default).
  virtual long recno() const { return 0; }
  virtual bool deleted() const { return false; }
  virtual Date today() const { return Date::today(); }
};

// An environment with nothing in it: no fields, no variables.
class EmptyEnv : public Env {
 public:
  std::optional<Value> field(const std::string&, const std::string&) const override {
    return std::nullopt;
  }
};

class Node;  // a parsed expression

class Expr {
 public:
  // Parses TEXT; throws ExprError when it is not an expression of the language.
  static Expr compile(const std::string& text);
  Expr() = default;
  const std::string& text() const { return text_; }
  bool empty() const { return !root_; }  // a default-constructed Expr evaluates to nothing

  // Evaluates over ENV; throws ExprError for unknown names and type faults. Evaluating has no
  // side effects. An Expr (and its copies, which share the compiled form) keeps a small cache
  // of field slots: use it from one thread at a time.
  Value eval(const Env& env) const;
  // Evaluates a condition: true or false; ExprError when the result is not a logical.
  bool test(const Env& env) const;
  // The type letter of the result (C, N, D, L), or 'U' when it does not evaluate.
  char type(const Env& env) const;
  // Whether the expression calls FUNCTION (a name of the list in functions.h, any case, or its
  // abbreviation) anywhere in it, whether or not an evaluation would reach the call.
  bool calls(const std::string& function) const;

 private:
  std::string text_;
  std::shared_ptr<const Node> root_;
};

// One-shot helpers: compile and evaluate; the type letter is 'U' for text that does not parse
// or does not evaluate.
Value evaluate(const std::string& text, const Env& env);
char type_of(const std::string& text, const Env& env);

// Texts as the language writes them, for code that looks into an expression without parsing it
// (a browse column list, a condition being rewritten). A text opens with ", ' or [ and runs to
// the next closing character of its kind (" ' or ]); there are no escapes inside. Where a
// bracket stands after a name it opens a subscript instead; only the parser tells the two apart.
bool opens_text(char c);
// One past the closing character of the text that opens at S[POS], or npos when it is not
// closed. S[POS] must open a text.
size_t text_end(std::string_view s, size_t pos);

}  // namespace krev::expr
