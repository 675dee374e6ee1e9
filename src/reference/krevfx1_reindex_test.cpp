/*
 * Runs krevfx1 over a small data folder built for each test and checks the tables, logs, variables
 * and screen messages it leaves. The helpers open a table by path, write or read it and close it
 * again, so that no table is still held when the run starts. Tables are read back in record order,
 * without an index, so duplicates and leftover records show. The last tests hold a table open or
 * make a write fail, and then run again to see the folder recover.
 */
#include "reference/krevfx1_reindex.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>

#include "names/na_table.h"
#include "output/catalogue.h"
#include "platform/os/fault_env.h"
#include "platform/os/files.h"
#include "platform/table/dbf.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "query/condition.h"
#include "support/driver.h"
#include "transactions/tran_table.h"

namespace krev::reference {
namespace {

namespace fs = std::filesystem;
using table::Table;

// comms_lines takes one letter for each communication line: "FA" makes comm[0] "Fline 0" and
// comm[1] "Aline 1", so a test can tell whether the text moved along with its letter.
struct Na {
  std::string mcode, aok, name, alias1 = "", flags = "", comms_lines = "";
};

// A data folder with N&As, TRANs (each a yearly rate from 2013 and nothing paid: live, behind),
// notes, and the settings of a working date in June 2014.
class ReindexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    output::ensure_catalogue(s_.home());
    dir_ = s_.enter_folder("TESTCO");
    names::create_na_table(dir_);
    transactions::create_tran_table(dir_);
    transactions::create_pa_table(dir_);
    table::DbfFile::create(dir_ / "krevnt.dbf", query::table_structure(query::TableKind::notes));
    Vars& v = s_.app().vars;
    // The assignment replaces the whole set of variables, so the single values below must be set
    // after it.
    v = test::working_vars("20140601");
    v.set("m_dmmy", "01jun14");
    v.set("m_sta_dmmy", "30jun14");
    // The old stat-date is 31 May and m_sta_dmmy above is 30 June, so a run that adopts the date
    // shows as a change from 20140531 to 20140630.
    v.set("m_sta_yymd", "20140531");
    // A value that is not dots, so that a test can see the run empty it.
    v.set("m_prvx", "NA1TR2PA3NT4");
  }

  void add_na(const Na& n) {
    Table t(dir_ / "krevN&A.dbf", true, "Na");
    names::NaRecord r;
    r.set("mcode", n.mcode);
    r.set("aok", n.aok);
    r.set("name", n.name);
    r.set("alias1", n.alias1);
    r.set("flags", n.flags);
    r.set("ccode", "AU");
    r.set("hit_yymd", "20140101");
    for (size_t k = 0; k < n.comms_lines.size(); ++k)
      r.comm[k] = std::string(1, n.comms_lines[k]) + "line " + std::to_string(k);
    names::append_na(t, r.fitted());
    t.close();
  }
  // Adds a TRAN and its rate row as a pair. An empty patron means that the member pays for
  // himself: the member code is then stored as the patron.
  void add_tran(const std::string& mcode, const std::string& cat = "M", const std::string& patron = "") {
    Table tr(dir_ / "krevtr.dbf", true, "Tr");
    tr.append({{"mcode", Value(mcode)}, {"cat", Value(cat)}, {"patron", Value(patron.empty() ? mcode : patron)},
               {"per", Value(12)}});
    tr.close();
    Table pa(dir_ / "krevpa.dbf", true, "Pa");
    // The rate row names the member in via even where the TRAN has another patron; only krevtr
    // holds the payer.
    pa.append({{"mcode", Value(mcode)}, {"cat", Value(cat)}, {"amt", Value(60.0)}, {"yymd", Value("20130101")},
               {"eff", Value("/")}, {"ind", Value("/")}, {"sub", Value("Year")}, {"via", Value(mcode)}});
    pa.close();
  }
  void add_note(const std::string& mcode, const std::string& note) {
    Table nt(dir_ / "krevnt.dbf", true, "Nt");
    nt.append({{"mcode", Value(mcode)}, {"yymd", Value("20140101")}, {"note", Value(note)}});
    nt.close();
  }

