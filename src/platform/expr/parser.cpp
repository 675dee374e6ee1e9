// Lexer and recursive-descent parser of the expression language (see expr.h).
#include <cmath>
#include <string_view>

#include "platform/expr/expr.h"
#include "platform/expr/node.h"
#include "platform/expr/numbers.h"
#include "platform/value/text.h"

namespace krev::expr {

// Judges the character alone. A '[' after a name opens a subscript instead, which only the lexer
// can tell, from the token before it.
bool opens_text(char c) { return c == '"' || c == '\'' || c == '['; }

// POS must be at the opening mark. The result is one past the closing mark, or npos when there is
// none: a text "ab" that starts at 0 gives 4. There is no escape and no nesting, so the first
// closing mark ends the text and a text holding one kind of quote has to be written with another.
size_t text_end(std::string_view s, size_t pos) {
  const char close = s[pos] == '[' ? ']' : s[pos];
  const size_t end = s.find(close, pos + 1);
  return end == std::string_view::npos ? std::string_view::npos : end + 1;
}

namespace {

enum class Tok : uint8_t {
  End, Number, Text, Logical, Ident, LParen, RParen, LBracket, RBracket, Comma, Arrow, Dot,
  Plus, Minus, Star, Slash, Percent, Pow, Eq, ExactEq, Ne, Lt, Gt, Le, Ge, Dollar,
  And, Or, Not,
};

struct Token {
  Tok kind = Tok::End;
  size_t pos = 0;      // offset in the text
  std::string text;    // Ident: lower case; Text: the inside
  double number = 0;
  bool logical = false;
  bool spaced = false;  // whitespace came before it
};

// Each pair of parentheses costs three levels, one each in parse_or, parse_not and parse_unary, so
// 65 nested pairs around a name pass and 66 fail.
constexpr int kMaxDepth = 200;    // nesting of parentheses, calls and prefix operators
// A chain such as 1+1+1 makes a deep tree without deep recursion in the parser, so this count is
// what bounds it: 1000 terms need 1999 nodes and pass, 1001 terms need 2001 and fail.
constexpr int kMaxNodes = 2000;   // nodes of one tree

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Cuts the text into tokens one at a time, on demand. It must not run ahead of the parser, because
// the meaning of '[' depends on the token handed out before.
class Lexer {
 public:
  explicit Lexer(const std::string& s) : s_(s) {}

  // Quotes up to 12 characters from POS. The End token has the text's size as its position, so
  // running out of input gets the message of its own.
  [[noreturn]] void fail_at(size_t pos) const {
    if (pos >= s_.size()) throw ExprError("Syntax error at end of expression");
    std::string frag = s_.substr(pos, 12);
    throw ExprError("Syntax error at \"" + frag + "\"");
  }

