#include "reports/definition_manager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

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
  EXPECT_NE(s().row(2).find("28 on 20jan14"), std::string::npos) << s().dump();
  EXPECT_EQ(prvx(), "............");
  // Extract: the N&A output menu opens on the new extract.
  hub("1{Down}{Down}{Down}{Esc}E");
  EXPECT_NE(s().row(1).find("Members in Victoria - 28 on 20jan14"), std::string::npos) << s().dump();
  EXPECT_EQ(prvx(), "VIC.........");
  // eXit goes back to the hub, which shows the count and date. The manager's look-up list
  // now opens at the current extract's definition.
  hub("1{Esc}EX");
  EXPECT_NE(s().row(7).find("2  Print/write etc ........ NAX         28 on 20jan14"), std::string::npos)
      << s().dump();
  EXPECT_TRUE(attr_is(7, 26, ui::colours::nor(app())));
  EXPECT_EQ(s().row(24).substr(0, 22), "     1 2 3 5 7   eXit ");
  EXPECT_EQ(row(Kind::na, "VIC").count, 28);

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
  ASSERT_EQ(master_order.size(), 28u);
  std::string joined;
  for (const std::string& m : master_order) joined += (joined.empty() ? "" : " ") + m;
  const std::string seen = testing::independent_read(dir() / "krevnax.dbf", "MCODE");
  if (seen != "no reader") {
    EXPECT_EQ(seen, joined + "|");
  }
  EXPECT_EQ(testing::in_index_order(dir() / "krevnax.dbf", dir() / "krevnax.idx", "mcode"), by_key);

  // 2 is offered now: it opens the N&A output menu on the extract.
  hub("2");
  EXPECT_NE(s().row(0).find("Print/write/view/change the N&A extract"), std::string::npos) << s().dump();
  EXPECT_NE(s().row(3).find("0  Print N&A detail report"), std::string::npos) << s().dump();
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

TEST_F(Extracts, TheIdIsCheckedAsItIsLeft) {
  struct Case {
    const char* keys;  // typed into the id of a copy of ALL, then PgDn
    const char* message;
  } cases[] = {
      {"", "Duplicate ID"},  // Add starts from a copy of the row on screen
      {"mel", "Duplicate ID"},
      {"{Ctrl-Y}", "Invalid Input"},
      {" X", "Invalid Input"},
      {"&{Ctrl-Y}", "Invalid Input"},
  };
  for (const Case& c : cases) {
    hub(std::string("1{Esc}A") + c.keys + "{PgDn}");
    EXPECT_NE(s().row(24).find(c.message), std::string::npos) << c.keys << "\n" << s().dump();
    EXPECT_EQ(s().app().field_name, "mtid") << c.keys;
  }
  // A modified row keeps its own id.
  hub("1{Esc}M{PgDn}");
  EXPECT_EQ(s().row(24).find("Duplicate ID"), std::string::npos) << s().dump();
}

TEST_F(Extracts, AddSavesTheSequenceWithItsAmpersand) {
  hub("1{Esc}A"
      "NSW"                                            // a full id field moves on by itself
      "{Ctrl-Y}Members in New South Wales{Enter}"
      "{Ctrl-Y}state=\"NSW\" .and. hit_dmy>=\"01jan10\"{Enter}{Enter}{Enter}"
      "{Ctrl-Y}name{Enter}{Enter}");
  EXPECT_NE(s().row(2).find("NSW"), std::string::npos) << s().dump();
  EXPECT_NE(s().row(2).find("0 on 20jan14"), std::string::npos) << s().dump();
  bool found = false;
  const Definition d = row(Kind::na, "NSW", &found);
  ASSERT_TRUE(found);
  EXPECT_EQ(d.title, "Members in New South Wales");
  EXPECT_EQ(d.inc, "state=\"NSW\" .and. hit_dmy>=\"01jan10\"");
  EXPECT_EQ(d.inc_fix, "state=\"NSW\" .and. hit_yymd>=\"20100101\"");
  EXPECT_EQ(d.seq, "name&");
  EXPECT_EQ(d.seq_fix, "name");
  EXPECT_EQ(d.count, 0);
  EXPECT_EQ(d.dmmy, "20jan14");
  EXPECT_EQ(prvx(), "............");
}

