#include "reports/definition_manager.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/settings/mem_file.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "reports/krev30a_hub.h"
#include "reports/test_folder.h"
#include "ui/colours.h"

namespace krev::reports {
namespace {

// The hub and the managers over the sample organisation, driven by keys.
class Extracts : public ::testing::Test {
 protected:
  void SetUp() override {
    Vars& v = f_.app().vars;
    const std::string nor = "W+ /B  ,B  /W* ";
    v.set("m_clr_nor", nor);
    v.set("m_clr_inv", nor.substr(8, 7) + "," + nor.substr(0, 7));
    v.set("m_clr_hdg", "GR+/B  ,B  /GR+");
    v.set("m_clr_fls", "W+ /R  ,R  /W+ ");
  }
  test::Session& s() { return f_.session(); }
  ui::App& app() { return f_.app(); }
  const fs::path& dir() const { return f_.folder(); }

  // Runs the hub with KEYS; the run must end waiting for a further key.
  void hub(const std::string& keys) {
    s().keys(keys);
    auto r = s().run([](ui::App& a) { krev30a(a); });
    ASSERT_TRUE(r.script_ended) << s().dump();
    ASSERT_EQ(r.keys_left, 0u) << s().dump();
  }
  // The definition KIND + ID as krevrp now holds it (closed tables first).
  Definition row(Kind kind, const std::string& id, bool* found = nullptr) {
    app().tables.close_all();
    table::Table rp(dir() / "krevrp.dbf", false, "R");
    rp.open_index(table::IndexSpec{dir() / "krevrp.idx", ""});
    rp.set_hide_deleted(false);
    const bool ok = rp.seek(Value(definition_key(kind, id))) && rp.current_key() == definition_key(kind, id);
    if (found) *found = ok;
    return ok ? read_definition(rp) : Definition{};
  }
  // Appends a definition straight into krevrp, as an older version or another tool might leave it.
  void add_row(const std::string& typ, const std::string& id, const std::string& inc, const std::string& seq) {
    app().tables.close_all();
    table::Table rp(dir() / "krevrp.dbf", true, "R");
    rp.open_index(table::IndexSpec{dir() / "krevrp.idx", ""});
    rp.append({{"reptyp", Value(typ)}, {"reptid", Value(id)}, {"reptit", Value("Row " + id)},
               {"repinc", Value(inc)}, {"repseq", Value(seq)}, {"repinc_fix", Value(inc)},
               {"repseq_fix", Value(seq)}, {"repdmmy", Value("01jan14")}});
    rp.close();
  }
  std::string prvx() { return app().vars.text("m_prvx"); }
  bool attr_is(int r, int c, screen::Attr a) { return s().cell(r, c).attr == a; }

