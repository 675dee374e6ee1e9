// The evaluator: walks a compiled tree over an environment.
#include <cmath>

#include "platform/expr/compare.h"
#include "platform/expr/expr.h"
#include "platform/expr/node.h"
#include "platform/expr/numbers.h"

namespace krev::expr {
namespace {

// Operator signs for error messages. The unary signs look the same as the binary ones.
const char* op_text(Op op) {
  switch (op) {
    case Op::Add: return "+";
    case Op::Sub: return "-";
    case Op::Mul: return "*";
    case Op::Div: return "/";
    case Op::Mod: return "%";
    case Op::Pow: return "^";
    case Op::Eq: return "=";
    case Op::ExactEq: return "==";
    case Op::Ne: return "<>";
    case Op::Lt: return "<";
    case Op::Gt: return ">";
    case Op::Le: return "<=";
    case Op::Ge: return ">=";
    case Op::Contains: return "$";
    case Op::And: return ".AND.";
    case Op::Or: return ".OR.";
    case Op::Not: return ".NOT.";
    case Op::Neg: return "-";
    case Op::Pos: return "+";
    default: return "?";
  }
}

char type_letter(const Value& v) { return v.type(); }

// Names both types around the operator, as in "Type mismatch: C + N".
[[noreturn]] void mismatch(Op op, const Value& a, const Value& b) {
  throw ExprError(std::string("Type mismatch: ") + type_letter(a) + " " + op_text(op) + " " +
                  type_letter(b));
}
[[noreturn]] void mismatch(Op op, const Value& a) {
  throw ExprError(std::string("Type mismatch: ") + op_text(op) + " " + type_letter(a));
}

// Stops infinities and NaN alike, so pow(-8, 0.5) ends here as well as a product that is too
// large.
double checked(double r) {
  if (!std::isfinite(r)) throw ExprError("Numeric overflow");
  return r;
}

std::string shown_name(const Node& n) {
  if (n.op == Op::Field && !n.alias.empty()) return n.alias + "->" + n.name;
  return n.name;
}

// A field, by slot when the environment offers slots.
std::optional<Value> fetch_field(const Node& n, const Env& env, const std::string& alias) {
  // A layout id of 0 means the environment has no slots, and the field is then looked up by name
  // each time.
  const uint64_t id = env.layout_id();
  if (id != 0) {
    // The slot found is kept in the node and reused while the layout id stays the same, so a
    // filter over many records looks each name up once. text_view shares this cache and must
    // therefore use the same alias for a node.
    if (n.layout != id) {
      n.slot = env.slot(alias, n.name);
      n.layout = id;
      n.no_view = false;
    }
    // A negative slot is cached too: the layout has no such field, and lookup() may go on to a
    // variable.
    if (n.slot < 0) return std::nullopt;
    return env.field_at(n.slot);
  }
  return env.field(alias, n.name);
}

// The text of a literal, or of a text field read through a view, without copying it.
bool text_view(const Node& n, const Env& env, std::string_view& out) {
  if (n.op == Op::Literal) {
    if (!n.text_literal) return false;
    out = n.value.text();
    return true;
  }
  if (n.op != Op::Name && n.op != Op::Field) return false;
  const uint64_t id = env.layout_id();
  if (id == 0) return false;
  if (n.layout != id) {
    n.slot = env.slot(n.op == Op::Field ? n.alias : std::string(), n.name);
    n.layout = id;
    n.no_view = false;
  }
  if (n.slot < 0 || n.no_view) return false;
  if (env.text_at(n.slot, out)) return true;
  // Remembered so that later records skip the attempt. A new layout id clears it.
  n.no_view = true;
  return false;
}

// Turns a three-way result into the answer of one relation: for c = -1, "<", "<=" and "<>" hold.
// The default stands for ">=", so only relation operators may be passed.
bool relation_holds(Op op, int c) {
  switch (op) {
    case Op::Eq:
    case Op::ExactEq: return c == 0;
    case Op::Ne: return c != 0;
    case Op::Lt: return c < 0;
    case Op::Gt: return c > 0;
    case Op::Le: return c <= 0;
    default: return c >= 0;
  }
}

// A bare name is tried as a field first and then as a variable, so a field hides a variable of the
// same name. A value that is present but undefined counts as unknown.
const Value& lookup(const Node& n, const Env& env, Value& tmp) {
  std::optional<Value> v;
  switch (n.op) {
    case Op::Name:
      v = fetch_field(n, env, std::string());
      if (!v) v = env.variable(n.name);
      break;
    case Op::Field: v = fetch_field(n, env, n.alias); break;
    case Op::Var: v = env.variable(n.name); break;
    default: break;
  }
  if (!v || !v->defined()) throw ExprError("Unknown field or variable: " + shown_name(n));
  tmp = std::move(*v);
  return tmp;
}

// Both sides must have the same type; nothing is converted. Types other than C, N, D and L have no
// order and end in a mismatch.
int compare(Op op, const Value& a, const Value& b) {
  if (a.type() != b.type()) mismatch(op, a, b);
  switch (a.type()) {
    case 'C': return compare_text(a.text(), b.text(), op == Op::ExactEq);
    case 'N': return compare_numbers(a.number(), b.number());
    case 'D': {
      const int64_t d = a.date() - b.date();
      // Reduced to its sign because a 64-bit difference might not fit the int result.
      return d < 0 ? -1 : (d > 0 ? 1 : 0);
    }
    // False orders before true: 0 - 1 gives -1.
    case 'L': return static_cast<int>(a.logical()) - static_cast<int>(b.logical());
    default: mismatch(op, a, b);
  }
}


// "abc  " - "de " gives "abcde   ": the left side's trailing blanks move to the end.
std::string text_minus(const std::string& a, const std::string& b) {
  // For "abc  " and "de " keep is 3, so the result has 3 + 3 + 2 = 8 characters. That is the
  // length of a plain join, which is why one length check in arith() serves both operators.
  const size_t keep = a.find_last_not_of(' ') + 1;  // npos + 1 == 0 for all blanks
  std::string r = a.substr(0, keep);
  r += b;
  r.append(a.size() - keep, ' ');
  return r;
}

// A count of days to move a date by: whole days, within reach of the calendar.
int64_t day_count(double n) {
  // Written as a negation so that NaN, for which every comparison is false, is refused too.
  // Fractions drop towards zero: 1.9 becomes 1 and -1.9 becomes -1.
  if (!(std::fabs(n) <= 4e6)) throw ExprError("Date out of range");
  return static_cast<int64_t>(std::trunc(n));
}

// The pair of types chooses the meaning of the operator; a pair that no branch takes falls through
// to the mismatch at the end.
void arith(Op op, const Value& a, const Value& b, Value& out) {
  const char ta = a.type(), tb = b.type();
  if (ta == 'N' && tb == 'N') {
    const double x = a.number(), y = b.number();
    switch (op) {
      case Op::Add: out = checked(x + y); return;
      case Op::Sub: out = checked(x - y); return;
      case Op::Mul: out = checked(x * y); return;
      case Op::Div:
        // Tested beforehand to give its own message; the infinity would otherwise be reported as
        // an overflow.
        if (y == 0) throw ExprError("Division by zero");
        out = checked(x / y);
        return;
      case Op::Mod:
        if (y == 0) throw ExprError("Division by zero");
        // The result takes the sign of the left side: -7 % 3 gives -1.
        out = checked(std::fmod(x, y));
        return;
      case Op::Pow: out = checked(std::pow(x, y)); return;
      default: break;
    }
  }
  if (ta == 'C' && tb == 'C' && (op == Op::Add || op == Op::Sub)) {
    // Checked before joining, so an oversized text is never built.
    if (a.text().size() + b.text().size() > kMaxText) throw ExprError("Text too long");
    if (op == Op::Add) out = a.text() + b.text();
    else out = text_minus(a.text(), b.text());
    return;
  }
  if (op == Op::Add && ta == 'D' && tb == 'N') { out = a.date() + day_count(b.number()); return; }
  if (op == Op::Add && ta == 'N' && tb == 'D') { out = b.date() + day_count(a.number()); return; }
  if (op == Op::Sub && ta == 'D' && tb == 'N') { out = a.date() - day_count(b.number()); return; }
  // The cast makes the result a number of days; the branches above assign a bare int64_t to get a
  // date.
  if (op == Op::Sub && ta == 'D' && tb == 'D') { out = static_cast<double>(a.date() - b.date()); return; }
  mismatch(op, a, b);
}

}  // namespace

// Returns a reference either to the literal inside the tree or to TMP, so literals are not copied.
// The result is valid only while both the tree and TMP live and TMP is not reused, hence the
// separate temporaries for each operand below.
const Value& eval_node(const Node& n, const Env& env, Value& tmp) {
  switch (n.op) {
    case Op::Literal: return n.value;
    case Op::Name:
    case Op::Field:
    case Op::Var: return lookup(n, env, tmp);
    case Op::Element: {
      Value base_tmp, i_tmp, j_tmp;
      const Value& base = eval_node(*n.kids[0], env, base_tmp);
      if (!base.is_array()) throw ExprError("Not an array: " + shown_name(*n.kids[0]));
      const Value& i = eval_node(*n.kids[1], env, i_tmp);
      if (!i.is_number()) throw ExprError("Type mismatch in array subscript");
      const Array& arr = base.array();
      const double di = i.number();
      try {
        if (n.kids.size() == 3) {
          const Value& j = eval_node(*n.kids[2], env, j_tmp);
          if (!j.is_number()) throw ExprError("Type mismatch in array subscript");
          const double dj = j.number();
          // The range is tested before the cast, as converting a double that does not fit an int
          // is undefined. The negated form also refuses NaN, and a subscript of 2.9 becomes 2.
          if (!(di >= 1 && di <= 1e6 && dj >= 1 && dj <= 1e6)) throw std::out_of_range("subscript");
          tmp = arr.at(static_cast<int>(di), static_cast<int>(dj));
        } else {
          if (!(di >= 1 && di <= 1e9)) throw std::out_of_range("subscript");
          tmp = arr.at(static_cast<int>(di));
        }
      } catch (const std::out_of_range&) {
        throw ExprError("Array subscript out of range: " + shown_name(*n.kids[0]));
      }
      return tmp;
    }
    case Op::Call: {
      // Handled apart from other calls so that only the chosen branch is evaluated: IIF(x = 0, 0,
      // 1 / x) does not divide when x is 0.
      if (n.fn == Fn::Iif) {
        Value ct;
        const Value& cv = eval_node(*n.kids[0], env, ct);
        if (!cv.is_logical()) throw ExprError("Type mismatch in argument 1 of IIF()");
        const bool c = cv.logical();
        const Value& r = eval_node(*n.kids[c ? 1 : 2], env, tmp);
        // A literal branch comes back as a reference into the tree and is copied; any other result
        // is already in TMP.
        if (&r != &tmp) tmp = r;
        return tmp;
      }
      Value tmps[kMaxArgs];
      const Value* args[kMaxArgs];
      const int k = static_cast<int>(n.kids.size());
      // Every argument is evaluated before the call, each with its own temporary, since args may
      // point into them. The node must hold no more than kMaxArgs kids.
      for (int i = 0; i < k; ++i) args[i] = &eval_node(*n.kids[i], env, tmps[i]);
      Value out;
      call_function(n.fn, args, k, env, out);
      tmp = std::move(out);
      return tmp;
    }
    case Op::Neg:
    case Op::Pos: {
      Value t;
      const Value& v = eval_node(*n.kids[0], env, t);
      // A plus sign before a text leaves it as it is (a sort order may begin with one).
      if (n.op == Op::Pos && v.is_text()) {
        tmp = v;
        return tmp;
      }
      if (!v.is_number()) mismatch(n.op, v);
      tmp = n.op == Op::Neg ? -v.number() : v.number();
      return tmp;
    }
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
    case Op::Div:
    case Op::Mod:
    case Op::Pow: {
      Value ta, tb;
      const Value& a = eval_node(*n.kids[0], env, ta);
      const Value& b = eval_node(*n.kids[1], env, tb);
      Value out;
      arith(n.op, a, b, out);
      tmp = std::move(out);
      return tmp;
    }
    case Op::Not:
    case Op::And:
    case Op::Or:
    case Op::Contains:
    case Op::Eq:
    case Op::ExactEq:
    case Op::Ne:
    case Op::Lt:
    case Op::Gt:
    case Op::Le:
    case Op::Ge:
      // These operators are handled in eval_bool before its default branch, so the two functions
      // do not call each other endlessly and the Op::Eq passed here never reaches a message.
      tmp = eval_bool(n, env, Op::Eq);
      return tmp;
  }
  throw ExprError("Expression cannot be evaluated");
}

// OP is the operator that needs the condition and serves only the error text: .NOT. 5 gives "Type
// mismatch: .NOT. N".
bool eval_bool(const Node& n, const Env& env, Op op) {
  switch (n.op) {
    case Op::Not: return !eval_bool(*n.kids[0], env, Op::Not);
    // The right side is evaluated only if the left one leaves the answer open, so an error in it
    // can stay unseen: .F. .AND. 5 is simply false.
    case Op::And: return eval_bool(*n.kids[0], env, Op::And) && eval_bool(*n.kids[1], env, Op::And);
    case Op::Or: return eval_bool(*n.kids[0], env, Op::Or) || eval_bool(*n.kids[1], env, Op::Or);
    case Op::Contains: {
      std::string_view va, vb;
      // When both sides have views they are surely texts, so no type check is needed and nothing
      // is copied. If either has none, both sides are evaluated from the start.
      if (text_view(*n.kids[0], env, va) && text_view(*n.kids[1], env, vb)) return contains_text(va, vb);
      Value ta, tb;
      const Value& a = eval_node(*n.kids[0], env, ta);
      const Value& b = eval_node(*n.kids[1], env, tb);
      if (!a.is_text() || !b.is_text()) mismatch(n.op, a, b);
      return contains_text(a.text(), b.text());
    }
    case Op::Eq:
    case Op::ExactEq:
    case Op::Ne:
    case Op::Lt:
    case Op::Gt:
    case Op::Le:
    case Op::Ge: {
      std::string_view va, vb;
      // The same shortcut for relations; only "==" compares whole texts.
      if (text_view(*n.kids[0], env, va) && text_view(*n.kids[1], env, vb))
        return relation_holds(n.op, compare_text(va, vb, n.op == Op::ExactEq));
      Value ta, tb;
      const Value& a = eval_node(*n.kids[0], env, ta);
      const Value& b = eval_node(*n.kids[1], env, tb);
      return relation_holds(n.op, compare(n.op, a, b));
    }
    default: {
      Value tmp;
      const Value& v = eval_node(n, env, tmp);
      if (!v.is_logical()) mismatch(op, v);
      return v.logical();
    }
  }
}

Expr Expr::compile(const std::string& text) {
  Expr e;
  e.text_ = text;
  e.root_ = parse(text);
  return e;
}

Value Expr::eval(const Env& env) const {
  if (!root_) throw ExprError("Empty expression");
  Value tmp;
  const Value& v = eval_node(*root_, env, tmp);
  // Naming the local lets it be moved out. Otherwise V lies in the tree and is copied, so the
  // result does not depend on this Expr.
  if (&v == &tmp) return tmp;
  return v;
}

bool Expr::test(const Env& env) const {
  if (!root_) throw ExprError("Empty expression");
  // A condition at the root goes straight to eval_bool, without wrapping its answer in a Value.
  switch (root_->op) {
    case Op::Not: case Op::And: case Op::Or: case Op::Contains: case Op::Eq: case Op::ExactEq:
    case Op::Ne: case Op::Lt: case Op::Gt: case Op::Le: case Op::Ge:
      return eval_bool(*root_, env, Op::Eq);
    default: break;
  }
  Value tmp;
  const Value& v = eval_node(*root_, env, tmp);
  if (!v.is_logical()) throw ExprError(std::string("Not a condition (type ") + v.type() + ")");
  return v.logical();
}

// Finds the type by evaluating, so it can depend on the data: an IIF with a text and a number
// branch gives C or N by its condition. An evaluation error gives U.
char Expr::type(const Env& env) const {
  if (!root_) return 'U';
  try {
    const Value v = eval(env);
    const char t = v.type();
    return t == 'C' || t == 'N' || t == 'D' || t == 'L' ? t : 'U';
  } catch (const ExprError&) {
    return 'U';
  }
}

namespace {
// Searches the whole tree, including branches that an evaluation would pass over.
bool node_calls(const Node& n, Fn fn) {
  if (n.op == Op::Call && n.fn == fn) return true;
  for (const auto& k : n.kids)
    if (k && node_calls(*k, fn)) return true;
  return false;
}
}  // namespace

bool Expr::calls(const std::string& function) const {
  const FnInfo* f = find_function(function);
  // A name that is no known function gives false, as does an empty expression.
  return f && root_ && node_calls(*root_, f->fn);
}

// Parses the text on every call; for many records, compile once and call eval() on the result.
Value evaluate(const std::string& text, const Env& env) { return Expr::compile(text).eval(env); }

char type_of(const std::string& text, const Env& env) {
  try {
    // Compiling stands inside the try so that a text that does not parse gives U as well.
    return Expr::compile(text).type(env);
  } catch (const ExprError&) {
    return 'U';
  }
}

}  // namespace krev::expr