  // Every N&A record as "mcode|aok|name(6)" in record order.
  std::vector<std::string> na_rows() {
    std::vector<std::string> out;
    Table t(dir_ / "krevN&A.dbf", false, "Na");
    for (uint32_t r = 1; r <= t.reccount(); ++r) {
      t.go_to(r);
      // Six characters of the name are enough to show a whole member code, which is what an alias
      // record holds as its name: "JSMIT1|y|SMITJ1".
      out.push_back(t.get("mcode").text() + "|" + t.get("aok").text() + "|" + t.get("name").text().substr(0, 6));
    }
    return out;
  }
  // Reads the first real N&A of that code. Alias records (aok y, n or d in lower case) are passed
  // over, and "?" comes back when no real record exists, so a missing member fails a comparison
  // and does not pass as a blank field.
  std::string na_field(const std::string& mcode, const std::string& field) {
    Table t(dir_ / "krevN&A.dbf", false, "Na");
    for (uint32_t r = 1; r <= t.reccount(); ++r) {
      t.go_to(r);
      if (t.get("mcode").text() == mcode && std::string("YND").find(t.get("aok").text()[0]) != std::string::npos)
        return t.get(field).text();
    }
    return "?";
  }
  std::vector<std::string> notes_of(const std::string& mcode) {
    std::vector<std::string> out;
    Table t(dir_ / "krevnt.dbf", false, "Nt");
    for (uint32_t r = 1; r <= t.reccount(); ++r) {
      t.go_to(r);
      if (t.get("mcode").text() == mcode) out.push_back(trim(t.get("note").text()));
    }
    return out;
  }
  std::string file(const std::string& name) { return os::read_file(dir_ / name); }

  // The keys are queued before the run starts, because the run reads them while it is going. The
  // result is filled through a reference and begins with completed false.
  ReindexResult run(const std::string& keys = "{Enter}") {
    ReindexResult r;
    s_.keys(keys);
    s_.run([&](ui::App& app) { r = krevfx1(app); });
    return r;
  }

  test::Session s_;
  fs::path dir_;
};

TEST_F(ReindexTest, InvalidRecordsAreRemovedAndLoggedWithEveryField) {
  add_na({"SMITJ1", "Y", "John SMITH"});
  add_na({" BLAN1", "Y", "Leading blank"});
  add_na({"AB CD1", "Y", "Inner blank"});
  add_na({"      ", "Y", "Entirely blank code"});
  add_na({"NONAM1", "Y", ""});
  add_na({"OLDAL1", "n", "SMITJ1"});
  ReindexResult r = run();
  ASSERT_TRUE(r.completed) << (r.messages.empty() ? "" : r.messages[0]);
  // The three bad codes and the empty name count as removed; OLDAL1, an obsolete alias, is counted
  // apart in obsolete. Six records less five leaves the one row checked next.
  EXPECT_EQ(r.removed, 4);
  EXPECT_EQ(r.obsolete, 1);
  EXPECT_EQ(na_rows(), std::vector<std::string>{"SMITJ1|Y|John S"});
  const std::string log = file("krev-na1.txt");
  // The code is logged as it stands, blanks included: " BLAN1" gives "MCODE = BLAN1" and the blank
  // code gives six blanks after the equals sign.
  for (const char* code : {"MCODE = BLAN1", "MCODE =AB CD1", "MCODE =      ", "MCODE =NONAM1"})
    EXPECT_NE(log.find(code), std::string::npos) << code;
  // Every field of a removed record is kept in the log.
  EXPECT_NE(log.find("name=Entirely blank code|"), std::string::npos);
  EXPECT_NE(log.find("hit_yymd=20140101|"), std::string::npos);
  EXPECT_TRUE(s_.showed("It contains 4 line(s) of \"Invalid N&A records\""));
  EXPECT_FALSE(reindex_pending(s_.app()));
  EXPECT_EQ(s_.app().vars.text("m_rein_dmy"), "01jun14");
  EXPECT_EQ(s_.app().vars.text("m_sta_yymd"), "20140630");
  // The month is kept as a running count, year times 12 plus month: June 2014 is 24174.
  EXPECT_EQ(s_.app().vars.get("m_sta_mth").number(), 2014 * 12 + 6);
  EXPECT_EQ(s_.app().vars.text("m_prvx"), std::string(12, '.'));
}

