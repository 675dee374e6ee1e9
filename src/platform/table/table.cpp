/*
 * Keeps one current record of an open table and moves it in file order or along the controlling
 * index, past records that the filter or the deletion flag hides. Reads decode fields from the
 * record buffer; a memo field holds a block number that leads to the memo file. A change syncs
 * with other users, takes the write lock, writes the record and then adjusts the indexes in
 * memory, which flush saves after the table itself. When another program has written, or a write
 * has failed, the indexes are rebuilt from the records.
 */
#include "platform/table/table.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <exception>

#include "platform/os/files.h"
#include "platform/table/workareas.h"
#include "platform/value/text.h"
#include "platform/value/vars.h"

namespace krev::table {

namespace {

// Reads a block number in either form a memo field can have: 4 bytes are a little-endian number,
// other widths hold decimal digits. Blanks are passed over, so an empty digit field gives 0.
uint32_t memo_block(std::string_view b) {
  if (b.size() == 4) {
    return uint32_t(static_cast<unsigned char>(b[0])) | (uint32_t(static_cast<unsigned char>(b[1])) << 8) |
           (uint32_t(static_cast<unsigned char>(b[2])) << 16) | (uint32_t(static_cast<unsigned char>(b[3])) << 24);
  }
  uint32_t n = 0;
  for (char c : b)
    if (c >= '0' && c <= '9') n = n * 10 + static_cast<uint32_t>(c - '0');
  return n;
}

// The reverse of memo_block: block 12 in a 10-byte field becomes eight blanks and 12, and block 0
// becomes ten blanks.
std::string memo_field(uint32_t block, int len) {
  if (len == 4) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((block >> (8 * i)) & 0xFF);
    return s;
  }
  if (block == 0) return std::string(static_cast<size_t>(len), ' ');
  std::string n = std::to_string(block);
  return std::string(static_cast<size_t>(len) - n.size(), ' ') + n;
}

}  // namespace

// Evaluates expressions over a record other than the current one (index builds).
class Table::RecEnv : public expr::Env {
 public:
  // Holds a view of the record, not a copy, so the bytes must stay in place while the object is
  // used or be exchanged through set.
  RecEnv(const Table& t, std::string_view rec, uint32_t recno = 0) : t_(t), rec_(rec), recno_(recno) {}
  void set(std::string_view rec, uint32_t recno) {
    rec_ = rec;
    recno_ = recno;
  }
  long recno() const override { return static_cast<long>(recno_); }
  bool deleted() const override { return !rec_.empty() && rec_[0] == '*'; }
  uint64_t layout_id() const override { return t_.layout_id_; }
  int slot(const std::string& alias, const std::string& name) const override { return t_.slot(alias, name); }
  std::optional<Value> field_at(int slot) const override {
    if (slot < 0) return std::nullopt;
    // Slots past the table's own fields are read from the current record of another work area, not
    // from the record held here.
    if (slot >= static_cast<int>(t_.fields().size())) return t_.foreign_at(slot);
    return t_.value_in(rec_, slot);
  }
  bool text_at(int slot, std::string_view& out) const override { return t_.text_in(rec_, slot, out); }
  std::optional<Value> field(const std::string& alias, const std::string& name) const override {
    if (!alias.empty() && !equals_ascii_nocase(alias, t_.alias_)) return t_.field(alias, name);
    int i = t_.field_index(name);
    if (i < 0) return std::nullopt;
    return t_.value_in(rec_, i);
  }
  std::optional<Value> variable(const std::string& name) const override { return t_.variable(name); }

 private:
  const Table& t_;
  std::string_view rec_;
  uint32_t recno_;
};

// Supplies the key of an index file known by its name, for when neither its header nor the caller
// gives one. Folder, case and the .idx ending do not matter: KREVCN.IDX gives upper(cname).
std::optional<IndexSpec> standard_index_key(const std::string& file_name) {
  static const std::pair<const char*, const char*> keys[] = {
      {"krevn&a1", "mcode + aok"},
      {"krevn&a2", "ccode + pcode + mcode"},
      {"krevn&a3", "ccode + upper(left(ltrim(strtran(addr4 + addr3 + addr2 + addr1, \"@\", \"\")), 20)) + mcode"},
      {"krevnt", "mcode + yymd + str(recno(), 6)"},
      {"krevpa", "mcode + cat + yymd + eff + ind + sub + via"},
      {"krevrp", "reptyp + reptid"},
      {"krevtr", "mcode + cat"},
      {"krevcf", "cen_flg"},
      {"krevcn", "upper(cname)"},
      {"krevctry", "ccode"},
      {"krevpca", "upper(pc_name)"},
      {"krevpcn", "upper(pc_pcode + pc_name)"},
      {"krevpd1", "pd_ccode + pd_pc1"},
      {"krevpd2", "pd_ccode + pd_pdiv + pd_pc1"},
      {"krevtz", "tz_ccode + tz_ac1"},
      {"kr_attrs", "attr"},
      {"kr_comms", "ccode + c_key"},
      {"kr_help", "proc_name + vari_name + menu_name + acti_wind + menu_value"},
      {"kr_nse_a", "attr + per_ent + word"},
      {"kr_nse_p", "per_ent + attr + word"},
      {"kr_nse_u", "upper(word)"},
      {"kr_nse_w", "word"},
      {"tempal1", "alias + mcode + aok"},
  };
  std::string n = ascii_lower(fs::path(file_name).filename().string());
  if (n.size() > 4 && n.substr(n.size() - 4) == ".idx") n.resize(n.size() - 4);
  for (const auto& [name, key] : keys)
    if (n == name) return IndexSpec{fs::path(file_name), key, false};
  return std::nullopt;
}

