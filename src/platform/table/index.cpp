/*
 * Keeps (key, record number) pairs sorted in pages in memory, and stores them in a file as a full
 * base, a log of batches and spare zeros. insert and erase change the pages and note the
 * operation; save writes the notes as one batch, or the whole file when a batch will not do, and
 * sync follows to flush a batch. load reads the base, replays the log and accepts the result only
 * if the recorded table state matches the table. While whole_ is set, changes are not noted and
 * the next save rewrites the file.
 */
#include "platform/table/index.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>

#include "platform/os/env.h"
#include "platform/os/files.h"
#include "platform/table/errors.h"
#include "platform/value/text.h"

namespace krev::table {

namespace {

constexpr char kMagic[8] = {'K', 'R', 'E', 'V', 'I', 'D', 'X', '2'};
// read_header still recognises this form and can give its key, but load refuses it, so such an
// index has to be built again.
constexpr char kOldMagic[8] = {'K', 'R', 'E', 'V', 'I', 'D', 'X', '1'};  // one whole file, no log
constexpr char kBatch[4] = {'K', 'R', 'L', 'G'};
constexpr size_t kPageMax = 256;         // entries a page holds before it is split
// Below kPageMax on purpose: a page built with 192 entries takes 64 inserts before the next one
// splits it.
constexpr size_t kPageFill = 192;        // entries a page gets in a build
constexpr uint64_t kMinLog = 64 * 1024;  // the log may always grow this long before a rewrite
constexpr size_t kMinTail = 16 * 1024;   // zeros a whole write leaves for the log, at least
// Key lengths are stored in two bytes, both in the base and in the log.
constexpr size_t kMaxKey = 0xFFFF;

// FNV-1a; passing an earlier result as h continues the hash over further data.
uint64_t fnv(const void* data, size_t n, uint64_t h = 1469598103934665603ull) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < n; ++i) { h ^= p[i]; h *= 1099511628211ull; }
  return h;
}

// A checksum that reads eight bytes a step; every step is one-to-one, so any change of one
// word changes the result.
uint64_t checksum(const void* data, size_t n, uint64_t seed) {
  const auto* p = static_cast<const unsigned char*>(data);
  // The length goes into the start value because the last word is filled up with zeros: without
  // it, a tail of "a" and one of "a" plus a zero byte would give the same sum.
  uint64_t h = seed ^ (uint64_t(n) * 0x9E3779B97F4A7C15ull);
  for (; n >= 8; n -= 8, p += 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h ^= w;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 32;
  }
  uint64_t w = 0;
  std::memcpy(&w, p, n);
  h ^= w;
  h *= 0xc4ceb9fe1a85ec53ull;
  h ^= h >> 29;
  return h;
}

// Covers names, types, widths and decimals in field order, so load refuses an index written for
// another structure.
uint64_t fields_signature(const Structure& fs) {
  uint64_t h = fnv("", 0);
  for (const auto& f : fs) {
    h = fnv(f.name.data(), f.name.size(), h);
    unsigned char t[3] = {static_cast<unsigned char>(f.type), static_cast<unsigned char>(f.len & 0xFF),
                          static_cast<unsigned char>(f.dec)};
    h = fnv(t, 3, h);
    // The three bytes above hold only the low byte of the width; this adds all of it.
    h = fnv(&f.len, sizeof f.len, h);
  }
  return h;
}