TEST_F(ReindexTest, NothingRemovedLeavesAnEmptyLogAndNoWait) {
  add_na({"SMITJ1", "Y", "John SMITH"});
  // No key is queued, so the run has to reach its end without asking for one.
  ReindexResult r = run("");
  EXPECT_TRUE(r.completed);
  EXPECT_EQ(r.removed, 0);
  EXPECT_EQ(file("krev-na1.txt"), "");
  EXPECT_EQ(s_.keys_left(), 0u);
}

TEST_F(ReindexTest, AliasRecordsFollowTheAliasFields) {
  add_na({"SMITJ1", "Y", "John SMITH", "JSMIT1"});  // needs its alias record
  add_na({"DELEM1", "D", "Gone MEMBER", "GONE01"});  // deleted: its alias record is "d"
  add_na({"STALE1", "y", "SMITJ1"});                 // no alias field backs it any more
  add_na({"JSMIT1", "y", "SMITJ1"});                 // backed, but a second copy follows
  add_na({"JSMIT1", "y", "SMITJ1"});
  ReindexResult r = run();
  ASSERT_TRUE(r.completed);
  std::map<std::string, int> rows;
  // Rows are counted, not just looked up, so the two JSMIT1 copies can be told apart by status:
  // one stays y and the other becomes n. Which of the two is kept is not checked.
  for (const auto& row : na_rows()) ++rows[row];
  EXPECT_EQ(rows["JSMIT1|y|SMITJ1"], 1);
  EXPECT_EQ(rows["JSMIT1|n|SMITJ1"], 1);
  EXPECT_EQ(rows["GONE01|d|DELEM1"], 1);
  EXPECT_EQ(rows["STALE1|n|SMITJ1"], 1);
  // The next run removes the obsolete ones.
  r = run();
  // A record made obsolete in one run is still there when that run ends and goes in the next: here
  // STALE1 and the second JSMIT1, two in all.
  EXPECT_EQ(r.obsolete, 2);
  // Without the clear, counts from the first run would still stand for the rows that are now gone.
  rows.clear();
  for (const auto& row : na_rows()) ++rows[row];
  EXPECT_EQ(rows.count("STALE1|n|SMITJ1"), 0u);
  EXPECT_EQ(rows.count("JSMIT1|n|SMITJ1"), 0u);
  EXPECT_EQ(rows["JSMIT1|y|SMITJ1"], 1);
}

// Guards the order of the steps: if the notes pass came before the dues engine, LIVEM1 would still
// be deleted at that point and would lose its note.
TEST_F(ReindexTest, ARevivedMemberKeepsItsNotesAndAStillDeletedOneLosesThem) {
  add_na({"LIVEM1", "D", "Revived MEMBER"});
  add_tran("LIVEM1");  // a live TRAN: the engine revives the member
  add_na({"GONEM1", "D", "Gone MEMBER"});
  add_na({"KEEPM1", "Y", "Kept MEMBER"});
  add_note("LIVEM1", "rang about the renewal");
  add_note("GONEM1", "moved away");
  add_note("KEEPM1", "important! call back");
  add_note("NOBODY", "a note of no member");
  // KEEPM1 pays for nobody, so this line has no TRAN behind it and must be gone after the run.
  add_note("KEEPM1", "patron of XXXXX1/M");
  ReindexResult r = run();
  ASSERT_TRUE(r.completed);
  EXPECT_EQ(r.dues.revived, 1);
  EXPECT_EQ(na_field("LIVEM1", "aok"), "N");
  EXPECT_EQ(notes_of("LIVEM1"), std::vector<std::string>{"rang about the renewal"});
  EXPECT_EQ(na_field("LIVEM1", "notes"), "Y");
  EXPECT_TRUE(notes_of("GONEM1").empty());
  EXPECT_TRUE(notes_of("NOBODY").empty());
  EXPECT_EQ(notes_of("KEEPM1"), std::vector<std::string>{"important! call back"});
  // The indicator follows the notes that are left: "!" for the note beginning "important!", Y for
  // LIVEM1's plain note and N for GONEM1, which has none.
  EXPECT_EQ(na_field("KEEPM1", "notes"), "!");
  EXPECT_EQ(na_field("GONEM1", "notes"), "N");
}

