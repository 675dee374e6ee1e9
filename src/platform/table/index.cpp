#include "platform/table/index.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/os/files.h"
#include "platform/table/errors.h"
#include "platform/value/text.h"

namespace krev::table {

namespace {

constexpr char kMagic[8] = {'K', 'R', 'E', 'V', 'I', 'D', 'X', '1'};

uint64_t fnv(const void* data, size_t n, uint64_t h = 1469598103934665603ull) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < n; ++i) { h ^= p[i]; h *= 1099511628211ull; }
  return h;
}

uint64_t fields_signature(const Structure& fs) {
  uint64_t h = fnv("", 0);
  for (const auto& f : fs) {
    h = fnv(f.name.data(), f.name.size(), h);
    unsigned char t[3] = {static_cast<unsigned char>(f.type), static_cast<unsigned char>(f.len & 0xFF),
                          static_cast<unsigned char>(f.dec)};
    h = fnv(t, 3, h);
    h = fnv(&f.len, sizeof f.len, h);
  }
  return h;
}

void put(std::string& s, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

struct Reader {
  const std::string& s;
  size_t at = 0;
  bool ok = true;
  uint64_t get(int n) {
    if (at + n > s.size()) { ok = false; return 0; }
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= uint64_t(static_cast<unsigned char>(s[at + i])) << (8 * i);
    at += n;
    return v;
  }
  std::string bytes(size_t n) {
    if (at + n > s.size()) { ok = false; return {}; }
    std::string r = s.substr(at, n);
    at += n;
    return r;
  }
};

}  // namespace

std::string key_bytes(const Value& v) {
  switch (v.type()) {
    case 'C': return v.text();
    case 'D': return v.date().blank() ? std::string(8, ' ') : v.date().yyyymmdd();
    case 'L': return v.logical() ? "T" : "F";
    case 'N': {
      double d = v.number();
      if (d == 0) d = 0;  // one zero
      uint64_t bits;
      std::memcpy(&bits, &d, 8);
      bits = (bits & 0x8000000000000000ull) ? ~bits : bits | 0x8000000000000000ull;
      std::string s(8, '\0');
      for (int i = 0; i < 8; ++i) s[i] = static_cast<char>((bits >> (56 - 8 * i)) & 0xFF);
      return s;
    }
    default:
      throw TableError("An index key must be text, a number, a date or a logical value.");
  }
}

Index::Index(fs::path path, std::string key, bool unique, const DbfFile& dbf)
    : path_(std::move(path)), key_(trim(key, " \t")), unique_(unique), fields_sig_(fields_signature(dbf.fields())) {
  if (key_.empty()) throw TableError("Index " + path_.filename().string() + " has no key.");
  // A plain list of fields: name + name + ..., each a text or date field of the table.
  plain_ = true;
  size_t start = 0;
  while (plain_) {
    size_t plus = key_.find('+', start);
    std::string part = trim(key_.substr(start, plus == std::string::npos ? std::string::npos : plus - start), " \t");
    int i = dbf.field_index(part);
    if (i < 0 || (dbf.fields()[i].type != 'C' && dbf.fields()[i].type != 'D')) plain_ = false;
    else slices_.emplace_back(dbf.fields()[i].offset, dbf.fields()[i].len);
    if (plus == std::string::npos) break;
    start = plus + 1;
  }
  if (!plain_) {
    slices_.clear();
    try {
      expr_ = expr::Expr::compile(key_);
    } catch (const expr::ExprError& e) {
      throw TableError("Index " + path_.filename().string() + ": key " + key_ + ": " + e.what());
    }
  }
}

std::string Index::key_of(std::string_view rec, const expr::Env& env) const {
  if (plain_) {
    std::string k;
    for (auto [off, len] : slices_) k.append(rec, static_cast<size_t>(off), static_cast<size_t>(len));
    return k;
  }
  try {
    return key_bytes(expr_.eval(env));
  } catch (const expr::ExprError& e) {
    throw TableError("Index " + path_.filename().string() + ": key " + key_ + ": " + e.what());
  }
}

