#include "transactions/tran_table.h"

#include <cctype>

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

std::string text_of(const Table& t, const std::string& field) {
  Value v = t.get(field);
  return v.is_text() ? v.text() : std::string();
}

void create_indexed(const fs::path& folder, const std::string& name,
                    const table::Structure& structure, const char* key) {
  fs::path dbf = folder / (name + ".dbf");
  if (fs::exists(dbf)) throw TableError("The table " + dbf.string() + " already exists.");
  table::DbfFile::create(dbf, structure);
  Table t(dbf, true, name);
  t.index_on(key, folder / (name + ".idx"));
  t.close();
}

Value money(Cents c) { return Value(static_cast<double>(c) / 100.0); }

// Puts a table's order, filter and deleted setting back on leaving a scope.
class KeepView {
 public:
  explicit KeepView(Table& t)
      : t_(t), order_(t.order()), filter_(t.filter()), hide_(t.hide_deleted()) {}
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

void open_view(Table& t) {
  if (t.index_count() < 1) throw TableError("Table " + t.alias() + " has no index to seek on.");
  t.set_hide_deleted(false);
  if (!t.filter().empty()) t.set_filter("");
  t.set_order(1);
}

bool is_real_status(const std::string& aok) { return aok == "Y" || aok == "N" || aok == "D"; }

// The member's own N&A of MCODE: the first record of the code, without the deletion mark,
// whose status letter is "Y", "N" or "D" (alias records have lower-case letters). NA is left on
// it; 0 when there is none.
long find_real_na(Table& na, const std::string& mcode) {
  KeepView keep(na);
  open_view(na);
  if (!na.seek(Value(mcode))) return 0;
  for (; !na.eof() && text_of(na, "mcode") == mcode; na.skip(1)) {
    if (!na.deleted() && is_real_status(text_of(na, "aok"))) return na.recno();
  }
  return 0;
}

}  // namespace

bool patron_lists_tran(std::string_view patron, std::string_view mcode, Cents rate, int per) {
  return fit(patron, 6) != fit(mcode, 6) && !(rate == 0 && per > 0);
}

void create_tran_table(const fs::path& folder) {
  create_indexed(folder, kTranTableName, tran_structure(), kTranIndexKey);
}

void create_pa_table(const fs::path& folder) {
  create_indexed(folder, kPaTableName, pa_structure(), kPaIndexKey);
}

Cents field_cents(const Table& t, const std::string& field) {
  int i = t.field_index(field);
  if (i < 0) throw TableError("No field " + field + " in table " + t.alias() + ".");
  const table::Field& f = t.fields().at(static_cast<size_t>(i));
  if (f.type != 'N') throw TableError("The field " + field + " is not a number.");
  std::string rec = t.raw();
  std::string_view b = rec.size() >= static_cast<size_t>(f.offset + f.len)
                           ? std::string_view(rec).substr(static_cast<size_t>(f.offset),
                                                          static_cast<size_t>(f.len))
                           : std::string_view();
  size_t at = b.find_first_not_of(' ');
  if (at == std::string_view::npos) return 0;
  size_t end = b.find_last_not_of(' ');
  std::string_view s = b.substr(at, end - at + 1);
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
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
        ++places;
      } else if (c != '0') {
        throw TableError("The amount in " + field + " has more than two decimals.");
      }
    } else {
      throw TableError("The field " + field + " holds no number: \"" + std::string(b) + "\"");
    }
  }
  if (!digits) throw TableError("The field " + field + " holds no number.");
  for (; places < 2; ++places) fraction *= 10;
  Cents c = whole * 100 + fraction;
  return negative ? -c : c;
}

std::vector<LiveLine> live_lines(Table& pa, std::string_view mcode, std::string_view cat) {
  KeepView keep(pa);
  open_view(pa);
  const std::string code = fit(mcode, 6), letter = fit(cat, 1);
  std::vector<LiveLine> out;
  if (!pa.seek(Value(code + letter))) return out;
  for (; !pa.eof(); pa.skip(1)) {
    if (text_of(pa, "mcode") != code || text_of(pa, "cat") != letter) break;
    if (pa.deleted()) continue;
    LiveLine l;
    l.line.yymd = text_of(pa, "yymd");
    std::string eff = text_of(pa, "eff");
    l.line.eff = eff.empty() ? ' ' : eff[0];
    l.line.sub = text_of(pa, "sub");
    l.line.amt = field_cents(pa, "amt");
    l.recno = pa.recno();
    out.push_back(std::move(l));
  }
  return out;
}

