// Test fixture of the P&R outputs: four members (in order, not in order, deleted, an alias), their
// TRANs and a P&R table of rate lines, payments by the member and by a payer, a No-Effect line
// and a struck-out payment, with a definition whose extract keeps the struck-out rows.
#pragma once
#include <string>
#include <vector>

#include "names/test_folder.h"
#include "platform/table/table.h"
#include "reports/testing.h"
#include "transactions/tran_table.h"

namespace krev::reports::testing {

struct PrLine {
  std::string mcode, cat;
  double amt;
  std::string yymd, eff, ind, sub, via;
  bool deleted = false;
};

// The content that keeps struck-out rows in a P&R extract.
inline constexpr const char* kAllRows = "deleted() .or. .not. deleted()";

class PrTest : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    using names::testing::member;
    members({member("SMITJ1", "John Smith", {{"ccode", "US"}, {"addr1", "1 Main St"}, {"addr2", "Springfield @"},
                                             {"pcode", "12345"}, {"comm1", "PJane Smith"}}),
             member("BROWN1", "Bob Brown", {{"ccode", "AU"}, {"addr1", "2 High St"}}),
             member("ADAMR1", "Rosa Adamo", {{"aok", "N"}, {"ccode", "DE"}}),
             member("GONEX1", "Gone Away", {{"aok", "D"}}), names::testing::alias_of("ALIAS1", "SMITJ1")});
    {
      table::Table tr(folder / "krevtr.dbf", true, "Tr");
      tr.open_index({folder / "krevtr.idx", ""});
      tr.zap();
      auto add = [&](const std::string& mcode, const std::string& cat, const std::string& pd_to) {
        tr.append({{"mcode", Value(mcode)}, {"cat", Value(cat)}, {"patron", Value(mcode)}, {"pd_to_yymd", Value(pd_to)},
                   {"rate", Value(60.0)}, {"per", Value(12.0)}, {"stat", Value("+0")}});
      };
      add("SMITJ1", "A", "20140601");
      add("SMITJ1", "B", "20141001");
      add("ADAMR1", "A", "20140301");
    }
    lines({{"SMITJ1", "A", 60, "20140101", "/", "/", "Year ", "SMITJ1"},
           {"SMITJ1", "A", 10, "20140105", "R", "C", "", "SMITJ1"},
           {"SMITJ1", "A", 15, "20140110", "R", "H", "", "BROWN1"},
           {"SMITJ1", "A", 99, "20140115", "R", "C", "", "SMITJ1", true},
           {"ADAMR1", "A", 20, "20140201", "L", "K", "", "ADAMR1"},
           {"ADAMR1", "B", 5, "20140202", "N", "C", "USD", "ADAMR1"},
           {"GONEX1", "A", 7, "20140301", "R", "C", "", "GONEX1"},
           {"NOBOD1", "A", 3, "20140302", "R", "C", "", "NOBOD1"},
           {"ALIAS1", "A", 4, "20140303", "R", "C", "", "ALIAS1"}});
  }

  // The P&R table holds LINES and nothing else.
  void lines(const std::vector<PrLine>& rows) {
    table::Table pa(folder / "krevpa.dbf", true, "Pa");
    pa.open_index({folder / "krevpa.idx", ""});
    pa.zap();
    for (const PrLine& l : rows) {
      pa.append({{"mcode", Value(l.mcode)}, {"cat", Value(l.cat)}, {"amt", Value(l.amt)}, {"yymd", Value(l.yymd)},
                 {"eff", Value(l.eff)}, {"ind", Value(l.ind)}, {"sub", Value(l.sub)}, {"via", Value(l.via)}});
      if (l.deleted) pa.delete_record();
    }
  }

  // Builds the extract of every row (struck-out ones included) in the order of SEQ as typed
  // (SEQ_FIXED its rewritten form when it names a typed date).
  void extract_all(const std::string& seq, const std::string& seq_fixed = "") {
    ui::kr_close(app());
    define(Kind::pr, "P1", "All P&Rs", kAllRows, seq, seq_fixed);
    extract(Kind::pr, "P1");
  }

  // The amounts of the extract table in record order, "*" before a struck-out row's.
  std::vector<std::string> extract_amounts() {
    ui::kr_close(app());
    table::Table x(folder / "krevpax.dbf", false, "X~");
    std::vector<std::string> out;
    for (x.go_top(); !x.eof(); x.skip())
      out.push_back(std::string(x.deleted() ? "*" : "") + std::to_string(transactions::field_cents(x, "amt")));
    return out;
  }
};

// The lines of all PAGES joined, each ended by a newline.
inline std::string joined(const std::vector<Page>& pages) {
  std::string all;
  for (const Page& p : pages)
    for (const std::string& l : p) all += l + "\n";
  return all;
}

}  // namespace krev::reports::testing