Table::Table(const fs::path& path, bool exclusive, std::string alias, WorkAreas* areas)
    : dbf_(std::make_unique<DbfFile>(path, exclusive)), alias_(std::move(alias)), areas_(areas) {
  // The first byte of a record is its deletion flag, and a space there means not deleted.
  blank_.assign(static_cast<size_t>(dbf_->record_size()), ' ');
  // Mixes names, types and lengths of the fields in their order, so tables of the same structure
  // share an id. Setting the low bit keeps the id from being zero.
  uint64_t h = 1469598103934665603ull;
  for (const auto& f : dbf_->fields()) {
    for (char c : f.name + f.type) { h ^= static_cast<unsigned char>(c); h *= 1099511628211ull; }
    h ^= static_cast<uint64_t>(f.len); h *= 1099511628211ull;
  }
  layout_id_ = h | 1;
  go_top();
}

Table::~Table() {
  // An exception must not leave a destructor. A caller that has to know whether the last save
  // worked calls close, which reports it.
  try {
    flush();
  } catch (...) {
  }
}

void Table::flush() {
  if (!dbf_ || !dbf_->writable()) return;
  // Under the write lock, so that two users never write an index file at once.
  DbfFile::WriteScope w(*dbf_);
  // The index entries in memory lack the other user's changes, so they are rebuilt before they can
  // be saved as current.
  if (w.others_wrote()) {
    rebuild_all();
    if (!eof_ && recno_ <= dbf_->reccount()) load(recno_);
  }
  // The table goes to disk first: an index file records a state of the table only once the
  // table holds it, so when this fails every index file stays as it was (and is found stale).
  dbf_->sync();
  if (indexes_.empty()) return;
  // Then each index file whose entries or recorded table state are behind; every one is
  // written even when one fails, and the first failure is reported.
  std::exception_ptr failed;
  auto attempt = [&](auto&& step) {
    try {
      step();
    } catch (...) {
      if (!failed) failed = std::current_exception();
    }
  };
  const TableState st = dbf_->state();
  for (auto& ix : indexes_)
    if (ix->dirty() || !(ix->saved_state() == st)) attempt([&] { ix->save(st); });
  for (auto& ix : indexes_) attempt([&] { ix->sync(); });
  if (failed) std::rethrow_exception(failed);
}

void Table::close() {
  std::exception_ptr failed;
  try {
    flush();
  } catch (...) {
    // The failure is held until the indexes and the table are released, so the table ends up
    // closed either way. The destructor's flush then finds no table and returns.
    failed = std::current_exception();
  }
  indexes_.clear();
  dbf_.reset();
  if (failed) std::rethrow_exception(failed);
}

uint32_t Table::reccount() {
  sync();
  return dbf_->reccount();
}

void Table::sync() {
  // An exclusively opened table skips this check. When refresh reports a change, the index entries
  // may be out of date and the record buffer too, so both are taken again from the file.
  if (!dbf_->exclusive() && dbf_->refresh()) {
    rebuild_all();
    if (!eof_ && recno_ <= dbf_->reccount()) load(recno_);
  }
}

void Table::sync_checked() {
  // A walk or a seek that starts on a file another program has cut (even one open here
  // exclusively: the lock binds only programs that ask for it) would read past the end of the
  // file through the mapping, the header included when it is cut to nothing: the damage is
  // reported before anything is read. The file is looked at once in a tenth of a second at most,
  // so that the many seeks of a long run cost nothing: a cut made while the user reads a screen
  // is seen at the next step.
  const auto now = std::chrono::steady_clock::now();
  if (now - length_checked_ >= std::chrono::milliseconds(100)) {
    dbf_->check_length();
    // Set only after the check has passed, so a cut file is reported again on the next call
    // instead of being passed over for the rest of the interval.
    length_checked_ = now;
  }
  sync();
}