// Appends the low n bytes of v, lowest first: 0x1234 with n = 2 becomes 0x34, 0x12. Reader::get is
// the inverse.
void put(std::string& s, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// These 24 bytes must keep the order and widths that Reader::state reads.
void put_state(std::string& s, const TableState& st) {
  put(s, st.writes, 4);
  put(s, st.reccount, 4);
  put(s, st.size, 8);
  put(s, static_cast<uint64_t>(st.mtime_ns), 8);
}

// Reads the numbers put wrote, with a lasting failure flag: after one read past the end, the later
// ones give 0 or an empty view and do not move, so a caller may read several items and test ok
// once.
struct Reader {
  std::string_view s;
  size_t at = 0;
  bool ok = true;
  uint64_t get(int n) {
    // Comparing with the bytes left, rather than adding n to the position, cannot overflow on a
    // huge length taken from the file.
    if (!ok || s.size() - at < static_cast<size_t>(n)) { ok = false; return 0; }
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= uint64_t(static_cast<unsigned char>(s[at + i])) << (8 * i);
    at += n;
    return v;
  }
  // The result is a view into s, so the underlying bytes must outlive it.
  std::string_view bytes(size_t n) {
    if (!ok || s.size() - at < n) { ok = false; return {}; }
    std::string_view r = s.substr(at, n);
    at += n;
    return r;
  }
  TableState state() {
    TableState st;
    st.writes = static_cast<uint32_t>(get(4));
    st.reccount = static_cast<uint32_t>(get(4));
    st.size = get(8);
    st.mtime_ns = static_cast<int64_t>(get(8));
    return st;
  }
};

// (key, recno) order.
int compare(std::string_view ak, uint32_t ar, std::string_view bk, uint32_t br) {
  // string_view compares bytes as unsigned values, which the number keys made by key_bytes depend
  // on.
  int c = ak.compare(bk);
  if (c != 0) return c;
  return ar < br ? -1 : ar > br ? 1 : 0;
}

// The first bytes of a file ("" when it cannot be read).
std::string read_prefix(const fs::path& path, size_t n) {
  os::Env& env = os::current();
  int fd = env.open(path, O_RDONLY);
  if (fd < 0) return {};
  std::string s(n, '\0');
  s.resize(os::pread_some(fd, s.data(), n, 0));
  env.close(fd);
  return s;
}

// Gives each whole write its own nonzero mark. It seeds the checksums of body and batches, and
// append_batch uses it to tell whether the file is still the same one.
uint64_t new_generation() {
  static thread_local std::mt19937_64 rng(std::random_device{}() ^
                                          uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
  uint64_t g;
  do g = rng(); while (g == 0);
  return g;
}

}  // namespace

// Turns a value into bytes whose plain byte order is the order of the values, so the rest of the
// index needs no knowledge of types.
std::string key_bytes(const Value& v) {
  switch (v.type()) {
    case 'C': return v.text();
    case 'D': return v.date().blank() ? std::string(8, ' ') : v.date().yyyymmdd();
    case 'L': return v.logical() ? "T" : "F";
    case 'N': {
      double d = v.number();
      // Minus zero equals zero but has other bits; without this the two would get different keys.
      if (d == 0) d = 0;  // one zero
      uint64_t bits;
      std::memcpy(&bits, &d, 8);
      // Negative numbers get all bits inverted, the others get the top bit set. So -2 starts with
      // 3F FF, -1 with 40 0F and 1 with BF F0, which is the right order.
      bits = (bits & 0x8000000000000000ull) ? ~bits : bits | 0x8000000000000000ull;
      std::string s(8, '\0');
      // The high byte goes first, so that comparing bytes compares the numbers.
      for (int i = 0; i < 8; ++i) s[i] = static_cast<char>((bits >> (56 - 8 * i)) & 0xFF);
      return s;
    }
    default:
      throw TableError("An index key must be text, a number, a date or a logical value.");
  }
}

// Only prepares the key and reads nothing from the file; entries come from load, assign or insert.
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
    // Number fields are left to the expression path, as their record text lacks the ordering form
    // key_bytes gives.
    if (i < 0 || (dbf.fields()[i].type != 'C' && dbf.fields()[i].type != 'D')) plain_ = false;
    else slices_.emplace_back(dbf.fields()[i].offset, dbf.fields()[i].len);
    if (plus == std::string::npos) break;
    start = plus + 1;
  }
  if (!plain_) {
    // Slices collected before the part that did not qualify must go; the key is then compiled as
    // one expression.
    slices_.clear();
    try {
      expr_ = expr::Expr::compile(key_);
    } catch (const expr::ExprError& e) {
      throw TableError("Index " + path_.filename().string() + ": key " + key_ + ": " + e.what());
    }
  }
}