  // PREV is the kind of the token returned last, or End at the start, which makes a leading '['
  // open a text.
  Token next(Tok prev) {
    Token t;
    size_t start = i_;
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n')) ++i_;
    t.spaced = i_ > start;
    t.pos = i_;
    if (i_ >= s_.size()) return t;
    const char c = s_[i_];
    if (is_letter(c)) {
      while (i_ < s_.size() && (is_letter(s_[i_]) || is_digit(s_[i_]))) t.text += ascii_lower(s_[i_++]);
      t.kind = Tok::Ident;
      // These words are operators wherever they stand, so a field or variable called "and", "or"
      // or "not" cannot be reached, not even after an alias.
      if (t.text == "and") t.kind = Tok::And;
      else if (t.text == "or") t.kind = Tok::Or;
      else if (t.text == "not") t.kind = Tok::Not;
      return t;
    }
    if (is_digit(c) || (c == '.' && i_ + 1 < s_.size() && is_digit(s_[i_ + 1]))) return number(t);
    if (c == '.') return dotted(t);
    if (c == '"' || c == '\'') return quoted(t);
    if (c == '[') {
      // After a name, a bracket opens a subscript; anywhere else it opens a text.
      if (prev == Tok::Ident || prev == Tok::RBracket) { ++i_; t.kind = Tok::LBracket; return t; }
      return quoted(t);
    }
    ++i_;
    // The first character is already consumed, so D is the one after it, and each two-character
    // operator steps once more. At the end of the text D is a zero, which matches none of them.
    const char d = i_ < s_.size() ? s_[i_] : '\0';
    switch (c) {
      case '(': t.kind = Tok::LParen; return t;
      case ')': t.kind = Tok::RParen; return t;
      case ']': t.kind = Tok::RBracket; return t;
      case ',': t.kind = Tok::Comma; return t;
      case '+': t.kind = Tok::Plus; return t;
      case '-':
        if (d == '>') { ++i_; t.kind = Tok::Arrow; return t; }
        t.kind = Tok::Minus;
        return t;
      case '*':
        if (d == '*') { ++i_; t.kind = Tok::Pow; return t; }
        t.kind = Tok::Star;
        return t;
      case '/': t.kind = Tok::Slash; return t;
      case '%': t.kind = Tok::Percent; return t;
      case '^': t.kind = Tok::Pow; return t;
      case '$': t.kind = Tok::Dollar; return t;
      case '#': t.kind = Tok::Ne; return t;
      case '=':
        if (d == '=') { ++i_; t.kind = Tok::ExactEq; return t; }
        t.kind = Tok::Eq;
        return t;
      case '!':
        if (d == '=') { ++i_; t.kind = Tok::Ne; return t; }
        t.kind = Tok::Not;
        return t;
      case '<':
        if (d == '=') { ++i_; t.kind = Tok::Le; return t; }
        if (d == '>') { ++i_; t.kind = Tok::Ne; return t; }
        t.kind = Tok::Lt;
        return t;
      case '>':
        if (d == '=') { ++i_; t.kind = Tok::Ge; return t; }
        t.kind = Tok::Gt;
        return t;
      default: fail_at(t.pos);
    }
  }

 private:
  Token number(Token& t) {
    std::string digits;
    while (i_ < s_.size() && is_digit(s_[i_])) digits += s_[i_++];
    // A point belongs to the number only when a digit follows or none has come yet: "1.and."
    // keeps its operator.
    if (i_ < s_.size() && s_[i_] == '.' && !(i_ + 1 < s_.size() && is_letter(s_[i_ + 1]))) {
      // The test above refuses the point only before a letter, so "1." at the end of the text or
      // before a parenthesis reads as 1.
      digits += s_[i_++];
      while (i_ < s_.size() && is_digit(s_[i_])) digits += s_[i_++];
    }
    t.kind = Tok::Number;
    t.number = val_number(digits);
    // val_number gives 0 for a value beyond a double's range, so the length is what catches a huge
    // number: 300 characters stay below the 309 digits where a double overflows.
    if (digits.size() > 300 || !std::isfinite(t.number)) throw ExprError("Number too large: " + digits.substr(0, 20));
    return t;
  }

  Token dotted(Token& t) {
    // .T. .F. .Y. .N. .AND. .OR. .NOT.
    size_t j = i_ + 1;
    std::string w;
    while (j < s_.size() && is_letter(s_[j])) w += ascii_lower(s_[j++]);
    // Looks ahead with J and leaves the position alone until a known word with its closing point
    // is found. Otherwise only the point is consumed, so the "name" in "cust.name" is read again
    // as an identifier.
    if (j < s_.size() && s_[j] == '.') {
      Tok k = Tok::End;
      if (w == "t" || w == "y") { t.logical = true; k = Tok::Logical; }
      else if (w == "f" || w == "n") { t.logical = false; k = Tok::Logical; }
      else if (w == "and") k = Tok::And;
      else if (w == "or") k = Tok::Or;
      else if (w == "not") k = Tok::Not;
      if (k != Tok::End) {
        i_ = j + 1;
        t.kind = k;
        return t;
      }
    }
    ++i_;
    t.kind = Tok::Dot;
    return t;
  }

  Token quoted(Token& t) {
    const size_t end = text_end(s_, i_);
    if (end == std::string::npos) throw ExprError("Syntax error: text not closed at \"" + s_.substr(i_, 12) + "\"");
    // END is one past the closing mark, so the inside is two characters shorter than the whole:
    // "ab" at 0 has END 4 and length 2.
    t.text = s_.substr(i_ + 1, end - i_ - 2);
    t.kind = Tok::Text;
    i_ = end;
    return t;
  }