TEST_F(ReindexTest, PayersPatronLinesAreRebuiltFromTheirTrans) {
  add_na({"PAYER1", "Y", "Payer"});
  add_na({"KIDAA1", "Y", "Kid A"});
  add_na({"KIDBB1", "Y", "Kid B"});
  add_tran("KIDAA1", "M", "PAYER1");
  add_tran("KIDBB1", "M", "PAYER1");
  add_note("PAYER1", "patron of STALE1/M");  // a line the run must not keep
  run();
  // The line is built again from the TRANs, one code/category pair for each member paid for,
  // joined into a single note. The stale pair is absent because the old line is not edited but
  // replaced.
  EXPECT_EQ(notes_of("PAYER1"), (std::vector<std::string>{"patron of KIDAA1/M KIDBB1/M"}));
  EXPECT_EQ(na_field("PAYER1", "notes"), "P");
  // Either no note or one blank note passes for a member who pays for nobody.
  EXPECT_TRUE(notes_of("KIDAA1").empty() || notes_of("KIDAA1") == std::vector<std::string>{""});
}

TEST_F(ReindexTest, NoNoteLeftLeavesThePlaceholderRow) {
  add_na({"KEEPM1", "Y", "Kept MEMBER"});
  // The table's only note has no member, so the notes pass removes it and the table would
  // otherwise end up empty.
  add_note("NOBODY", "a note of no member");
  ASSERT_TRUE(run().completed);
  Table t(dir_ / "krevnt.dbf", false, "Nt");
  ASSERT_EQ(t.reccount(), 1u);
  t.go_to(1);
  EXPECT_EQ(t.get("mcode").text(), "......");
}

TEST_F(ReindexTest, TransCarryTheirMembersFieldsAndAMissingMemberIsCreated) {
  add_na({"SMITJ1", "Y", "John SMITH", "", ":A:"});
  add_tran("SMITJ1");
  // No N&A exists for LOSTM1, so the engine has to create one from the TRAN; it gets status N, as
  // the last two checks show.
  add_tran("LOSTM1");
  ReindexResult r = run();
  ASSERT_TRUE(r.completed);
  EXPECT_EQ(r.dues.created, 1);
  Table tr(dir_ / "krevtr.dbf", false, "Tr");
  tr.go_to(1);
  EXPECT_EQ(tr.get("flags").text().substr(0, 3), ":A:");
  EXPECT_EQ(tr.get("aok").text(), "Y");
  EXPECT_EQ(tr.get("ccode").text(), "AU");
  EXPECT_NE(tr.get("stat").text(), "  ");
  // The status is worked out once and held in two places, the TRAN's stat and the member's stat_m
  // for category M. The two must agree.
  EXPECT_EQ(na_field("SMITJ1", "stat_m"), tr.get("stat").text());
  tr.go_to(2);
  EXPECT_EQ(tr.get("aok").text(), "N");
  EXPECT_EQ(na_field("LOSTM1", "aok"), "N");
}

TEST_F(ReindexTest, RecordsAreNormalised) {
  add_na({"SMITJ1", "Y", "John SMITH", "", "", "FA"});  // fax before phone: sorted
  add_na({"JONEA1", "Y", "Ann JONES", "", "", "ADN"});   // all rank 1: left alone
  ASSERT_TRUE(run().completed);
  // The field is seven wide, so two letters are followed by five blanks. The sort moves whole
  // lines: comm1 now holds the text that was written second, "Aline 1".
  EXPECT_EQ(na_field("SMITJ1", "comms"), "AF     ");
  EXPECT_EQ(na_field("SMITJ1", "comm1").substr(0, 6), "Aline ");
  EXPECT_EQ(na_field("JONEA1", "comms"), "ADN    ");
  // add_na sets neither per_ent nor notes, so both values come from the run.
  EXPECT_EQ(na_field("SMITJ1", "per_ent"), "P");
  EXPECT_EQ(na_field("SMITJ1", "notes"), "N");
}

