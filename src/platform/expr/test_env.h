// A record and variables in memory, for the evaluator's tests.
#pragma once
#include <map>
#include <string>

#include "platform/expr/expr.h"

namespace krev::expr::testing {

// Answers lookups straight from two maps that a test fills in. The parser lowers names and find()
// is exact, so a key with a capital letter is not found by a parsed name.
class MapEnv : public Env {
 public:
  std::map<std::string, Value> fields;  // "name" or "alias.name", lower case
  std::map<std::string, Value> vars;
  long rec = 0;
  bool del = false;
  // Fixed, so results do not depend on the clock; it is a Sunday.
  Date day = Date::from_ymd(2014, 1, 5);

  std::optional<Value> field(const std::string& alias, const std::string& name) const override {
    // An entry under the bare name does not answer for an alias.
    auto it = fields.find(alias.empty() ? name : alias + "." + name);
    if (it == fields.end()) return std::nullopt;
    return it->second;
  }
  std::optional<Value> variable(const std::string& name) const override {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  }
  long recno() const override { return rec; }
  bool deleted() const override { return del; }
  Date today() const override { return day; }
};

}  // namespace krev::expr::testing
