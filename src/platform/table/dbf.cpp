/*
 * Opens a table file through one descriptor, serves its records for reading and writes them back
 * in place. Opening takes a lock, checks the header, opens the memo file where a field needs one
 * and maps the file. Reads look in the mapping first and fall back on a window of whole records.
 * Record writes need a WriteScope, whose outermost instance in shared use locks the file and
 * rereads the header, so that the record count and write counter they build on are current. Those
 * two numbers are also what refresh compares to notice other writers, and sync closes a run of
 * writes.
 */
#include "platform/table/dbf.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/os/env.h"
#include "platform/os/files.h"
#include "platform/table/errors.h"
#include "platform/value/text.h"

namespace krev::table {

namespace {

// Record locks may lie beyond the end of a file, so no such byte need exist. The two offsets
// differ so that a writer's lock does not clash with the open locks other users hold.
constexpr off_t kOpenLock = 0x7FFFFFF0;   // held while the table is open
constexpr off_t kWriteLock = 0x7FFFFFF1;  // held while a shared table is written
// Sizes the window used without a mapping: records of 100 bytes give 655 to a window. A record
// longer than this is still read, one at a time.
constexpr uint32_t kCacheBytes = 64 * 1024;
constexpr uint32_t kPrefetchRecords = 8;  // how far ahead a sequential read asks for records
constexpr uint64_t kReadAheadBytes = 8 << 20;  // the window a sequential read asks the kernel for

// Built byte by byte, so the result depends neither on the processor's byte order nor on
// alignment.
uint32_t le32(const unsigned char* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void put_le32(unsigned char* p, uint32_t v) { p[0] = v; p[1] = v >> 8; p[2] = v >> 16; p[3] = v >> 24; }
void put_le16(unsigned char* p, uint16_t v) { p[0] = v; p[1] = v >> 8; }

// An open-file-description lock: owned by this open of the file, so two opens in one process
// conflict like two processes do, and closing another descriptor does not drop it.
bool ofd_lock(int fd, short type, off_t at, bool wait) { return os::current().lock(fd, type, at, wait) == 0; }

void pwrite_all(int fd, const void* data, size_t n, off_t at, const fs::path& p) {
  if (!os::pwrite_all(fd, data, n, at))
    throw TableError(os::error_text(p.filename(), "write table", errno) + ".");
}

bool file_exists(const fs::path& p) {
  struct stat st{};
  return os::current().stat(p, st) == 0;
}

void stamp_date(unsigned char* h) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  // 2024 is stored as 124; the single byte starts again at 0 in 2156.
  h[1] = static_cast<unsigned char>(tm.tm_year % 256);  // years since 1900
  h[2] = static_cast<unsigned char>(tm.tm_mon + 1);
  h[3] = static_cast<unsigned char>(tm.tm_mday);
}

// parse_header asks this before it interprets anything else in the header. The list must keep 0x03
// and 0xF5, the versions create writes, or new tables could not be reopened.
bool known_version(unsigned char v) {
  switch (v) {
    case 0x03: case 0x04: case 0x05: case 0x30: case 0x31: case 0x43: case 0x63: case 0x83:
    case 0x8B: case 0x8E: case 0xCB: case 0xF5: case 0xFB:
      return true;
    default:
      return false;
  }
}

// An existing file is preferred whatever its letter case; otherwise the name is built with EXT as
// given, so create gets a path too. Only the last extension is replaced: "a.b.dbf" leads to
// "a.b.fpt".
fs::path sibling(const fs::path& p, const std::string& ext) {
  fs::path dir = p.parent_path();
  std::string stem = p.stem().string();
  if (auto f = os::find_nocase(dir.empty() ? fs::path(".") : dir, stem + ext)) return *f;
  return dir / (stem + ext);
}

}  // namespace

// Probes with a lock that does not wait. A write lock conflicts even with the shared lock of an
// ordinary open. The answer holds for that moment only, and a lock call that fails for another
// reason also counts as in use.
bool in_use(const fs::path& path) {
  os::Env& env = os::current();
  int fd = env.open(path, O_RDWR);
  short probe = F_WRLCK;
  if (fd < 0) {  // a read-only file: only an exclusive holder can be seen
    fd = env.open(path, O_RDONLY);
    // A write lock needs a descriptor open for writing, so a read-only one can only try a shared
    // lock.
    probe = F_RDLCK;
  }
  if (fd < 0) return false;
  bool free = ofd_lock(fd, probe, kOpenLock, false);
  // Closing the descriptor also gives up the probe lock, which belongs to this open alone.
  env.close(fd);
  return !free;
}

void DbfFile::create(const fs::path& path, const Structure& given) {
  const Structure fields = checked_structure(given, path.filename().string());
  bool memo = false;
  for (const auto& f : fields) memo = memo || f.type == 'M';
  // A table that another user has open is not replaced under them.
  {
    os::Env& env = os::current();
    int fd = env.open(path, O_RDWR);
    if (fd >= 0) {
      bool free = ofd_lock(fd, F_WRLCK, kOpenLock, false);
      env.close(fd);
      if (!free) throw TableBusy("File " + path.filename().string() + " is in use by another user.");
    }
  }
  // The header, one descriptor per field and the closing 0x0D: three fields give 32 + 96 + 1 = 129
  // bytes.
  const size_t hdr = 32 + 32 * fields.size() + 1;
  std::string h(hdr, '\0');
  auto* p = reinterpret_cast<unsigned char*>(h.data());
  p[0] = memo ? 0xF5 : 0x03;
  stamp_date(p);
  put_le32(p + 4, 0);
  put_le16(p + 8, static_cast<uint16_t>(hdr));
  put_le16(p + 10, static_cast<uint16_t>(table::record_size(fields)));
  p[29] = 0x01;  // code page 437
  for (size_t i = 0; i < fields.size(); ++i) {
    unsigned char* d = p + 32 + 32 * i;
    // The buffer starts zeroed, so a short name is already padded with the zero at which
    // parse_header stops reading it.
    std::memcpy(d, fields[i].name.data(), fields[i].name.size());
    d[11] = static_cast<unsigned char>(fields[i].type);
    put_le32(d + 12, static_cast<uint32_t>(fields[i].offset));
    d[16] = static_cast<unsigned char>(fields[i].len);
    d[17] = static_cast<unsigned char>(fields[i].dec);
  }
  p[hdr - 1] = 0x0D;
  // The end mark stands where the first record will go; the first append overwrites it.
  h += '\x1a';
  try {
    // The memo file comes first because the constructor refuses a memo table whose memo file is
    // missing.
    if (memo) os::write_atomic(sibling(path, ".fpt"), MemoFile::empty_file(MemoFile::Kind::Fpt));
    os::write_atomic(path, h);
  } catch (const os::FileError& e) {
    throw TableError(std::string("Cannot create table ") + path.filename().string() + ": " + e.what());
  }
}

DbfFile::DbfFile(const fs::path& path, bool exclusive) : path_(path), exclusive_(exclusive) {
  const std::string nm = path.filename().string();
  os::Env& env = os::current();
  fd_ = env.open(path, O_RDWR);
  // Only a refusal of write access leads to a read-only open. From then on check_write rejects
  // changes, and the memo file is opened with the same restriction.
  if (fd_ < 0 && (errno == EACCES || errno == EROFS)) {
    fd_ = env.open(path, O_RDONLY);
    writable_ = false;
  }
  if (fd_ < 0) {
    if (errno == ENOENT || errno == ENOTDIR) throw TableMissing("File " + nm + " does not exist.");
    throw TableError("Cannot open " + nm + ": " + std::strerror(errno));
  }
  try {
    // A read-only descriptor cannot carry a write lock, so an exclusive open of such a file holds
    // a shared one.
    short type = exclusive && writable_ ? F_WRLCK : F_RDLCK;
    if (!ofd_lock(fd_, type, kOpenLock, false)) {
      // These two codes mean that someone holds a conflicting lock; others are real failures and
      // must not be reported as a busy table.
      if (errno == EAGAIN || errno == EACCES)
        throw TableBusy("File " + nm + " is in use by another user.");
      throw TableError("Cannot lock " + nm + ": " + std::strerror(errno));
    }
    // The header is read before the size is taken: another user's append writes its record
    // before the count, so a count read first never runs past the size read after.
    unsigned char h32[32];
    size_t got32 = os::pread_some(fd_, h32, 32, 0);
    struct stat st{};
    if (env.fstat(fd_, st) != 0) throw TableError(os::error_text(nm, "open", errno) + ".");
    if (S_ISDIR(st.st_mode)) throw TableError(nm + " is a folder, not a table.");
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    if (size < 32 || got32 < 32) throw TableError("Table " + nm + " is damaged (the header is cut short).");
    uint16_t hl = le16(h32 + 8);
    if (hl < 33 || hl > size) throw TableError("Table " + nm + " is damaged (wrong header size).");
    std::string h(hl, '\0');
    if (os::pread_some(fd_, h.data(), hl, 0) != hl)
      throw TableError("Table " + nm + " is damaged (the header is cut short).");
    // An append may have come between the two reads. Restoring the first 32 bytes keeps the count
    // that the measured size is known to cover.
    std::memcpy(h.data(), h32, 32);
    parse_header(h, size);
    if (has_memo_field_) {
      fs::path fpt = sibling(path, ".fpt");
      fs::path dbt = sibling(path, ".dbt");
      if (file_exists(fpt)) memo_ = std::make_unique<MemoFile>(fpt, MemoFile::Kind::Fpt, writable_);
      else if (file_exists(dbt)) memo_ = std::make_unique<MemoFile>(dbt, MemoFile::Kind::Dbt, writable_);
      else throw TableError("Table " + nm + " is damaged (its memo file " + fpt.filename().string() + " is missing).");
    }
    remap();
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the mapping and
    // descriptor are released here; closing also drops the open lock.
    unmap();
    env.close(fd_);
    fd_ = -1;
    throw;
  }
}

DbfFile::~DbfFile() {
  // An exception leaving a destructor would end the program, so a date that cannot be written is
  // given up.
  try {
    stamp();
  } catch (...) {
  }
  unmap();
  if (fd_ >= 0) os::current().close(fd_);
}

void DbfFile::unmap() {
  if (map_) os::current().unmap(map_, map_len_);
  // With the length at 0, view finds no record inside the mapping and turns to the window.
  map_ = nullptr;
  map_len_ = 0;
}

void DbfFile::remap() {
  struct stat st{};
  if (os::current().fstat(fd_, st) != 0) {
    unmap();
    return;
  }
  const size_t size = static_cast<size_t>(st.st_size);
  // An unchanged length keeps the mapping and the read-ahead position.
  if (map_ && size == map_len_) return;
  unmap();
  readahead_to_ = 0;
  // An empty file cannot be mapped.
  if (size == 0) return;
  void* m = os::current().map(fd_, size);
  if (!m) return;
  map_ = static_cast<char*>(m);
  map_len_ = size;
}

// Works in two passes: the raw descriptors must all be known before their sum can show how text
// widths are stored, and only then are the fields built. Offsets are added up from the widths;
// those in the descriptors are not used.
void DbfFile::parse_header(const std::string& h, uint64_t size) {
  const std::string nm = name();
  const auto* p = reinterpret_cast<const unsigned char*>(h.data());
  std::memcpy(head_, p, 32);
  if (!known_version(p[0]))
    throw TableError("File " + nm + " is not a table of a known dBase layout.");
  count_ = le32(p + 4);
  hdrlen_ = le16(p + 8);
  reclen_ = le16(p + 10);
  writes_ = le32(p + 16);
  struct Raw { std::string name; char type; int len; int dec; };
  std::vector<Raw> raw;
  for (size_t at = 32; at + 32 <= h.size() && p[at] != 0x0D; at += 32) {
    const unsigned char* d = p + at;
    std::string n;
    for (int i = 0; i < 11 && d[i] != 0; ++i) n += ascii_upper(static_cast<char>(d[i]));
    while (!n.empty() && n.back() == ' ') n.pop_back();
    raw.push_back({n, ascii_upper(static_cast<char>(d[11])), d[16], d[17]});
  }
  if (raw.empty()) throw TableError("Table " + nm + " is damaged (no field descriptors).");
  // The sum starts at 1 for the deletion mark. A lone text field with length byte 44 and decimals
  // byte 1 gives 45 plainly and 44 + 256 + 1 = 301 widened; a record size of 301 selects the wide
  // reading.
  auto total = [&](bool wide_c) {
    long n = 1;
    for (const auto& r : raw) n += (wide_c && r.type == 'C') ? r.len + 256 * r.dec : r.len;
    return n;
  };
  // Some writers keep the high byte of a long text field's width in its decimals byte.
  bool wide_c = total(false) != reclen_ && total(true) == reclen_;
  if (total(wide_c) != reclen_)
    throw TableError("Table " + nm + " is damaged (the field descriptors do not match the record size).");
  int offset = 1;
  for (const auto& r : raw) {
    Field f;
    f.name = r.name;
    f.type = r.type == 'F' ? 'N' : r.type;
    f.len = (wide_c && r.type == 'C') ? r.len + 256 * r.dec : r.len;
    // For a wide text field this byte is already part of the width, so decimals are kept for
    // numbers only.
    f.dec = f.type == 'N' ? r.dec : 0;
    f.offset = offset;
    offset += f.len;
    if (f.name.empty()) throw TableError("Table " + nm + " is damaged (a field without a name).");
    switch (f.type) {
      case 'C': case 'N': case 'D': case 'L': break;
      case 'M':
        if (f.len != 10 && f.len != 4)
          throw TableError("Table " + nm + ": memo field " + f.name + " has a wrong width.");
        has_memo_field_ = true;
        break;
      default:
        throw TableError("Table " + nm + ": field " + f.name + " has type " + std::string(1, r.type) +
                         ", which this system does not read.");
    }
    if (f.len == 0) throw TableError("Table " + nm + " is damaged (field " + f.name + " has no width).");
    fields_.push_back(f);
  }
  // Computed in 64 bits, since 3,000,000 records of 2,000 bytes exceed 32 bits. The end mark is
  // not demanded.
  if (uint64_t(hdrlen_) + uint64_t(count_) * reclen_ > size)
    throw TableError("Table " + nm + " is damaged (it is shorter than its records).");
}

// Stored names are already upper case, so only the caller's letters are folded. With duplicate
// names the first field wins.
int DbfFile::field_index(const std::string& name) const {
  for (size_t i = 0; i < fields_.size(); ++i) {
    const std::string& f = fields_[i].name;
    if (f.size() != name.size()) continue;
    bool eq = true;
    for (size_t j = 0; j < f.size() && eq; ++j)
      eq = f[j] == ascii_upper(name[j]);
    if (eq) return static_cast<int>(i);
  }
  return -1;
}

bool DbfFile::refresh(bool from_file) {
  unsigned char h[32];
  if (!from_file && map_ && map_len_ >= 32) {
    guard_length();
    std::memcpy(h, map_, 32);
  }
  else if (os::pread_some(fd_, h, 32, 0) != 32) return false;
  uint32_t c = le32(h + 4), w = le32(h + 16);
  // The count is compared as well, so an append by a program that leaves the counter alone is
  // still noticed.
  if (c == count_ && w == writes_) return false;
  count_ = c;
  writes_ = w;
  std::memcpy(head_, h, 32);
  // The window may hold records from before the other user's change.
  cache_first_ = 0;
  // The 1 is the end mark: a 129-byte header and ten records of 50 bytes should make 630 bytes.
  if (map_ && uint64_t(hdrlen_) + uint64_t(count_) * reclen_ + 1 != map_len_) remap();
  return true;
}

// Counter and count are those last seen by this object, while size and time are read from the file
// now.
TableState DbfFile::state() const {
  struct stat st{};
  os::current().fstat(fd_, st);
  TableState s;
  s.writes = writes_;
  s.reccount = count_;
  s.size = static_cast<uint64_t>(st.st_size);
  s.mtime_ns = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return s;
}

void DbfFile::guard_length() {
  // The coarse clock costs a few nanoseconds: this runs for every record read.
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  const int64_t now_ms = int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  if (length_seen_ms_ != 0 && now_ms - length_seen_ms_ < 100) return;
  check_length();
  // Set only after the check passes, so a file found too short is checked again at the next call.
  // After a check at 5000 ms, calls up to 5099 skip it.
  length_seen_ms_ = now_ms;
}

void DbfFile::check_length() const {
  struct stat st{};
  if (os::current().fstat(fd_, st) != 0) return;
  if (uint64_t(hdrlen_) + uint64_t(count_) * reclen_ > uint64_t(st.st_size))
    throw TableError("Table " + name() + " is damaged (it is shorter than its records).");
}

// An inode number is unique only within its device, so both are compared. A path that no longer
// exists gives false.
bool DbfFile::at_its_path() const {
  struct stat here{}, there{};
  os::Env& env = os::current();
  return env.fstat(fd_, here) == 0 && env.stat(path_, there) == 0 && here.st_dev == there.st_dev &&
         here.st_ino == there.st_ino;
}

void DbfFile::read(uint32_t recno, std::string& rec) { rec.assign(view(recno)); }

std::string_view DbfFile::view(uint32_t recno) {
  if (recno < 1 || recno > count_)
    throw TableError("Table " + name() + ": record " + std::to_string(recno) + " does not exist.");
  // Record numbers start at 1: with a 129-byte header and 50-byte records, record 3 begins at 229.
  const uint64_t at = hdrlen_ + uint64_t(recno - 1) * reclen_;
  if (at + reclen_ > map_len_ && map_) remap();  // grown since it was mapped
  if (at + reclen_ <= map_len_) {
    guard_length();
    // Reading on from the last record: ask for a record some way ahead to be brought into the
    // processor's cache, so that a scan does not wait on memory at every record.
    if (recno == last_read_ + 1) {
      const uint64_t ahead = at + uint64_t(kPrefetchRecords) * reclen_;
      if (ahead + reclen_ <= map_len_)
        for (uint64_t p = 0; p < reclen_; p += 64) __builtin_prefetch(map_ + ahead + p);
      // And ask the kernel to read the file ahead of the scan in large windows, which the
      // disk serves far faster than the page faults of the mapping would.
      if (at >= readahead_to_ && readahead_to_ < map_len_) {
        // madvise needs an address on a page boundary, so the start is rounded down: 5000 becomes
        // 4096.
        const uint64_t from = at & ~uint64_t(4095);
        const uint64_t len = std::min<uint64_t>(kReadAheadBytes, map_len_ - from);
        ::madvise(map_ + from, len, MADV_WILLNEED);
#ifdef MADV_POPULATE_READ
        // The near half mapped in one step rather than a page fault at a time.
        ::madvise(map_ + from, len / 2, MADV_POPULATE_READ);
#endif
        // The next request comes halfway through the window, before the scan runs out of it. From
        // the start of a large file, 8 MB are asked for, and the next 8 MB once the scan reaches 4
        // MB.
        readahead_to_ = from + len / 2;
      }
    }
    last_read_ = recno;
    return std::string_view(map_ + at, reclen_);
  }
  if (cache_first_ == 0 || recno < cache_first_ || recno >= cache_first_ + cache_n_) {
    // Reading on from the last record fills a window ahead; a jump reads one record.
    const bool onward = recno == last_read_ + 1;
    uint32_t n = onward ? std::max<uint32_t>(1, kCacheBytes / reclen_) : 1;
    // Stops the window at the last record, so the end mark is not taken for data.
    n = std::min<uint32_t>(n, count_ - recno + 1);
    cache_.resize(size_t(n) * reclen_);
    size_t got = os::pread_some(fd_, cache_.data(), cache_.size(),
                            static_cast<off_t>(hdrlen_ + uint64_t(recno - 1) * reclen_));
    // Only whole records count: 250 bytes of 100-byte records make 2.
    cache_n_ = static_cast<uint32_t>(got / reclen_);
    cache_first_ = recno;
    if (cache_n_ == 0) {
      // The window is marked empty before the throw, or a later call could take its bytes for this
      // record.
      cache_first_ = 0;
      throw TableError("Table " + name() + " is damaged (record " + std::to_string(recno) + " is cut short).");
    }
  }
  last_read_ = recno;
  return std::string_view(cache_.data() + size_t(recno - cache_first_) * reclen_, reclen_);
}

// Scopes may nest: only the outermost one locks and refreshes, and inner ones report no foreign
// writes. The depth is put back if locking fails, because the destructor of a scope that threw
// does not run.
DbfFile::WriteScope::WriteScope(DbfFile& f) : f_(f) {
  f_.check_write();
  if (f_.write_depth_++ == 0 && !f_.exclusive_) {
    if (!ofd_lock(f_.fd_, F_WRLCK, kWriteLock, true)) {
      --f_.write_depth_;
      throw TableError("Cannot lock " + f_.name() + " for writing: " + std::strerror(errno));
    }
    // Done under the lock, so count_ cannot go stale before an append uses it to find the end of
    // the records.
    others_wrote_ = f_.refresh(true);
  }
}

DbfFile::WriteScope::~WriteScope() {
  if (--f_.write_depth_ == 0 && !f_.exclusive_) ofd_lock(f_.fd_, F_UNLCK, kWriteLock, false);
}

void DbfFile::check_write() const {
  if (!writable_) throw TableError("Table " + name() + " is read-only.");
}

void DbfFile::write_header() {
  put_le32(head_ + 4, count_);
  put_le32(head_ + 16, writes_);
  // Bytes 0 to 19 take in both count and counter, so they go out in one write.
  pwrite_all(fd_, head_, 20, 0, path_);
  stamp_due_ = true;
}

void DbfFile::count_write() {
  ++writes_;
  put_le32(head_ + 16, writes_);
  pwrite_all(fd_, head_ + 16, 4, 16, path_);
}

// In shared use the first write of a run is counted twice: a counter of 7 becomes 8, the record is
// written, then it becomes 9. Later writes add one each. In exclusive use only the first step
// happens.
void DbfFile::write(uint32_t recno, const std::string& rec) {
  if (write_depth_ == 0) throw TableError("Table " + name() + ": write outside a write scope.");
  if (recno < 1 || recno > count_ || rec.size() != reclen_)
    throw TableError("Table " + name() + ": record " + std::to_string(recno) + " does not exist.");
  // The first write after a flush is counted before the record changes, so that an index saved
  // at the flush is known to be stale even if nothing else reaches the file.
  if (!run_open_) {
    count_write();
    run_open_ = true;
  }
  pwrite_all(fd_, rec.data(), reclen_, static_cast<off_t>(hdrlen_ + uint64_t(recno - 1) * reclen_), path_);
  stamp_due_ = true;
  // Keeps a cached copy in step with the file, so that a following view does not return the old
  // record.
  if (cache_first_ && recno >= cache_first_ && recno < cache_first_ + cache_n_)
    std::memcpy(cache_.data() + size_t(recno - cache_first_) * reclen_, rec.data(), reclen_);
  // Other users see the change by the counter, which follows the record.
  if (!exclusive_) count_write();
}

uint32_t DbfFile::append(const std::string& rec) {
  if (write_depth_ == 0) throw TableError("Table " + name() + ": write outside a write scope.");
  if (rec.size() != reclen_) throw TableError("Table " + name() + ": wrong record size.");
  std::string data = rec;
  data += '\x1a';
  // The record lands on the old end mark and brings a new one. The count is raised only
  // afterwards, so a failed write leaves it unchanged in memory.
  pwrite_all(fd_, data.data(), data.size(), static_cast<off_t>(hdrlen_ + uint64_t(count_) * reclen_), path_);
  ++count_;
  ++writes_;
  write_header();
  run_open_ = true;
  // count_ already includes the new record, so this holds when the window ended at the former last
  // one: first 91 with 10 records, new count 101. The size limit keeps a long run of appends from
  // growing the window without end.
  if (cache_first_ && count_ == cache_first_ + cache_n_ &&
      cache_.size() + reclen_ <= 2 * kCacheBytes) {
    cache_ += rec;
    ++cache_n_;
  }
  return count_;
}

uint32_t DbfFile::append_records(std::string_view recs) {
  if (write_depth_ == 0) throw TableError("Table " + name() + ": write outside a write scope.");
  if (reclen_ == 0 || recs.size() % reclen_ != 0) throw TableError("Table " + name() + ": wrong record size.");
  if (recs.empty()) return count_;
  std::string data(recs);
  data += '\x1a';
  pwrite_all(fd_, data.data(), data.size(), static_cast<off_t>(hdrlen_ + uint64_t(count_) * reclen_), path_);
  count_ += static_cast<uint32_t>(recs.size() / reclen_);
  // The whole batch moves the counter by one.
  ++writes_;
  write_header();
  run_open_ = true;
  cache_first_ = 0;
  return count_;
}

// The header says zero records before the file is cut, so a stop in between leaves a count the
// file can still satisfy.
void DbfFile::zap() {
  check_write();
  if (!exclusive_) throw TableError("Table " + name() + " must be open exclusively to be emptied.");
  WriteScope w(*this);
  count_ = 0;
  ++writes_;
  cache_first_ = 0;
  write_header();
  const char eof = 0x1a;
  pwrite_all(fd_, &eof, 1, hdrlen_, path_);
  // Touching mapped pages beyond the new end would stop the program, so the mapping goes before
  // the cut.
  unmap();
  if (os::current().truncate(fd_, hdrlen_ + 1) != 0)
    throw TableError(os::error_text(name(), "empty table", errno) + ".");
  remap();
  // The emptied table reaches the disk before the memos go, so that no record on disk ever
  // points into a memo file cut short.
  if (memo_ && os::current().sync(fd_, true) != 0)
    throw TableError(os::error_text(name(), "write table", errno) + ".");
  if (memo_) memo_->clear();
}

void DbfFile::stamp() {
  if (!stamp_due_ || !writable_) return;
  stamp_date(head_);
  pwrite_all(fd_, head_ + 1, 3, 1, path_);
  // Cleared only after the write succeeds, so a failed stamp is tried again.
  stamp_due_ = false;
}

void DbfFile::sync() {
  if (!writable_) return;
  stamp();
  // Memos go to disk before the table's own sync, since records refer to them.
  if (memo_) memo_->sync();
  if (os::current().sync(fd_, true) != 0)
    throw TableError(os::error_text(name(), "write table", errno) + ".");
  // Reached only when everything before it succeeded; otherwise the run stays open.
  run_open_ = false;
}

}  // namespace krev::table
