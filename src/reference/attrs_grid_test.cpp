/*
 * Runs the grid with scripted keys over a small table and compares the table afterwards in record
 * order, while the grid itself sorts by attr. The rows are stored as P/WK, E/, P/IK and shown as
 * E/, P/IK, P/WK, so one {Down} from the top lands on the third record. Keys that run out leave
 * the run unfinished, which lets a test look at the open grid.
 */
#include "reference/attrs_grid.h"

#include <gtest/gtest.h>

#include "names/name_tables.h"
#include "names/text.h"
#include "platform/table/table.h"
#include "platform/table/workareas.h"
#include "support/driver.h"

namespace krev::reference {
namespace {

using names::rtrim;
using test::Session;

struct AttrsGridTest : ::testing::Test {
  Session s;
  AttrsGridTest() {
    fs::path dbf = s.home() / "kr_attrs.dbf";
    table::DbfFile::create(dbf, names::kr_attrs_structure());
    // Opened under an alias other than at and closed again, so kr_grt9 takes the path that opens
    // the table itself.
    table::Table t(dbf, true, "a");
    const char* rows[][2] = {{"P/WK", "1"}, {"E/", ""}, {"P/IK", "S2"}};
    for (auto& r : rows)
      t.append({{"attr", Value(std::string(r[0]))}, {"patt", Value(std::string(r[1]))}, {"count", Value(3.0)}});
    t.close();
    // Gives the closing step something to clear.
    app().vars.set("m_prv_msg", std::string("something"));
  }
  ui::App& app() { return s.app(); }
  Session::Result run(const std::string& keys) {
    s.keys(keys);
    return s.run([](ui::App& a) { kr_grt9(a); });
  }
  // The table in record order: "attr|patt|count", "*" first when marked.
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    table::Table* t = app().tables.find("at");
    // Keeps a table opened here alive until the rows are read; it stays null when at is still
    // open.
    std::unique_ptr<table::Table> own;
    if (!t) {
      own = std::make_unique<table::Table>(s.home() / "kr_attrs.dbf", false, "x");
      t = own.get();
    }
    for (uint32_t r = 1; r <= t->reccount(); ++r) {
      t->go_to(r);
      out.push_back(std::string(t->deleted() ? "*" : "") + rtrim(t->get("attr").text()) + "|" +
                    rtrim(t->get("patt").text()) + "|" + std::to_string(static_cast<int>(t->get("count").number())));
    }
    return out;
  }
};

TEST_F(AttrsGridTest, ShowsEveryRowInAttrOrder) {
  auto r = run("");
  EXPECT_FALSE(r.finished);
  EXPECT_TRUE(s.contains("^Y newline   ^T delete   ^W save   Esc"));
  // Window row 1 is screen row 2: headings; then E/, P/IK, P/WK.
  EXPECT_EQ(rtrim(s.raw_row(3).substr(1 + kGridAttrCol, 4)), "E/");
  // The frame takes screen column 0, so window columns are read one further right.
  EXPECT_EQ(rtrim(s.raw_row(4).substr(1 + kGridAttrCol, 4)), "P/IK");
  EXPECT_EQ(rtrim(s.raw_row(4).substr(1 + kGridPattCol, 4)), "S2");
  EXPECT_EQ(rtrim(s.raw_row(5).substr(1 + kGridAttrCol, 4)), "P/WK");
  // Esc without typing leaves the three rows as they were stored.
  EXPECT_TRUE(run("{Esc}").finished);
  EXPECT_EQ(rows(), (std::vector<std::string>{"P/WK|1|3", "E/||3", "P/IK|S2|3"}));
}

TEST_F(AttrsGridTest, EditsAppendsMarksAndPacksOnClosing) {
  // Typing overwrites from the cell's start: 9 over "S2" gives "92", written by the Tab, while the
  // 7 then typed in count is dropped by Esc and 3 stays. Four blanks over "P/WK" empty that attr,
  // so the row is packed away.
  struct Case {
    const char* what;
    const char* keys;
    std::vector<std::string> after;
  } cases[] = {
      {"a changed pattern is written when the cell is left", "{Down}{Tab}12{Ctrl-W}",
       {"P/WK|1|3", "E/||3", "P/IK|12|3"}},
      {"Esc drops only the typing of the cell being edited", "{Down}{Tab}9{Tab}7{Esc}",
       {"P/WK|1|3", "E/||3", "P/IK|92|3"}},
      {"a new row", "{Ctrl-Y}P/WWK{Tab}12{Tab}0{Ctrl-W}", {"P/WK|1|3", "E/||3", "P/IK|S2|3", "P/WWK|12|0"}},
      {"a mark removes the row when the grid closes", "{Down}{Ctrl-T}{Esc}", {"P/WK|1|3", "E/||3"}},
      {"a mark taken back keeps it", "{Down}{Ctrl-T}{Ctrl-T}{Esc}", {"P/WK|1|3", "E/||3", "P/IK|S2|3"}},
      {"a row whose attr was emptied is gone", "{Down}{Down}    {Ctrl-W}", {"E/||3", "P/IK|S2|3"}},
      {"a new row left empty is gone", "{Ctrl-Y}{Esc}", {"P/WK|1|3", "E/||3", "P/IK|S2|3"}},
  };
  for (const auto& c : cases) {
    // A fresh table for each case.
    app().tables.close_all();
    fs::path dbf = s.home() / "kr_attrs.dbf";
    // An index left by the case before would not belong to the new table; removing one that is not
    // there does no harm.
    fs::remove(s.home() / "kr_attrs.idx");
    table::DbfFile::create(dbf, names::kr_attrs_structure());
    {
      table::Table t(dbf, true, "a");
      const char* init[][2] = {{"P/WK", "1"}, {"E/", ""}, {"P/IK", "S2"}};
      for (auto& r : init)
        t.append({{"attr", Value(std::string(r[0]))}, {"patt", Value(std::string(r[1]))}, {"count", Value(3.0)}});
      t.close();
    }
    EXPECT_TRUE(run(c.keys).finished) << c.what;
    EXPECT_EQ(rows(), c.after) << c.what;
  }
}

TEST_F(AttrsGridTest, ClosingClearsTheMessageAndSelectsTheCallersArea) {
  app().tables.select(5);
  // An object in the slot beforehand makes the null below mean that closing let it go.
  app().slots.set(std::make_shared<names::NameTables>());
  EXPECT_TRUE(run("{Esc}").finished);
  EXPECT_EQ(app().tables.selected(), 5);
  EXPECT_EQ(app().vars.text("m_prv_msg"), "");
  EXPECT_EQ(app().slots.get<names::NameTables>(), nullptr);
}

}  // namespace
}  // namespace krev::reference