// The keys stand in the order of indexes_; append_raw relies on this when it inserts them by
// position.
std::vector<std::string> Table::keys_of(std::string_view rec, uint32_t recno) const {
  std::vector<std::string> k;
  k.reserve(indexes_.size());
  RecEnv env(*this, rec, recno);
  for (const auto& ix : indexes_) k.push_back(ix->key_of(rec, env));
  return k;
}

void Table::rebuild(Index& ix) { rebuild_these({&ix}); }

// Meant to be called from a catch block: its own failures are swallowed, so that the caller's
// rethrow passes on the error that started it.
void Table::resync_after_failed_write() {
  // Part of a write may have reached the disk (a record without its header): the indexes and
  // the record buffer are brought back to what the file holds, so that neither is trusted
  // beyond it.
  try {
    dbf_->refresh(true);
    rebuild_all();
    if (!eof_ && recno_ >= 1 && recno_ <= dbf_->reccount()) load(recno_);
  } catch (...) {
  }
}

void Table::rebuild_all() {
  std::vector<Index*> all;
  for (auto& ix : indexes_) all.push_back(ix.get());
  rebuild_these(all);
}

// One pass over the records for all of INDEXES, so that each record is read once.
void Table::rebuild_these(const std::vector<Index*>& indexes) {
  // The keys are gathered apart and handed over after the whole pass, so a key that cannot be
  // evaluated leaves the indexes as they were.
  std::vector<Index::Builder> b(indexes.size());
  const uint32_t n = dbf_->reccount();
  RecEnv env(*this, std::string_view());
  std::string k;
  for (uint32_t r = 1; r <= n; ++r) {
    const std::string_view rec = dbf_->view(r);
    env.set(rec, r);
    for (size_t i = 0; i < indexes.size(); ++i) {
      k = indexes[i]->key_of(rec, env);
      // The length of the first key sizes the buffer: 1000 records with a 12-byte key reserve
      // 12000 bytes.
      if (r == 1) b[i].reserve(n, size_t(n) * k.size());
      b[i].add(k, r);
    }
  }
  for (size_t i = 0; i < indexes.size(); ++i) indexes[i]->assign(std::move(b[i]));
}

void Table::open_index(const IndexSpec& desc) {
  sync();
  std::string key = desc.key;
  bool unique = desc.unique;
  // The key in the file's own header wins over the caller's. Without a header the caller's key is
  // used, and the list of known names comes last.
  if (auto h = Index::read_header(desc.path)) {
    key = h->key;
    unique = h->unique;
  } else if (key.empty()) {
    if (auto s = standard_index_key(desc.path.filename().string())) key = s->key;
  }
  if (key.empty()) {
    if (!fs::exists(desc.path))
      throw TableMissing("Index file " + desc.path.filename().string() + " does not exist.");
    throw TableError("Index file " + desc.path.filename().string() + " is damaged and its key is not known.");
  }
  auto ix = std::make_unique<Index>(desc.path, key, unique, *dbf_);
  if (!ix->load(*dbf_)) rebuild(*ix);
  indexes_.push_back(std::move(ix));
  // Orders count from 1 and 0 stands for file order, so the first index opened takes control at
  // once.
  if (indexes_.size() == 1) order_ = 1;
}

void Table::index_on(const std::string& key, const fs::path& file, bool unique) {
  sync();
  auto ix = std::make_unique<Index>(file, key, unique, *dbf_);
  // The new index is built, and saved if the table is writable, before an older one is dropped. A
  // bad key or a failed save thus leaves the open indexes and the order unchanged.
  rebuild(*ix);
  if (dbf_->writable()) {
    ix->save(dbf_->state());
    ix->sync();
  }
  // An index of the same file already open is replaced.
  std::error_code ec;
  for (auto it = indexes_.begin(); it != indexes_.end();) {
    // The first test catches two spellings of one path. The plain comparison still works when
    // there is no file to look at, as with an index on a read-only table, which is not saved.
    if (fs::equivalent((*it)->path(), file, ec) || (*it)->path() == file) it = indexes_.erase(it);
    else ++it;
  }
  indexes_.push_back(std::move(ix));
  order_ = static_cast<int>(indexes_.size());
  go_top();
}

void Table::close_indexes() {
  // Comes first because changed entries exist only in memory until then; if it throws, the indexes
  // stay open.
  flush();
  indexes_.clear();
  order_ = 0;
}

void Table::reindex() {
  sync();
  rebuild_all();
  go_top();
}

void Table::set_order(int n) {
  // A number out of range falls back to file order without an error. The current record stays
  // where it is.
  if (n < 0 || n > static_cast<int>(indexes_.size())) n = 0;
  order_ = n;
}