TEST_F(ReindexTest, AWorksheetTheUserSavedIsMovedAsideAndTheRestDeleted) {
  add_na({"SMITJ1", "Y", "John SMITH"});
  os::write_atomic(dir_ / "krevtel.xls", "written");
  os::write_atomic(dir_ / "krevtel.csv", "the user's changes");
  // The times are set an hour apart by hand, since files written one after the other could carry
  // the same time and leave the comparison to chance.
  fs::last_write_time(dir_ / "krevtel.xls", fs::last_write_time(dir_ / "krevtel.csv") - std::chrono::hours(1));
  os::write_atomic(dir_ / "krevsub.csv", "older than its sheet");
  os::write_atomic(dir_ / "krevsub.xls", "written");
  fs::last_write_time(dir_ / "krevsub.csv", fs::last_write_time(dir_ / "krevsub.xls") - std::chrono::hours(1));
  // With krevtel_1.csv taken, the sheet moved aside must get the next free number, 2, and leave
  // the earlier one as it was.
  os::write_atomic(dir_ / "krevtel_1.csv", "an earlier one kept");
  ReindexResult r = run();
  ASSERT_TRUE(r.completed);
  EXPECT_FALSE(fs::exists(dir_ / "krevtel.csv"));
  EXPECT_EQ(file("krevtel_2.csv"), "the user's changes");
  EXPECT_EQ(file("krevtel_1.csv"), "an earlier one kept");
  EXPECT_FALSE(fs::exists(dir_ / "krevsub.csv"));
  EXPECT_FALSE(fs::exists(dir_ / "krevsub.xls"));
  EXPECT_TRUE(s_.showed("krevtel.csv was saved after it was written and is kept as krevtel_2.csv."));
}

TEST_F(ReindexTest, TheLeastCheckFlagsSuspectsAndKeepsFlagsItCannotJudge) {
  add_na({"SMITJ1", "Y", "John and Mary SMITH"});
  add_na({"JONEA1", "Y", "Ann JONES", "", ":?:"});
  add_na({"sm$th1", "Y", "Odd code"});
  ReindexResult r = run();
  ASSERT_TRUE(r.completed);
  // One line for the word "and" in SMITJ1's name and one for the characters of sm$th1; JONEA1 adds
  // none.
  EXPECT_EQ(r.suspects, 2);
  EXPECT_NE(na_field("SMITJ1", "flags").find(":?:"), std::string::npos);
  EXPECT_NE(na_field("JONEA1", "flags").find(":?:"), std::string::npos);  // kept: not this check's to clear
  const std::string log = file("krev-na2.txt");
  EXPECT_NE(log.find("SMITJ1 John and Mary SMITH"), std::string::npos);
  EXPECT_NE(log.find(" - mcode"), std::string::npos);
  EXPECT_TRUE(s_.showed("It contains 2 line(s) of \"Suspect N&A records\""));
}

// A table that another copy holds stops the run with a message; nothing is lost, and once the
// table is free the run goes through.
TEST_F(ReindexTest, ATableHeldElsewhereStopsTheRunAndItRunsAgainLater) {
  add_na({"SMITJ1", "Y", "John SMITH"});
  add_tran("SMITJ1");
  {
    // The inner block sets how long the table is held: its end closes the table, so the second run
    // below finds it free.
    Table held(dir_ / "krevtr.dbf", false, "Held");
    ReindexResult r = run("{Enter}{Enter}");
    EXPECT_FALSE(r.completed);
    EXPECT_TRUE(s_.showed("Reindex and check stopped")) << s_.dump();
    EXPECT_TRUE(reindex_pending(s_.app()));
    // The date is set only at the end of a run, so a stopped run must not leave today's date in
    // it.
    EXPECT_NE(s_.app().vars.text("m_rein_dmy"), "01jun14");
  }
  ReindexResult r = run("{Enter}");
  EXPECT_TRUE(r.completed);
  EXPECT_FALSE(reindex_pending(s_.app()));
}

