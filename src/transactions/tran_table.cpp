/*
 * Works out a member's dues from the payment lines in Pa and writes the result to the TRAN and to
 * the member's N&A. run_dues handles the current TRAN and run_all_dues goes through the table;
 * both look up field positions once and pass them to run_one. That gathers the live lines, calls
 * compute_dues, and only then writes. Amounts stay whole cents throughout and become decimal
 * numbers only when stored. Scans that need an index first save the table's view with KeepView and
 * then set their own with open_view.
 */
#include "transactions/tran_table.h"

#include <cctype>
#include <optional>

#include "names/na_record.h"
#include "names/na_table.h"
#include "platform/table/dbf.h"
#include "platform/table/errors.h"
#include "platform/table/table.h"
#include "platform/value/text.h"

namespace krev::transactions {

using table::Table;
using table::TableError;

namespace {

// The alias, the table file and the index file all take NAME. An existing table is refused before
// anything is created, so its records cannot be overwritten.
void create_indexed(const fs::path& folder, const std::string& name,
                    const table::Structure& structure, const char* key) {
  fs::path dbf = folder / (name + ".dbf");
  if (fs::exists(dbf)) throw TableError("The table " + dbf.string() + " already exists.");
  table::DbfFile::create(dbf, structure);
  Table t(dbf, true, name);
  t.index_on(key, folder / (name + ".idx"));
  t.close();
}

// Turns cents into the stored decimal value: 1250 becomes 12.5.
Value money(Cents c) { return Value(static_cast<double>(c) / 100.0); }

// Puts a table's order, filter and deleted setting back on leaving a scope.
class KeepView {
 public:
  explicit KeepView(Table& t)
      : t_(t), order_(t.order()), filter_(t.filter()), hide_(t.hide_deleted()) {}
  // Exceptions are swallowed because one leaving a destructor would end the program. The record
  // position is not put back, and real_na_at depends on that to leave Na on the record it found.
  ~KeepView() {
    try {
      t_.set_hide_deleted(hide_);
      if (t_.filter() != filter_) t_.set_filter(filter_);
      if (t_.order() != order_) t_.set_order(order_);
    } catch (...) {
    }
  }
  KeepView(const KeepView&) = delete;
  KeepView& operator=(const KeepView&) = delete;

 private:
  Table& t_;
  int order_;
  std::string filter_;
  bool hide_;
};

// Call it after making a KeepView, or the caller's view is lost. Deleted records are made visible
// because the scans test for them themselves, and a leftover filter could hide records that belong
// to the result.
void open_view(Table& t) {
  if (t.index_count() < 1) throw TableError("Table " + t.alias() + " has no index to seek on.");
  t.set_hide_deleted(false);
  if (!t.filter().empty()) t.set_filter("");
  t.set_order(1);
}

}  // namespace

// True when someone other than the member pays, unless the rate is zero over a positive period:
// rate 0 with per 12 gives false, rate 0 with per 0 can give true. Both codes are fitted to 6
// characters, so padding makes no difference.
bool patron_lists_tran(std::string_view patron, std::string_view mcode, Cents rate, int per) {
  return fit(patron, 6) != fit(mcode, 6) && !(rate == 0 && per > 0);
}

void create_tran_table(const fs::path& folder) {
  create_indexed(folder, kTranTableName, tran_structure(), kTranIndexKey);
}

void create_pa_table(const fs::path& folder) {
  create_indexed(folder, kPaTableName, pa_structure(), kPaIndexKey);
}

namespace {

// An amount read exactly from the bytes B of the numeric field FIELD (for messages).
Cents cents_of(std::string_view b, const std::string& field) {
  size_t at = b.find_first_not_of(' ');
  // An all-blank field counts as zero; other text without digits is an error.
  if (at == std::string_view::npos) return 0;
  size_t end = b.find_last_not_of(' ');
  std::string_view s = b.substr(at, end - at + 1);
  // The sign is kept apart from the digits, so that "-0.50", whose whole part is zero, still comes
  // out as -50.
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  // "-12.5" gives whole 12 and fraction 5 with one place; the padding loop below makes the
  // fraction 50, and the result is -1250. Working on digits avoids the rounding of a
  // floating-point number.
  Cents whole = 0, fraction = 0;
  int places = 0;
  bool point = false, digits = false;
  for (char c : s) {
    if (c == '.' && !point) {
      point = true;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      digits = true;
      if (!point) {
        whole = whole * 10 + (c - '0');
      } else if (places < 2) {
        fraction = fraction * 10 + (c - '0');
        // Further decimals are accepted only as zeros: "10.500" is 1050 cents, while "10.505" is
        // refused rather than rounded.
        ++places;
      } else if (c != '0') {
        throw TableError("The amount in " + field + " has more than two decimals.");
      }
    } else {
      // A second decimal point ends up here too, as do blanks between digits.
      throw TableError("The field " + field + " holds no number: \"" + std::string(b) + "\"");
    }
  }
  // Catches a lone sign or point.
  if (!digits) throw TableError("The field " + field + " holds no number.");
  for (; places < 2; ++places) fraction *= 10;
  Cents c = whole * 100 + fraction;
  return negative ? -c : c;
}

// The position of FIELD in T, checked to exist.
int slot_of(const Table& t, const char* field) {
  int i = t.field_index(field);
  if (i < 0) throw TableError("No field " + std::string(field) + " in table " + t.alias() + ".");
  return i;
}

// The bytes of field I of T's current record (empty past the end of a short record).
std::string_view bytes_of(const Table& t, int i) {
  const table::Field& f = t.fields()[static_cast<size_t>(i)];
  std::string_view rec = t.record();
  // The result is a view into the table's record, not a copy, so run_one copies the codes it still
  // needs after moving or writing.
  if (rec.size() < static_cast<size_t>(f.offset + f.len)) return {};
  return rec.substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.len));
}