void Table::set_filter(const std::string& expression) {
  const std::string t = trim(expression);
  if (t.empty()) {
    filter_.reset();
    filter_text_.clear();
    return;
  }
  try {
    // A failed compile throws before the assignment, so the former filter and its text stay in
    // force. A new filter does not move the current record, which may then be one that visible
    // refuses.
    filter_ = expr::Expr::compile(t);
  } catch (const expr::ExprError& e) {
    throw TableError("Filter " + t + ": " + e.what());
  }
  filter_text_ = t;
}

void Table::load(uint32_t recno) {
  // Neither the filter nor the deletion flag is applied here, so go_to can reach a hidden record,
  // for example to recall it.
  if (recno < 1 || recno > dbf_->reccount()) {
    set_eof();
    return;
  }
  dbf_->read(recno, rec_);
  recno_ = recno;
  eof_ = false;
}

void Table::set_eof() {
  rec_ = blank_;
  // The end state stands one past the last record, number 11 in a table of 10, and its fields read
  // from a blank record.
  recno_ = dbf_->reccount() + 1;
  eof_ = true;
}

bool Table::visible() {
  if (eof_) return false;
  return accepts(rec_, recno_);
}

bool Table::accepts(std::string_view rec, uint32_t recno) {
  if (hide_deleted_ && rec[0] == '*') return false;
  if (!filter_) return true;
  try {
    return filter_->test(RecEnv(*this, rec, recno));
  } catch (const expr::ExprError& e) {
    throw TableError("Filter " + filter_text_ + ": " + e.what());
  }
}

// Tests a record where it lies in the file and makes it current only if it is accepted; a rejected
// one leaves the current record alone. The walks depend on this and stop at the first true. A
// number outside the table sets the end state instead, so a caller whose walk finds nothing has to
// set the position itself.
bool Table::passes(uint32_t recno) {
  if (recno < 1 || recno > dbf_->reccount()) {
    set_eof();
    return false;
  }
  const std::string_view rec = dbf_->view(recno);
  if (!accepts(rec, recno)) return false;
  rec_.assign(rec);
  recno_ = recno;
  eof_ = false;
  return true;
}

Index::It Table::position(Index& ix) {
  RecEnv env(*this, rec_, recno_);
  std::string k = ix.key_of(rec_, env);
  auto it = ix.find(k, recno_);
  if (it == ix.end()) {
    // The record's key is not where the index holds it: it changed, or the file was cut under
    // us and the record reads as zeros, which would send every walk back to its start for ever.
    dbf_->check_length();
    // Gives the first entry not below the key, so a walk can go on from where the record would
    // stand.
    it = ix.lower_bound(k);
  }
  return it;
}

void Table::go_top() {
  sync_checked();
  bof_ = false;
  found_ = false;
  if (Index* ix = ctl()) {
    for (auto it = ix->begin(); it != ix->end(); ++it)
      if (ix->shown(it) && passes(it->recno)) return;
  } else {
    for (uint32_t r = 1; r <= dbf_->reccount(); ++r)
      if (passes(r)) return;
  }
  set_eof();
  // With no visible record both ends are flagged, so a loop waiting for either one stops.
  bof_ = true;
}

void Table::go_bottom() {
  sync_checked();
  bof_ = false;
  found_ = false;
  if (Index* ix = ctl()) {
    for (auto it = ix->end(); it != ix->begin();) {
      --it;
      if (!ix->shown(it)) continue;
      if (passes(it->recno)) return;
    }
  } else {
    // The counter is unsigned: the test ends the loop at 0, before a further step could wrap
    // around. An empty table does not enter it.
    for (uint32_t r = dbf_->reccount(); r >= 1; --r)
      if (passes(r)) return;
  }
  set_eof();
  bof_ = true;
}

