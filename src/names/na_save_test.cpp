#include "names/na_save.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "names/na_table.h"
#include "names/patron_notes.h"
#include "names/row_journal.h"
#include "names/test_folder.h"
#include "platform/os/fault_env.h"
#include "shell/areas.h"
#include "shell/main_menu.h"
#include "ui/tables.h"

namespace krev::names {
namespace {

using table::Table;
using testing::member;
using testing::alias_of;

// The member SMITJ1 with an alias, two TRANs (one paid by PAYER1), two P&Rs, a P&R that came
// through it for JONEM1, JONEM1's TRAN that it pays, and notes; PAYER1 keeps SMITJ1/B on its
// "patron of" line, SMITJ1 keeps JONEM1/A on its own.
class NaSave : public testing::SampleFolder {
 protected:
  void SetUp() override {
    SampleFolder::SetUp();
    app().vars.set("m_yymd", "20140601");
    app().vars.set("m_pc_lu", "N");
    members({member("SMITJ1", "John SMITH", {{"alias1", "SMITHJ"}, {"notes", "P"}, {"unq_id", "AA100"}, {"ccode", "GB"}}),
             alias_of("SMITHJ", "SMITJ1"),
             member("JONEM1", "Mary JONES", {{"unq_id", "AA101"}, {"ccode", "GB"}}),
             member("PAYER1", "Peter PAYER", {{"notes", "P"}, {"unq_id", "AA102"}, {"ccode", "GB"}})});
    {
      Table tr(folder / "krevtr.dbf", true, "tr");
      tr.zap();
      tr.append({{"mcode", Value("SMITJ1")}, {"cat", Value("A")}, {"patron", Value("SMITJ1")}, {"rate", Value(45.0)},
                 {"per", Value(12)}, {"stat", Value("+1")}});
      tr.append({{"mcode", Value("SMITJ1")}, {"cat", Value("B")}, {"patron", Value("PAYER1")}, {"rate", Value(20.0)},
                 {"per", Value(12)}, {"stat", Value("-2")}});
      tr.append({{"mcode", Value("JONEM1")}, {"cat", Value("A")}, {"patron", Value("SMITJ1")}, {"rate", Value(45.0)},
                 {"per", Value(12)}});
      tr.close();
      Table pa(folder / "krevpa.dbf", true, "pa");
      pa.zap();
      for (const char* m : {"SMITJ1", "SMITJ1", "JONEM1"})
        pa.append({{"mcode", Value(m)}, {"cat", Value("A")}, {"amt", Value(45.0)}, {"yymd", Value("20130101")},
                   {"via", Value(std::string(m) == "JONEM1" ? "SMITJ1" : m)}});
      pa.close();
      Table nt(folder / "krevnt.dbf", true, "nt");
      nt.zap();
      nt.append({{"mcode", Value("SMITJ1")}, {"yymd", Value("20130301")}, {"note", Value("Rang about the dinner.")}});
      nt.append({{"mcode", Value("SMITJ1")}, {"yymd", Value(kPatronYymd)}, {"note", Value("patron of JONEM1/A")}});
      nt.append({{"mcode", Value("PAYER1")}, {"yymd", Value(kPatronYymd)}, {"note", Value("patron of SMITJ1/B")}});
      nt.close();
    }
    // The index files are rebuilt from the tables as they now stand.
    open_tables();
    for (const char* a : {"Na", "tr", "pa", "nt"}) app().tables.find(a)->reindex();
    app().tables.close_all();
  }

  void open_tables() {
    for (const char* text : {kNaOpenText, "krevtr index krevtr alias tr", "krevpa index krevpa alias pa",
                             "krevnt index krevnt alias nt"}) {
      app().tables.select(0);
      ui::open_direct(app(), text);
    }
    app().tables.select("Na");
  }

  // Fills the buffer from SMITJ1 and changes its member code to NEW_CODE.
  void modify_code(const std::string& new_code) {
    Table& na = *app().tables.find("Na");
    app().tables.select("Na");
    na.set_order(1);
    ASSERT_TRUE(na.seek(Value("SMITJ1")));
    buffer_from_table(app(), na);
    app().vars.set("op1", "M");
    app().vars.set("mmcode", new_code);
  }

