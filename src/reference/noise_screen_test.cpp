#include "reference/noise_screen.h"

#include <gtest/gtest.h>

#include "names/name_tables.h"
#include "names/text.h"
#include "platform/table/table.h"
#include "platform/table/workareas.h"
#include "support/driver.h"
#include "ui/colours.h"

namespace krev::reference {
namespace {

using names::rtrim;
using test::Session;

// A noise-word table of twenty rows. In word order (upper-cased): & AND ASSOCIATION CHURCH CLUB
// DE DR ESTATE FAMILY FRIENDS INC JR LTD MR MRS PTY SCHOOL SOCIETY TRUST VAN.
struct NoiseScreenTest : ::testing::Test {
  Session s;
  NoiseScreenTest() {
    fs::path dbf = s.home() / "kr_nse.dbf";
    table::DbfFile::create(dbf, names::kr_nse_structure());
    table::Table t(dbf, true, "n");
    const char* rows[][3] = {{"&", "P", "J"},       {"Mr", "P", "P"},     {"Mrs", "P", "P"},     {"Dr", "P", "P"},
                             {"Ltd", "E", "S"},     {"Pty", "E", "S"},    {"Inc", "E", "S"},     {"Jr", "P", "S"},
                             {"van", "P", "P"},     {"de", "P", "P"},     {"and", "P", "J"},     {"Trust", "E", "W"},
                             {"Club", "E", "W"},    {"Society", "E", "W"}, {"Association", "E", "W"},
                             {"Estate", "E", "W"},  {"Friends", "E", "W"}, {"Church", "E", "W"}, {"School", "E", "W"},
                             {"Family", "P", "W"}};
    for (auto& r : rows)
      t.append({{"word", Value(std::string(r[0]))}, {"per_ent", Value(std::string(r[1]))}, {"attr", Value(std::string(r[2]))}});
    t.close();
  }
  ui::App& app() { return s.app(); }
  Session::Result run(const std::string& keys) {
    s.keys(keys);
    return s.run([](ui::App& a) { kr_nse1(a); });
  }
  // Window line I as shown: "*" or blank, word, Per/Ent, attribute.
  std::string line(int i) { return rtrim(s.row(kNoiseHeadRow + 1 + i).substr(0, 34)); }
  // The window line that is highlighted (-1 when none).
  int highlighted() {
    for (int i = 0; i < kNoiseLines; ++i)
      for (int c : {kNoiseWordCol, kNoisePerEntCol, kNoiseAttrCol})
        if (s.cell(kNoiseHeadRow + 1 + i, c).attr == ui::colours::inv(app())) return i;
    return -1;
  }
  std::string word_at(int i) { return rtrim(s.row(kNoiseHeadRow + 1 + i).substr(kNoiseWordCol, 16)); }
  int rows_in_table() { return static_cast<int>(app().tables.find("nse")->reccount()); }
};

TEST_F(NoiseScreenTest, OpensInWordOrderAndMovesTheBar) {
  run("");
  EXPECT_TRUE(s.contains("Maintain \"noise\" words"));
  EXPECT_TRUE(s.contains("word             Per/Ent  Attribute"));
  EXPECT_TRUE(s.contains("Case sensitive!!!"));
  EXPECT_TRUE(s.contains("Upg\u03a9 \u00ab\u00bb   AddModDelNew  Bar-to-top  Find  Trim  eXit") ||
              s.contains("AddModDelNew  Bar-to-top  Find  Trim  eXit"));
  EXPECT_EQ(line(0), " &                Person   Joiner");
  EXPECT_EQ(line(2), " Association      Entity   Word");
  EXPECT_EQ(highlighted(), 0);
  EXPECT_EQ(s.cell(kNoiseHeadRow + 1, kNoiseWordCol).attr, ui::colours::inv(app()));  // the key of order 4
  // On the first row the up arrow, PgUp and Bar-to-top are shown plain, and do nothing.
  EXPECT_EQ(s.cell(24, static_cast<int>(s.raw_row(24).find("Bar"))).attr, ui::colours::hdg(app()));
  run("{Up}{PgUp}b");
  EXPECT_EQ(highlighted(), 0);
  EXPECT_EQ(word_at(0), "&");

  struct Case {
    const char* keys;
    int line;
    const char* first;   // the word on the window's first line
    const char* marked;  // the highlighted word
  } cases[] = {
      {"{Down}{Down}", 2, "&", "Association"},
      {"{PgDn}", 15, "&", "Pty"},
      {"{PgDn}{PgDn}", 4, "Pty", "Van"},  // the last row: Pty School Society Trust van
      {"{PgDn}{PgDn}{PgDn}", 4, "Pty", "Van"},
      {"{PgDn}{Down}", 15, "and", "School"},  // the window scrolls by one
      {"{PgDn}{Down}{Up}", 14, "and", "Pty"},
      {"{PgDn}{Down}{PgUp}", 0, "and", "and"},
      {"{PgDn}{Down}{PgUp}{PgUp}", 0, "&", "&"},
      {"{Down}{Down}{Down}b", 0, "Church", "Church"},
      {"{Down}{Down}{Down}b{Up}", 0, "Association", "Association"},
  };
  for (const auto& c : cases) {
    run(c.keys);
    EXPECT_EQ(highlighted(), c.line) << c.keys;
    EXPECT_EQ(names::lower(word_at(0)), names::lower(c.first)) << c.keys;
    if (highlighted() >= 0) EXPECT_EQ(names::lower(word_at(highlighted())), names::lower(c.marked)) << c.keys;
  }
}

TEST_F(NoiseScreenTest, OrdersFindAndTheKeyShown) {
  // Right: order Per/Ent; the highlighted row keeps its line; Per/Ent is the key shown.
  run("{Down}{Right}");
  EXPECT_EQ(highlighted(), 1);
  EXPECT_EQ(word_at(1), "and");
  EXPECT_EQ(s.cell(kNoiseHeadRow + 2, kNoisePerEntCol).attr, ui::colours::inv(app()));
  run("{Right}fp");  // the first person word
  EXPECT_EQ(highlighted(), 0);
  EXPECT_EQ(line(0), " &                Person   Joiner");
  run("{Right}{Right}fs");  // attribute order: the first suffix
  EXPECT_EQ(line(0), " Inc              Entity   Suffix");
  EXPECT_EQ(s.cell(kNoiseHeadRow + 1, kNoiseAttrCol).attr, ui::colours::inv(app()));
  run("{Left}fs");  // left from word order goes to attribute order
  EXPECT_EQ(line(0), " Inc              Entity   Suffix");
  run("fmrs{Enter}");
  EXPECT_EQ(word_at(0), "Mrs");
  run("fMRX{Enter}");  // the nearest key
  EXPECT_EQ(word_at(0), "Mr");
}

TEST_F(NoiseScreenTest, AddNewAndModifyWithFieldChecks) {
  struct Case {
    const char* what;
    const char* keys;  // after N (empty word, Per/Ent and attribute of the row)
    bool added;
  } cases[] = {
      {"+ as a joiner", "+{Enter}pj", true},
      {"a one-letter word", "x{Enter}{Esc}", false},
      {"- with another attribute", "-{Enter}pw{Esc}", false},
      {"a two-letter word with any attribute", "xy{Enter}ew", true},
      {"the same word in the same case", "Mr{Enter}{Esc}", false},
      {"the same word in another case", "MR{Enter}pp", true},
      {"a double quote", "a\"b{Enter}{Esc}", false},
      {"a bad Per/Ent", "Sir{Enter}x{Esc}", false},
      {"leading blanks are dropped", "  Sir{Enter}pp", true},
  };
  for (const auto& c : cases) {
    run("");
    int before = rows_in_table();
    int bells = s.bells();
    run(std::string("n") + c.keys);
    EXPECT_EQ(rows_in_table(), before + (c.added ? 1 : 0)) << c.what;
    if (!c.added) EXPECT_GT(s.bells(), bells) << c.what;
  }
  // The leading blanks went; "Sir" is now the highlighted word on the line where it was typed.
  run("fsir{Enter}");
  EXPECT_EQ(line(0), " Sir              Person   Prefix");
  // N keeps the row's Per/Ent and attribute.
  run("fpty{Enter}nCo{Enter}{Enter}{Enter}");
  run("fco{Enter}");
  EXPECT_EQ(line(0), " Co               Entity   Suffix");
  // A copies the whole row; a modify may keep its own word.
  run("fco{Enter}m{Enter}{Enter}w");
  EXPECT_EQ(line(0), " Co               Entity   Word");
  run("fco{Enter}a{Esc}");
  EXPECT_EQ(line(0), " Co               Entity   Word");
}

TEST_F(NoiseScreenTest, DeleteMarksTrimAndLeaving) {
  run("fclub{Enter}d");
  EXPECT_EQ(line(0), "*Club             Entity   Word");
  // A marked word is still there for the uniqueness check.
  int before = rows_in_table();
  run("nClub{Enter}{Esc}");
  EXPECT_EQ(rows_in_table(), before);
  // Trim removes it; the highlight keeps its line, on the nearest key.
  run("fchurch{Enter}{Down}t");
  EXPECT_EQ(rows_in_table(), before - 1);
  EXPECT_EQ(highlighted(), 1);
  EXPECT_EQ(word_at(1), "Church");
  EXPECT_EQ(word_at(2), "de");
  // Leaving: order 1, the table stays open, the loaded name tables are let go.
  app().slots.set(std::make_shared<names::NameTables>());
  EXPECT_TRUE(run("x").finished);
  ASSERT_NE(app().tables.find("nse"), nullptr);
  EXPECT_EQ(app().tables.find("nse")->order(), 1);
  EXPECT_EQ(app().slots.get<names::NameTables>(), nullptr);
}

TEST_F(NoiseScreenTest, TheLastRowCannotBeMarked) {
  table::Table* t = nullptr;
  run("");
  t = app().tables.find("nse");
  for (uint32_t r = 2; r <= t->reccount(); ++r) {
    t->go_to(r);
    t->delete_record();
  }
  run("t");
  EXPECT_EQ(rows_in_table(), 1);
  int bells = s.bells();
  run("d");
  EXPECT_EQ(s.bells(), bells + 1);
  EXPECT_EQ(line(0), " &                Person   Joiner");
}

}  // namespace
}  // namespace krev::reference