// The field positions the engine reads and writes, resolved once per table.
struct PaSlots {
  int mcode, cat, yymd, eff, sub, amt;
  explicit PaSlots(const Table& pa)
      : mcode(slot_of(pa, "mcode")), cat(slot_of(pa, "cat")), yymd(slot_of(pa, "yymd")),
        eff(slot_of(pa, "eff")), sub(slot_of(pa, "sub")), amt(slot_of(pa, "amt")) {
    // Checked once here, so lines_of can pass the bytes straight to cents_of without testing the
    // type for each line.
    if (pa.fields()[static_cast<size_t>(amt)].type != 'N') throw TableError("The field amt is not a number.");
  }
};

// Building this throws if a field is missing, which happens before run_one starts and so before
// any record is changed.
struct TranSlots {
  int mcode, cat, patron, from_yymd, rate, per, pd_to_yymd, tot_due, stat, tot_amt, ccode, pcode,
      pdiv, cen, aok, flags;
  explicit TranSlots(const Table& tr)
      : mcode(slot_of(tr, "mcode")), cat(slot_of(tr, "cat")), patron(slot_of(tr, "patron")),
        from_yymd(slot_of(tr, "from_yymd")), rate(slot_of(tr, "rate")), per(slot_of(tr, "per")),
        pd_to_yymd(slot_of(tr, "pd_to_yymd")), tot_due(slot_of(tr, "tot_due")),
        stat(slot_of(tr, "stat")), tot_amt(slot_of(tr, "tot_amt")), ccode(slot_of(tr, "ccode")),
        pcode(slot_of(tr, "pcode")), pdiv(slot_of(tr, "pdiv")), cen(slot_of(tr, "cen")),
        aok(slot_of(tr, "aok")), flags(slot_of(tr, "flags")) {}
};

struct NaSlots {
  int mcode, aok;
  int stat[9];  // stat_a .. stat_s in the order of kCategories
  explicit NaSlots(const Table& na) : mcode(slot_of(na, "mcode")), aok(slot_of(na, "aok")) {
    // Entry k belongs to letter k of kCategories, so 'A' leads to stat_a, and run_one uses the
    // same index to pick the status field. The array has nine places, so kCategories must not grow
    // beyond that.
    for (size_t k = 0; k < kCategories.size(); ++k) {
      std::string name = "stat_";
      name += static_cast<char>(std::tolower(static_cast<unsigned char>(kCategories[k])));
      stat[k] = slot_of(na, name.c_str());
    }
  }
};

std::vector<LiveLine> lines_of(Table& pa, const PaSlots& f, std::string_view mcode, std::string_view cat) {
  // The view must be saved before open_view changes it; it is restored on each way out, including
  // an error in an amount.
  KeepView keep(pa);
  open_view(pa);
  const std::string code = fit(mcode, 6), letter = fit(cat, 1);
  std::vector<LiveLine> out;
  if (!pa.seek(Value(code + letter))) return out;
  for (; !pa.eof(); pa.skip(1)) {
    // Lines with the same code and category are adjacent in the index, so the first different key
    // ends the scan. This is tested before the deletion mark, so a marked line of another key ends
    // it too.
    if (bytes_of(pa, f.mcode) != code || bytes_of(pa, f.cat) != letter) break;
    if (pa.deleted()) continue;
    LiveLine l;
    l.line.yymd = std::string(bytes_of(pa, f.yymd));
    std::string_view eff = bytes_of(pa, f.eff);
    l.line.eff = eff.empty() ? ' ' : eff[0];
    l.line.sub = std::string(bytes_of(pa, f.sub));
    // An unreadable amount throws and stops the calculation for this TRAN, since dues worked out
    // without it would be wrong.
    l.line.amt = cents_of(bytes_of(pa, f.amt), "amt");
    l.recno = pa.recno();
    out.push_back(std::move(l));
  }
  return out;
}

}  // namespace

