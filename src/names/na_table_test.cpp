/*
 * Runs table creation, the index keys, the alias routines and the record buffer against real files
 * in a folder of a test session. The fixture creates the table without opening it; tests that need
 * it call open_na_table, and add and rows then work on whichever table is selected. Today is set
 * as 20240315 while added rows carry 20200101 by default, so the date in a result shows whether a
 * routine changed that record. Results are compared as short texts in record order, which also
 * shows whether a record was reused or appended.
 */
#include "names/na_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "names/text.h"
#include "platform/table/table.h"
#include "reference/reference_tables.h"
#include "support/driver.h"

namespace krev::names {
namespace {

using table::Table;

struct NaTableTest : ::testing::Test {
  test::Session s;
  fs::path folder;
  NaTableTest() {
    folder = s.enter_folder("Parvane");
    create_na_table(folder);
    s.app().vars.set("m_yymd", std::string("20240315"));
  }
  ui::App& app() { return s.app(); }
  Table& na() { return *app().tables.current(); }

  // A row as the tests write it: member code, status letter, name (an alias record's target).
  struct Row {
    std::string mcode, aok, name, hit = "20200101";
  };
  void add(const Row& r) {
    NaRecord rec = NaRecord().fitted();
    rec.set("mcode", r.mcode);
    rec.set("aok", r.aok);
    rec.set("name", r.name);
    // Alias rows get the country code that alias_record gives them, and the others a real one.
    rec.set("ccode", is_lower(static_cast<unsigned char>(r.aok[0])) ? "zz" : "AU");
    rec.set("hit_yymd", r.hit);
    append_na(na(), rec);
  }
  // The table in record order, as "mcode aok target hit" texts.
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    // Going by record number keeps the result independent of the order in use. The pointer is left
    // on the last record.
    for (uint32_t i = 1; i <= na().reccount(); ++i) {
      na().go_to(i);
      NaRecord r = read_na(na());
      // Only the first six characters of name are shown, which is the whole target code of an
      // alias record; a longer real name would be cut.
      out.push_back(rtrim(r.mcode) + " " + r.aok + " " + rtrim(r.name.substr(0, 6)) + " " + r.hit_yymd);
    }
    return out;
  }
};

TEST_F(NaTableTest, LayoutIndexesAndAnIndependentReader) {
  for (const char* f : {"krevN&A.dbf", "krevN&A1.idx", "krevN&A2.idx", "krevN&A3.idx"})
    EXPECT_TRUE(fs::exists(folder / f)) << f;
  // The fixture has already created the table in this folder, so a second creation must throw.
  EXPECT_THROW(create_na_table(folder), table::TableError);  // never overwritten

  Table& t = open_na_table(app());
  EXPECT_EQ(t.record_size(), 616);
  EXPECT_TRUE(has_na_layout(t));
  EXPECT_EQ(t.index_count(), 3);
  EXPECT_EQ(t.order(), 1);
  EXPECT_EQ(t.alias(), "Na");
  // state and unq_id follow addr4.
  EXPECT_EQ(t.field_index("state"), t.field_index("addr4") + 1);
  EXPECT_EQ(t.field_index("unq_id"), t.field_index("addr4") + 2);

  NaRecord r = NaRecord().fitted();
  r.set("mcode", "SMITJ1");
  r.set("aok", "Y");
  r.set("name", "John SMITH");
  r.set("addr1", "12 High St");
  r.set("addr2", "Springfield @");
  r.set("ccode", "AU");
  r.set("pcode", "2000");
  // comm is assigned directly, so the text is brought to the field's 50 characters by hand.
  r.comm[0] = fit("A(02) 9999-1234", 50);
  r.set("flags", ":X:");
  append_na(t, r);
  // Another process reads the file from disk below, so the new record has to be written out first.
  t.flush();
  EXPECT_EQ(read_na(t).name, fit("John SMITH", 30));

  // Order 3 puts the town line first, "@" removed and upper-cased.
  t.set_order(3);
  // The key is 28 characters long: 2 for the country, 20 for the town and 6 for the member code.
  EXPECT_EQ(t.current_key(), "AU" + fit("SPRINGFIELD", 20) + "SMITJ1");

  std::ofstream(folder / "read.py") << "import sys\nfrom dbfread import DBF\n"
                                    << "t = DBF(sys.argv[1], encoding='cp437')\n"
                                    << "r = list(t)[0]\n"
                                    << "print(len(t.field_names), r['MCODE'], r['PCODE'], r['COMM1'][:1], r['HIT_YYMD'] == '')\n";
  // Error output is joined to normal output, so a missing interpreter or module shows up in the
  // failure message. The quotes keep the shell from acting on the "&" in the file name.
  std::string cmd = "/usr/bin/python3 '" + (folder / "read.py").string() + "' '" + (folder / "krevN&A.dbf").string() + "' 2>&1";
  std::string out;
  // If the command cannot be started, out stays empty and the comparison below fails.
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  // These are the number of fields, the member code, the postcode, the first character of the
  // first comm line, and True because hit_yymd was left blank.
  EXPECT_EQ(out, "37 SMITJ1 2000 A True\n");
}

TEST_F(NaTableTest, AliasRoutinesTable) {
  enum Op { link, mark_deleted, unlink };
  struct Case {
    const char* what;
    // Rows are appended in this order, so the first is record 1; after lists the expected table by
    // the same numbers.
    std::vector<Row> before;
    Op op;
    const char* alias;
    const char* target;
    std::vector<std::string> after;  // record order
  } cases[] = {
      {"a new alias is appended", {{"SMITJ1", "Y", "John"}}, link, "JS", "SMITJ1",
       {"SMITJ1 Y John 20200101", "JS y SMITJ1 20240315"}},
      {"linking again adds nothing", {{"JS", "y", "SMITJ1"}}, link, "JS", "SMITJ1",
       {"JS y SMITJ1 20200101"}},
      {"the first n record (in index order) of other targets is reused",
       {{"JS", "y", "JONEJ1"}, {"JS", "n", "BROWB1"}, {"JS", "n", "GREEG1"}}, link, "JS", "SMITJ1",
       {"JS y JONEJ1 20200101", "JS y SMITJ1 20240315", "JS n GREEG1 20200101"}},
      {"undelete takes back the target's d record",
       {{"JS", "n", "BROWB1"}, {"JS", "d", "SMITJ1"}}, link, "JS", "SMITJ1",
       {"JS n BROWB1 20200101", "JS y SMITJ1 20240315"}},
      {"another target's d record is passed over", {{"JS", "d", "JONEJ1"}}, link, "JS", "SMITJ1",
       {"JS d JONEJ1 20200101", "JS y SMITJ1 20240315"}},
      {"an alias equal to a real member code is added beside it", {{"JONEJ1", "Y", "Jo"}}, link, "JONEJ1",
       "SMITJ1", {"JONEJ1 Y Jo 20200101", "JONEJ1 y SMITJ1 20240315"}},
      {"an n record before the active one is not taken: no second active record",
       {{"JS", "y", "SMITJ1"}, {"JS", "n", "BROWB1"}}, link, "JS", "SMITJ1",
       {"JS y SMITJ1 20200101", "JS n BROWB1 20200101"}},
      {"a d record of the target beside its active one is not taken",
       {{"JS", "y", "SMITJ1"}, {"JS", "d", "SMITJ1"}}, link, "JS", "SMITJ1",
       {"JS y SMITJ1 20200101", "JS d SMITJ1 20200101"}},
      {"two active records of one pair are brought down to one",
       {{"JS", "y", "SMITJ1"}, {"JS", "y", "SMITJ1"}}, link, "JS", "SMITJ1",
       {"JS y SMITJ1 20200101", "JS n SMITJ1 20240315"}},
      {"a blank alias changes nothing", {{"SMITJ1", "Y", "John"}}, link, "", "SMITJ1", {"SMITJ1 Y John 20200101"}},
      {"mark deleted", {{"JS", "y", "JONEJ1"}, {"JS", "y", "SMITJ1"}}, mark_deleted, "JS", "SMITJ1",
       {"JS y JONEJ1 20200101", "JS d SMITJ1 20240315"}},
      {"unlink", {{"JS", "y", "SMITJ1"}}, unlink, "JS", "SMITJ1", {"JS n SMITJ1 20240315"}},
      {"unlink without an active record changes nothing", {{"JS", "d", "SMITJ1"}, {"JS", "y", "JONEJ1"}}, unlink,
       "JS", "SMITJ1", {"JS d SMITJ1 20200101", "JS y JONEJ1 20200101"}},
      {"unlink of an alias that does not exist", {{"SMITJ1", "Y", "John"}}, unlink, "XX", "SMITJ1",
       {"SMITJ1 Y John 20200101"}},
  };
  for (const auto& c : cases) {
    // Each case starts from an empty table. It is closed before its files are removed, and the
    // .dbf has to go because create_na_table throws when it is already there.
    app().tables.close_all();
    fs::remove(folder / "krevN&A.dbf");
    for (int i = 1; i <= 3; ++i) fs::remove(folder / ("krevN&A" + std::to_string(i) + ".idx"));
    create_na_table(folder);
    open_na_table(app());
    for (const auto& r : c.before) add(r);
    if (c.op == link) kreval1(app(), c.alias, c.target);
    if (c.op == mark_deleted) kreval2(app(), c.alias, c.target);
    if (c.op == unlink) kreval3(app(), c.alias, c.target);
    EXPECT_EQ(rows(), c.after) << c.what;
  }
}

TEST_F(NaTableTest, RelinkingAfterUnlinkAndDeleteCyclesKeepsOneRecord) {
  open_na_table(app());
  add({"SMITJ1", "Y", "John"});
  // The save unlinks every old alias and links the new ones; delete and undelete follow.
  for (int round = 0; round < 3; ++round) {
    // In the first round there is nothing to unlink, so the first link appends record 2 and the
    // delete and relink turn it to "d" and back to "y". Later rounds take the same record through
    // "n", "y", "d" and "y", so the table stays at two records.
    kreval3(app(), "JS", "SMITJ1");
    kreval1(app(), "JS", "SMITJ1");
    kreval2(app(), "JS", "SMITJ1");
    kreval1(app(), "JS", "SMITJ1");
  }
  EXPECT_EQ(rows(), (std::vector<std::string>{"SMITJ1 Y John 20200101", "JS y SMITJ1 20240315"}));
}

TEST_F(NaTableTest, SearchFindsTheRealRecordFirstAndTheWalkPutsTheViewBack) {
  Table& t = open_na_table(app());
  add({"JONEJ1", "y", "SMITJ1"});
  add({"JONEJ1", "D", "Jo"});
  add({"JONEJ1", "n", "BROWB1"});
  t.set_order(2);
  // This filter hides the "n" record that the link has to find, so the call succeeds only if the
  // walk lifts it.
  t.set_filter("aok = 'D'");
  t.set_hide_deleted(true);
  kreval1(app(), "JONEJ1", "GREEG1");  // reuses the n record in spite of the filter
  EXPECT_EQ(t.order(), 2);
  EXPECT_EQ(t.filter(), "aok = 'D'");
  EXPECT_TRUE(t.hide_deleted());
  // The filter and order are reset by hand, because the search below needs order 1 and the whole
  // table.
  t.set_filter("");
  t.set_order(1);
  ASSERT_TRUE(t.seek(Value("JONEJ1")));
  // Upper-case letters sort before lower-case ones, so a search on the bare code lands on the "D"
  // record although it was added second.
  EXPECT_EQ(read_na(t).aok, "D");
  // Still three records: the "n" record was turned into the new link and nothing was appended.
  EXPECT_EQ(t.reccount(), 3u);
}

TEST_F(NaTableTest, AliasRoutinesRefuseATableOfAnotherLayout) {
  fs::path other = folder / "other.dbf";
  // This table has an index and the field names the walk uses, but its records are 38 bytes (6 + 1
  // + 30 and the deletion mark), so it is the record size that gets it refused.
  table::DbfFile::create(other, {{"MCODE", 'C', 6, 0}, {"AOK", 'C', 1, 0}, {"NAME", 'C', 30, 0}});
  app().tables.open(other, {{folder / "other.idx", "mcode+aok", false}}, "Oth");
  EXPECT_THROW(kreval1(app(), "JS", "SMITJ1"), table::TableError);
  app().tables.close_all();
  app().tables.select(0);
  EXPECT_THROW(kreval3(app(), "JS", "SMITJ1"), table::TableError);  // nothing selected
}

TEST_F(NaTableTest, RecordBuffer) {
  Vars& v = app().vars;
  declare_na_buffer(v);
  EXPECT_EQ(v.text("mmcode"), "      ");
  EXPECT_EQ(v.text("mcomm7"), std::string(50, ' '));
  EXPECT_EQ(v.text("mcomms"), "       ");
  EXPECT_EQ(v.text("mcname"), std::string(16, ' '));
  EXPECT_EQ(v.number("mrec"), 0);
  EXPECT_EQ(v.text("mkey"), "");
  EXPECT_FALSE(v.has("mstate"));
  Vars fresh;
  declare_na_buffer(fresh);
  EXPECT_EQ(fresh.names().size(), 38u);
  for (const auto& name : fresh.names()) EXPECT_FALSE(starts_with(name, "m_")) << name;  // no setting among them

  // buffer_from_table looks up the country in the home folder, so the reference tables must be
  // there first.
  reference::install_reference_tables(s.home(), KREV_DATA_DIR);
  Table& t = open_na_table(app());
  add({"SMITJ1", "Y", "John SMITH"});
  add({"SMITJ2", "N", "Jane SMITH"});
  t.go_to(2);
  buffer_from_table(app(), t);
  EXPECT_EQ(v.text("mmcode"), "SMITJ2");
  EXPECT_EQ(v.text("maok"), "N");
  EXPECT_EQ(v.text("mname"), fit("Jane SMITH", 30));
  EXPECT_EQ(rtrim(v.text("mcname")), "Australia");
  EXPECT_EQ(rtrim(v.text("midd")), "61");
  EXPECT_EQ(v.number("mrec"), 2);

  // From the open country table the same, and its position is kept.
  app().tables.select(0);
  Table& c = app().tables.open(s.home() / "krevctry.dbf", {{s.home() / "krevctry.idx", "", false}}, "Ctry", false);
  // The pointer is placed on another country, so looking up "AU" has to move it and bring it back.
  c.seek(Value("DE"));
  long at = c.recno();
  EXPECT_EQ(rtrim(country_name_and_idd(app(), "AU").first), "Australia");
  EXPECT_EQ(c.recno(), at);
  EXPECT_EQ(country_name_and_idd(app(), "Q9").first, std::string(16, ' '));
  // A blank code gives no country before any table is searched, and the result is still three
  // blanks wide.
  EXPECT_EQ(country_name_and_idd(app(), "").second, "   ");
}

}  // namespace
}  // namespace krev::names