  testing::SampleFolder f_;
};

TEST_F(Extracts, TheHubWithNoCurrentExtractOffersTheManagersOnly) {
  hub("");
  EXPECT_NE(s().row(0).find("Extract/print/write/view/change files"), std::string::npos);
  const char* lines[] = {"1  Create a new extract krevNAX", "2  Print/write etc ........ NAX",
                         "3  Create a new extract krevNTX", "4  Print/write etc ........ NTX",
                         "5  Create a new extract krevTRX", "6  Print/write etc ........ TRX",
                         "7  Create a new extract krevPAX", "8  Print/write etc ........ PAX"};
  const int rows[] = {6, 7, 10, 11, 14, 15, 18, 19};
  for (int i = 0; i < 8; ++i) EXPECT_NE(s().row(rows[i]).find(lines[i]), std::string::npos) << s().dump();
  for (int r : {5, 9, 13, 17}) EXPECT_TRUE(attr_is(r, 26, ui::colours::inv(app()))) << r;
  for (int r : {7, 11, 15, 19}) EXPECT_TRUE(attr_is(r, 26, ui::colours::hdg(app()))) << r;
  EXPECT_EQ(s().row(24).substr(0, 20), "     1 3 5 7   eXit ");
  // A print key that is not offered rings the bell; Esc leaves.
  const int bells = s().bells();
  s().keys("2{Esc}");
  auto r = s().run([](ui::App& a) { krev30a(a); });
  EXPECT_TRUE(r.finished);
  EXPECT_GT(s().bells(), bells);
}

// The user's first extract: the N&As of one state, counted, extracted, shown on the hub.
TEST_F(Extracts, CountAndExtractShowOnTheHubAndTheTableIsADbaseTable) {
  // 1: the manager, whose look-up list opens at the first row; down to VIC, then Count.
  hub("1{Down}{Down}{Down}{Esc}C");
  EXPECT_NE(s().row(2).find("VIC"), std::string::npos) << s().dump();
  EXPECT_NE(s().row(2).find("27 on 20jan14"), std::string::npos) << s().dump();
  EXPECT_EQ(prvx(), "............");
  // Extract: the output menus are not there yet, row 24 says so.
  hub("1{Down}{Down}{Down}{Esc}E");
  EXPECT_NE(s().row(24).find("The outputs of NAX extracts are not available"), std::string::npos) << s().dump();
  EXPECT_EQ(prvx(), "VIC.........");
  // Any key goes back to the hub, which shows the count and date. The manager's look-up list
  // now opens at the current extract's definition.
  hub("1{Esc}E ");
  EXPECT_NE(s().row(7).find("2  Print/write etc ........ NAX         27 on 20jan14"), std::string::npos)
      << s().dump();
  EXPECT_TRUE(attr_is(7, 26, ui::colours::nor(app())));
  EXPECT_EQ(s().row(24).substr(0, 22), "     1 2 3 5 7   eXit ");
  EXPECT_EQ(row(Kind::na, "VIC").count, 27);

  // The extract: the master's rows in record order, its index on pcode + mcode.
  std::vector<std::string> master_order, by_key;
  {
    table::Table na(dir() / "krevN&A.dbf", false, "Na");
    std::vector<std::pair<std::string, std::string>> keyed;
    for (na.go_top(); !na.eof(); na.skip()) {
      const std::string aok = na.get("aok").text(), state = rtrim(na.get("state").text());
      if (state != "VIC" || aok == "D" || aok == "y" || aok == "n" || aok == "d") continue;
      master_order.push_back(rtrim(na.get("mcode").text()));
      keyed.push_back({na.get("pcode").text() + na.get("mcode").text(), master_order.back()});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& k : keyed) by_key.push_back(k.second);
  }
  ASSERT_EQ(master_order.size(), 27u);
  std::string joined;
  for (const std::string& m : master_order) joined += (joined.empty() ? "" : " ") + m;
  const std::string seen = testing::independent_read(dir() / "krevnax.dbf", "MCODE");
  if (seen != "no reader") {
    EXPECT_EQ(seen, joined + "|");
  }
  EXPECT_EQ(testing::in_index_order(dir() / "krevnax.dbf", dir() / "krevnax.idx", "mcode"), by_key);

  // 2 is offered now: the outputs say they are not there yet.
  hub("2");
  EXPECT_NE(s().row(24).find("The outputs of NAX extracts are not available"), std::string::npos);
}

TEST_F(Extracts, TheHubFollowsTheExtractTablesOnDisk) {
  // A P&R extract (count in six digits at column 61) and a TRAN extract.
  hub("7{Down}{Esc}E 5{Down}{Esc}E ");
  EXPECT_EQ(prvx(), "...DUEDEC...") << s().dump();
  const long pax = row(Kind::pr, "DEC").count;
  ASSERT_GT(pax, 0);
  hub("");
  EXPECT_EQ(s().row(19).substr(61, 7), count_text(pax, 6)) << s().dump();
  EXPECT_EQ(s().row(15).substr(62, 6), count_text(row(Kind::tran, "DUE").count, 5)) << s().dump();
  EXPECT_EQ(s().row(24).substr(0, 24), "     1 3 5 6 7 8   eXit ");
  // The TRAN extract deleted outside the system: only its block changes.
  fs::remove(dir() / "krevtrx.dbf");
  hub("");
  EXPECT_EQ(prvx(), "......DEC...");
  EXPECT_FALSE(fs::exists(dir() / "krevtrx.idx"));
  EXPECT_TRUE(attr_is(15, 26, ui::colours::hdg(app())));
  EXPECT_TRUE(fs::exists(dir() / "krevpax.dbf"));
  EXPECT_EQ(s().row(24).substr(0, 22), "     1 3 5 7 8   eXit ");
}

}  // namespace
}  // namespace krev::reports