  // A reference, not a copy: the text must outlive the lexer.
  const std::string& s_;
  size_t i_ = 0;
};

// Recursive descent with one token of lookahead in cur_. Each level parses the tighter one first
// and then loops on its own operators; from loosest to tightest they are OR, AND, NOT, comparison,
// sum, product, power, prefix. One Parser serves one text, since its node count is not reset.
class Parser {
 public:
  explicit Parser(const std::string& s) : lex_(s) { advance(); }

  std::unique_ptr<Node> whole() {
    auto n = parse_or();
    // Anything left over is an error; without this test "a b" would quietly parse as "a".
    if (cur_.kind != Tok::End) lex_.fail_at(cur_.pos);
    return n;
  }

 private:
  void advance() {
    const Tok prev = cur_.kind;
    cur_ = lex_.next(prev);
  }
  bool accept(Tok k) {
    if (cur_.kind != k) return false;
    advance();
    return true;
  }
  void expect(Tok k) {
    if (!accept(k)) lex_.fail_at(cur_.pos);
  }

  // Counts a level for as long as the guard lives, so every way out of the function gives the
  // level back.
  struct Depth {
    explicit Depth(int& d) : d_(d) {
      if (++d_ > kMaxDepth) throw ExprError("Expression too complex");
    }
    ~Depth() { --d_; }
    int& d_;
  };

  // Every node is made here, so that the size of a tree (and the depth the evaluator
  // recurses to) stays bounded.
  std::unique_ptr<Node> node() {
    if (++nodes_ > kMaxNodes) throw ExprError("Expression too complex");
    return std::make_unique<Node>();
  }

  // B is left out for prefix operators, so the number of kids tells one operand from two; the left
  // operand is kids[0].
  std::unique_ptr<Node> make(Op op, std::unique_ptr<Node> a, std::unique_ptr<Node> b = nullptr) {
    auto n = node();
    n->op = op;
    n->kids.push_back(std::move(a));
    if (b) n->kids.push_back(std::move(b));
    return n;
  }

  std::unique_ptr<Node> parse_or() {
    Depth g(depth_);
    auto l = parse_and();
    while (accept(Tok::Or)) l = make(Op::Or, std::move(l), parse_and());
    return l;
  }
  std::unique_ptr<Node> parse_and() {
    // No guard is needed here, as parse_or is the only caller and has taken one.
    auto l = parse_not();
    while (accept(Tok::And)) l = make(Op::And, std::move(l), parse_not());
    return l;
  }
  std::unique_ptr<Node> parse_not() {
    Depth g(depth_);
    // NOT at this level takes in a whole comparison: "not a = b" becomes NOT (a = b).
    if (accept(Tok::Not)) return make(Op::Not, parse_not());
    return parse_rel();
  }
  // Comparisons chain to the left: "a = b = c" compares the result of a = b with c.
  std::unique_ptr<Node> parse_rel() {
    auto l = parse_add();
    for (;;) {
      Op op;
      switch (cur_.kind) {
        case Tok::Eq: op = Op::Eq; break;
        case Tok::ExactEq: op = Op::ExactEq; break;
        case Tok::Ne: op = Op::Ne; break;
        case Tok::Lt: op = Op::Lt; break;
        case Tok::Gt: op = Op::Gt; break;
        case Tok::Le: op = Op::Le; break;
        case Tok::Ge: op = Op::Ge; break;
        case Tok::Dollar: op = Op::Contains; break;
        default: return l;
      }
      advance();
      l = make(op, std::move(l), parse_add());
    }
  }
  std::unique_ptr<Node> parse_add() {
    auto l = parse_mul();
    for (;;) {
      if (accept(Tok::Plus)) l = make(Op::Add, std::move(l), parse_mul());
      else if (accept(Tok::Minus)) l = make(Op::Sub, std::move(l), parse_mul());
      else return l;
    }
  }
  std::unique_ptr<Node> parse_mul() {
    auto l = parse_pow();
    for (;;) {
      if (accept(Tok::Star)) l = make(Op::Mul, std::move(l), parse_pow());
      else if (accept(Tok::Slash)) l = make(Op::Div, std::move(l), parse_pow());
      else if (accept(Tok::Percent)) l = make(Op::Mod, std::move(l), parse_pow());
      else return l;
    }
  }
  // Powers group to the left, so 2^3^2 is (2^3)^2, or 64. Signs bind tighter, so -2^2 is (-2)^2,
  // and 2^-1 needs no parentheses.
  std::unique_ptr<Node> parse_pow() {
    auto l = parse_unary();
    while (accept(Tok::Pow)) l = make(Op::Pow, std::move(l), parse_unary());
    return l;
  }
  std::unique_ptr<Node> parse_unary() {
    Depth g(depth_);
    if (accept(Tok::Minus)) return make(Op::Neg, parse_unary());
    if (accept(Tok::Plus)) return make(Op::Pos, parse_unary());
    // Reached when NOT follows another operator, as in "a = !b". Here it takes just the next
    // operand: "a = !b = c" groups as (a = !b) = c.
    if (accept(Tok::Not)) return make(Op::Not, parse_unary());
    return parse_primary();
  }