// A plain key is copied straight from the record, and env goes unused. REC must begin with the
// deletion mark, since the offsets count from it.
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
  // Enough for the fixed 16 bytes (mark, flags, key length) and the longest key accepted below.
  const std::string s = read_prefix(path, 16 + 1024);
  if (s.size() < 16 || (std::memcmp(s.data(), kMagic, 8) != 0 && std::memcmp(s.data(), kOldMagic, 8) != 0))
    return std::nullopt;
  Reader r{s, 8};
  uint64_t flags = r.get(4);
  uint64_t klen = r.get(4);
  if (!r.ok || klen == 0 || klen > 1024) return std::nullopt;
  std::string key(r.bytes(klen));
  if (!r.ok) return std::nullopt;
  for (char c : key)
    if (static_cast<unsigned char>(c) < 32) return std::nullopt;
  return IndexHeader{key, (flags & 1) != 0};
}

// Pages.

void Index::Page::insert(size_t at, std::string_view key, uint32_t recno) {
  // Keys lie end to end in bytes, and ends[i] is where key i stops. Inserting "C" at 1 between
  // "AB" and "D" turns ends 2, 3 into 2, 3, 4.
  const size_t a = at == 0 ? 0 : ends[at - 1];
  bytes.insert(a, key.data(), key.size());
  ends.insert(ends.begin() + static_cast<long>(at), static_cast<uint32_t>(a + key.size()));
  for (size_t i = at + 1; i < ends.size(); ++i) ends[i] += static_cast<uint32_t>(key.size());
  recs.insert(recs.begin() + static_cast<long>(at), recno);
}

void Index::Page::erase(size_t at) {
  const size_t a = at == 0 ? 0 : ends[at - 1];
  // The length has to be taken before ends changes; afterwards every later end moves down by it.
  const uint32_t len = ends[at] - static_cast<uint32_t>(a);
  bytes.erase(a, len);
  ends.erase(ends.begin() + static_cast<long>(at));
  for (size_t i = at; i < ends.size(); ++i) ends[i] -= len;
  recs.erase(recs.begin() + static_cast<long>(at));
}

Index::It& Index::It::operator++() {
  // Stepping past the last entry gives page pages_.size() and position 0, the place insert
  // recognises as the end.
  if (++pos_ >= ix_->pages_[page_].size()) {
    ++page_;
    pos_ = 0;
  }
  return *this;
}

Index::It& Index::It::operator--() {
  // From the end this reaches the last entry of the last page. It must not be used at the first
  // entry, which is why shown tests for begin() beforehand.
  if (pos_ == 0) {
    --page_;
    pos_ = ix_->pages_[page_].size() - 1;
  } else {
    --pos_;
  }
  return *this;
}

Index::It Index::lower_bound(std::string_view key, uint32_t recno) const {
  // The first page whose last entry is not before (KEY, RECNO), then the place in it.
  size_t lo = 0, hi = pages_.size();
  // Looking at each page's last entry requires that no page is empty; erase removes a page that
  // runs out.
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    const Page& p = pages_[mid];
    if (compare(p.key(p.size() - 1), p.recs.back(), key, recno) < 0) lo = mid + 1;
    else hi = mid;
  }
  if (lo == pages_.size()) return end();
  const Page& p = pages_[lo];
  size_t a = 0, b = p.size();
  while (a < b) {
    const size_t mid = a + (b - a) / 2;
    if (compare(p.key(mid), p.recs[mid], key, recno) < 0) a = mid + 1;
    else b = mid;
  }
  return It(this, lo, a);
}

// Looks for the exact pair, so equal keys of different records stay distinct entries.
Index::It Index::find(std::string_view key, uint32_t recno) const {
  It it = lower_bound(key, recno);
  if (it == end()) return it;
  Entry e = *it;
  return e.recno == recno && e.key == key ? it : end();
}

// In a unique index only the first entry of a run of equal keys is shown. The others stay stored,
// so that the next one appears when the first is erased.
bool Index::shown(It it) const {
  if (!unique_ || it == begin()) return true;
  const std::string_view k = it->key;
  return (--it)->key != k;
}

