/*
 * Drives the table-open and file helpers through a test session with typed keys, against small
 * tables written to a data folder below the home folder. Folder holds the session and builds the
 * tables; the helpers mostly run inside the session's run, and the checks then read the work
 * areas, the screen, the bell count and the files. A table opened in one run stays open
 * afterwards, and several tests depend on that. When the typed keys give out while a helper still
 * waits for one, the run is expected to come back unfinished.
 */
#include "ui/tables.h"

#include <gtest/gtest.h>

#include "platform/os/files.h"
#include "platform/table/dbf.h"
#include "platform/table/table.h"
#include "ui/quit.h"
#include "support/driver.h"

namespace krev::ui {
namespace {

using table::DbfFile;
using table::Table;

// Names come back as written, with no extension added and no path resolved, and the index names
// keep their order. The two words count in any case and extra blanks fall away: "krevtr   INDEX
// krevtr   ALIAS   Tr  " gives the index krevtr and the alias Tr.
TEST(OpenText, TakesApartTableIndexesAndAlias) {
  struct Case { const char* text; const char* table; std::vector<std::string> indexes; const char* alias; bool has; };
  const Case cases[] = {
      {"..\\krevctry index ..\\krevctry, ..\\krevcn alias Ctry", "..\\krevctry", {"..\\krevctry", "..\\krevcn"}, "Ctry", true},
      {"krevN&A index krevN&A1, krevN&A2, krevN&A3 alias Na", "krevN&A", {"krevN&A1", "krevN&A2", "krevN&A3"}, "Na", true},
      {"krevtr   INDEX   krevtr   ALIAS   Tr  ", "krevtr", {"krevtr"}, "Tr", true},
      {"\\krev02\\kr_texts.dbf alias Tx1", "\\krev02\\kr_texts.dbf", {}, "Tx1", true},
      {"kr_lbxs alias Lbx", "kr_lbxs", {}, "Lbx", true},
      {"kr_lbxs", "kr_lbxs", {}, "", false},
      {"myindexes alias X", "myindexes", {}, "X", true},  // "index" only as a word
  };
  for (const auto& c : cases) {
    OpenText o = parse_open_text(c.text);
    EXPECT_EQ(o.table, c.table) << c.text;
    EXPECT_EQ(o.indexes, c.indexes) << c.text;
    EXPECT_EQ(o.alias, c.alias) << c.text;
    EXPECT_EQ(o.has_alias, c.has) << c.text;
  }
}

// The data folder is current here, so one ".." reaches the home folder and a second one leaves it.
// The third bad name goes up, down again and then up twice, which shows that the whole path is
// judged and not just its beginning. A name with its own extension, such as kr_errs.txt, does not
// get ".dbf" added.
TEST(KrPath, ResolvesInsideTheHomeFolderAndRefusesTheRest) {
  test::Session s;
  auto data = s.enter_folder("Parvane");
  App& app = s.app();
  EXPECT_EQ(kr_path(app, "krevN&A", ".dbf"), data / "krevN&A.dbf");
  EXPECT_EQ(kr_path(app, "..\\krevctry", ".dbf"), s.home() / "krevctry.dbf");
  EXPECT_EQ(kr_path(app, "\\krev02\\kr_texts.dbf", ".dbf"), s.home() / "kr_texts.dbf");
  EXPECT_EQ(kr_path(app, "kr_errs.txt", ".dbf"), data / "kr_errs.txt");
  for (const char* bad : {"..\\..\\x", "../../etc/passwd", "..\\Parvane\\..\\..\\x", "\\krev02\\..\\..\\y", ""})
    EXPECT_THROW(kr_path(app, bad), NameRefused) << bad;
}

// The session must stay declared before the data folder, whose initialiser calls it.
struct Folder {
  test::Session s;
  fs::path data = s.enter_folder("Parvane");
  // N is numbered from 1 in the order of CODES, so it equals the record number. The table is open
  // exclusively only inside this method; it has to be closed again before a test can open it
  // through kr_use.
  void table(const std::string& name, const std::vector<std::string>& codes, const std::string& index = "") {
    DbfFile::create(data / (name + ".dbf"), {{"CODE", 'C', 6, 0}, {"N", 'N', 3, 0}});
    Table t(data / (name + ".dbf"), true, "X");
    int n = 0;
    for (const auto& c : codes) t.append({{"code", Value(c)}, {"n", Value(++n)}});
    if (!index.empty()) t.index_on("code", data / (index + ".idx"));
  }
};

// Whether an open table is reopened depends on the mode asked for against the default mode, not on
// the table's own mode. With an exclusive default, "EX" leaves the shared table shared, while no
// mode at all means shared and reopens it; with a shared default, "on" reopens it exclusively.
TEST(KrUse, OpensSelectsAndReopensOnlyForAnotherMode) {
  Folder f;
  f.table("krevctry", {"NZ", "AU", "GB"}, "krevctry");
  App& app = f.s.app();
  auto r = f.s.run([](App& app) {
    kr_use(app, "krevctry index krevctry alias Ctry", "Shr");
    EXPECT_FALSE(app.tables.current()->exclusive());
    EXPECT_EQ(app.tables.current()->get("code").text(), "AU    ");
    EXPECT_TRUE(app.tables.exclusive_default());  // left as it was
    // Moves off AU to GB, so that finding AU again after the next kr_use proves that it went back
    // to the first record.
    app.tables.current()->skip();
    // Exclusive asked while the default is exclusive: not reopened, moved to the first record.
    kr_use(app, "krevctry index krevctry alias Ctry", "EX");
    EXPECT_FALSE(app.tables.current()->exclusive());
    EXPECT_EQ(app.tables.current()->get("code").text(), "AU    ");
    // Shared asked while the default is exclusive: reopened shared in the same work area.
    app.tables.current()->set_filter("code = \"N\"");
    int area = app.tables.selected();
    kr_use(app, "krevctry index krevctry alias Ctry");
    EXPECT_EQ(app.tables.selected(), area);
    // The filter set above is gone, which shows that the table really was reopened and not just
    // repositioned.
    EXPECT_EQ(app.tables.current()->filter(), "");
    app.tables.set_exclusive_default(false);
    kr_use(app, "krevctry index krevctry alias Ctry", "on");  // mode differs from the default
    EXPECT_TRUE(app.tables.current()->exclusive());
    app.tables.set_exclusive_default(true);
  });
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(f.s.bells(), 0);
  EXPECT_NE(app.tables.find("ctry"), nullptr);
}

TEST(KrUse, ABusyTableIsRetriedAfterTheCountdown) {
  Folder f;
  f.table("krevnt", {"A"});
  // Held exclusively, so even the shared open below is refused.
  auto blocker = std::make_unique<Table>(f.data / "krevnt.dbf", true, "Other");
  int bells = 0;
  f.s.app().ring_bell = [&](App&) {
    ++bells;
    if (bells == 2) blocker.reset();  // the other user lets go during the second wait
  };
  // One {NoKey} for each second shown, 4 down to 0. Nothing is left to answer the message that
  // follows, so the run stays unfinished after a single bell.
  f.s.keys("{NoKey}{NoKey}{NoKey}{NoKey}{NoKey}");
  auto r = f.s.run([](App& app) { kr_use(app, "krevnt alias Nt", "Shr"); });
  EXPECT_FALSE(r.finished);
  EXPECT_TRUE(f.s.contains("File krevnt alias Nt busy/missing.  Any key to retry or Esc."));
  EXPECT_TRUE(f.s.showed("Please wait 4 seconds."));
  EXPECT_TRUE(f.s.showed("Please wait 0 seconds."));
  EXPECT_EQ(bells, 1);
  // A key retries; still busy: another round, shortened by keys; then it opens.
  f.s.keys("x12345x");
  r = f.s.run([](App& app) { kr_use(app, "krevnt alias Nt", "Shr"); });
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(bells, 2);
  ASSERT_NE(f.s.app().tables.find("nt"), nullptr);
}

TEST(KrUse, EscEndsTheProgramLeavingTheMarkerAndNoAliasQuits) {
  Folder f;
  os::write_atomic(f.s.home() / "kr_in.use", "x");
  // The five letters are used up by the five steps of the countdown, and Esc then answers the
  // message. CODE starts at -1, so the 0 checked below can only come from the caught ProgramEnd.
  f.s.keys("abcde{Esc}");
  int code = -1;
  auto r = f.s.run([&](App& app) {
    try {
      kr_use(app, "krevmissing alias M");
    } catch (const ProgramEnd& e) {
      code = e.code;
    }
  });
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(fs::exists(f.s.home() / "kr_in.use"));
  f.s.keys("x");
  bool ended = false;
  f.s.run([&](App& app) {
    try {
      kr_use(app, "krevnt index krevnt");
    } catch (const ProgramEnd&) {
      ended = true;
    }
  });
  EXPECT_TRUE(ended);
  EXPECT_TRUE(f.s.showed("Kr_use alias error."));
}

// The list holds aliases and not table names: table t2 is open under the alias T3, so "T1, T2"
// closes T1 alone, and the unknown T2 is passed over.
TEST(KrClose, ClosesListedAliasesOrAll) {
  Folder f;
  f.table("t1", {"A"});
  f.table("t2", {"B"});
  App& app = f.s.app();
  f.s.run([](App& app) {
    kr_use(app, "t1 alias T1");
    kr_use(app, "t2 alias T3");
    kr_close(app, "T1, T2");
    EXPECT_EQ(app.tables.find("t1"), nullptr);
    EXPECT_NE(app.tables.find("t3"), nullptr);
    EXPECT_EQ(app.tables.current(), nullptr);  // an unused area
    kr_close(app);
    EXPECT_EQ(app.tables.find("t3"), nullptr);
  });
  EXPECT_EQ(app.tables.selected(), 1);
}

// Blanks and commas both separate names. The extra endings are added to the name as given and do
// not replace its own, so deleting kr_errs.txt leaves kr_errs.dbf alone.
TEST(KrFdel, DeletesNamesWithTheirTableFilesOnly) {
  Folder f;
  for (const char* n : {"temp1.dbf", "temp1.idx", "temp1.fpt", "temp2.dbf", "temp2.idx", "kr_errs.txt",
                        "kr_errs.dbf", "krevsub.xls", "krevsub.csv"})
    os::write_atomic(f.data / n, "x");
  f.s.run([](App& app) { kr_fdel(app, "temp1 temp2, kr_errs.txt"); });
  for (const char* gone : {"temp1.dbf", "temp1.idx", "temp1.fpt", "temp2.dbf", "temp2.idx", "kr_errs.txt"})
    EXPECT_FALSE(fs::exists(f.data / gone)) << gone;
  EXPECT_TRUE(fs::exists(f.data / "kr_errs.dbf"));
  EXPECT_TRUE(fs::exists(f.data / "krevsub.xls"));
  // A table open in a work area is asked for until it is closed.
  f.table("temp3", {"A"});
  f.s.keys("x");
  auto r = f.s.run([](App& app) {
    kr_use(app, "temp3 alias T3");
    // Selecting another area does not close temp3. The single key answers the first request, the
    // file is still open, and the run ends unfinished at the next one.
    app.tables.select(0);
    kr_fdel(app, "temp3");
  });
  EXPECT_FALSE(r.finished);
  EXPECT_TRUE(f.s.showed("The file temp3.dbf needs to be")) << f.s.dump();
  EXPECT_TRUE(fs::exists(f.data / "temp3.dbf"));
  EXPECT_THROW(kr_fdel(f.s.app(), "..\\..\\etc\\passwd"), NameRefused);
}

// Records 2 (B) and 3 (A) are deleted, leaving D with N 1 and C with N 4. C comes first by code
// but D by N and by record number, so landing on C proves that the first index still gives the
// order after the pack.
TEST(KrPack, SharedTableStaysSharedWithItsIndexesAndFilter) {
  Folder f;
  f.table("krevpa", {"D", "B", "A", "C"}, "krevpa");
  {
    Table t(f.data / "krevpa.dbf", true, "X");
    t.index_on("n", f.data / "krevpa2.idx");
    t.go_to(2);
    t.delete_record();
    t.go_to(3);
    t.delete_record();
  }
  f.s.run([](App& app) {
    kr_use(app, "krevpa index krevpa, krevpa2 alias Pa", "Shr");
    app.tables.current()->set_filter("n > 0");
    kr_pack(app);
    Table* t = app.tables.current();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->alias(), "Pa");
    EXPECT_FALSE(t->exclusive());
    EXPECT_EQ(t->index_count(), 2);
    EXPECT_EQ(t->filter(), "n > 0");
    EXPECT_EQ(t->reccount(), 2u);
    EXPECT_EQ(t->get("code").text(), "C     ");  // the first record in the first index's order
  });
  // Another user holding it shared: the pack fails and the table stays open as it was.
  Table other(f.data / "krevpa.dbf", false, "Other");
  // Pa is still open, shared, from the run before. The pack needs it exclusively, which the other
  // shared user prevents, so kr_pack must put the shared table back before the exception leaves
  // it.
  f.s.run([](App& app) {
    EXPECT_THROW(kr_pack(app), table::TableBusy);
    ASSERT_NE(app.tables.find("pa"), nullptr);
    EXPECT_FALSE(app.tables.find("pa")->exclusive());
  });
}

TEST(NearestKey, KrevseekShortensTheKeyAndKrFndFallsBack) {
  Folder f;
  f.table("codes", {"PAUL.A", "SMIT.J", "SMAL.B", "BROW.C", "JONE.D", "SMIT.K", "WOOD.Z"}, "codes");
  {
    Table t(f.data / "codes.dbf", true, "X");
    t.go_to(2);  // SMIT.J
    t.delete_record();
  }
  App& app = f.s.app();
  f.s.run([](App& app) { kr_use(app, "codes index codes alias C"); });
  Table* t = app.tables.current();
  struct Case { const char* key; const char* ldel; const char* lands; const char* key_after; };
  // In index order the codes are BROW.C, JONE.D, PAUL.A, SMAL.B, SMIT.J, SMIT.K, WOOD.Z. SMYTHE is
  // cut to SMYTH, SMYT, SMY and then SM, which finds SMAL.B; QQQ is cut to Q, which steps down to
  // P and finds PAUL.A.
  const Case fnd[] = {
      {"SMYTHE", "", "SMAL.B", "SM"},    // the first code beginning with SM
      {"QQQ", "", "PAUL.A", "P"},        // no Q: the nearest lower initial
      {"ZZZZ", "", "WOOD.Z", "WOOD.Z"},  // after the last code: the last code
      {"SMYTHE", "", "SMAL.B", "SM"},
      {"  SMIT.J ", "", "SMIT.K", "SMIT.J"},  // marked for deletion: the next unmarked
      {"SMIT.J", "*", "SMIT.J", "SMIT.J"},
      {"!", "", "BROW.C", " "},          // nothing before "!": the first record
  };
  for (const auto& c : fnd) {
    std::string key = c.key;
    kr_fnd(app, c.ldel, key);
    EXPECT_EQ(t->get("code").text(), c.lands) << c.key;
    EXPECT_EQ(key, c.key_after) << c.key;
  }
  // Deleted last record: to the last record.
  t->go_bottom();
  t->delete_record();
  std::string key = "WOOD";
  kr_fnd(app, "", key);
  EXPECT_EQ(t->get("code").text(), "WOOD.Z");
  std::string zz = "ZZ";
  // Unlike kr_fnd, krevseek does not turn a key beyond the last one into the last key: it only
  // shortens it, and when nothing is left it goes to the first record.
  krevseek(app, zz);
  EXPECT_EQ(t->get("code").text(), "BROW.C");  // no Z at all: the first record
  std::string jo = "JOX";
  krevseek(app, jo);
  EXPECT_EQ(jo, "JO");
  EXPECT_EQ(t->get("code").text(), "JONE.D");
}

}  // namespace
}  // namespace krev::ui