// Looks the field up and checks its type on every call, which suits single reads; lines_of uses
// positions found beforehand instead.
Cents field_cents(const Table& t, const std::string& field) {
  int i = t.field_index(field);
  if (i < 0) throw TableError("No field " + field + " in table " + t.alias() + ".");
  const table::Field& f = t.fields().at(static_cast<size_t>(i));
  if (f.type != 'N') throw TableError("The field " + field + " is not a number.");
  return cents_of(bytes_of(t, i), field);
}

std::vector<LiveLine> live_lines(Table& pa, std::string_view mcode, std::string_view cat) {
  return lines_of(pa, PaSlots(pa), mcode, cat);
}

namespace {

// The member's own N&A of MCODE: the first record of the code, without the deletion mark,
// whose status letter is "Y", "N" or "D" (alias records have lower-case letters). NA is left on
// it; 0 when there is none.
long real_na_at(Table& na, const NaSlots& f, const std::string& mcode) {
  KeepView keep(na);
  open_view(na);
  // MCODE must have the full width of the field, since the loop compares it with the raw bytes.
  // run_one passes it as read from the TRAN.
  if (!na.seek(Value(mcode))) return 0;
  for (; !na.eof() && bytes_of(na, f.mcode) == mcode; na.skip(1)) {
    if (na.deleted()) continue;
    std::string_view aok = bytes_of(na, f.aok);
    if (aok == "Y" || aok == "N" || aok == "D") return na.recno();
  }
  return 0;
}

// The current record of TR is the one worked on. NF may be null only when NA is.
DuesOutcome run_one(Table& tr, Table& pa, Table* na, const DuesSettings& settings,
                    const TranSlots& tf, const PaSlots& pf, const NaSlots* nf) {
  const long tran = tr.recno();
  const std::string mcode(bytes_of(tr, tf.mcode)), cat(bytes_of(tr, tf.cat));
  std::vector<LiveLine> lines = lines_of(pa, pf, mcode, cat);
  // walk has the same order and length as lines, so an index into one is valid for the other;
  // r.walked relies on this below.
  std::vector<DuesLine> walk;
  walk.reserve(lines.size());
  for (const LiveLine& l : lines) walk.push_back(l.line);

  DuesOutcome out;
  out.result = compute_dues(walk, settings.stat_yymd);  // throws before anything is written
  const DuesResult& r = out.result;

  // Step 9: where Pa is left.
  if (settings.hl_parec > 0 && static_cast<uint32_t>(settings.hl_parec) <= pa.reccount()) {
    pa.go_to(static_cast<uint32_t>(settings.hl_parec));
  } else if (r.walked < lines.size()) {
    pa.go_to(static_cast<uint32_t>(lines[r.walked].recno));
  }

  // Steps 10 to 12: the payer's note around the TRAN, written in one update.
  if (tr.recno() != tran) tr.go_to(static_cast<uint32_t>(tran));
  // Kept so that the end of the run can tell whether the TRAN really changed.
  const std::string before = tr.raw();
  const std::string patron(bytes_of(tr, tf.patron));
  if (settings.patron.remove) {
    // The payer's note is removed before the new figures are stored and added afterwards with the
    // new rate and period. Either callback may move TR, so it is put back on the TRAN after each.
    settings.patron.remove(patron, mcode, cat);
    tr.go_to(static_cast<uint32_t>(tran));
  }
  tr.replace_at({{tf.from_yymd, Value(r.from_yymd)},
                 {tf.rate, money(r.rate)},
                 {tf.per, Value(r.per)},
                 {tf.pd_to_yymd, Value(r.pd_to_yymd)},
                 {tf.tot_due, money(r.tot_due)},
                 {tf.stat, Value(r.stat)},
                 {tf.tot_amt, money(r.tot_amt)}});
  if (settings.patron.add) {
    settings.patron.add(patron, mcode, cat, r.rate, r.per);
    tr.go_to(static_cast<uint32_t>(tran));
  }

  // Step 13: the N&A.
  if (!na) {
    out.na = NaChange::NotOpen;
  } else {
    const bool live = is_live(r.stat, r.tot_due);
    // 0 means the member has no N&A of their own. One is then created only for a live result;
    // otherwise the N&A is left alone.
    long at = real_na_at(*na, *nf, mcode);
    if (live && at == 0) {
      names::NaRecord rec;
      std::string ccode(bytes_of(tr, tf.ccode));
      // A blank ccode is replaced by "XX" in the new N&A.
      rec.set("ccode", ccode.find_first_not_of(' ') == std::string::npos ? "XX" : ccode);
      rec.set("pcode", bytes_of(tr, tf.pcode));
      rec.set("pdiv", bytes_of(tr, tf.pdiv));
      rec.set("cen", bytes_of(tr, tf.cen));
      rec.set("mcode", mcode);
      rec.set("name", "N&A created by Krev on " + settings.working_dmmy);
      rec.set("aok", "N");
      rec.set("flags", ":?:");
      rec.set("notes", "N");
      names::append_na(*na, rec.fitted());
      at = na->recno();
      out.na = NaChange::Created;
      // The TRAN takes the ccode, aok and flags of the new N&A, so the two records agree,
      // including a ccode filled in as "XX".
      tr.replace_at({{tf.ccode, Value(rec.fitted().ccode)},
                     {tf.aok, Value(std::string("N"))},
                     {tf.flags, Value(std::string(":?:"))}});
    } else if (live && at != 0) {
      na->go_to(static_cast<uint32_t>(at));
      // Only "D" is changed, to "N"; a record already "Y" or "N" keeps its letter.
      if (bytes_of(*na, nf->aok) == "D") {
        na->replace_at({{nf->aok, Value(std::string("N"))}});
        out.na = NaChange::Revived;
      }
    }
    const size_t k = cat.empty() ? std::string_view::npos : kCategories.find(cat[0]);
    // This runs for results that are not live as well, so an existing N&A also learns of a lapse.
    // A category letter outside kCategories has no status field and is passed over.
    if (at != 0 && k != std::string_view::npos) {
      if (na->recno() != at) na->go_to(static_cast<uint32_t>(at));
      // Written only when the status differs, which spares the N&A a needless update.
      if (bytes_of(*na, nf->stat[k]) != r.stat) na->replace_at({{nf->stat[k], Value(r.stat)}});
    }
  }
  // Compares the TRAN alone: a revived N&A or a new status there does not count as a change.
  out.changed = tr.record() != before;
  return out;
}

}  // namespace