// Changes.

void Index::note(char op, std::string_view key, uint32_t recno) {
  dirty_ = true;
  ++version_;
  // The next save writes every page anyway, so a note would be wasted. This also keeps load from
  // noting the operations it replays.
  if (whole_) return;
  // One operation is a letter, 4 bytes of record number, 2 of key length and the key: 15 bytes for
  // an 8-byte key. load reads the same layout.
  pending_ += op;
  put(pending_, recno, 4);
  put(pending_, key.size(), 2);
  pending_.append(key);
  ++pending_n_;
}

void Index::insert(std::string_view key, uint32_t recno) {
  if (key.size() > kMaxKey) throw TableError("Index " + path_.filename().string() + ": a key is too long.");
  if (pages_.empty()) {
    pages_.emplace_back();
    pages_.back().insert(0, key, recno);
    ++count_;
    note('I', key, recno);
    return;
  }
  It at = lower_bound(key, recno);
  size_t page = at.page_, pos = at.pos_;
  // An entry beyond all others joins the last page instead of starting a new one.
  if (page == pages_.size()) {
    page = pages_.size() - 1;
    pos = pages_[page].size();
  } else if (pages_[page].recs[pos] == recno && pages_[page].key(pos) == key) {
    return;  // present already
  }
  pages_[page].insert(pos, key, recno);
  ++count_;
  if (pages_[page].size() > kPageMax) {
    // Split: the upper half goes to a new page after it.
    Page& p = pages_[page];
    // Splitting happens at 257 entries: 128 stay and 129 move.
    const size_t half = p.size() / 2;
    const uint32_t cut = p.ends[half - 1];
    Page q;
    q.bytes = p.bytes.substr(cut);
    q.ends.reserve(p.size() - half);
    // The ends are counted from the start of their own page, so the bytes left behind are
    // subtracted.
    for (size_t i = half; i < p.size(); ++i) q.ends.push_back(p.ends[i] - cut);
    q.recs.assign(p.recs.begin() + static_cast<long>(half), p.recs.end());
    p.bytes.resize(cut);
    p.ends.resize(half);
    p.recs.resize(half);
    // This comes last because growing the page list can move the pages and leave the reference p
    // dangling.
    pages_.insert(pages_.begin() + static_cast<long>(page) + 1, std::move(q));
  }
  note('I', key, recno);
}

// A missing entry is ignored and not noted; load would refuse a log that erases something absent.
void Index::erase(std::string_view key, uint32_t recno) {
  It at = find(key, recno);
  if (at == end()) return;
  pages_[at.page_].erase(at.pos_);
  if (pages_[at.page_].size() == 0) pages_.erase(pages_.begin() + static_cast<long>(at.page_));
  --count_;
  note('E', key, recno);
}

void Index::clear() {
  pages_.clear();
  count_ = 0;
  dirty_ = true;
  ++version_;
  // The log has no operation for emptying the index, so only a whole write can record it.
  whole_ = true;
  pending_.clear();
  pending_n_ = 0;
}

void Index::Builder::reserve(size_t n, size_t key_bytes) {
  recs_.reserve(n);
  ends_.reserve(n);
  bytes_.reserve(key_bytes);
}

// Entries may come in any order and more than once; assign sorts them and drops repeats.
void Index::Builder::add(std::string_view key, uint32_t recno) {
  if (key.size() > kMaxKey) throw TableError("An index key is too long.");
  bytes_.append(key);
  ends_.push_back(static_cast<uint32_t>(bytes_.size()));
  recs_.push_back(recno);
}