TEST_F(Extracts, ADefinitionThatFailsItsChecksIsNeverSaved) {
  struct Case {
    const char* content;
    const char* sequence;
    const char* message;
  } cases[] = {
      {"state=\"VIC\"", "cen&name&pcode", "*Errors: sequence.   Retry   eXit"},
      {"nosuch=1", "name", "*Errors: content.   Retry   eXit"},
      {"hit_dmy>=\"41jan13\"", "name", "*Errors: dates.   Retry   eXit"},
      {"hit_dmy>=\"41jan13\" .and. nosuch", "name", "*Errors: dates, content.   Retry   eXit"},
      {"name", "state=\"VIC\"", "*Errors: content, sequence.   Retry   eXit"},
  };
  for (const Case& c : cases) {
    const std::string edit = std::string("1{Esc}AZZ{Ctrl-Y}{Enter}{Enter}{Ctrl-Y}") + c.content +
                             "{Enter}{Enter}{Enter}{Ctrl-Y}" + c.sequence + "{Enter}{Enter}";
    hub(edit);
    EXPECT_EQ(s().row(24).find(c.message + 1), 5u) << c.content << "\n" << s().dump();
    // Retry goes back to the id with the values as typed.
    hub(edit + "{Enter}");
    EXPECT_NE(s().row(6).find(c.content), std::string::npos) << s().dump();
    EXPECT_EQ(s().app().field_name, "mtid");
    // Esc there, or eXit at the message, gives up: nothing is saved, the row on screen stays.
    hub(edit + "{Enter}{Esc}");
    EXPECT_NE(s().row(2).find("ALL"), std::string::npos) << s().dump();
    hub(edit + "X");
    bool found = true;
    row(Kind::na, "ZZ", &found);
    EXPECT_FALSE(found) << c.content;
  }
}

// A sub-tot & seq typed to the last position of its two lines has no room for the "&" that
// saving adds: the user is told and stays in the edit, and nothing is saved.
TEST_F(Extracts, ASequenceWithoutRoomForItsAmpersandIsRefused) {
  std::string full;
  while (full.size() < 120) full += "name+";
  full.resize(119);
  full += "e";
  hub("1{Esc}AZZ{Ctrl-Y}{Enter}{Enter}{Enter}{Enter}{Enter}{Ctrl-Y}" + full);
  EXPECT_NE(s().row(24).find("The sub-tot & seq needs room for its \"&\"."), std::string::npos) << s().dump();
  hub("1{Esc}AZZ{Ctrl-Y}{Enter}{Enter}{Enter}{Enter}{Enter}{Ctrl-Y}" + full + " {Esc}");
  bool found = true;
  row(Kind::na, "ZZ", &found);
  EXPECT_FALSE(found);
}

TEST_F(Extracts, ModifyingTheCurrentExtractsIdDropsTheExtract) {
  hub("1{Down}{Down}{Down}{Esc}E ");
  ASSERT_EQ(prvx(), "VIC.........");
  ASSERT_TRUE(fs::exists(dir() / "krevnax.dbf"));
  // The look-up list opens at VIC; the id becomes VIX.
  hub("1{Esc}MVIX{PgDn}");
  EXPECT_NE(s().row(2).find("VIX"), std::string::npos) << s().dump();
  EXPECT_EQ(prvx(), "............");
  EXPECT_FALSE(fs::exists(dir() / "krevnax.dbf"));
  EXPECT_FALSE(fs::exists(dir() / "krevnax.idx"));
  bool found = true;
  row(Kind::na, "VIC", &found);
  EXPECT_FALSE(found);
  EXPECT_EQ(row(Kind::na, "VIX").count, 28);  // Modify keeps the count and date
}