void Table::skip(long n) {
  sync();
  bof_ = false;
  if (n == 0) {
    // A skip of 0 reads the current record again and does not test it against the filter.
    if (!eof_) load(recno_);
    return;
  }
  Index* ix = ctl();
  if (n > 0) {
    if (eof_) return;
    for (long step = 0; step < n && !eof_; ++step) {
      bool moved = false;
      if (ix) {
        auto it = position(*ix);
        // If the record has its own entry, the walk starts after it. If position fell back to the
        // lower bound, the entry there is already the next one and must not be passed over.
        if (it != ix->end() && it->recno == recno_) ++it;
        for (; it != ix->end(); ++it)
          if (ix->shown(it) && passes(it->recno)) { moved = true; break; }
      } else {
        for (uint32_t r = recno_ + 1; r <= dbf_->reccount(); ++r)
          if (passes(r)) { moved = true; break; }
      }
      if (!moved) set_eof();
    }
    return;
  }
  for (long step = 0; step < -n; ++step) {
    bool moved = false;
    const uint32_t from = recno_;
    // From the end state the first step back lands on the last visible record: with 10 visible
    // records in file order, skip(-3) goes to 10, 9 and then 8.
    if (eof_) {
      go_bottom();
      if (eof_) { bof_ = true; return; }
      continue;
    }
    if (ix) {
      auto it = position(*ix);
      while (it != ix->begin()) {
        --it;
        if (ix->shown(it) && passes(it->recno)) { moved = true; break; }
      }
    } else {
      // From record 5 this tries 4, 3, 2 and 1; the condition stops it before record 0.
      for (uint32_t r = from; r > 1;)
        if (passes(--r)) { moved = true; break; }
    }
    if (!moved) {
      // The reload matters when the walk met an index entry with a number outside the table,
      // because passes then set the end state.
      load(from);  // stays on the first record, at the beginning
      bof_ = true;
      return;
    }
  }
}

void Table::go_to(uint32_t recno) {
  sync();
  bof_ = false;
  load(recno);
}

void Table::go_past_end() {
  sync();
  bof_ = false;
  set_eof();
}

// The first visible entry at or after the key decides the result. It matches when it begins with
// the key, so AB finds ABC. On a miss, soft keeps that entry as the current record and returns
// false; without soft, or with no entry left, the table goes to its end state.
bool Table::seek(const Value& key, bool soft) {
  sync_checked();
  Index* ix = ctl();
  if (!ix) throw TableError("Table " + alias_ + " has no controlling index to seek on.");
  bof_ = false;
  std::string k = key_bytes(key);
  for (auto it = ix->lower_bound(k); it != ix->end(); ++it) {
    if (!ix->shown(it) || !passes(it->recno)) continue;
    found_ = it->key.compare(0, k.size(), k) == 0;
    if (found_ || soft) return found_;
    break;
  }
  found_ = false;
  set_eof();
  return false;
}

std::string Table::current_key() const {
  Index* ix = ctl();
  if (!ix || eof_) return {};
  RecEnv env(*this, rec_, recno_);
  return ix->key_of(rec_, env);
}

Value Table::value_in(std::string_view rec, int i) const {
  const Field& f = fields().at(static_cast<size_t>(i));
  std::string_view b(rec.data() + f.offset, static_cast<size_t>(f.len));
  if (f.type == 'M') {
    uint32_t block = memo_block(b);
    // No block number, or a table without a memo file, reads as empty text. A block that lies
    // outside the memo file throws from read instead.
    if (block == 0 || !dbf_->has_memo()) return Value(std::string());
    return Value(dbf_->memo()->read(block));
  }
  return decode(f, b);
}

Value Table::get(int i) const {
  if (i < 0 || i >= static_cast<int>(fields().size()))
    throw TableError("Table " + alias_ + " has no field number " + std::to_string(i + 1) + ".");
  return value_in(rec_, i);
}

Value Table::get(const std::string& name) const {
  int i = field_index(name);
  if (i < 0) throw TableError("Table " + alias_ + " has no field " + name + ".");
  return value_in(rec_, i);
}

std::optional<Value> Table::field(const std::string& alias, const std::string& name) const {
  if (!alias.empty() && !equals_ascii_nocase(alias, alias_)) {
    if (!areas_) return std::nullopt;
    Table* t = areas_->find(alias);
    if (!t) return std::nullopt;
    // The empty alias makes the lookup end in that table's own fields instead of going through the
    // work areas again.
    return t->field("", name);
  }
  int i = field_index(name);
  if (i < 0) return std::nullopt;
  return value_in(rec_, i);
}

// Slots 0 .. fields - 1 are this table's fields; later slots name a field of another alias,
// looked up afresh on every read (what stands in another area may change).
int Table::slot(const std::string& alias, const std::string& name) const {
  if (alias.empty() || equals_ascii_nocase(alias, alias_)) return field_index(name);
  for (size_t k = 0; k < foreign_.size(); ++k)
    if (equals_ascii_nocase(foreign_[k].first, alias) && equals_ascii_nocase(foreign_[k].second, name))
      return static_cast<int>(fields().size() + k);
  // Names are added at the end, so slots handed out earlier keep their meaning. In a table of 12
  // fields the first foreign name gets slot 12 and the next one 13.
  foreign_.emplace_back(alias, name);
  return static_cast<int>(fields().size() + foreign_.size() - 1);
}

std::optional<Value> Table::foreign_at(int slot) const {
  size_t k = static_cast<size_t>(slot) - fields().size();
  if (k >= foreign_.size()) return std::nullopt;
  return field(foreign_[k].first, foreign_[k].second);
}