namespace {

// One entry of a build while it is sorted: 32 bytes of its key from one window on (as four
// numbers, zeros past the key's end), how much of the key lies before the window's end, its
// record number and where its key stands in the builder's bytes.
struct SortItem {
  uint64_t p[4];
  uint32_t clip;
  uint32_t rec;
  uint32_t off;
  uint32_t len;
};
constexpr size_t kWindow = 32;

bool item_less(const SortItem& x, const SortItem& y) {
  for (int j = 0; j < 4; ++j)
    if (x.p[j] != y.p[j]) return x.p[j] < y.p[j];
  // "AB" and "AB" plus a zero byte fill the window alike; the clips 2 and 3 put the shorter first,
  // as compare does.
  if (x.clip != y.clip) return x.clip < y.clip;  // of two keys equal so far, one that ends first
  return x.rec < y.rec;
}

bool same_window(const SortItem& x, const SortItem& y) {
  return x.p[0] == y.p[0] && x.p[1] == y.p[1] && x.p[2] == y.p[2] && x.p[3] == y.p[3] && x.clip == y.clip;
}

}  // namespace

void Index::assign(Builder&& b) {
  const size_t n = b.recs_.size();
  // Checked before the ends are used, because add keeps them in 32 bits.
  if (b.bytes_.size() > UINT32_MAX) throw TableError("Index " + path_.filename().string() + " is too large.");
  // Sorted window by window: by the first 32 bytes of each key held in the item itself, so
  // that the sort stays in the cache; only a run of keys that agree in a whole window and go
  // on past it is sorted again by the next window. Each level reads each key once.
  auto load_window = [&](SortItem& it, size_t from) {
    unsigned char buf[kWindow] = {};
    if (it.len > from) std::memcpy(buf, b.bytes_.data() + it.off + from, std::min<size_t>(kWindow, it.len - from));
    for (int j = 0; j < 4; ++j) {
      uint64_t v = 0;
      // Building the number from the high byte down makes comparing numbers the same as comparing
      // key bytes.
      for (int k = 0; k < 8; ++k) v = (v << 8) | buf[8 * j + k];
      it.p[j] = v;
    }
    // A 40-byte key has clip 32 in the first window and 40 in the second.
    it.clip = static_cast<uint32_t>(std::min<size_t>(it.len, from + kWindow));
  };
  std::vector<SortItem> items(n);
  for (size_t i = 0; i < n; ++i) {
    SortItem& it = items[i];
    it.off = i == 0 ? 0 : b.ends_[i - 1];
    it.len = b.ends_[i] - it.off;
    it.rec = b.recs_[i];
    load_window(it, 0);
  }
  struct Run {
    size_t begin, end, from;
  };
  std::vector<Run> runs{{0, n, 0}};
  while (!runs.empty()) {
    const Run r = runs.back();
    runs.pop_back();
    if (r.from > 0)
      for (size_t j = r.begin; j < r.end; ++j) load_window(items[j], r.from);
    std::sort(items.begin() + static_cast<long>(r.begin), items.begin() + static_cast<long>(r.end), item_less);
    const uint32_t window_end = static_cast<uint32_t>(r.from + kWindow);
    for (size_t j = r.begin; j < r.end;) {
      size_t k = j + 1;
      // A key that stops inside the window is fully compared, record number included. One of
      // exactly 32 bytes may go round once more, where its clip of 32 falls short of 64 and ends
      // the matter.
      if (items[j].clip == window_end) {
        while (k < r.end && same_window(items[k], items[j])) ++k;
        if (k - j > 1) runs.push_back({j, k, r.from + kWindow});
      }
      j = k;
    }
  }
  pages_.clear();
  pages_.reserve(n / kPageFill + 1);
  count_ = 0;
  const SortItem* prev = nullptr;
  for (size_t j = 0; j < n; ++j) {
    const SortItem& it = items[j];
    // Keys lie in the order they were added but are read in sorted order, so the one eight places
    // ahead is fetched early.
    if (j + 8 < n) __builtin_prefetch(b.bytes_.data() + items[j + 8].off);
    const std::string_view k(b.bytes_.data() + it.off, it.len);
    // After the sort equal pairs are neighbours, so comparing with the last entry kept is enough.
    if (prev && it.rec == prev->rec && k == std::string_view(b.bytes_.data() + prev->off, prev->len))
      continue;  // the same entry twice
    prev = &it;
    if (pages_.empty() || pages_.back().size() >= kPageFill) {
      pages_.emplace_back();
      pages_.back().bytes.reserve(kPageFill * (k.size() + 1));
      pages_.back().ends.reserve(kPageFill);
      pages_.back().recs.reserve(kPageFill);
    }
    Page& p = pages_.back();
    p.bytes.append(k);
    p.ends.push_back(static_cast<uint32_t>(p.bytes.size()));
    p.recs.push_back(it.rec);
    ++count_;
  }
  b = Builder();
  dirty_ = true;
  ++version_;
  whole_ = true;
  pending_.clear();
  pending_n_ = 0;
}