DuesOutcome run_dues(Table& tr, Table& pa, Table* na, const DuesSettings& settings) {
  const TranSlots tf(tr);
  const PaSlots pf(pa);
  // Stays empty without an N&A table, so run_one gets a null pointer exactly when NA is null.
  std::optional<NaSlots> nf;
  if (na) nf.emplace(*na);
  return run_one(tr, pa, na, settings, tf, pf, nf ? &*nf : nullptr);
}

namespace {
// "mcode/cat" of the TRAN at TR's current record, as the run's lists name it.
std::string who_of(const Table& tr, const TranSlots& tf) {
  return std::string(bytes_of(tr, tf.mcode)) + "/" + std::string(bytes_of(tr, tf.cat));
}
}  // namespace

DuesRunSummary run_all_dues(Table& tr, Table& pa, Table* na, const DuesSettings& settings,
                            const std::function<void(long, long)>& progress, long progress_every) {
  DuesRunSummary sum;
  KeepView keep(tr);
  tr.set_hide_deleted(false);
  if (!tr.filter().empty()) tr.set_filter("");
  // The loop below goes by record number, so rewriting a record cannot change which one comes
  // next.
  tr.set_order(0);
  // Positions are resolved outside the loop, so a missing field ends the whole run before any TRAN
  // is touched.
  const TranSlots tf(tr);
  const PaSlots pf(pa);
  std::optional<NaSlots> nf;
  if (na) nf.emplace(*na);
  const uint32_t count = tr.reccount();
  // Prevents a division by zero in the remainder below.
  if (progress_every < 1) progress_every = 1;
  for (uint32_t n = 1; n <= count; ++n) {
    // Reports every progress_every records and at the last: 250 records with a step of 100 report
    // at 100, 200 and 250. Deleted records count towards this too.
    if (progress && (n % progress_every == 0 || n == count)) progress(n, count);
    tr.go_to(n);
    if (tr.eof() || tr.deleted()) continue;
    // An error in one TRAN is listed and the run goes on with the next. sum.trans therefore counts
    // just the TRANs that finished; exceptions of other kinds leave the loop.
    try {
      DuesOutcome o = run_one(tr, pa, na, settings, tf, pf, nf ? &*nf : nullptr);
      ++sum.trans;
      if (o.changed) ++sum.changed;
      if (o.na == NaChange::Created) ++sum.created;
      if (o.na == NaChange::Revived) ++sum.revived;
      if (o.result.capped) sum.capped.push_back(who_of(tr, tf));
    } catch (const DuesError& e) {
      sum.errors.push_back(who_of(tr, tf) + ": " + e.what());
    } catch (const TableError& e) {
      sum.errors.push_back(who_of(tr, tf) + ": " + e.what());
    }
  }
  return sum;
}

}  // namespace krev::transactions