  // Every live row of the four tables as text, sorted within each table (free notes rows left
  // out): what a reader of the folder sees.
  std::map<std::string, std::vector<std::string>> dump() {
    std::map<std::string, std::vector<std::string>> out;
    for (const char* file : {"krevN&A.dbf", "krevtr.dbf", "krevpa.dbf", "krevnt.dbf"}) {
      Table t(folder / file, false, "Dump");
      std::vector<std::string>& rows = out[file];
      for (uint32_t i = 1; i <= t.reccount(); ++i) {
        t.go_to(i);
        if (t.deleted()) continue;
        std::string row;
        for (const table::Field& f : t.fields()) {
          const Value v = t.get(f.name);
          row += (v.is_text() ? v.text() : v.is_number() ? std::to_string(v.number()) : std::string("?")) + "|";
        }
        if (row.rfind("......|", 0) == 0) continue;
        rows.push_back(row);
      }
      std::sort(rows.begin(), rows.end());
    }
    return out;
  }

  // The number of places in the four tables that name CODE as a member, patron, via or alias
  // target, or in a "patron of" line.
  int references(const std::string& code) {
    int n = 0;
    for (const auto& [file, rows] : dump())
      for (const std::string& r : rows)
        for (size_t at = r.find(code); at != std::string::npos; at = r.find(code, at + 1)) ++n;
    return n;
  }

