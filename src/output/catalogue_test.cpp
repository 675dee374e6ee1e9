/*
 * Checks the catalogue against real tables in a home folder made for the test, and its pure helper
 * functions with literal values. The table tests start a Session, act through kr_fb2 or
 * install_catalogue, and then open kr_texts again with a Table of their own, so they compare what
 * reached the disk. The removal and age tests need no Session, because the functions they call get
 * their whole input as arguments.
 */
#include "output/catalogue.h"

#include <gtest/gtest.h>

#include "platform/os/files.h"
#include "platform/table/index.h"
#include "platform/table/table.h"
#include "platform/table/workareas.h"
#include "support/driver.h"
#include "platform/value/date_forms.h"

namespace krev::output {
namespace {

using test::Session;

// Strips the blanks that pad a field to its width, so that values compare with bare literals; an
// all-blank field such as a cleared hold mark comes back as "".
std::string field(table::Table& t, const char* n) {
  std::string v = t.get(n).text();
  while (!v.empty() && v.back() == ' ') v.pop_back();
  return v;
}

TEST(Catalogue, RegisteringAddsRefreshesUnmarksAndClearsTheHold) {
  Session s;
  s.enter_folder("Parvane");
  ui::App& app = s.app();
  // Selecting area 2 gives the last two checks something to prove: registering must put this area
  // back and leave no Tx open.
  app.tables.select(2);
  kr_fb2(app, "KrevNmm.TXT", "N&A write file");
  kr_fb2(app, "krevtmm.txt", "OLDs statistics");
  {
    // This table lives only to the end of the block, so it is closed before the next kr_fb2 call
    // opens the catalogue itself.
    table::Table t(catalogue_path(s.home()), false, "T");
    ASSERT_EQ(t.reccount(), 2u);
    t.go_to(1);
    EXPECT_EQ(field(t, "fdir"), "\\krev02\\parvane\\");
    EXPECT_EQ(field(t, "fname"), "krevnmm");
    EXPECT_EQ(field(t, "fext"), "txt");
    EXPECT_EQ(field(t, "ffont"), "N");
    EXPECT_EQ(field(t, "fhold"), "");
    EXPECT_EQ(field(t, "fdmmmy"), now_dmmmy(app));
    t.go_to(2);
    EXPECT_EQ(field(t, "fhold"), "H");
    // The user holds the first row and marks it for removal.
    t.go_to(1);
    t.replace("fhold", Value("H"));
    t.delete_record();
  }
  kr_fb2(app, "krevnmm.txt", "N&A write file again");
  table::Table t(catalogue_path(s.home()), false, "T");
  // The count stays at two because a registration with the same folder, name and extension reuses
  // its row, even one marked for removal.
  ASSERT_EQ(t.reccount(), 2u);
  t.go_to(1);
  EXPECT_FALSE(t.deleted());
  EXPECT_EQ(field(t, "fhold"), "");
  EXPECT_EQ(field(t, "fdesc"), "N&A write file again");
  // The same name in another folder is a row of its own; the caller's area stays selected.
  EXPECT_EQ(app.tables.selected(), 2);
  EXPECT_EQ(app.tables.find(kCatalogueAlias), nullptr);
}

TEST(Catalogue, RemovingARowDeletesOnlyFilesTheSystemWroteUnderThatName) {
  using V = std::vector<std::string>;
  // The two flags are passed straight on as the "still named" arguments of files_of_removed_row.
  // The order inside want matters, since vectors compare element by element: the row's own file
  // comes first, then the companions.
  struct Case { const char* name; const char* ext; bool file_named, name_named; V want; } cases[] = {
      {"krevnmm", "txt", false, false, {"krevnmm.txt", "krevnmm.dbf", "krevnmm.csv"}},
      {"krevntmm", "txt", false, false, {"krevntmm.txt", "krevntmm.dbf", "krevntmm.csv"}},
      // The spreadsheet exchange's text; the notes extract krevntx.dbf is a data table.
      {"krevntx", "csv", false, false, {"krevntx.csv"}},
      {"krevtel", "txt", false, false, {"krevtel.txt", "krevtel.csv"}},
      // The website files; the subscribers file's worksheet holds card numbers and goes too.
      {"krevK2W1", "txt", false, false, {"krevK2W1.txt", "krevK2W1.dbf", "krevK2W1.csv", "krevK2W1.xls"}},
      {"krevK2W2", "txt", false, false, {"krevK2W2.txt", "krevK2W2.dbf", "krevK2W2.csv"}},
      {"krevN&A", "txt", false, false, {"krevN&A.txt"}},
      {"ABCD1234", "prn", false, false, {"ABCD1234.prn"}},
      {"readme", "", false, false, {"readme"}},
      // Another unmarked row still names the file, or the name.
      {"krevnmm", "txt", true, false, {"krevnmm.dbf", "krevnmm.csv"}},
      {"krevnmm", "txt", false, true, {"krevnmm.txt"}},
      {"", "txt", false, false, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(files_of_removed_row(c.name, c.ext, c.file_named, c.name_named), c.want) << c.name;
}

TEST(Catalogue, AgesCountWholeHoursAndRowKinds) {
  Vars v;
  const Date today = Date::from_ymd(2014, 1, 22);
  // At hour 16 of the next day, 16:55 gives 24 + 16 - 16 = 24 and 17:00 gives 24 + 16 - 17 = 23.
  // Five minutes therefore decide whether a row reaches the 24 hours at which trimming marks it.
  EXPECT_EQ(row_age_hours(v, "21jan14", "16:55", today, 16), 24);
  EXPECT_EQ(row_age_hours(v, "21jan14", "17:00", today, 16), 23);
  EXPECT_EQ(row_age_hours(v, "22jan14", "09:59", today, 9), 0);
  // A row's date is one the program wrote, on or before today: it keeps its century whatever
  // the working date (here twelve years behind the clock, then ahead of it).
  Vars behind, ahead;
  behind.set("m_yymd", "20140122");
  ahead.set("m_yymd", "20900101");
  const Date later = Date::from_ymd(2026, 12, 27);
  EXPECT_EQ(row_age_hours(behind, "27dec26", "10:15", later, 10), 0);
  EXPECT_EQ(row_age_hours(behind, "26dec26", "10:15", later, 10), 24);
  EXPECT_EQ(row_age_hours(ahead, "21jan14", "16:55", today, 16), 24);
  EXPECT_EQ(row_age_hours(ahead, "22jan14", "09:59", today, 9), 0);
  EXPECT_TRUE(is_home_row("\\krev02\\"));
  EXPECT_FALSE(is_home_row("\\krev02\\parvane\\"));
  for (const char* n : {"kr_doc1b", "KR_USR8A", "kr_errs", "keep!me"}) EXPECT_TRUE(is_protected_name(n)) << n;
  EXPECT_FALSE(is_protected_name("krevnmm"));
  EXPECT_TRUE(is_user_document("8c   Mine"));
  EXPECT_FALSE(is_user_document("8g   Mine"));
  // The run of 48 line characters exceeds the 40 that make a divider, and the text before the run
  // does not matter.
  EXPECT_TRUE(is_divider("4 " + std::string(48, '\xC4')));
  EXPECT_TRUE(is_document_name("krev-na2.txt"));
  EXPECT_FALSE(is_document_name("krev-na1.txt"));
}

TEST(Catalogue, InstallationShipsRowsDocumentsAndTheIndexWithoutOverwriting) {
  Session s;
  // A document of the user's is put in place before the installation runs, to show that copying
  // skips names that already exist.
  os::write_atomic(s.home() / "kr_usr8a.txt", "mine\r\n");
  install_catalogue(s.home(), KREV_DATA_DIR);
  EXPECT_EQ(os::read_file(s.home() / "kr_usr8a.txt"), "mine\r\n");
  const std::string news = os::read_file(s.home() / "kr_doc1b.txt");
  EXPECT_NE(news.find("WHAT'S NEW, ETC\r\n"), std::string::npos);
  EXPECT_NE(os::read_file(s.home() / "kr_doc1a.txt").find('\xDA'), std::string::npos);  // code page 437
  auto header = table::Index::read_header(catalogue_index_path(s.home()));
  ASSERT_TRUE(header);
  EXPECT_FALSE(is_date_order_key(header->key));

  table::Table t(catalogue_path(s.home()), false, "T");
  t.open_index({catalogue_index_path(s.home()), "", false});
  std::vector<std::string> keys;
  // Walks in index order and keeps three characters of each key: the row kind and the first two of
  // the description. "Z4A" is thus a home row whose description starts with "4A".
  for (t.go_top(); !t.eof(); t.skip(1)) keys.push_back(t.current_key().substr(0, 3));
  ASSERT_GE(keys.size(), 10u);
  // The rows that every folder open looks for.
  for (const char* k : {"Z4 ", "Z4A", "Z4B", "Z8A", "Z1B"})
    EXPECT_NE(std::find(keys.begin(), keys.end(), k), keys.end()) << k;
  for (t.go_top(); !t.eof(); t.skip(1)) {
    const std::string name = field(t, "fname");
    // Dividers are rows without a document, so only the other rows must have a text file in the
    // home folder.
    if (!is_divider(t.get("fdesc").text())) {
      EXPECT_TRUE(fs::exists(s.home() / (name + ".txt"))) << name;
    }
  }
  // A second run changes nothing.
  install_catalogue(s.home(), KREV_DATA_DIR);
  // The catalogue is opened a second time under another alias while t is still open, and both must
  // count the same rows.
  EXPECT_EQ(table::Table(catalogue_path(s.home()), false, "U").reccount(), t.reccount());
}

TEST(Catalogue, DataFolderRowsComeFirstInBothOrders) {
  Session s;
  install_catalogue(s.home(), KREV_DATA_DIR);
  s.enter_folder("parvane");
  kr_fb2(s.app(), "zzz.txt", "Zebra list");
  // Each pass rebuilds the same index file with the other key, so the second pass also shows that
  // an existing index can be replaced.
  for (bool date : {false, true}) {
    table::Table t(catalogue_path(s.home()), true, "T");
    t.index_on(date ? catalogue_date_key() : catalogue_description_key(),
               catalogue_index_path(s.home()));
    EXPECT_EQ(is_date_order_key(t.index(1).key_text()), date);
    t.go_top();
    // The description begins with Z on purpose: the row still comes first because the leading "A"
    // of its key sorts before the "Z" of the home rows.
    EXPECT_EQ(field(t, "fname"), "zzz");
    const std::string key = t.current_key();
    if (date) {
      std::string want = "A" + krevyymd(s.app().vars, Value(field(t, "fdmmmy"))) + field(t, "fhhmm");
      // Kind, date and time make 1 + 8 + 5 = 14 characters; blanks fill the key up to 51, the
      // length of the description key (1 + 50).
      want.resize(51, ' ');
      EXPECT_EQ(key, want);
    }
    EXPECT_EQ(key.size(), 51u);
  }
}

}  // namespace
}  // namespace krev::output