TEST_F(Extracts, DeleteTogglesTheMarkButNeverOnTheOnlyRow) {
  // The notes: AAA and LST. Both marked one after the other, then trimmed: the kind gets its
  // placeholder back, which cannot be marked.
  hub("3{Esc}D{Down}D");
  EXPECT_TRUE(row(Kind::notes, "AAA").deleted);
  EXPECT_TRUE(row(Kind::notes, "LST").deleted);
  hub("3{Esc}T");
  bool found = true;
  row(Kind::notes, "LST", &found);
  EXPECT_FALSE(found);
  ASSERT_TRUE((row(Kind::notes, "AAA", &found), found));
  hub("3{Esc}D");
  EXPECT_FALSE(row(Kind::notes, "AAA").deleted);
  EXPECT_EQ(s().cell(2, 14).ch, ' ');
  // The other kinds' rows were not touched.
  EXPECT_FALSE(row(Kind::na, "VIC").deleted);
}

TEST_F(Extracts, RecallingTheCurrentExtractsRowDoesNotMakeItCurrent) {
  hub("3{Down}{Esc}E ");
  ASSERT_EQ(prvx(), ".........LST");
  hub("3{Esc}D");
  EXPECT_EQ(s().cell(2, 14).ch, '*');
  EXPECT_TRUE(attr_is(2, 14, ui::colours::fls(app())));
  EXPECT_EQ(prvx(), "............");
  EXPECT_FALSE(fs::exists(dir() / "krevntx.dbf"));
  hub("3{Esc}{Down}D");
  EXPECT_FALSE(row(Kind::notes, "LST").deleted);
  EXPECT_EQ(prvx(), "............");
}

TEST_F(Extracts, AnNaExtractOfTheCurrentTranExtract) {
  add_row("R1", "ZT", "TRX", "mcode&");
  // Count refuses it with the bell and changes nothing.
  const int bells = s().bells();
  hub("1{Esc}{Up}C");
  EXPECT_GT(s().bells(), bells);
  EXPECT_EQ(row(Kind::na, "ZT").dmmy, "01jan14");
  // Without a current TRAN extract the N&A extract is empty.
  hub("1{Esc}{Up}E ");
  EXPECT_EQ(prvx(), "ZT .........");
  EXPECT_EQ(row(Kind::na, "ZT").count, 0);
  EXPECT_EQ(row(Kind::na, "ZT").dmmy, "20jan14");
  // With the TRANs behind: one row per member.
  hub("5{Down}{Esc}E 1{Esc}E ");
  EXPECT_EQ(prvx(), "ZT DUE......");
  std::set<std::string> members;
  {
    table::Table trx(dir() / "krevtrx.dbf", false, "T");
    for (trx.go_top(); !trx.eof(); trx.skip()) members.insert(trx.get("mcode").text());
  }
  ASSERT_FALSE(members.empty());
  EXPECT_EQ(row(Kind::na, "ZT").count, static_cast<long>(members.size()));
  EXPECT_LT(members.size(), static_cast<size_t>(row(Kind::tran, "DUE").count + 1));
}

TEST_F(Extracts, CountAndExtractOfADefinitionThatFailsShowTheErrors) {
  add_row("R3", "BAD", "nosuch=1", "cat&");
  hub("7{Down}{Esc}C");
  EXPECT_EQ(s().row(24).find("Errors: content,   Please correct.  Any key."), 5u) << s().dump();
  hub("7{Down}{Esc}E");
  EXPECT_EQ(s().row(24).find("Errors: content,   Please correct.  Any key."), 5u) << s().dump();
  EXPECT_EQ(row(Kind::pr, "BAD").dmmy, "01jan14");
  EXPECT_EQ(prvx(), "............");
  // The N&A message ends without a full stop.
  add_row("R1", "BAD", "nosuch=1", "mcode&");
  hub("1{Down}{Esc}C");
  EXPECT_EQ(s().row(24).find("Errors: content,   Please correct.  Any key "), 5u) << s().dump();
}