std::optional<IndexHeader> Index::read_header(const fs::path& path) {
  std::string s;
  try {
    if (!fs::exists(path)) return std::nullopt;
    s = os::read_file(path);
  } catch (...) {
    return std::nullopt;
  }
  if (s.size() < 20 || std::memcmp(s.data(), kMagic, 8) != 0) return std::nullopt;
  Reader r{s, 8};
  uint64_t flags = r.get(4);
  uint64_t klen = r.get(4);
  if (!r.ok || klen == 0 || klen > 1024) return std::nullopt;
  std::string key = r.bytes(klen);
  if (!r.ok) return std::nullopt;
  for (char c : key)
    if (static_cast<unsigned char>(c) < 32) return std::nullopt;
  return IndexHeader{key, (flags & 1) != 0};
}

bool Index::load(const DbfFile& dbf) {
  std::string s;
  try {
    if (!fs::exists(path_)) return false;
    s = os::read_file(path_);
  } catch (...) {
    return false;
  }
  if (s.size() < 20 || std::memcmp(s.data(), kMagic, 8) != 0) return false;
  Reader r{s, 8};
  uint64_t flags = r.get(4);
  std::string key = r.bytes(r.get(4));
  uint64_t sig = r.get(8);
  TableState st;
  st.writes = static_cast<uint32_t>(r.get(4));
  st.reccount = static_cast<uint32_t>(r.get(4));
  st.size = r.get(8);
  st.mtime_ns = static_cast<int64_t>(r.get(8));
  uint64_t n = r.get(4);
  uint64_t sum = r.get(8);
  if (!r.ok || key != key_ || ((flags & 1) != 0) != unique_ || sig != fields_sig_ ||
      !(st == dbf.state()) || n > dbf.reccount())
    return false;
  if (fnv(s.data() + r.at, s.size() - r.at) != sum) return false;
  std::vector<Entry> v;
  v.reserve(n);
  for (uint64_t i = 0; i < n; ++i) {
    uint32_t rec = static_cast<uint32_t>(r.get(4));
    std::string k = r.bytes(r.get(2));
    if (!r.ok || rec < 1 || rec > dbf.reccount()) return false;
    v.push_back({std::move(k), rec});
  }
  if (r.at != s.size()) return false;
  assign(std::move(v));
  dirty_ = false;
  return true;
}

void Index::save(const DbfFile& dbf) {
  std::string body;
  for (const auto& e : entries_) {
    put(body, e.recno, 4);
    put(body, e.key.size(), 2);
    body += e.key;
  }
  std::string s(kMagic, 8);
  put(s, unique_ ? 1 : 0, 4);
  put(s, key_.size(), 4);
  s += key_;
  put(s, fields_sig_, 8);
  TableState st = dbf.state();
  put(s, st.writes, 4);
  put(s, st.reccount, 4);
  put(s, st.size, 8);
  put(s, static_cast<uint64_t>(st.mtime_ns), 8);
  put(s, entries_.size(), 4);
  put(s, fnv(body.data(), body.size()), 8);
  s += body;
  try {
    os::write_atomic(path_, s);
  } catch (const os::FileError& e) {
    throw TableError(std::string("Cannot write index ") + path_.filename().string() + ": " + e.what());
  }
  dirty_ = false;
}

void Index::assign(std::vector<Entry> v) {
  std::sort(v.begin(), v.end());
  entries_ = Entries(v.begin(), v.end());
  dirty_ = true;
  ++version_;
}

void Index::insert(const std::string& key, uint32_t recno) {
  entries_.insert(Entry{key, recno});
  dirty_ = true;
  ++version_;
}

void Index::erase(const std::string& key, uint32_t recno) {
  entries_.erase(Entry{key, recno});
  dirty_ = true;
  ++version_;
}

void Index::clear() {
  entries_.clear();
  dirty_ = true;
  ++version_;
}

bool Index::shown(It it) const {
  if (!unique_ || it == entries_.begin()) return true;
  return std::prev(it)->key != it->key;
}

}  // namespace krev::table