// The file.

bool Index::load(const DbfFile& dbf) {
  std::string s;
  try {
    s = os::read_file(path_);
  } catch (...) {
    return false;
  }
  // Drops half-read entries. The checks before the pages are touched return false directly
  // instead.
  auto fail = [&] {
    pages_.clear();
    count_ = 0;
    dirty_ = false;
    return false;
  };
  if (s.size() < 16 || std::memcmp(s.data(), kMagic, 8) != 0) return false;
  Reader r{s, 8};
  const uint64_t flags = r.get(4);
  const std::string_view key = r.bytes(r.get(4));
  const uint64_t sig = r.get(8);
  const uint64_t gen = r.get(8);
  TableState st = r.state();
  const uint64_t n = r.get(4);
  const uint64_t body_len = r.get(8);
  const uint64_t body_sum = r.get(8);
  // The header's checksum covers everything before itself, so the position is kept before reading
  // it.
  const size_t head_len = r.at;
  const uint64_t head_sum = r.get(8);
  if (!r.ok || checksum(s.data(), head_len, 0) != head_sum) return false;
  // Checks that the file belongs to this key, uniqueness and field list before anything in the
  // body is used.
  if (key != key_ || ((flags & 1) != 0) != unique_ || sig != fields_sig_ || n > dbf.reccount() ||
      body_len > s.size() - r.at)
    return false;
  const std::string_view body = r.bytes(body_len);
  if (checksum(body.data(), body.size(), gen) != body_sum) return false;

  // The base: every entry in order.
  pages_.clear();
  pages_.reserve(n / kPageFill + 1);
  count_ = 0;
  Reader b{body};
  std::string_view prev_key;
  uint32_t prev_rec = 0;
  for (uint64_t i = 0; i < n; ++i) {
    const uint32_t rec = static_cast<uint32_t>(b.get(4));
    const std::string_view k = b.bytes(b.get(2));
    if (!b.ok || rec < 1 || rec > dbf.reccount()) return fail();
    // Order must rise strictly, which also refuses a repeated pair; the binary searches depend on
    // it.
    if (i > 0 && compare(prev_key, prev_rec, k, rec) >= 0) return fail();
    prev_key = k;
    prev_rec = rec;
    if (pages_.empty() || pages_.back().size() >= kPageFill) pages_.emplace_back();
    Page& p = pages_.back();
    p.bytes.append(k);
    p.ends.push_back(static_cast<uint32_t>(p.bytes.size()));
    p.recs.push_back(rec);
    ++count_;
  }
  if (b.at != body.size()) return fail();
  const size_t base_end = r.at;

  // The log: each batch whole and in order to the end of the file.
  whole_ = true;  // changes replayed below are not noted again
  while (r.at < s.size()) {
    const size_t at = r.at;
    // A batch begins with a letter, so a zero byte here can only be the spare room.
    if (s[at] == '\0') {  // the room kept for batches: zeros to the end
      if (s.find_first_not_of('\0', at) != std::string::npos) return fail();
      break;
    }
    const std::string_view magic = r.bytes(4);
    const uint64_t len = r.get(4);
    if (!r.ok || magic != std::string_view(kBatch, 4) || len > s.size() - r.at) return fail();
    const std::string_view payload = r.bytes(len);
    const uint64_t sum = r.get(8);
    // The seed joins the generation with the batch's position, so a batch from another whole write
    // or another place in the file does not pass.
    if (!r.ok || checksum(payload.data(), payload.size(), gen ^ at) != sum) return fail();
    Reader p{payload};
    // Each batch carries the table state it was saved with; the last one replaces the header's.
    st = p.state();
    const uint64_t ops = p.get(4);
    for (uint64_t i = 0; i < ops && p.ok; ++i) {
      const char op = static_cast<char>(p.get(1));
      const uint32_t rec = static_cast<uint32_t>(p.get(4));
      const std::string_view k = p.bytes(p.get(2));
      if (!p.ok || rec < 1 || rec > dbf.reccount()) return fail();
      // Each operation must change something: inserting a present pair or erasing an absent one
      // shows that the log does not fit the base.
      const bool present = find(k, rec) != end();
      if (op == 'I' && !present) insert(k, rec);
      else if (op == 'E' && present) erase(k, rec);
      else return fail();
    }
    if (!p.ok || p.at != payload.size()) return fail();
  }
  // A table changed since the last save has another state, and its index is then refused even if
  // the file is intact.
  if (!(st == dbf.state())) return fail();
  whole_ = false;
  generation_ = gen;
  // Reading stopped at the first spare zero or the end of the file, which is where the next batch
  // goes.
  log_end_ = r.at;
  file_size_ = s.size();
  base_bytes_ = base_end;
  log_bytes_ = log_end_ - base_end;
  pending_.clear();
  pending_n_ = 0;
  saved_state_ = st;
  dirty_ = false;
  return true;
}