std::optional<Value> Table::field_at(int slot) const {
  if (slot < 0) return std::nullopt;
  if (slot >= static_cast<int>(fields().size())) return foreign_at(slot);
  return value_in(rec_, slot);
}

bool Table::text_in(std::string_view rec, int slot, std::string_view& out) const {
  if (slot < 0 || slot >= static_cast<int>(fields().size())) return false;
  const Field& f = fields()[static_cast<size_t>(slot)];
  // The result points into the record without a copy and holds only while those bytes do. The
  // length test turns away a record too short to contain the field, such as an empty view.
  if (f.type != 'C' || rec.size() < static_cast<size_t>(f.offset + f.len)) return false;
  out = std::string_view(rec.data() + f.offset, static_cast<size_t>(f.len));
  return true;
}

std::optional<Value> Table::variable(const std::string& name) const {
  const Vars* v = areas_ ? areas_->variables() : nullptr;
  if (!v || !v->has(name)) return std::nullopt;
  return v->get(name);
}

std::vector<std::pair<int, Value>> Table::resolve(const std::vector<std::pair<std::string, Value>>& v) const {
  std::vector<std::pair<int, Value>> out;
  out.reserve(v.size());
  for (const auto& [name, value] : v) {
    int i = field_index(name);
    // An unknown name fails here, before the callers take the write lock, so nothing has been
    // written yet.
    if (i < 0) throw TableError("Table " + alias_ + " has no field " + name + ".");
    out.emplace_back(i, value);
  }
  return out;
}

void Table::encode_into(std::string& rec, int i, const Value& v) {
  const Field& f = fields()[static_cast<size_t>(i)];
  std::string bytes;
  if (f.type == 'M') {
    if (v.defined() && !v.is_text()) throw TableError("Memo field " + f.name + " holds text only.");
    if (!dbf_->has_memo()) throw TableError("Table " + alias_ + " has no memo file.");
    // The block number still in the record lets the memo file overwrite the old text when the new
    // one fits. An undefined value is stored as empty text, which gives block 0. Only the buffer
    // gets the new number; the caller writes the record.
    uint32_t old = memo_block(std::string_view(rec.data() + f.offset, static_cast<size_t>(f.len)));
    uint32_t block = dbf_->memo()->write(old, v.defined() ? v.text() : std::string());
    bytes = memo_field(block, f.len);
  } else {
    bytes = encode(f, v);
  }
  rec.replace(static_cast<size_t>(f.offset), static_cast<size_t>(f.len), bytes);
}

void Table::write_fields(const std::vector<std::pair<int, Value>>& values) {
  sync();
  if (eof_) throw TableError("Table " + alias_ + ": no current record to change.");
  // Values are checked before anything is written.
  for (const auto& [i, v] : values)
    if (fields()[static_cast<size_t>(i)].type != 'M') encode(fields()[static_cast<size_t>(i)], v);
  DbfFile::WriteScope w(*dbf_);
  // Must come before the keys are changed below, since single entries can only be exchanged in
  // indexes that match the file.
  if (w.others_wrote()) rebuild_all();
  // The whole record is written back, so without this read a change another user made to other
  // fields would be undone.
  if (!dbf_->exclusive()) dbf_->read(recno_, rec_);  // the record as it now stands on disk
  std::string rec = rec_;
  const std::vector<bool> touched = keys_touched(values);
  std::vector<std::string> before(indexes_.size());
  {
    // The old keys are needed to find the entries to erase, so they are taken before encode_into
    // changes the bytes. The inner block ends the environment before its view goes out of date.
    RecEnv env(*this, rec, recno_);
    for (size_t k = 0; k < indexes_.size(); ++k)
      if (touched[k]) before[k] = indexes_[k]->key_of(rec, env);
  }
  try {
    for (const auto& [i, v] : values) encode_into(rec, i, v);
    dbf_->write(recno_, rec);
  } catch (...) {
    resync_after_failed_write();
    throw;
  }
  rec_ = rec;
  RecEnv env(*this, rec, recno_);
  for (size_t k = 0; k < indexes_.size(); ++k) {
    if (!touched[k]) continue;
    std::string after = indexes_[k]->key_of(rec, env);
    // The record number does not change, so an equal key means that the entry is still right.
    if (before[k] == after) continue;
    indexes_[k]->erase(before[k], recno_);
    indexes_[k]->insert(after, recno_);
  }
}

