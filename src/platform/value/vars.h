// The program's named variables: the settings (names beginning "m_"), the public scratch
// variables and the record buffer. Names are case-insensitive and kept in lower case.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/value/value.h"

namespace krev {

class Vars {
 public:
  static std::string key(const std::string& name);  // the lower-case form a name is kept under

  bool has(const std::string& name) const;
  const Value& get(const std::string& name) const;  // the undefined value when absent
  void set(const std::string& name, Value v);
  void release(const std::string& name);
  void release_all() { vars_.clear(); }
  void release_if(const std::function<bool(const std::string& name)>& pred);

  // Convenience reads with a fallback when the variable is absent or of another type.
  std::string text(const std::string& name, const std::string& fallback = "") const;
  double number(const std::string& name, double fallback = 0) const;
  bool logical(const std::string& name, bool fallback = false) const;
  Date date(const std::string& name) const;

  // Element i (1-based) of an array variable; the undefined value when absent.
  const Value& elem(const std::string& name, int i) const;
  void set_elem(const std::string& name, int i, Value v);  // the array must exist

  // Names in order; with a pattern, only those matching it ("m_*", "m_clr_*": "*" matches any
  // run of characters, "?" any one, compared without regard to case).
  std::vector<std::string> names(const std::string& pattern = "*") const;
  const std::map<std::string, Value>& all() const { return vars_; }

  static bool matches(const std::string& name, const std::string& pattern);

 private:
  std::map<std::string, Value> vars_;
};

}  // namespace krev