DuesOutcome run_dues(Table& tr, Table& pa, Table* na, const DuesSettings& settings) {
  const long tran = tr.recno();
  const std::string mcode = text_of(tr, "mcode"), cat = text_of(tr, "cat");
  std::vector<LiveLine> lines = live_lines(pa, mcode, cat);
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
  tr.go_to(static_cast<uint32_t>(tran));
  const std::string before = tr.raw();
  const std::string patron = text_of(tr, "patron");
  if (settings.patron.remove) settings.patron.remove(patron, mcode, cat);
  tr.go_to(static_cast<uint32_t>(tran));
  tr.replace({{"from_yymd", Value(r.from_yymd)},
              {"rate", money(r.rate)},
              {"per", Value(r.per)},
              {"pd_to_yymd", Value(r.pd_to_yymd)},
              {"tot_due", money(r.tot_due)},
              {"stat", Value(r.stat)},
              {"tot_amt", money(r.tot_amt)}});
  if (settings.patron.add) {
    settings.patron.add(patron, mcode, cat, r.rate, r.per);
    tr.go_to(static_cast<uint32_t>(tran));
  }

  // Step 13: the N&A.
  if (!na) {
    out.na = NaChange::NotOpen;
  } else {
    const bool live = is_live(r.stat, r.tot_due);
    long at = find_real_na(*na, mcode);
    if (live && at == 0) {
      names::NaRecord rec;
      std::string ccode = text_of(tr, "ccode");
      rec.set("ccode", ccode.find_first_not_of(' ') == std::string::npos ? "XX" : ccode);
      rec.set("pcode", text_of(tr, "pcode"));
      rec.set("pdiv", text_of(tr, "pdiv"));
      rec.set("cen", text_of(tr, "cen"));
      rec.set("mcode", mcode);
      rec.set("name", "N&A created by Krev on " + settings.working_dmmy);
      rec.set("aok", "N");
      rec.set("flags", ":?:");
      rec.set("notes", "N");
      names::append_na(*na, rec.fitted());
      at = na->recno();
      out.na = NaChange::Created;
      tr.replace({{"ccode", Value(rec.fitted().ccode)},
                  {"aok", Value(std::string("N"))},
                  {"flags", Value(std::string(":?:"))}});
    } else if (live && at != 0) {
      na->go_to(static_cast<uint32_t>(at));
      if (text_of(*na, "aok") == "D") {
        na->replace("aok", Value(std::string("N")));
        out.na = NaChange::Revived;
      }
    }
    if (at != 0) {
      na->go_to(static_cast<uint32_t>(at));
      const std::string field = "stat_" + std::string(1, static_cast<char>(std::tolower(
                                                             static_cast<unsigned char>(cat[0]))));
      if (is_category(cat[0]) && text_of(*na, field) != r.stat) na->replace(field, Value(r.stat));
    }
  }
  out.changed = tr.raw() != before;
  return out;
}

DuesRunSummary run_all_dues(Table& tr, Table& pa, Table* na, const DuesSettings& settings) {
  DuesRunSummary sum;
  KeepView keep(tr);
  tr.set_hide_deleted(false);
  if (!tr.filter().empty()) tr.set_filter("");
  tr.set_order(0);
  const uint32_t count = tr.reccount();
  for (uint32_t n = 1; n <= count; ++n) {
    tr.go_to(n);
    if (tr.eof() || tr.deleted()) continue;
    const std::string who = text_of(tr, "mcode") + "/" + text_of(tr, "cat");
    try {
      DuesOutcome o = run_dues(tr, pa, na, settings);
      ++sum.trans;
      if (o.changed) ++sum.changed;
      if (o.na == NaChange::Created) ++sum.created;
      if (o.na == NaChange::Revived) ++sum.revived;
      if (o.result.capped) sum.capped.push_back(who);
    } catch (const DuesError& e) {
      sum.errors.push_back(who + ": " + e.what());
    } catch (const TableError& e) {
      sum.errors.push_back(who + ": " + e.what());
    }
  }
  return sum;
}

}  // namespace krev::transactions
