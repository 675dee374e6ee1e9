/*
 * Makes a change to several tables undoable as a whole. The caller tracks tables and keeps rows
 * before changing them, then calls begin(), which writes the old rows to a journal file. After the
 * change, commit() drops that file, or roll_back() puts the old rows back. If the program stops in
 * between, recover() undoes the change from the file. Appended rows are not cut off but blanked
 * and marked deleted, which is why the row count from before the change is stored for each table.
 */
#include "names/row_journal.h"

#include <memory>
#include <sstream>

#include "platform/os/files.h"
#include "platform/table/table.h"
#include "platform/value/text.h"

namespace krev::names {

using table::Table;

namespace {

constexpr const char* kMagic = "KREV ROW JOURNAL 1";

std::string hex(const std::string& s) {
  static const char* d = "0123456789abcdef";
  std::string out;
  out.reserve(s.size() * 2);
  // Unsigned, since a negative char would index outside the digits. Hex also keeps blanks and line
  // ends in a row from breaking the journal's word-by-word reading.
  for (unsigned char c : s) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

bool unhex(const std::string& h, std::string& out) {
  if (h.size() % 2 != 0) return false;
  out.clear();
  auto v = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
  for (size_t i = 0; i < h.size(); i += 2) {
    const int a = v(h[i]), b = v(h[i + 1]);
    if (a < 0 || b < 0) return false;
    out += static_cast<char>(a * 16 + b);
  }
  return true;
}

std::string file_key(const Table& t) { return ascii_lower(t.path().filename().string()); }

bool is_notes(const Table& t) { return file_key(t).rfind("krevnt.", 0) == 0; }

// Writes RAW's character fields and deletion mark into row RECNO of T.
void restore_row(Table& t, uint32_t recno, const std::string& raw) {
  t.go_to(recno);
  if (t.eof()) return;
  std::vector<std::pair<std::string, Value>> values;
  for (const table::Field& f : t.fields()) {
    if (f.type != 'C') continue;
    // An image too short for this field leaves the field as it is; substr could otherwise throw.
    if (raw.size() < static_cast<size_t>(f.offset + f.len)) continue;
    values.emplace_back(f.name, Value(raw.substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.len))));
  }
  t.replace(values);
  // The first byte of a raw row is its deletion mark, "*" when deleted.
  const bool was_deleted = !raw.empty() && raw[0] == '*';
  if (was_deleted && !t.deleted()) t.delete_record();
  if (!was_deleted && t.deleted()) t.recall();
}

// Row RECNO of T (appended by the change) as a free row: blank, marked for deletion.
void free_row(Table& t, uint32_t recno) {
  t.go_to(recno);
  if (t.eof()) return;
  std::vector<std::pair<std::string, Value>> values;
  for (const table::Field& f : t.fields())
    if (f.type == 'C') values.emplace_back(f.name, Value(std::string(static_cast<size_t>(f.len), ' ')));
  t.replace(values);
  // Must follow the blanking above, which would wipe the dots out again.
  if (is_notes(t)) t.replace("mcode", Value(std::string("......")));
  if (!t.deleted()) t.delete_record();
}

struct Entry {
  std::string file;
  uint32_t count = 0;
  std::vector<std::pair<uint32_t, std::string>> rows;
};

// The entries of a whole journal; false when the text is not one.
bool parse(const std::string& text, std::vector<Entry>& out) {
  // After the heading come "T file count" for a table, "R recno row" for its kept rows and a
  // closing "E lines". One table with two rows ends in "E 3", as the heading and the E line are
  // not counted.
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kMagic) return false;
  size_t lines = 0;
  while (std::getline(in, line)) {
    std::istringstream l(line);
    std::string kind;
    l >> kind;
    if (kind == "T") {
      Entry e;
      std::string name;
      l >> name >> e.count;
      if (!l || !unhex(name, e.file)) return false;
      out.push_back(std::move(e));
    } else if (kind == "R") {
      uint32_t recno = 0;
      std::string h, raw;
      l >> recno >> h;
      if (!l || out.empty() || !unhex(h, raw)) return false;
      out.back().rows.emplace_back(recno, std::move(raw));
    } else if (kind == "E") {
      size_t n = 0;
      l >> n;
      return l && n == lines;
    } else {
      return false;
    }
    ++lines;
  }
  // The text ended without its E line, so the journal was cut short and is refused.
  return false;
}

}  // namespace