// Finds the indexes whose key may change by looking for the field names among the words of the key
// text. The key upper(cname) gives UPPER and CNAME, so a change to CNAME marks it. A word that
// matches by chance only costs computing a key twice; a missed one would leave a stale entry.
std::vector<bool> Table::keys_touched(const std::vector<std::pair<int, Value>>& values) const {
  std::vector<bool> out(indexes_.size(), false);
  if (key_names_.size() != indexes_.size()) key_names_.assign(indexes_.size(), {});
  for (size_t k = 0; k < indexes_.size(); ++k) {
    const Index* ix = indexes_[k].get();
    // The pointer is compared together with the key text because a new index can be given the
    // address of one already freed.
    KeyNames& e = key_names_[k];
    // Taken again whenever the index in this place is another one or has another key.
    if (e.index != ix || e.key != ix->key_text()) {
      e.index = ix;
      e.key = ix->key_text();
      e.names.clear();
      // The names of the key text in capitals: fields, functions, aliases alike; quoted
      // texts are passed over.
      const std::string& key = e.key;
      for (size_t i = 0; i < key.size();) {
        const unsigned char c = static_cast<unsigned char>(key[i]);
        if (std::isalpha(c) || c == '_') {
          size_t j = i;
          while (j < key.size() && (std::isalnum(static_cast<unsigned char>(key[j])) || key[j] == '_')) ++j;
          e.names.push_back(ascii_upper(key.substr(i, j - i)));
          i = j;
        } else if (c == '"' || c == '\'' || c == '[') {
          const char close = c == '[' ? ']' : static_cast<char>(c);
          size_t j = key.find(close, i + 1);
          // A quoted text that is not closed takes up the rest of the key.
          i = j == std::string::npos ? key.size() : j + 1;
        } else {
          ++i;
        }
      }
    }
    for (const auto& [i, v] : values) {
      const std::string& name = fields()[static_cast<size_t>(i)].name;
      if (std::find(e.names.begin(), e.names.end(), name) != e.names.end()) {
        out[k] = true;
        break;
      }
    }
  }
  return out;
}

void Table::replace(const std::string& field, const Value& v) { write_fields(resolve({{field, v}})); }

void Table::replace(const std::vector<std::pair<std::string, Value>>& values) { write_fields(resolve(values)); }

void Table::replace_at(const std::vector<std::pair<int, Value>>& values) {
  // write_fields uses these numbers as subscripts without a test, so they are checked before it is
  // called.
  for (const auto& [i, v] : values)
    if (i < 0 || i >= static_cast<int>(fields().size()))
      throw TableError("Table " + alias_ + " has no field number " + std::to_string(i + 1) + ".");
  write_fields(values);
}

void Table::append_raw(const std::string& given, const std::vector<std::string>& memos) {
  sync();
  std::string rec = given;
  // A short record is filled up with spaces and a longer one is cut, so exactly one record length
  // is written.
  rec.resize(static_cast<size_t>(record_size()), ' ');
  DbfFile::WriteScope w(*dbf_);
  if (w.others_wrote()) rebuild_all();
  size_t m = 0;
  for (size_t i = 0; i < fields().size(); ++i) {
    if (fields()[i].type != 'M') continue;
    const Field& f = fields()[i];
    // Texts are matched to memo fields by position, the first text to the first memo field; those
    // left out count as empty.
    std::string text = m < memos.size() ? memos[m] : std::string();
    ++m;
    // The text is stored before the record that refers to it, so a failed memo write stops the
    // append before any record is added.
    uint32_t block = text.empty() ? 0 : dbf_->memo()->write(0, text);
    // Done for block 0 too: the four spaces of a blank 4-byte memo field would otherwise read as
    // block 538976288.
    rec.replace(static_cast<size_t>(f.offset), static_cast<size_t>(f.len), memo_field(block, f.len));
  }
  uint32_t r = 0;
  try {
    r = dbf_->append(rec);
  } catch (...) {
    resync_after_failed_write();
    throw;
  }
  std::vector<std::string> k = keys_of(rec, r);
  for (size_t i = 0; i < indexes_.size(); ++i) indexes_[i]->insert(k[i], r);
  // The new record becomes the current one even if the filter hides it.
  rec_ = rec;
  recno_ = r;
  eof_ = false;
  bof_ = false;
}

void Table::append_blank() { append_raw(blank_); }

void Table::append(const std::vector<std::pair<std::string, Value>>& values) {
  auto v = resolve(values);
  std::string rec = blank_;
  std::vector<std::string> memos;
  std::vector<int> memo_fields;
  for (size_t i = 0; i < fields().size(); ++i)
    if (fields()[i].type == 'M') memo_fields.push_back(static_cast<int>(i));
  // One place for each memo field, whether or not it was named. With field types C, M, N, M the
  // list is 1 and 3, so a text for field 3 goes to memos[1].
  memos.resize(memo_fields.size());
  for (const auto& [i, value] : v) {
    const Field& f = fields()[static_cast<size_t>(i)];
    if (f.type == 'M') {
      if (value.defined() && !value.is_text()) throw TableError("Memo field " + f.name + " holds text only.");
      auto pos = std::find(memo_fields.begin(), memo_fields.end(), i) - memo_fields.begin();
      memos[static_cast<size_t>(pos)] = value.defined() ? value.text() : std::string();
    } else {
      rec.replace(static_cast<size_t>(f.offset), static_cast<size_t>(f.len), encode(f, value));
    }
  }
  append_raw(rec, memos);
}

