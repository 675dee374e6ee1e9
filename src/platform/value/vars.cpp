/*
 * Keeps named values in an ordered map under lower-case keys, so lookups ignore ASCII case and
 * listings come out sorted. Reads go through get, which answers an absent name with a shared
 * undefined value, so the typed reads fall back without a separate test.
 */
#include "platform/value/vars.h"

#include "platform/value/text.h"

namespace krev {

std::string Vars::key(const std::string& name) {
  return ascii_lower(name);
}

bool Vars::has(const std::string& name) const { return vars_.count(key(name)) > 0; }

const Value& Vars::get(const std::string& name) const {
  static const Value kUndefined;
  auto it = vars_.find(key(name));
  return it == vars_.end() ? kUndefined : it->second;
}

void Vars::set(const std::string& name, Value v) { vars_[key(name)] = std::move(v); }

void Vars::release(const std::string& name) { vars_.erase(key(name)); }

void Vars::release_if(const std::function<bool(const std::string&)>& pred) {
  for (auto it = vars_.begin(); it != vars_.end();) {
    // Erasing invalidates the iterator, so the loop goes on from the one that erase returns.
    if (pred(it->first)) it = vars_.erase(it);
    else ++it;
  }
}

std::string Vars::text(const std::string& name, const std::string& fallback) const {
  const Value& v = get(name);
  return v.is_text() ? v.text() : fallback;
}

double Vars::number(const std::string& name, double fallback) const {
  const Value& v = get(name);
  return v.is_number() ? v.number() : fallback;
}

bool Vars::logical(const std::string& name, bool fallback) const {
  const Value& v = get(name);
  return v.is_logical() ? v.logical() : fallback;
}

Date Vars::date(const std::string& name) const {
  const Value& v = get(name);
  return v.is_date() ? v.date() : Date();
}

const Value& Vars::elem(const std::string& name, int i) const {
  static const Value kUndefined;
  const Value& v = get(name);
  if (!v.is_array() || i < 1 || static_cast<size_t>(i) > v.array().size()) return kUndefined;
  return v.array().items[i - 1];
}

void Vars::set_elem(const std::string& name, int i, Value v) {
  // Throws out_of_range for an absent name or a bad index and bad_variant_access for a value that
  // is no array.
  vars_.at(key(name)).array().at(i) = std::move(v);
}

bool Vars::matches(const std::string& name, const std::string& pattern) {
  const std::string n = key(name), p = key(pattern);
  // Iterative wildcard match with backtracking on the last "*".
  size_t i = 0, j = 0, star = std::string::npos, mark = 0;
  // On a mismatch the last star takes one more character and the match restarts behind it. For
  // m_cr against m_*r, the star first takes nothing, c differs from r, mark moves to 3, and r then
  // matches.
  while (i < n.size()) {
    if (j < p.size() && (p[j] == '?' || p[j] == n[i])) { ++i; ++j; }
    else if (j < p.size() && p[j] == '*') { star = j++; mark = i; }
    else if (star != std::string::npos) { j = star + 1; i = ++mark; }
    else return false;
  }
  while (j < p.size() && p[j] == '*') ++j;
  // Pattern characters left over, other than stars, mean that the name was too short.
  return j == p.size();
}

std::vector<std::string> Vars::names(const std::string& pattern) const {
  std::vector<std::string> out;
  for (const auto& [k, v] : vars_)
    if (matches(k, pattern)) out.push_back(k);
  return out;
}

}  // namespace krev