RowJournal::Part& RowJournal::part_of(Table& t) {
  for (Part& p : parts_)
    if (p.t == &t) return p;
  // The count is taken at the first call for a table, so that call must come before rows are
  // appended.
  parts_.push_back({&t, t.reccount(), {}});
  return parts_.back();
}

// Enough for a table that only gains rows: its old count is all that undoing needs.
void RowJournal::track(Table& t) { part_of(t); }

void RowJournal::keep(Table& t, uint32_t recno) {
  Part& p = part_of(t);
  // The first image wins, so keeping a row again after changing it does no harm. Rows past the old
  // count are new and get freed instead.
  if (recno == 0 || recno > p.count || p.rows.count(recno)) return;
  const long was = t.recno();
  const bool was_eof = t.eof();
  t.go_to(recno);
  p.rows.emplace(recno, t.raw());
  if (was_eof) t.go_past_end();
  else t.go_to(static_cast<uint32_t>(was));
}

size_t RowJournal::rows_kept() const {
  size_t n = 0;
  for (const Part& p : parts_) n += p.rows.size();
  return n;
}

void RowJournal::begin() {
  std::string text = std::string(kMagic) + "\n";
  size_t lines = 0;
  for (const Part& p : parts_) {
    text += "T " + hex(file_key(*p.t)) + " " + std::to_string(p.count) + "\n";
    ++lines;
    for (const auto& [recno, raw] : p.rows) {
      text += "R " + std::to_string(recno) + " " + hex(raw) + "\n";
      ++lines;
    }
  }
  text += "E " + std::to_string(lines) + "\n";
  os::write_atomic(file_, text);
  begun_ = true;
}

void RowJournal::commit() {
  // Tables are flushed before the journal goes; the other way round, a stop in between would leave
  // half-written rows and nothing to undo them with.
  for (Part& p : parts_) p.t->flush();
  if (begun_) os::remove_file(file_);
  begun_ = false;
}

void RowJournal::roll_back() {
  for (Part& p : parts_) {
    for (const auto& [recno, raw] : p.rows) restore_row(*p.t, recno, raw);
    // With an old count of 10 and 12 rows now, rows 11 and 12 are freed.
    for (uint32_t r = p.count + 1; r <= p.t->reccount(); ++r) free_row(*p.t, r);
  }
  for (Part& p : parts_) p.t->flush();
  if (begun_) os::remove_file(file_);
  begun_ = false;
}

bool RowJournal::recover(const fs::path& folder, const TableFinder& find) {
  auto path = os::find_nocase(folder, kSaveJournalName);
  if (!path) return false;
  std::vector<Entry> entries;
  if (!parse(os::read_file(*path), entries)) {
    // Not whole: the change had not started writing rows.
    os::remove_file(*path);
    return false;
  }
  std::vector<std::unique_ptr<Table>> opened;
  std::vector<Table*> tables;
  for (const Entry& e : entries) {
    Table* t = find ? find(e.file) : nullptr;
    if (!t) {
      auto file = os::find_nocase(folder, e.file);
      if (!file) continue;
      opened.push_back(std::make_unique<Table>(*file, true, "Jnl" + std::to_string(opened.size())));
      t = opened.back().get();
    }
    for (const auto& [recno, raw] : e.rows) restore_row(*t, recno, raw);
    for (uint32_t r = e.count + 1; r <= t->reccount(); ++r) free_row(*t, r);
    tables.push_back(t);
  }
  // The journal is removed last, so a stop during recovery leaves it in place, and the same rows
  // can be restored again.
  for (Table* t : tables) t->flush();
  for (auto& t : opened) t->close();
  os::remove_file(*path);
  return true;
}

}  // namespace krev::names