void Table::delete_record() {
  sync();
  if (eof_) return;
  DbfFile::WriteScope w(*dbf_);
  if (w.others_wrote()) rebuild_all();
  // Read again under the lock, so that only the flag changes and another user's newer field values
  // are kept. The record and its index entries stay in place; pack drops flagged records.
  dbf_->read(recno_, rec_);
  rec_[0] = '*';
  try {
    dbf_->write(recno_, rec_);
  } catch (...) {
    resync_after_failed_write();
    throw;
  }
}

void Table::recall() {
  sync();
  if (eof_) return;
  DbfFile::WriteScope w(*dbf_);
  if (w.others_wrote()) rebuild_all();
  dbf_->read(recno_, rec_);
  // Only the flag byte is set back. Deleting left the fields and index entries alone, so there is
  // nothing else to restore.
  rec_[0] = ' ';
  try {
    dbf_->write(recno_, rec_);
  } catch (...) {
    resync_after_failed_write();
    throw;
  }
}

void Table::require_exclusive(const char* what) const {
  if (!dbf_->exclusive())
    throw TableError("Table " + dbf_->name() + " must be open exclusively to " + what + ".");
}

void Table::pack() {
  require_exclusive("be packed");
  // The kept records go to a new file, which is renamed into place; memo block numbers stay
  // valid because the memo file is kept as it is.
  const fs::path p = dbf_->path();
  std::string head;
  try {
    head = os::read_file(p);
  } catch (const os::FileError& e) {
    throw TableError(std::string("Cannot pack table ") + dbf_->name() + ": " + e.what());
  }
  {
    // The header length stands in bytes 8 and 9, low byte first: 0x61 0x01 is 353, which is 32 +
    // 10 * 32 + 1 for ten fields. Less than 33 could not hold the fixed part and the end mark.
    const uint16_t hl = head.size() < 32 ? 0 : static_cast<uint16_t>(static_cast<unsigned char>(head[8]) |
                                                                      (static_cast<unsigned char>(head[9]) << 8));
    if (hl < 33 || hl > head.size()) throw TableError("Cannot read table " + dbf_->name() + ".");
    head.resize(hl);
  }
  std::string body;
  std::string rec;
  uint32_t kept = 0;
  for (uint32_t r = 1; r <= dbf_->reccount(); ++r) {
    dbf_->read(r, rec);
    if (rec[0] == '*') continue;
    body += rec;
    ++kept;
  }
  // The record count goes in low byte first: 300 kept records give the bytes 44, 1, 0, 0.
  for (int i = 0; i < 4; ++i) head[4 + i] = static_cast<char>((kept >> (8 * i)) & 0xFF);
  uint32_t w = 0;
  for (int i = 0; i < 4; ++i) w |= uint32_t(static_cast<unsigned char>(head[16 + i])) << (8 * i);
  ++w;
  for (int i = 0; i < 4; ++i) head[16 + i] = static_cast<char>((w >> (8 * i)) & 0xFF);
  std::string failed;
  try {
    os::write_atomic(p, head + body + '\x1a');
  } catch (const os::FileError& e) {
    failed = std::string("Cannot pack table ") + dbf_->name() + ": " + e.what();
  }
  // The packed file may stand in place even when a step after its rename failed (the flush of
  // the folder): whichever file holds the name now is the table from here on.
  if (!failed.empty() && dbf_->at_its_path()) throw TableError(failed);
  dbf_ = std::make_unique<DbfFile>(p, true);
  if (!failed.empty()) {
    rebuild_all();
    go_top();
    throw TableError(failed);
  }
  // Packing closes the gaps, so record numbers change: with record 2 deleted, the former record 3
  // is now 2. Old index entries would point at the wrong records.
  rebuild_all();
  go_top();
}

void Table::zap() {
  require_exclusive("be emptied");
  try {
    dbf_->zap();
  } catch (...) {
    resync_after_failed_write();
    throw;
  }
  // No records are left to read, so emptying the indexes is enough. go_top then sets the end state
  // with record number 1 and both ends flagged.
  for (auto& ix : indexes_) ix->clear();
  go_top();
}

}  // namespace krev::table
