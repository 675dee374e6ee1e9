// The test fixture of the TRAN and P&R screen: the sample organisation's data folder, the
// screen run on it by keys, and readers of what its tables then hold.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/settings/mem_file.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "shell/skeleton.h"
#include "support/driver.h"
#include "transactions/krev70a_tran_screen.h"
#include "transactions/tran_table.h"
#include "ui/colours.h"

namespace krev::transactions::testing {

namespace fs = std::filesystem;
using table::Table;

// The sample organisation's folder (working date 20jan14, stat-date 01jan14, P&R-freeze-date
// 31dec13) with the screen run on it by keys.
class TranScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = s_.enter_folder("Parvane");
    shell::build_skeleton(fs::path(KREV_DATA_DIR) / "skeleton", folder_);
    s_.app().vars = test::working_vars("20140120");
    mem_restore_adding(folder_ / "krev70a.mem", s_.app().vars);
    s_.app().tables.set_variables(&s_.app().vars);
  }

  test::Session::Result run(const std::string& lkey, const std::string& keys) {
    s_.app().vars.set("m_lkey", lkey);
    s_.keys(keys);
    return s_.run([](ui::App& app) { krev70a(app); });
  }

  // The P&R lines of MCODE + CAT in index order, as "yymd eff ind amt sub via", with "*" first
  // for a marked line.
  std::vector<std::string> lines(const std::string& mcode, const std::string& cat) {
    s_.app().tables.close_all();
    Table pa(folder_ / "krevpa.dbf", false, "Pa");
    pa.open_index({folder_ / "krevpa.idx"});
    std::vector<std::string> out;
    const std::string key = fit(mcode, 6) + cat;
    if (!pa.seek(Value(key))) return out;
    for (; !pa.eof() && pa.get("mcode").text() + pa.get("cat").text() == key; pa.skip(1)) {
      Cents c = field_cents(pa, "amt");
      std::string amt = std::to_string(c / 100) + "." + (c % 100 < 10 ? "0" : "") +
                        std::to_string(std::llabs(c % 100));
      out.push_back(std::string(pa.deleted() ? "*" : "") + pa.get("yymd").text() + " " +
                    pa.get("eff").text() + " " + pa.get("ind").text() + " " + amt + " " +
                    pa.get("sub").text() + " " + pa.get("via").text());
    }
    return out;
  }
  // A field of the TRAN MCODE + CAT ("" when there is none).
  std::string tran(const std::string& mcode, const std::string& cat, const std::string& field) {
    s_.app().tables.close_all();
    Table tr(folder_ / "krevtr.dbf", false, "Tr");
    tr.open_index({folder_ / "krevtr.idx"});
    if (!tr.seek(Value(fit(mcode, 6) + cat))) return "";
    Value v = tr.get(field);
    return v.is_text() ? v.text() : std::to_string(static_cast<long long>(v.number() * 100));
  }
  bool has_tran(const std::string& mcode, const std::string& cat) {
    s_.app().tables.close_all();
    Table tr(folder_ / "krevtr.dbf", false, "Tr");
    tr.open_index({folder_ / "krevtr.idx"});
    return tr.seek(Value(fit(mcode, 6) + cat));
  }
  // A field of the member's own N&A.
  std::string na(const std::string& mcode, const std::string& field) {
    s_.app().tables.close_all();
    Table t(folder_ / "krevN&A.dbf", false, "Na");
    for (t.go_top(); !t.eof(); t.skip(1))
      if (t.get("mcode").text() == fit(mcode, 6) && !is_lower(t.get("aok").text()[0]))
        return t.get(field).text();
    return "";
  }
  // Writes VALUE into FIELD of the member's own N&A.
  void set_na(const std::string& mcode, const std::string& field, const std::string& value) {
    s_.app().tables.close_all();
    Table t(folder_ / "krevN&A.dbf", true, "Na");
    for (int i = 1; i <= 3; ++i) t.open_index({folder_ / ("krevN&A" + std::to_string(i) + ".idx")});
    for (t.go_top(); !t.eof(); t.skip(1))
      if (t.get("mcode").text() == fit(mcode, 6) && !is_lower(t.get("aok").text()[0])) {
        t.replace(field, Value(value));
        break;
      }
    t.close();
  }
  void append_line(const std::string& mcode, const std::string& cat, const std::string& yymd,
                   const std::string& eff, const std::string& ind, double amt,
                   const std::string& sub = "") {
    s_.app().tables.close_all();
    Table pa(folder_ / "krevpa.dbf", true, "Pa");
    pa.open_index({folder_ / "krevpa.idx"});
    pa.append({{"mcode", Value(mcode)}, {"cat", Value(cat)}, {"amt", Value(amt)},
               {"yymd", Value(yymd)}, {"eff", Value(eff)}, {"ind", Value(ind)},
               {"sub", Value(sub)}, {"via", Value(mcode)}});
    pa.close();
  }
  // Whether the P&R panel has the focus: its menu line is on row 24.
  bool pa_focus() { return s_.row(24).find("Bar-to-top") != std::string::npos; }
  bool tran_focus() { return s_.row(24).find("Bulk") != std::string::npos; }
  // The date shown on a row of the P&R window.
  std::string date_on(int row) { return s_.raw_row(row).substr(39, 7); }
  bool inverse_at(int row, int col) {
    return s_.cell(row, col).attr == ui::colours::inv(s_.app());
  }

  test::Session s_;
  fs::path folder_;
};

}  // namespace krev::transactions::testing