  void copy_folder(const fs::path& from, const fs::path& to) {
    fs::remove_all(to);
    fs::create_directories(to);
    for (const auto& e : fs::directory_iterator(from)) fs::copy_file(e.path(), to / e.path().filename());
  }
};

TEST_F(NaSave, AChangedMemberCodeReKeysEveryTableThatNamesIt) {
  open_tables();
  modify_code("SMITJ2");
  const std::string warnings = na_save(app());
  app().tables.close_all();
  EXPECT_EQ(warnings, "");
  EXPECT_EQ(references("SMITJ1"), 0) << ::testing::PrintToString(dump());

  // TRANs: its own two under the new code, its own patron re-keyed, PAYER1 kept; JONEM1's paid by it.
  Table tr(folder / "krevtr.dbf", false, "tr");
  std::vector<std::string> trans;
  for (uint32_t i = 1; i <= tr.reccount(); ++i) {
    tr.go_to(i);
    trans.push_back(tr.get("mcode").text() + "/" + tr.get("cat").text() + "/" + tr.get("patron").text());
  }
  EXPECT_EQ(trans, (std::vector<std::string>{"SMITJ2/A/SMITJ2", "SMITJ2/B/PAYER1", "JONEM1/A/SMITJ2"}));
  Table pa(folder / "krevpa.dbf", false, "pa");
  std::vector<std::string> prs;
  for (uint32_t i = 1; i <= pa.reccount(); ++i) {
    pa.go_to(i);
    prs.push_back(pa.get("mcode").text() + "/" + pa.get("via").text());
  }
  EXPECT_EQ(prs, (std::vector<std::string>{"SMITJ2/SMITJ2", "SMITJ2/SMITJ2", "JONEM1/SMITJ2"}));

  // Notes: its dated note and its "patron of" line moved; PAYER1's line names the new code.
  Table nt(folder / "krevnt.dbf", false, "nt");
  std::vector<std::string> notes;
  for (uint32_t i = 1; i <= nt.reccount(); ++i) {
    nt.go_to(i);
    if (nt.deleted() || nt.get("mcode").text() == kFreeNoteCode) continue;
    notes.push_back(nt.get("mcode").text() + ":" + rtrim(nt.get("note").text()));
  }
  std::sort(notes.begin(), notes.end());
  EXPECT_EQ(notes, (std::vector<std::string>{"PAYER1:patron of SMITJ2/B", "SMITJ2:Rang about the dinner.",
                                             "SMITJ2:patron of JONEM1/A"}));

  // The N&A: new code, its notes indicator kept as a payer's, its statuses from its TRANs, the
  // alias record pointing at the new code.
  const NaRecord r = stored("SMITJ2");
  EXPECT_EQ(r.notes, "P");
  EXPECT_EQ(r.stat_a, "+1");
  EXPECT_EQ(r.stat_b, "-2");
  EXPECT_EQ(r.hit_yymd, "20140601");
  Table na(folder / "krevN&A.dbf", false, "Na_");
  int aliases = 0;
  for (uint32_t i = 1; i <= na.reccount(); ++i) {
    na.go_to(i);
    const NaRecord a = read_na(na);
    if (is_alias(a) && a.aok == "y") {
      ++aliases;
      EXPECT_EQ(a.mcode, "SMITHJ");
      EXPECT_EQ(rtrim(a.name), "SMITJ2");
    }
  }
  EXPECT_EQ(aliases, 1);
  EXPECT_FALSE(fs::exists(folder / kSaveJournalName));
}

TEST_F(NaSave, AnAliasEqualToTheMembersOwnCodeIsDropped) {
  open_tables();
  modify_code("SMITJ1");
  app().vars.set("malias1", "SMITJ1");
  app().vars.set("malias2", "SMITHJ");
  na_save(app());
  app().tables.close_all();
  const NaRecord r = stored("SMITJ1");
  EXPECT_EQ(r.alias1, "SMITHJ");
  EXPECT_EQ(rtrim(r.alias2), "");
  Table na(folder / "krevN&A.dbf", false, "Na_");
  for (uint32_t i = 1; i <= na.reccount(); ++i) {
    na.go_to(i);
    const NaRecord a = read_na(na);
    if (is_alias(a)) {
      EXPECT_EQ(a.mcode, "SMITHJ");
      EXPECT_EQ(a.aok, "y");
    }
  }
}

TEST_F(NaSave, ACaseChangeInTheNameIsWrittenButIsNoChange) {
  open_tables();
  modify_code("SMITJ1");
  app().vars.set("mname", "John Smith");
  na_save(app());
  app().tables.close_all();
  const NaRecord r = stored("SMITJ1");
  EXPECT_EQ(rtrim(r.name), "John Smith");
  EXPECT_EQ(r.hit_yymd, "20130101");
}

TEST_F(NaSave, FlagsGoToTheTransAndTheDoubtMarkFollowsTheWarnings) {
  struct Case {
    const char* mcode_name;  // the name saved
    const char* flags;
    bool marked;             // ":?:" after the save
  } cases[] = {
      {"John SMITH", ":AB:?:", false},   // no warnings: the mark goes
      {"Mary JONES", ":AB:", true},      // the member-code rule objects: the mark comes
      {"Mary JONES", ":AAAA:BBBB:CCCC:DDDD:EEEE:FF:", false},  // 29 characters: no room
  };
  const fs::path clean = folder.parent_path() / "clean";
  copy_folder(folder, clean);
  for (const Case& c : cases) {
    copy_folder(clean, folder);
    open_tables();
    modify_code("SMITJ1");
    app().vars.set("mname", c.mcode_name);
    app().vars.set("mflags", c.flags);
    const std::string warnings = na_save(app());
    app().tables.close_all();
    const NaRecord r = stored("SMITJ1");
    EXPECT_EQ(r.flags.find(":?:") != std::string::npos, c.marked) << c.flags << " " << r.flags;
    EXPECT_EQ(warnings.empty(), !std::string(c.mcode_name).compare("John SMITH")) << warnings;
    Table tr(folder / "krevtr.dbf", false, "tr");
    for (uint32_t i = 1; i <= tr.reccount(); ++i) {
      tr.go_to(i);
      if (tr.get("mcode").text() == "SMITJ1") {
        EXPECT_EQ(tr.get("flags").text(), r.flags) << c.flags;
      }
    }
  }
}

// The TRAN table held by another user: the save stops before it writes anything.
TEST_F(NaSave, ATranTableHeldElsewhereStopsTheSaveUntouched) {
  const auto before = dump();
  open_tables();
  app().tables.close("tr");
  modify_code("SMITJ2");
  {
    Table other(folder / "krevtr.dbf", true, "Other");
    EXPECT_THROW(na_save(app()), table::TableBusy);
  }
  app().tables.close_all();
  EXPECT_EQ(dump(), before);
  EXPECT_FALSE(fs::exists(folder / kSaveJournalName));
}

// Each write of the save fails in turn: the failure unwinds after the rows written are put
// back, and the folder holds the old member with every reference or the new one with every one.
TEST_F(NaSave, AFailedWriteAtAnyStepLeavesTheOldMemberOrTheNew) {
  const fs::path clean = folder.parent_path() / "clean";
  copy_folder(folder, clean);
  const auto before = dump();
  open_tables();
  modify_code("SMITJ2");
  na_save(app());
  app().tables.close_all();
  const auto after = dump();
  ASSERT_NE(before, after);

  int failures = 0;
  for (int n = 1; n < 400; ++n) {
    copy_folder(clean, folder);
    os::FaultEnv env;
    os::ScopedEnv use(env);
    open_tables();
    modify_code("SMITJ2");
    env.fail(os::FaultEnv::Op::write, n, EIO, false, folder.string());
    bool threw = false;
    try {
      na_save(app());
    } catch (const std::exception&) {
      threw = true;
    }
    const bool struck = env.struck();
    env.heal();
    app().tables.close_all();
    const auto now = dump();
    if (threw) {
      ++failures;
      EXPECT_EQ(now, before) << "write " << n;
    } else {
      EXPECT_EQ(now, after) << "write " << n;
    }
    EXPECT_FALSE(fs::exists(folder / kSaveJournalName)) << n;
    if (!struck) break;
  }
  EXPECT_GT(failures, 5);
}

// The power goes off at each write in turn: at the next open the journal puts the old member
// back, or the save had finished.
TEST_F(NaSave, ASaveCutShortIsUndoneAtTheNextOpen) {
  const fs::path clean = folder.parent_path() / "clean";
  copy_folder(folder, clean);
  const auto before = dump();
  open_tables();
  modify_code("SMITJ2");
  na_save(app());
  app().tables.close_all();
  const auto after = dump();

  int cut = 0;
  for (int n = 1; n < 400; ++n) {
    copy_folder(clean, folder);
    bool struck = false;
    {
      os::FaultEnv env;
      os::ScopedEnv use(env);
      open_tables();
      modify_code("SMITJ2");
      env.power_off_at(os::FaultEnv::Op::write, n, folder.string());
      try {
        na_save(app());
      } catch (const std::exception&) {
      }
      struck = env.struck();
      app().tables.close_all();  // nothing more reaches the disk
      env.drop_unsynced();
      env.heal();
    }
    if (struck) ++cut;
    // The next open.
    open_tables();
    recover_na_save(app());
    app().tables.close_all();
    const auto now = dump();
    EXPECT_TRUE(now == before || now == after) << "write " << n;
    EXPECT_FALSE(fs::exists(folder / kSaveJournalName)) << n;
    if (!struck) {
      EXPECT_EQ(now, after);
      break;
    }
  }
  EXPECT_GT(cut, 5);
}

// A save cut short where the tables already show part of it: the main menu's N puts the old
// member back before the N&A screen shows anything.
TEST_F(NaSave, TheNamesScreenFromTheMainMenuUndoesACutSave) {
  const fs::path clean = folder.parent_path() / "clean";
  copy_folder(folder, clean);
  const auto before = dump();
  bool half = false;
  for (int n = 5; n < 400 && !half; ++n) {
    copy_folder(clean, folder);
    {
      os::FaultEnv env;
      os::ScopedEnv use(env);
      open_tables();
      modify_code("SMITJ2");
      env.power_off_at(os::FaultEnv::Op::write, n, folder.string());
      try {
        na_save(app());
      } catch (const std::exception&) {
      }
      const bool struck = env.struck();
      app().tables.close_all();
      env.drop_unsynced();
      env.heal();
      if (!struck) break;
    }
    half = fs::exists(folder / kSaveJournalName) && dump() != before;
  }
  ASSERT_TRUE(half) << "no write left the tables half changed";
  const Date today = Date::from_ymd(2014, 6, 1);
  app().vars.set("m_date", today);
  s.keys("n");
  s.run([today](ui::App& a) { shell::main_menu(a, shell::areas(), [today] { return today; }); });
  app().tables.close_all();
  EXPECT_FALSE(fs::exists(folder / kSaveJournalName));
  EXPECT_EQ(dump(), before);
}

}  // namespace
}  // namespace krev::names
