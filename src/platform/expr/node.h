// The compiled form of an expression: a tree of nodes that the evaluator walks per record.
// Internal to the evaluator (parser.cpp builds it, eval.cpp walks it).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/expr/functions.h"
#include "platform/value/value.h"

namespace krev::expr {

enum class Op : uint8_t {
  Literal,   // value
  Name,      // a field of the selected table, else a variable (name)
  Field,     // a field of alias (alias, name)
  Var,       // a variable only (name)
  Element,   // kids[0] is a Var/Name node holding an array; kids[1..] the subscripts
  Call,      // fn with kids as arguments
  Neg, Pos, Not,
  And, Or,
  Add, Sub, Mul, Div, Mod, Pow,
  Eq, ExactEq, Ne, Lt, Gt, Le, Ge, Contains,
};

class Node {
 public:
  Op op = Op::Literal;
  Value value;          // Literal
  bool text_literal = false;  // Literal holding text (false for the others, or when unknown)
  std::string alias;    // Field: the alias, lower case
  std::string name;     // Name, Field, Var: lower case
  Fn fn = Fn::None;     // Call
  std::vector<std::unique_ptr<Node>> kids;

  // Field-slot cache of Name and Field nodes (see Env::slot): valid for layout_id == layout.
  mutable uint64_t layout = 0;
  mutable int slot = -1;
  mutable bool no_view = false;  // Env::text_at said no for this slot under this layout
};

// Parses TEXT into a tree; throws ExprError.
std::unique_ptr<Node> parse(const std::string& text);

// Walks the tree; the result lives in TMP or, for a literal, in the node itself.
const Value& eval_node(const Node& n, const class Env& env, Value& tmp);
// Walks a tree that must give a logical; throws ExprError (naming OP) for any other type.
bool eval_bool(const Node& n, const class Env& env, Op op);

}  // namespace krev::expr