void Index::write_whole(const TableState& state) {
  // The body written straight into one buffer: each entry its record number, key length, key.
  size_t body_len = 0;
  // Each entry takes 6 bytes plus its key; the loop below must fill exactly this size.
  for (const Page& p : pages_) body_len += p.size() * 6 + p.bytes.size();
  std::string body(body_len, '\0');
  char* out = body.data();
  for (const Page& p : pages_)
    for (size_t i = 0; i < p.size(); ++i) {
      const std::string_view k = p.key(i);
      const uint32_t r = p.recs[i];
      const unsigned char head[6] = {static_cast<unsigned char>(r), static_cast<unsigned char>(r >> 8),
                                     static_cast<unsigned char>(r >> 16), static_cast<unsigned char>(r >> 24),
                                     static_cast<unsigned char>(k.size()), static_cast<unsigned char>(k.size() >> 8)};
      std::memcpy(out, head, 6);
      std::memcpy(out + 6, k.data(), k.size());
      out += 6 + k.size();
    }
  const uint64_t gen = new_generation();
  std::string s(kMagic, 8);
  put(s, unique_ ? 1 : 0, 4);
  put(s, key_.size(), 4);
  s += key_;
  put(s, fields_sig_, 8);
  put(s, gen, 8);
  put_state(s, state);
  put(s, count_, 4);
  put(s, body.size(), 8);
  put(s, checksum(body.data(), body.size(), gen), 8);
  put(s, checksum(s.data(), s.size(), 0), 8);
  const size_t base_end = s.size() + body.size();
  // A base of 400,000 bytes gets 25,000 zeros; one under 262,144 gets the minimum of 16,384.
  s.reserve(base_end + std::max<size_t>(kMinTail, base_end / 16));
  s += body;
  body = std::string();
  // Room for the batches of later flushes, written now so that they overwrite blocks the file
  // already has: a sync of them then writes those blocks and nothing about the file itself.
  s.append(std::max<size_t>(kMinTail, base_end / 16), '\0');
  // If the write throws, whole_ stays set and the next save tries the whole file again.
  whole_ = true;  // until it is written
  try {
    os::write_atomic(path_, s);
  } catch (const os::FileError& e) {
    throw TableError(std::string("Cannot write index ") + path_.filename().string() + ": " + e.what());
  }
  bytes_written_ += s.size();
  whole_ = false;
  generation_ = gen;
  log_end_ = base_bytes_ = base_end;
  file_size_ = s.size();
  log_bytes_ = 0;
}