// A run stopped at any write (the disk fills, the power goes) leaves tables that open, and its
// mark, so the next open runs it again; that run ends as a run that was never stopped.
TEST_F(ReindexTest, ARunStoppedAtAnyWriteLeavesOpenTablesAndRunsAgain) {
  add_na({"SMITJ1", "Y", "John SMITH", "JSMIT1"});
  add_na({"AB CD1", "Y", "Inner blank"});
  add_na({"DELEM1", "D", "Gone MEMBER"});
  add_tran("SMITJ1");
  add_tran("DELEM1");
  add_note("SMITJ1", "a note");
  add_note("DELEM1", "kept after revival");
  // The folder as a clean run leaves it.
  const fs::path clean = dir_.parent_path() / "CLEAN";
  // The copy is taken before the first run, so CLEAN holds the tables as they were set up. Each
  // round below starts from it, and want_rows and want_notes hold what an unbroken run makes of
  // them.
  fs::copy(dir_, clean);
  std::vector<std::string> want_rows, want_notes;
  {
    ASSERT_TRUE(run().completed);
    want_rows = na_rows();
    // DELEM1 has a live TRAN and is revived, so its note is expected to last; a second run that
    // lost it would show here.
    want_notes = notes_of("DELEM1");
  }
  int stopped = 0;
  // The disk fills at a write, or the power goes at one (what was not flushed is lost). The
  // first write is the run's mark: a run that cannot write it changes nothing.
  for (bool power : {false, true})
  for (int n = 2; n < 400; n += 7) {
    // The failing write moves on by seven each round (2, 9, 16 and so on), and the folder is put
    // back first so that one round's damage cannot reach the next.
    fs::remove_all(dir_);
    fs::copy(clean, dir_);
    // Declared outside the inner block because its unsynced data is dropped after the block has
    // ended the redirection.
    os::FaultEnv env;
    {
      os::ScopedEnv use(env);
      if (power) env.power_off_at(os::FaultEnv::Op::write, n, dir_.filename().string());
      else env.fail(os::FaultEnv::Op::write, n, ENOSPC, true, dir_.filename().string());
      ReindexResult r = run("{Enter}{Enter}{Enter}");
      // A run that completes had fewer writes than n, so higher numbers would prove nothing new.
      // The break leaves only the inner loop; the power-off rounds still follow.
      if (r.completed) break;
      ++stopped;
    }
    // What was not flushed must be dropped before the folder is looked at, or the checks would see
    // data that a real power cut loses.
    if (power) env.drop_unsynced();
    env.heal();
    ASSERT_TRUE(reindex_pending(s_.app())) << "write " << n;
    // The copy keeps the stopped state for the outside reader below, and must be taken before the
    // second run repairs the folder. Power-off copies end in "p", as in STOP9p, so the two kinds
    // do not collide.
    fs::copy(dir_, dir_.parent_path() / ("STOP" + std::to_string(n) + (power ? "p" : "")));
    for (const char* t : {"krevN&A.dbf", "krevtr.dbf", "krevpa.dbf", "krevnt.dbf"})
      EXPECT_NO_THROW(Table(dir_ / t, true, "T").close()) << t << " after write " << n;
    ReindexResult again = run("{Enter}{Enter}");
    ASSERT_TRUE(again.completed) << "write " << n;
    EXPECT_EQ(na_rows(), want_rows) << "write " << n;
    EXPECT_EQ(notes_of("DELEM1"), want_notes) << "write " << n;
  }
  // Makes sure the loop really stopped some runs; if the first one had completed, the checks
  // inside would never have been reached.
  EXPECT_GT(stopped, 3);
  // Another dBase reader opens every table a stopped run left.
  if (std::system("/usr/bin/python3 -c 'import dbfread' 2>/dev/null") != 0) return;
  const fs::path script = dir_.parent_path() / "read.py";
  // The script catches errors file by file, so one bad table is reported and the rest are still
  // read. Strict decoding makes a stray byte an error too.
  os::write_atomic(script,
                   "import sys, glob, dbfread\n"
                   "for p in sorted(glob.glob(sys.argv[1] + '/STOP*/*.dbf')):\n"
                   "  try:\n"
                   "    t = dbfread.DBF(p, encoding='cp437', load=True, char_decode_errors='strict')\n"
                   "    print('ok', len(t.records))\n"
                   "  except Exception as e:\n"
                   "    print('UNREADABLE', p, type(e).__name__, e)\n");
  const std::string cmd = "/usr/bin/python3 '" + script.string() + "' '" + dir_.parent_path().string() + "'";
  FILE* f = ::popen(cmd.c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::string all;
  char buf[4096];
  while (size_t k = std::fread(buf, 1, sizeof buf, f)) all.append(buf, k);
  ::pclose(f);
  EXPECT_EQ(all.find("UNREADABLE"), std::string::npos) << all;
  // An empty output would pass the check before this one, for instance if the script never
  // started; at least one table must have been read.
  EXPECT_NE(all.find("ok"), std::string::npos);
}

}  // namespace
}  // namespace krev::reference
