/*
 * Scripts keystrokes into a test session, runs the F2 dispatcher and checks what it typed, showed
 * or rang. Queued keys are consumed by the run that follows, so a script is always set before its
 * run. Some tests edit a real form field with F2 bound and read the variable back; others set the
 * field name and call kr_help2 directly, which leaves the last window on screen for checking when
 * the keys run out. One fixture supplies the home and data folders, and a second builds on it with
 * a phone formats table. The first tests need no session and check the pure helpers.
 */
#include "shell/kr_help2.h"

#include <gtest/gtest.h>

#include <fstream>

#include "names/na_table.h"
#include "platform/keycodes/key_codes.h"
#include "platform/os/files.h"
#include "platform/table/dbf.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "reference/reference_tables.h"
#include "shell/hooks.h"
#include "transactions/records.h"
#include "support/driver.h"
#include "ui/fields.h"
#include "ui/lookup_list.h"

namespace krev::shell {
namespace {

using table::Table;

// The member-code words are looked for anywhere in the name before its ending counts: malias2
// gives MCD, not AS2. The padded "  mccode " gives ODE, which shows that blanks are trimmed first
// and that MCCODE, with its double C, does not contain MCODE.
TEST(F2Group, TheFieldsLastThreeLettersOrAMemberCode) {
  struct Case {
    const char* field;
    const char* context;
    const char* group;
  } cases[] = {
      {"s_lab_lbx", "", "LBX"},   {"mmcode", "", "MCD"},     {"malias2", "", "MCD"},   {"n_patron", "", "MCD"},
      {"pa_via", "", "MCD"},      {"m_sender", "", "MCD"},   {"s_dmmy", "", "MMY"},    {"fr_dmmy", "", "MMY"},
      {"m_im_dmy", "", "DMY"},    {"w_crd_mmy", "", "MMY"},  {"n_amt", "", "AMT"},     {"new_rate", "", "ATE"},
      {"mstate", "", "ATE"},      {"n_sub", "", "SUB"},      {"wcomm3b", "", "M3B"},   {"w_commb", "", "MMB"},
      {"", "COMMS", "MMB"},       {"", "comms ", "MMB"},     {"", "N&A", ""},          {"lpar", "TR", "PAR"},
      {"  mccode ", "", "ODE"},
  };
  // The field and context are printed on a failure, since one assertion serves the whole table and
  // would not otherwise say which row broke.
  for (const Case& c : cases) EXPECT_EQ(f2_group(c.field, c.context), c.group) << c.field << "|" << c.context;
}

// The answer depends on the position as well as the name: lpar on row 24 needs Home alone from
// column 1, but Home and End from column 61. A field that is not a condition field gets no keys,
// so nothing moves its cursor.
TEST(F2Group, CursorBackIntoTheConditionFields) {
  // Each key is one character, so a run of keys compares as plain text: Home and 65 right arrows
  // make a string of 66 characters.
  const std::string home(1, static_cast<char>(keys::kHome)), end(1, static_cast<char>(keys::kEnd));
  const char right = static_cast<char>(keys::kRight);
  EXPECT_EQ(cursor_back_keys("minc", 7, 20), home + std::string(65, right));
  EXPECT_EQ(cursor_back_keys("lpar", 24, 1), home);
  EXPECT_EQ(cursor_back_keys("lpar", 24, 61), home + end);
  EXPECT_EQ(cursor_back_keys("mseq", 11, 16), home + std::string(61, right));
  EXPECT_EQ(cursor_back_keys("mtit", 3, 80), home + end);
  EXPECT_EQ(cursor_back_keys("mname", 3, 20), "");
}

// The dispatcher as the running program has it, over a home folder with the reference tables
// and a data folder.
struct Dispatcher : ::testing::Test {
  test::Session s;
  fs::path folder;
  Dispatcher() {
    reference::install_reference_tables(s.home(), KREV_DATA_DIR);
    folder = s.enter_folder("Parvane");
    // Kept in a named variable because the loop walks something obtained from it; looping over a
    // temporary's contents could leave a dangling reference before C++23.
    const Vars working = test::working_vars("20140601");
    for (const auto& [k, v] : working.all()) app().vars.set(k, v);
    install_program_hooks(app());
  }
  ui::App& app() { return s.app(); }
  // Edits the variable VAR of app.vars in a one-field form with F2 bound to the dispatcher (the
  // context word CONTEXT), under the module MODULE; answers the variable afterwards.
  Value edit(const std::string& var, const std::string& keys, const std::string& context = "",
             const std::string& picture = "", double col = 1) {
    // Queue the keys before the run, because form.read() inside it takes its input from them.
    s.keys(keys);
    s.run([&](ui::App& a) {
      // krevtest has no direct look-up of its own, so in these edits the field's group decides
      // what F2 does.
      ui::ModuleScope scope(a, "krevtest");
      ui::bind_f2_with_context(a, context);
      ui::Form form(a);
      form.var(10, col, var, picture);
      form.read();
    });
    return app().vars.get(var);
  }
};

// The typed result follows the field's pattern. Five Rights take 15oct97 to 20oct97; with a
// month-and-year field five Downs are enough to cross from October into November, and nov97 comes
// back without a day.
TEST_F(Dispatcher, ADateFieldOpensTheCalendarAndTypesTheDateInItsPattern) {
  app().vars.set("s_dmmy", "15oct97");
  EXPECT_EQ(edit("s_dmmy", "{F2}{Right}{Right}{Right}{Right}{Right}{Enter}").text(), "20oct97");
  app().vars.set("s_dmmy", "15oct97");
  EXPECT_EQ(edit("s_dmmy", "{F2}{Right}{Esc}").text(), "15oct97") << "Esc types the old date back";
  app().vars.set("w_crd_mmy", "oct97");
  EXPECT_EQ(edit("w_crd_mmy", "{F2}{Down}{Down}{Down}{Down}{Down}{Enter}").text(), "nov97");
}

// BAKER1 fills the six-character field, so the first script ends with the choice. After Esc
// nothing is typed, and a further Enter has to leave the field.
TEST_F(Dispatcher, AMemberCodeFieldOpensTheMemberListAndTypesTheCode) {
  names::create_na_table(folder);
  {
    // Opened exclusively (true), so the enclosing block matters: it ends the handle's life before
    // the look-up needs the table.
    Table t(folder / "krevN&A.dbf", true, "N");
    for (const char* m : {"ADAMS1", "BAKER1"}) {
      names::NaRecord rec;
      rec.mcode = m;
      rec.aok = "Y";
      names::append_na(t, rec.fitted());
    }
  }
  app().vars.set("n_patron", "ADAMS1");
  EXPECT_EQ(edit("n_patron", "{F2}{Down}{Enter}").text(), "BAKER1");
  app().vars.set("n_patron", "ADAMS1");
  EXPECT_EQ(edit("n_patron", "{F2}{Down}{Esc}{Enter}").text(), "ADAMS1") << "Esc types nothing";
  // A field too narrow for the code: told why, nothing typed, nothing spilt into the next field.
  app().vars.set("n_patron", "ADA");
  // The field is as wide as its value, three characters against the six of BAKER1. The x answers
  // the message and must not land in the field, which the unchanged ADA confirms.
  EXPECT_EQ(edit("n_patron", "{F2}{Down}{Enter}x{Enter}").text(), "ADA");
  EXPECT_TRUE(s.showed("\"BAKER1\" is longer than the")) << s.dump();
}

// Both names end in ATE, so the group cannot tell them apart; the value's type does. n_rate holds
// a number and gets the calculator, while mstate holds text and falls through to the pop-up.
TEST_F(Dispatcher, AnAmountFieldOpensTheCalculatorButACharacterFieldThePopUp) {
  app().vars.set("n_rate", 10.0);
  EXPECT_DOUBLE_EQ(edit("n_rate", "{F2}12.5+{Enter}x{Enter}", "", "9999999.99").number(), 12.5);
  app().vars.set("mstate", "VIC");
  // kr_help2 is called directly below, so this F2 is not what opens the pop-up: it is read inside
  // it, where F2 rings the bell.
  s.keys("{F2}");
  s.run([&](ui::App& a) {
    a.field_name = "mstate";
    kr_help2(a, "");
  });
  EXPECT_TRUE(s.contains("F2 LookUp/Calculate")) << s.dump();
  EXPECT_TRUE(s.contains("Calendar"));
  EXPECT_FALSE(s.contains("Content"));
}

TEST_F(Dispatcher, ThePopUpOffersContentOnConditionFieldsAndImportsWhereTheirIndexesExist) {
  // The entries are compared with their padding: each is 13 characters, the length of "Sub-tot &
  // Seq". The context word matters as much as the field, since lpar without one loses Content.
  EXPECT_EQ(f2_popup_entries(app(), "lpar", "N&A"), (std::vector<std::string>{"Content      ", "Calendar     ", "Calculator   "}));
  EXPECT_EQ(f2_popup_entries(app(), "mseq", "PA"), (std::vector<std::string>{"Sub-tot & Seq", "Calendar     ", "Calculator   "}));
  EXPECT_EQ(f2_popup_entries(app(), "lpar", ""), (std::vector<std::string>{"Calendar     ", "Calculator   "}));
  // Only the presence of the index files counts here, so any content will do. Each temporary
  // stream closes at the end of its statement, so the file is on disk before the entries are
  // built.
  std::ofstream(folder / "krevnai.idx") << "x";
  std::ofstream(folder / "krevtri.idx") << "x";
  EXPECT_EQ(f2_popup_entries(app(), "m_im_what", ""),
            (std::vector<std::string>{"Import N&As  ", "Import TRANs ", "Calendar     ", "Calculator   "}));
  // The index files still exist at this point; the field name alone keeps the import entries away.
  EXPECT_EQ(f2_popup_entries(app(), "m_im_ex", ""), (std::vector<std::string>{"Calendar     ", "Calculator   "}));
  // On screen: an empty row before Calendar.
  s.keys("");
  s.run([&](ui::App& a) {
    a.field_name = "m_im_what";
    kr_help2(a, "");
  });
  const std::vector<std::string> rows = s.screen();
  int import_row = -1, calendar_row = -1;
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    if (rows[static_cast<size_t>(r)].find("Import TRANs") != std::string::npos) import_row = r;
    if (rows[static_cast<size_t>(r)].find("Calendar") != std::string::npos) calendar_row = r;
  }
  EXPECT_EQ(calendar_row, import_row + 2) << s.dump();
}

TEST_F(Dispatcher, ContentBuildsTheConditionFromSnippetsAndPutsTheCursorBack) {
  // The 1 picks Content, the first entry, and five Downs go from the first snippet to the sixth.
  // The form puts lpar in column 1, so the cursor returns to the field's start.
  app().vars.set("lpar", std::string(60, ' '));
  // F2, Content, then the snippet list: the sixth N&A snippet is aok = "Y".
  EXPECT_EQ(rtrim(edit("lpar", "{F2}1{Down}{Down}{Down}{Down}{Down}s{Enter}{Enter}", "N&A").text()), "aok = \"Y\"");
  // Typing after the look-up goes on where the cursor was: at the field's start here.
  app().vars.set("lpar", std::string(60, ' '));
  // Q replaces the a of aok, which proves two things at once: the cursor is back on the first
  // character, and the snippet is already in the field.
  EXPECT_EQ(rtrim(edit("lpar", "{F2}1{Down}{Down}{Down}{Down}{Down}{Enter}Q{Enter}", "N&A").text()), "Qok = \"Y\"");
  EXPECT_EQ(app().kb.function_key_text(3), "") << "F3 holds no result after a look-up";
}

TEST_F(Dispatcher, TheEditorsCountryFieldOpensTheCountryLookUpAtOnce) {
  app().vars.set("mccode", "DE");
  app().vars.set("mcname", std::string(16, ' '));
  s.keys("{F2}");
  s.run([&](ui::App& a) {
    // The module makes the difference: outside the screens with a direct look-up, mccode belongs
    // to group ODE and would get the pop-up.
    ui::ModuleScope scope(a, "krevna8");
    a.field_name = "mccode";
    kr_help2(a, "");
  });
  EXPECT_FALSE(s.contains("F2 LookUp")) << s.dump();
  EXPECT_TRUE(s.contains("ccode")) << s.dump();
  EXPECT_TRUE(s.contains("Germany"));
}

TEST_F(Dispatcher, NoRoomForThePopUpRingsTheBellAndKeepsTheValue) {
  app().vars.set("m_sctr", 4.0);
  app().vars.set("mname", "Smith");
  // Bells are compared with a count taken beforehand, so one refusal must add exactly one.
  const int bells = s.bells();
  s.run([&](ui::App& a) {
    a.field_name = "mname";
    kr_help2(a, "");
  });
  EXPECT_EQ(s.bells(), bells + 1);
  EXPECT_EQ(app().vars.text("mname"), "Smith");
  EXPECT_FALSE(s.showed("F2 LookUp"));
  // A window narrower than 77 columns: the same.
  app().vars.set("m_sctr", 0.0);
  s.run([&](ui::App& a) {
    a.scr.open_window(screen::WindowSpec::at(2, 2, 20, 60).with_border(screen::Border::single));
    a.field_name = "mname";
    kr_help2(a, "");
  });
  EXPECT_EQ(s.bells(), bells + 2);
  EXPECT_FALSE(s.showed("F2 LookUp"));
}

// The phone and fax formats of the home folder.
struct PhoneFormats : Dispatcher {
  // The base fixture has already filled the home folder when this runs. The exclusive handle ends
  // with the constructor, so a test can open the table itself. The index begins with the country
  // code, which keeps a country's rows together, and mccode selects Australia unless a test
  // changes it.
  PhoneFormats() {
    table::DbfFile::create(s.home() / "kr_comms.dbf", {{"CCODE", 'C', 2, 0},
                                                        {"C_KEY", 'C', 15, 0},
                                                        {"C_PAT", 'C', 15, 0},
                                                        {"TRUNKACC", 'C', 2, 0},
                                                        {"COUNT", 'N', 6, 0},
                                                        {"ODD", 'C', 1, 0}});
    Table t(s.home() / "kr_comms.dbf", true, "Co");
    t.append({{"ccode", Value("AU")}, {"c_pat", Value("(nn) nnnn nnnn")}, {"trunkacc", Value("0")}, {"count", Value(12.0)}});
    t.append({{"ccode", Value("NZ")}, {"c_pat", Value("nn nnn nnnn")}, {"trunkacc", Value("0")}});
    t.index_on("ccode + c_key", s.home() / "kr_comms.idx");
    app().vars.set("mccode", "AU");
  }
  // Calls the dispatcher without a form, so the keys go to the windows it opens and not to a
  // field.
  void f2_on(const std::string& field, const std::string& keys, const std::string& context = "") {
    s.keys(keys);
    s.run([&](ui::App& a) {
      a.field_name = field;
      kr_help2(a, context);
    });
  }
};

TEST_F(PhoneFormats, ALineOfKindFaxShowsTheCountryAndItsFormats) {
  // The line's kind is kept in the variable ending in a, beside the wcomm3b being edited: F brings
  // up the formats, while the E used in the next test does not.
  app().vars.set("wcomm3a", "F");
  app().vars.set("wcomm3b", std::string(49, ' '));
  // Another copy of the program browsing the same formats: this one must not wait for it.
  Table other(s.home() / "kr_comms.dbf", false, "Other");
  f2_on("wcomm3b", "");
  EXPECT_TRUE(s.contains("Australia")) << s.dump();
  EXPECT_TRUE(s.contains("IDD  61"));
  EXPECT_TRUE(s.contains("(nn) nnnn nnnn"));
  EXPECT_FALSE(s.contains("nn nnn nnnn")) << "another country's format";
  f2_on("wcomm3b", "{Esc}");
  // The test's own shared handle has to go first, or the exclusive open below would fail because
  // of it and say nothing about the browse.
  other.close();
  // Nothing holds the table once the browse is left.
  EXPECT_NO_THROW(Table(s.home() / "kr_comms.dbf", true, "Mine"));
}

TEST_F(PhoneFormats, AnEmailLineDoesNothingAndACountryWithoutFormatsGetsABlankRow) {
  app().vars.set("wcomm3a", "E");
  f2_on("wcomm3b", "");
  EXPECT_FALSE(s.showed("IDD")) << s.dump();
  app().vars.set("mccode", "DE");
  // With no field, the context word alone gives group MMB, so the E still stored in wcomm3a does
  // not stop the look-up.
  f2_on("", "{Esc}", "COMMS");
  EXPECT_TRUE(s.showed("Germany"));
  Table t(s.home() / "kr_comms.dbf", false, "x");
  // The fixture's AU and NZ rows plus one blank row for DE make three; the e-mail line before it
  // added none.
  EXPECT_EQ(t.reccount(), 3u) << "one blank row to fill in";
}

TEST_F(PhoneFormats, AMissingFormatsTableIsReported) {
  fs::remove(s.home() / "kr_comms.dbf");
  fs::remove(s.home() / "kr_comms.idx");
  // The x answers the message, so the check asks what was shown during the run.
  f2_on("", "x", "COMMS");
  EXPECT_TRUE(s.showed("(kr_comms) are missing")) << s.dump();
}

TEST_F(Dispatcher, TheLabelListTypesTheChosenIdOrTheDefaultForm) {
  app().vars.set("s_lab_lbx", "old     ");
  // kr_lbxs does not exist yet in this first edit; the x answers the message, and Enter leaves the
  // field because the id is shorter than its eight characters.
  EXPECT_EQ(rtrim(edit("s_lab_lbx", "{F2}x{Enter}").text()), "old") << "no label sheets: the old value";
  table::DbfFile::create(s.home() / "kr_lbxs.dbf", {{"ID", 'C', 8, 0},
                                                      {"DESC", 'C', 30, 0},
                                                      {"MATRIX", 'C', 6, 0},
                                                      {"WIDE_MM", 'N', 6, 1},
                                                      {"DEEP_MM", 'N', 6, 1},
                                                      {"WIDE_IN", 'N', 6, 2},
                                                      {"DEEP_IN", 'N', 6, 2}});
  {
    Table t(s.home() / "kr_lbxs.dbf", true, "L");
    t.append({{"id", Value("sheet14")}, {"desc", Value("Fourteen to a page")}});
    t.append({{"id", Value("sheet21")}, {"desc", Value("Twenty-one to a page")}});
  }
  std::ofstream(s.home() / "sheet21.lbx") << "form";
  app().vars.set("s_lab_lbx", std::string(8, ' '));
  // One Down moves from sheet14 to sheet21, the only sheet given a .lbx form file, so its id is
  // typed as chosen. Without the Down the list stays on sheet14, and the default form takes its
  // place.
  EXPECT_EQ(rtrim(edit("s_lab_lbx", "{F2}{Down}{#1024}{Enter}").text()), "sheet21");
  app().vars.set("s_lab_lbx", std::string(8, ' '));
  EXPECT_EQ(rtrim(edit("s_lab_lbx", "{F2}{#1024}{Enter}").text()), "kr_lab01") << "sheet14 has no form file";
  app().vars.set("s_lab_lbx", "sheet21 ");
  EXPECT_EQ(rtrim(edit("s_lab_lbx", "{F2}{Down}{Esc}{Enter}").text()), "sheet21") << "Esc: the old id";
}

}  // namespace
}  // namespace krev::shell