// Writes BATCH where the log ends in the file as this object last left it (sync() makes it
// durable); false (nothing written) when the file is no longer that one (another user wrote
// it whole, or it was changed).
bool Index::append_batch(const std::string& batch) {
  close_sync_fd();
  os::Env& env = os::current();
  const int fd = env.open(path_, O_RDWR);
  if (fd < 0) return false;
  struct stat st{};
  unsigned char g[8] = {};
  // The generation follows the 16 fixed bytes, the key and the 8-byte field signature.
  const size_t gen_at = 16 + key_.size() + 8;
  bool same = env.fstat(fd, st) == 0 && static_cast<uint64_t>(st.st_size) == file_size_ &&
              os::pread_some(fd, g, 8, static_cast<long long>(gen_at)) == 8;
  uint64_t gen = 0;
  for (int i = 0; i < 8; ++i) gen |= uint64_t(g[i]) << (8 * i);
  // Where the log ends there are still zeros (or the end of the file): no batch of another
  // user's has come in between.
  unsigned char next[4] = {};
  if (same && log_end_ < file_size_)
    same = os::pread_some(fd, next, 4, static_cast<long long>(log_end_)) >= 1 && next[0] == 0;
  if (!same || gen != generation_) {
    env.close(fd);
    return false;
  }
  whole_ = true;  // should the write fail, the next save writes the whole file
  if (!os::pwrite_all(fd, batch.data(), batch.size(), static_cast<long long>(log_end_))) {
    // errno is copied before the close, which could overwrite it.
    const int err = errno;
    env.close(fd);
    throw TableError(os::error_text(path_.filename(), "write index", err) + ".");
  }
  // The descriptor stays open for sync, which flushes the batch and closes it.
  sync_fd_ = fd;
  whole_ = false;
  bytes_written_ += batch.size();
  log_end_ += batch.size();
  // A batch inside the spare zeros leaves the size as it was; only one reaching past them makes
  // the file longer.
  file_size_ = std::max(file_size_, log_end_);
  log_bytes_ += batch.size();
  return true;
}

void Index::close_sync_fd() {
  if (sync_fd_ >= 0) os::current().close(sync_fd_);
  sync_fd_ = -1;
}

void Index::sync() {
  // Without a descriptor left by append_batch there is no batch to flush.
  if (sync_fd_ < 0) return;
  const bool ok = os::current().sync(sync_fd_, true) == 0;
  const int err = errno;
  close_sync_fd();
  if (!ok) {
    // After a failed sync it is unknown what reached the disk, so the next save starts from a
    // whole file.
    whole_ = true;
    throw TableError(os::error_text(path_.filename(), "write index", err) + ".");
  }
}

// Only closes the descriptor; changes not yet saved are not written here.
Index::~Index() { close_sync_fd(); }

void Index::save(const TableState& state) {
  // The state must match as well: a table change that touched no key still needs a batch with zero
  // operations, or load would refuse the file.
  if (!whole_ && pending_n_ == 0 && state == saved_state_) {
    dirty_ = false;
    return;
  }
  // The log may grow to 64 KiB or half the base, whichever is more: 200,000 bytes for a base of
  // 400,000.
  const uint64_t room = std::max<uint64_t>(kMinLog, base_bytes_ / 2);
  bool written = false;
  close_sync_fd();
  // 48 covers what a batch adds to the notes: mark 4, length 4, state 24, count 4 and checksum 8,
  // together 44.
  if (!whole_ && log_bytes_ + pending_.size() + 48 <= room) {
    std::string payload;
    put_state(payload, state);
    put(payload, pending_n_, 4);
    payload += pending_;
    std::string batch(kBatch, 4);
    put(batch, payload.size(), 4);
    batch += payload;
    // log_end_ is where the batch will start, and load takes the same position for the seed;
    // append_batch moves it only after writing.
    put(batch, checksum(payload.data(), payload.size(), generation_ ^ log_end_), 8);
    written = append_batch(batch);
  }
  // Reached when a rewrite was due, the log would grow too long, or append_batch found a different
  // file.
  if (!written) write_whole(state);
  // The notes are dropped only after a successful write; an exception above leaves them and dirty_
  // as they were.
  pending_.clear();
  pending_n_ = 0;
  saved_state_ = state;
  dirty_ = false;
}

}  // namespace krev::table