TEST_F(Extracts, TheMaintainersWindowShowsTheRewrittenForms) {
  add_row("R1", "HIT", "hit_dmy>=\"01jan13\"", "hit_dmy&");
  app().tables.close_all();
  {
    table::Table rp(dir() / "krevrp.dbf", true, "R");
    rp.open_index(table::IndexSpec{dir() / "krevrp.idx", ""});
    ASSERT_TRUE(rp.seek(Value("R1HIT")));
    rp.replace({{"repinc_fix", Value("hit_yymd>=\"20130101\"")}, {"repseq_fix", Value("hit_yymd")}});
  }
  // Outside maintainer mode F5 is no key of the manager.
  hub("1{Down}{Esc}{F5}");
  EXPECT_FALSE(s().contains("DMY-things transformed into YYMD-things"));
  Vars g;
  g.set("m_test", true);
  mem_save(s().home() / "krev.mem", g);
  hub("1{Down}{Esc}{F5}");
  EXPECT_TRUE(s().contains("DMY-things transformed into YYMD-things")) << s().dump();
  EXPECT_NE(s().row(14).find("hit_yymd>=\"20130101\""), std::string::npos) << s().dump();
  EXPECT_NE(s().row(17).find("hit_yymd"), std::string::npos) << s().dump();
  // Esc closes it like any key, and the manager goes on.
  hub("1{Down}{Esc}{F5}{Esc}");
  EXPECT_FALSE(s().contains("DMY-things transformed into YYMD-things"));
  EXPECT_NE(s().row(2).find("HIT"), std::string::npos);
}

TEST_F(Extracts, TheLookUpListPagesThroughTheKindsRows) {
  for (int i = 1; i <= 20; ++i) add_row("R2", (i < 10 ? "B0" : "B") + std::to_string(i), "", "mcode&");
  // TRANs: AAA, B01 .. B20, DUE, MEM, NEW.
  struct Case {
    const char* keys;
    int bar_row;
    const char* bar_id;
    const char* top_id;
  } cases[] = {
      {"", 4, "AAA", "AAA"},
      {"{Up}", 4, "AAA", "AAA"},  // shown plain on the first row: nothing happens
      {"{Down}{Down}", 6, "B02", "AAA"},
      {"{PgDn}", 19, "B15", "AAA"},
      {"{PgDn}{Down}", 19, "B16", "B01"},  // the page scrolls by one row
      {"{PgDn}{PgDn}", 12, "NEW", "B15"},
      {"{PgDn}{PgDn}{PgDn}", 12, "NEW", "B15"},
      {"{PgDn}{PgDn}{Up}B", 4, "MEM", "MEM"},
      {"{PgDn}{PgDn}{Up}B{PgUp}", 4, "B07", "B07"},
      {"{PgDn}{PgDn}{Up}{PgUp}", 4, "B15", "B15"},
      {"{PgDn}{PgUp}", 4, "AAA", "AAA"},
      {"{PgDn}{PgUp}{PgUp}", 4, "AAA", "AAA"},
  };
  for (const Case& c : cases) {
    hub(std::string("5") + c.keys);
    const screen::Attr inv = ui::colours::inv(app());
    EXPECT_TRUE(attr_is(c.bar_row, 1, inv)) << c.keys << "\n" << s().dump();
    EXPECT_EQ(s().row(c.bar_row).substr(1, 3), c.bar_id) << c.keys << "\n" << s().dump();
    EXPECT_EQ(s().row(4).substr(1, 3), c.top_id) << c.keys;
    for (int r = 4; r <= 19; ++r)
      if (r != c.bar_row) {
        EXPECT_FALSE(attr_is(r, 1, inv)) << c.keys << " row " << r;
      }
  }
  // eXit takes the bar's row to the definition screen.
  hub("5{PgDn}{PgDn}{Up}B{PgUp}X");
  EXPECT_NE(s().row(2).find("B07"), std::string::npos) << s().dump();
  EXPECT_NE(s().row(0).find("TRANsaction extract definition"), std::string::npos);
  // Within the manager the arrows go round the kind's rows.
  hub("5{Esc}{Up}");
  EXPECT_NE(s().row(2).find("NEW"), std::string::npos) << s().dump();
}

}  // namespace
}  // namespace krev::reports