  std::unique_ptr<Node> literal(Value v) {
    auto n = node();
    n->op = Op::Literal;
    n->value = std::move(v);
    n->text_literal = n->value.is_text();
    return n;
  }

  std::unique_ptr<Node> parse_primary() {
    // A copy, because advance() overwrites cur_ while the token is still needed.
    const Token t = cur_;
    switch (t.kind) {
      case Tok::Number: advance(); return literal(Value(t.number));
      case Tok::Text: advance(); return literal(Value(t.text));
      case Tok::Logical: advance(); return literal(Value(t.logical));
      case Tok::LParen: {
        advance();
        auto n = parse_or();
        expect(Tok::RParen);
        // Parentheses leave no node behind; the grouping shows only in the tree's shape.
        return n;
      }
      case Tok::Ident: advance(); return name_or_call(t);
      default: lex_.fail_at(t.pos);
    }
  }

  std::unique_ptr<Node> name_or_call(const Token& t) {
    if (cur_.kind == Tok::LParen) return call(t);
    auto n = node();
    // A point must touch the name before it, while an arrow may have blanks around it. One
    // qualifier is the limit, so a second arrow is left over as a syntax error.
    if (cur_.kind == Tok::Arrow || (cur_.kind == Tok::Dot && !cur_.spaced)) {
      advance();
      if (cur_.kind != Tok::Ident) lex_.fail_at(cur_.pos);
      const std::string name = cur_.text;
      advance();
      if (t.text == "m") {
        n->op = Op::Var;
      } else if (t.text == "field") {
        n->op = Op::Field;  // an empty alias: the selected table's field, never a variable
      } else {
        n->op = Op::Field;
        n->alias = t.text;
      }
      n->name = name;
    } else {
      n->op = Op::Name;
      n->name = t.text;
    }
    if (cur_.kind == Tok::LBracket) return element(std::move(n));
    return n;
  }

  std::unique_ptr<Node> element(std::unique_ptr<Node> base) {
    auto e = node();
    e->op = Op::Element;
    e->kids.push_back(std::move(base));
    advance();  // [
    e->kids.push_back(parse_or());
    // One or two subscripts; a second comma fails at the bracket test below.
    if (accept(Tok::Comma)) e->kids.push_back(parse_or());
    if (cur_.kind != Tok::RBracket) lex_.fail_at(cur_.pos);
    advance();
    return e;
  }

  std::unique_ptr<Node> call(const Token& t) {
    const FnInfo* f = find_function(t.text);
    if (!f) throw ExprError("Unknown function: " + t.text);
    auto n = node();
    n->op = Op::Call;
    n->fn = f->fn;
    // The full name from the table, even when the text used an abbreviation.
    n->name = f->name;
    advance();  // (
    if (cur_.kind != Tok::RParen) {
      do {
        // Stops before a fifth argument is parsed; the function's own limits are checked once the
        // list is closed.
        if (n->kids.size() >= static_cast<size_t>(kMaxArgs)) lex_.fail_at(cur_.pos);
        n->kids.push_back(parse_or());
      } while (accept(Tok::Comma));
    }
    expect(Tok::RParen);
    const int k = static_cast<int>(n->kids.size());
    if (k < f->min_args || k > f->max_args)
      throw ExprError(std::string("Wrong number of arguments to ") + f->name + "()");
    return n;
  }

  Lexer lex_;
  Token cur_;
  int depth_ = 0;
  int nodes_ = 0;
};

}  // namespace

// An empty text throws as well, with the message for the end of the expression. On a throw the
// partly built tree is freed by its unique_ptrs.
std::unique_ptr<Node> parse(const std::string& text) {
  Parser p(text);
  return p.whole();
}

}  // namespace krev::expr