namespace krev::shell {
namespace {

TEST_F(Dispatcher, TheImportEntriesBrowseThePackageTablesOpenOnTheImportScreen) {
  names::create_na_table(folder, "krevnai");
  {
    Table t(folder / "krevnai.dbf", true, "x");
    names::NaRecord rec;
    rec.mcode = "IMP001";
    rec.aok = "Y";
    rec.name = "Imported One";
    names::append_na(t, rec.fitted());
  }
  std::ofstream(folder / "krevnai.idx") << "x";
  table::DbfFile::create(folder / "krevtri.dbf", transactions::tran_structure());
  {
    Table t(folder / "krevtri.dbf", true, "x");
    // The two rows differ on purpose: here the payer equals the member and per is 12, shown as
    // Year; in the next the payer is someone else and per is 3, shown as Qyear.
    t.append({{"mcode", Value("IMP001")}, {"cat", Value("A")}, {"patron", Value("IMP001")}, {"rate", Value(25.0)},
              {"per", Value(12.0)}, {"copies", Value(1.0)}});
    t.append({{"mcode", Value("IMP002")}, {"cat", Value("B")}, {"patron", Value("IMP001")}, {"rate", Value(5.0)},
              {"per", Value(3.0)}});
  }
  std::ofstream(folder / "krevtri.idx") << "x";
  // Select 0 comes before each open, as in xBase, where it asks for a free work area; otherwise
  // opening Tri would take the place of Nai, and the browses need both.
  app().tables.select(0);
  app().tables.open(folder / "krevnai.dbf", {}, "Nai", false);
  app().tables.select(0);
  app().tables.open(folder / "krevtri.dbf", {}, "Tri", false);
  auto f2 = [&](const std::string& keys) {
    s.keys(keys);
    s.run([&](ui::App& a) {
      a.field_name = "m_im_file";
      kr_help2(a, "");
    });
  };
  // With both index files present, entry 1 is the N&As and entry 2 the transactions.
  f2("2");
  EXPECT_TRUE(s.contains("Transactions (TRANs)")) << s.dump();
  EXPECT_TRUE(s.contains("Year")) << "the period by its name";
  EXPECT_TRUE(s.contains("Qyear"));
  const std::vector<std::string> rows = s.screen();
  int a_row = -1;
  for (int r = 0; r < static_cast<int>(rows.size()); ++r)
    if (rows[static_cast<size_t>(r)].find("IMP002") != std::string::npos) a_row = r;
  // Must stop the test on failure, because the row number indexes the screen lines next.
  ASSERT_GE(a_row, 0);
  EXPECT_NE(rows[static_cast<size_t>(a_row)].find("IMP001"), std::string::npos) << "another payer is shown";
  // The row above belongs to IMP001 itself. The search starts one character past the first IMP001,
  // so it can find only a second one, which would be the payer column filled in.
  EXPECT_EQ(rows[static_cast<size_t>(a_row - 1)].find("IMP001", rows[static_cast<size_t>(a_row - 1)].find("IMP001") + 1),
            std::string::npos)
      << "the member's own code as payer is shown blank";
  f2("1");
  EXPECT_TRUE(s.contains("Names & Addresses (N&As)")) << s.dump();
  EXPECT_TRUE(s.contains("Imported One"));
}

}  // namespace
}  // namespace krev::shell

namespace krev::shell {
namespace {

TEST_F(PhoneFormats, AFormatThatBreaksTheCountrysDiallingFactsIsRefusedInTheBrowse) {
  app().vars.set("mccode", "AU");
  // A new row with a format that is no format: leaving the cell rings the bell and keeps it.
  const int bells = s.bells();
  // "nn)" closes a bracket that was never opened, so the cell must refuse it when Enter tries to
  // leave.
  f2_on("", "{Ctrl-A}nn){Enter}", "COMMS");
  EXPECT_GT(s.bells(), bells) << s.dump();
  f2_on("", "{Esc}{Esc}", "COMMS");
  Table t(s.home() / "kr_comms.dbf", false, "x");
  // Deleting in a DBF table only marks a row, so marked rows are passed over and the live ones
  // alone must be free of the refused text.
  for (t.go_top(); !t.eof(); t.skip(1)) {
    if (!t.deleted()) {
      // c_pat is 15 characters wide and padded with blanks; without the trim it could never equal
      // "nn)", and the check would pass whatever was stored.
      EXPECT_NE(rtrim(t.get("c_pat").text()), "nn)");
    }
  }
}

}  // namespace
}  // namespace krev::shell
