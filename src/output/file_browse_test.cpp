#include "output/file_browse.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include "platform/keys/keys.h"
#include "platform/os/files.h"
#include "platform/table/table.h"
#include "platform/table/workareas.h"
#include "support/driver.h"
#include "output/catalogue.h"
#include "platform/value/date_forms.h"
#include "ui/error_handler.h"

namespace krev::output {
namespace {

using test::Session;

// An installed home folder with the data folder parvane current; rows can be given any age.
struct BrowseTest : ::testing::Test {
  Session s;
  fs::path folder;
  BrowseTest() {
    const std::string sock = (s.home().parent_path() / "nobody.sock").string();
    cupsSetServer(sock.c_str());
    install_catalogue(s.home(), KREV_DATA_DIR);
    folder = s.enter_folder("parvane");
    // Today as the working date: two-digit years of the rows are read by its century.
    app().vars.set("m_dmmy", now_dmmmy(app()));
    app().vars.set("m_yymd", krevyymd(app().vars, Value(now_dmmmy(app()))));
    app().vars.set("m_dow", "Today");
  }
  ~BrowseTest() override { cupsSetServer(nullptr); }
  ui::App& app() { return s.app(); }

  void file(const std::string& name, const std::string& text = "x\r\n") {
    os::write_atomic(folder / name, text);
  }
  // A row of the folder for NAME.EXT written HOURS ago, HOLD "H" or "".
  void row(const std::string& name, const std::string& ext, int hours, const std::string& hold = "",
           const std::string& desc = "") {
    std::time_t t = std::time(nullptr) - hours * 3600;
    std::tm tm{};
    localtime_r(&t, &tm);
    char hhmm[8];
    std::snprintf(hhmm, sizeof hhmm, "%02d:%02d", tm.tm_hour, tm.tm_min);
    const Date d = Date::from_ymd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    ensure_catalogue(s.home());
    table::Table tab(catalogue_path(s.home()), false, "T");
    tab.open_index({catalogue_index_path(s.home()), "", false});
    tab.append({{"fdir", Value("\\krev02\\parvane\\")}, {"fname", Value(name)}, {"fext", Value(ext)},
                {"fdesc", Value(desc.empty() ? name + " " + ext : desc)},
                {"fdmmmy", Value(kr_dmmmy(app().vars, Value(d)))}, {"fhhmm", Value(std::string(hhmm))},
                {"ffont", Value("C")}, {"fhold", Value(hold)}});
    tab.close();
  }
  // The folder's rows as name.ext with "*" for a marked one and "H" for a held one.
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    table::Table t(catalogue_path(s.home()), false, "T2");
    for (uint32_t r = 1; r <= t.reccount(); ++r) {
      t.go_to(r);
      std::string d = t.get("fdir").text();
      if (d.find("parvane") == std::string::npos) continue;
      auto f = [&](const char* n) {
        std::string v = t.get(n).text();
        while (!v.empty() && v.back() == ' ') v.pop_back();
        return v;
      };
      out.push_back(std::string(t.deleted() ? "*" : "") + f("fname") + "." + f("fext") +
                    (f("fhold") == "H" ? " H" : ""));
    }
    return out;
  }
  // Starts file browsing and leaves it at once.
  void browse(const std::string& keys = "") {
    s.keys(keys + "x");
    auto r = s.run([](ui::App& a) { kr_fb1(a); });
    ASSERT_TRUE(r.finished) << s.dump();
    app().tables.close_all();
  }
  bool exists(const std::string& n) { return fs::exists(folder / n); }
};

TEST_F(BrowseTest, StartingSyncsTheCatalogueWithTheFolder) {
  file("byhand.TXT");
  file("notes.csv");
  file("other.xls");
  file("kept.prn");
  row("kept", "prn", 1);
  row("kept", "prn", 1);   // a second row for the same file
  row("gone", "txt", 1);   // its file is not there
  browse();
  EXPECT_EQ(rows(), (std::vector<std::string>{"kept.prn", "byhand.txt H", "notes.csv H"}));
  EXPECT_TRUE(exists("kept.prn"));  // the first row still names it
  EXPECT_TRUE(s.showed("Unknown"));
  EXPECT_TRUE(s.showed("File-browsing"));
}

TEST_F(BrowseTest, TrimmingRemovesOldOutputUnlessHeldOrProtected) {
  for (const char* n : {"old.prn", "young.prn", "held.prn", "keep!.prn", "kr_usr9z.txt"}) file(n);
  row("old", "prn", 25);
  row("young", "prn", 2);
  row("held", "prn", 30, "H");
  row("keep!", "prn", 48);
  row("kr_usr9z", "txt", 48);
  browse();
  EXPECT_FALSE(exists("old.prn"));
  for (const char* n : {"young.prn", "held.prn", "keep!.prn", "kr_usr9z.txt"}) EXPECT_TRUE(exists(n)) << n;
  EXPECT_EQ(rows(), (std::vector<std::string>{"young.prn", "held.prn H", "keep!.prn", "kr_usr9z.txt"}));
}

// Bringing the catalogue into step and trimming it are long work: an Esc typed ahead opens the
// Escape window between two rows; any key resumes, G leaves for the main menu, and the next
// file browsing finishes the work.
TEST_F(BrowseTest, EscapeBreaksIntoTrimmingBetweenTwoRows) {
  for (const char* n : {"old1.prn", "old2.prn"}) file(n);
  row("old1", "prn", 25);
  row("old2", "prn", 26);
  app().kb.arm_escape(true);
  browse("{Esc}z");
  EXPECT_TRUE(s.showed("You just pressed escape."));
  EXPECT_FALSE(exists("old1.prn"));
  EXPECT_FALSE(exists("old2.prn"));

  file("old3.prn");
  row("old3", "prn", 27);
  app().kb.arm_escape(true);
  s.keys("{Esc}G");
  bool to_menu = false;
  s.run([&](ui::App& a) {
    try {
      kr_fb1(a);
    } catch (const ui::GoToMainMenu&) {
      to_menu = true;
    }
  });
  EXPECT_TRUE(to_menu) << s.dump();
  app().tables.close_all();
  app().kb.arm_escape(false);
  browse();
  EXPECT_FALSE(exists("old3.prn"));
  EXPECT_EQ(rows(), std::vector<std::string>{});
}

TEST_F(BrowseTest, ARemovedRowTakesOnlyTheSystemsOwnFilesOfItsName) {
  // (A krevnmm.csv of its own would be listed, held, and keep the name's other files.)
  for (const char* n : {"krevnmm.txt", "krevnmm.dbf", "krevnmm.xls", "krevntx.csv", "krevntx.dbf",
                        "krevntx.idx", "krevN&A.txt", "krevN&A.dbf"})
    file(n);
  row("krevnmm", "txt", 30);
  row("krevntx", "csv", 30);
  row("krevn&a", "txt", 30);
  browse();
  for (const char* n : {"krevnmm.txt", "krevnmm.dbf", "krevntx.csv", "krevN&A.txt"})
    EXPECT_FALSE(exists(n)) << n;
  for (const char* n : {"krevnmm.xls", "krevntx.dbf", "krevntx.idx", "krevN&A.dbf"}) EXPECT_TRUE(exists(n)) << n;
}

TEST_F(BrowseTest, LongNamesAreListedWholeAndNeverCutIntoAnothersName) {
  file("averyverylongreportname.txt");
  file("averyver.txt");
  row("averyver", "txt", 30);  // old: removed, with its own file only
  browse();
  EXPECT_TRUE(exists("averyverylongreportname.txt"));
  EXPECT_FALSE(exists("averyver.txt"));
  EXPECT_EQ(rows(), (std::vector<std::string>{"averyverylongreportname.txt H"}));
  // The short name comes back by hand: unheld (the highlight moves on past the divider to the
  // first document), marked and trimmed, it goes alone.
  file("averyver.txt");
  browse("{Down}H{Up}DT");
  EXPECT_TRUE(exists("averyverylongreportname.txt"));

  EXPECT_FALSE(exists("averyver.txt"));
  EXPECT_TRUE(s.showed("averyverylong"));
}

TEST_F(BrowseTest, KeysMarkHoldDescribeAndSwitchTheOrder) {
  file("a.prn");
  file("b.prn");
  row("a", "prn", 1, "", "Alpha report");
  row("b", "prn", 1, "", "Beta report");
  // D marks the first row; the next start of file browsing removes it with its file.
  browse("D");
  EXPECT_EQ(rows(), (std::vector<std::string>{"*a.prn", "b.prn"}));
  EXPECT_TRUE(s.showed("DAlpha report"));
  browse();
  EXPECT_FALSE(exists("a.prn"));
  EXPECT_EQ(rows(), (std::vector<std::string>{"b.prn"}));
  // D then T removes at once; H holds.
  file("c.prn");
  row("c", "prn", 1, "", "Gamma report");
  browse("{Down}DT");
  EXPECT_FALSE(exists("c.prn"));
  browse("H");
  EXPECT_EQ(rows(), (std::vector<std::string>{"b.prn H"}));

  // R: a description of exactly 50 characters is accepted and holds the row.
  file("c.prn");
  row("c", "prn", 1, "", "Gamma report");
  const std::string fifty(50, 'Q');
  browse("{Down}R{Ctrl-Y}" + fifty + "{Enter}");
  EXPECT_EQ(rows().back(), "c.prn H");
  EXPECT_TRUE(s.showed(fifty));
  // One beginning with a blank is refused with the message and the bell.
  const int bells = s.bells();
  browse("R{Ctrl-Y} lead{Enter}{Enter}");
  EXPECT_TRUE(s.showed("New name is not acceptable."));
  EXPECT_GT(s.bells(), bells);

  // Left switches to the date order: the index key names the date.
  browse("{Left}");
  EXPECT_TRUE(is_date_order_key(table::Index::read_header(catalogue_index_path(s.home()))->key));
  browse("{Right}");
  EXPECT_FALSE(is_date_order_key(table::Index::read_header(catalogue_index_path(s.home()))->key));
}

TEST_F(BrowseTest, ViewingTheWhatsNewDocumentSetsTheFlagAndDividersAreStepped) {
  app().vars.set("m_wn", Value(false));
  // The folder has no rows: the home documents start the list after the divider of section 1.
  s.keys("{Enter}{Esc}x");
  auto r = s.run([](ui::App& a) { kr_fb1(a); });
  ASSERT_TRUE(r.finished) << s.dump();
  // The first row highlighted is the first document, not its divider; Down then lands on the
  // what's-new document.
  EXPECT_FALSE(app().vars.logical("m_wn"));
  app().tables.close_all();
  s.keys("{Down}{Enter}{Esc}x");
  r = s.run([](ui::App& a) { kr_fb1(a); });
  ASSERT_TRUE(r.finished) << s.dump();
  EXPECT_TRUE(app().vars.logical("m_wn"));
  EXPECT_TRUE(s.showed("KREV: WHAT'S NEW, ETC"));
}

TEST_F(BrowseTest, TheUsersOwnDocumentsAreEditedAndKeepTheirSectionInANewName) {
  // Down to the first user document: past the sections' documents and dividers.
  std::string down;
  for (int i = 0; i < 7; ++i) down += "{Down}";
  s.keys(down + "E{End} added{Ctrl-W}R{Ctrl-Y}My letters{Enter}x");
  auto r = s.run([](ui::App& a) { kr_fb1(a); });
  ASSERT_TRUE(r.finished) << s.dump();
  EXPECT_NE(os::read_file(s.home() / "kr_usr8a.txt").find("YOUR OWN DOCUMENT 8a added\r\n"),
            std::string::npos);
  app().tables.close_all();
  table::Table t(catalogue_path(s.home()), false, "T");
  bool found = false;
  for (uint32_t n = 1; n <= t.reccount(); ++n) {
    t.go_to(n);
    if (t.get("fname").text().rfind("kr_usr8a", 0) == 0) {
      EXPECT_EQ(t.get("fdesc").text().substr(0, 15), "8a   My letters");
      found = true;
    }
  }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace krev::output
