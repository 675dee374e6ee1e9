#include "names/notes_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "names/na_table.h"
#include "names/patron_notes.h"
#include "platform/keycodes/key_codes.h"
#include "platform/os/fault_env.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "shell/skeleton.h"
#include "support/driver.h"

namespace krev::names {
namespace {

using table::Table;

TEST(NoteCheck, TheDateAndTextColumns) {
  Vars v = test::working_vars("20140601");
  v.set("m_dmmy", "01jun14");
  struct Case {
    NoteRow in;
    bool ok;
    std::string dmy, yymd;  // as accepted
  } cases[] = {
      {{"       ", "20130105", "", false}, true, "       ", ""},                  // an empty row: no date
      {{"", "11111111", "patron of SMITJ1/A", false}, true, "", "11111111"},     // a patron line stays undated
      {{"", "11111111", "patron of SMITJ1/A", true}, false, "", ""},             // and cannot be deleted
      {{"", "", "Rang about the hall", false}, true, "01jun14", "20140601"},      // the working date
      {{"15OCT13", "", "Rang", false}, true, "15oct13", "20131015"},              // the normal form
      {{"31feb14", "", "Rang", false}, true, "28feb14", "20140228"},              // the month's last day
      {{"15oct97", "", "Rang", false}, true, "15oct97", "19971015"},              // the century window
      {{"15xyz14", "", "Rang", false}, false, "", ""},
      {{"5oct14", "", "Rang", false}, false, "", ""},
      {{"", "", "Patronage discussed", false}, false, "", ""},
      {{"", "", "  PATRON of SMITJ1/A", false}, false, "", ""},                  // typed by the user
      {{"", "", "The patron of the arts", false}, true, "01jun14", "20140601"},
  };
  for (const Case& c : cases) {
    NoteRow r = c.in;
    EXPECT_EQ(check_note_row(v, r), c.ok) << c.in.dmy << "|" << c.in.note;
    if (c.ok && c.ok == check_note_row(v, r)) {
      EXPECT_EQ(r.dmy, c.dmy) << c.in.note;
      EXPECT_EQ(r.yymd, c.yymd) << c.in.note;
    }
  }
}

// One member, SMITJ1, with a patron line and two notes, beside another member's note and a free
// row; the N&A table open under Na on SMITJ1, the notes table under Nt.
struct NotesFolder {
  test::Session s;
  fs::path folder;
  NotesOutcome out;
  NotesFolder() {
    folder = s.enter_folder("Parvane");
    app().vars = test::working_vars("20140601");
    app().vars.set("m_dmmy", "01jun14");
    create_na_table(folder);
    create_notes_table(folder);
    Table& nt = use_notes_table(app());
    auto note = [&](const char* m, const char* dmy, const char* yymd, const std::string& text) {
      nt.append({{"mcode", Value(m)}, {"dmy", Value(dmy)}, {"yymd", Value(yymd)}, {"note", Value(text)}});
    };
    note("OTHER1", "03mar13", "20130303", "Not SMITJ1's");
    note("SMITJ1", "10feb13", "20130210", "Second note");
    note("SMITJ1", "", "11111111", "patron of BROWP1/A");
    note("......", "", "", "");
    note("SMITJ1", "05jan13", "20130105", "First note");
    app().tables.select(0);
    Table& na = open_na_table(app());
    for (const char* code : {"OTHER1", "SMITJ1"}) {
      NaRecord r;
      r.set("mcode", code);
      r.set("aok", "Y");
      r.set("name", std::string("Member ") + code);
      r.set("notes", "P");
      r.set("hit_yymd", "20130101");
      append_na(na, r.fitted());
    }
    na.seek(Value("SMITJ1"));
  }
  ui::App& app() { return s.app(); }
  // Opens the two tables again (as the N&A screen has them), on SMITJ1.
  void reopen() {
    app().tables.close_all();
    app().tables.select(0);
    open_na_table(app()).seek(Value("SMITJ1"));
    use_notes_table(app());
  }

  // KEYS with the browse's control letters {Ctrl-X}, {Ctrl-D} and {Ctrl-A} as the browse reads them.
  static std::string browse_keys(std::string keys) {
    for (char c : std::string("XDA")) {
      const std::string name = std::string("{Ctrl-") + c + "}";
      const std::string code = "{#" + std::to_string(keys::ctrl_letter(static_cast<char>(c - 'A' + 'a'))) + "}";
      for (size_t at; (at = keys.find(name)) != std::string::npos;) keys.replace(at, name.size(), code);
    }
    return keys;
  }
  test::Session::Result run(const std::string& keys) {
    s.keys(browse_keys(keys));
    return s.run([this](ui::App& a) { out = krevnan(a); });
  }
  // SMITJ1's rows in index order, "dmy|yymd|note".
  std::vector<std::string> notes(const std::string& mcode = "SMITJ1") {
    std::vector<std::string> r;
    Table& nt = *app().tables.find("Nt");
    nt.set_order(1);
    if (nt.seek(Value(mcode)))
      for (; !nt.eof() && nt.get("mcode").text() == mcode; nt.skip())
        r.push_back(rtrim(nt.get("dmy").text()) + "|" + rtrim(nt.get("yymd").text()) + "|" + rtrim(nt.get("note").text()));
    return r;
  }
  // Every record of the notes table, bytes and all, in record order.
  std::vector<std::string> raw() {
    std::vector<std::string> r;
    Table& nt = *app().tables.find("Nt");
    for (uint32_t i = 1; i <= nt.reccount(); ++i) {
      nt.go_to(i);
      r.push_back(nt.raw());
    }
    return r;
  }
  NaRecord member() {
    Table& na = *app().tables.find("Na");
    na.set_order(1);
    na.seek(Value("SMITJ1"));
    return read_na(na);
  }
  const std::vector<std::string> kBefore = {"|11111111|patron of BROWP1/A", "05jan13|20130105|First note",
                                            "10feb13|20130210|Second note"};
};

struct NotesWindowTest : ::testing::Test, NotesFolder {};

TEST_F(NotesWindowTest, ShowsTheNotesInDateOrderWithARowForANewOne) {
  auto r = run("");
  EXPECT_TRUE(r.script_ended);
  EXPECT_TRUE(s.contains("Notes - SMITJ1 - Member SMITJ1")) << s.dump();
  EXPECT_TRUE(s.contains("  DMY"));
  EXPECT_TRUE(s.contains("NOTE"));
  const std::string d = s.dump();
  const size_t patron = d.find("patron of BROWP1/A"), first = d.find("First note"), second = d.find("Second note");
  ASSERT_NE(patron, std::string::npos);
  EXPECT_LT(patron, first);
  EXPECT_LT(first, second);
  EXPECT_EQ(d.find("Not SMITJ1's"), std::string::npos);
  // While the window is open the member's rows are still in the table.
  EXPECT_EQ(notes(), kBefore);
}

TEST_F(NotesWindowTest, ANewNoteGetsTheWorkingDateAndTheChangeDate) {
  // To the empty last row, on to the text column, type, save.
  run("{CtrlPgDn}{Tab}Rang about the hall{Ctrl-X}");
  EXPECT_TRUE(out.changed);
  EXPECT_EQ(out.flag, "P");
  std::vector<std::string> want = kBefore;
  want.push_back("01jun14|20140601|Rang about the hall");
  EXPECT_EQ(notes(), want);
  EXPECT_EQ(member().hit_yymd, "20140601");
  EXPECT_EQ(app().vars.text("mnotes"), "P");
  EXPECT_EQ(notes("OTHER1"), std::vector<std::string>{"03mar13|20130303|Not SMITJ1's"});
  EXPECT_FALSE(fs::exists(folder / "temp1.dbf"));
  EXPECT_EQ(app().tables.find("T1"), nullptr);
}

TEST_F(NotesWindowTest, LeavingWithoutAChangeKeepsTheDateOfChangeAndTheRows) {
  const auto before = raw();
  run("{Down}{Down}{Ctrl-X}");
  EXPECT_FALSE(out.changed);
  EXPECT_EQ(member().hit_yymd, "20130101");
  EXPECT_EQ(raw(), before);
}

TEST_F(NotesWindowTest, EscAfterManyEditsPutsEveryRowBackExactly) {
  const auto before = raw();
  // Change the first note's text, mark the second for deletion, type a new one, then Esc.
  run("{Down}{Tab}{Ctrl-Y}Changed{Down}{Ctrl-D}{Down}{Tab}New one{Enter}{Esc}");
  EXPECT_TRUE(out.escaped);
  EXPECT_FALSE(out.changed);
  EXPECT_EQ(raw(), before);
  EXPECT_EQ(member().hit_yymd, "20130101");
  EXPECT_EQ(member().notes, "P");
}

TEST_F(NotesWindowTest, AnErrorInsideTheWindowLeavesTheOldNotes) {
  const auto before = raw();
  app().show_help = [](ui::App&) { throw std::runtime_error("the program failed here"); };
  // Mid-edit: the first note changed and left, then the failure.
  s.keys(browse_keys("{Down}{Tab}{Ctrl-Y}Changed{Down}{F1}"));
  EXPECT_THROW(s.run([](ui::App& a) { krevnan(a); }), std::runtime_error);
  EXPECT_EQ(raw(), before);
  EXPECT_EQ(notes(), kBefore);
  EXPECT_EQ(member().hit_yymd, "20130101");
  EXPECT_EQ(app().tables.find("T1"), nullptr);
  EXPECT_FALSE(fs::exists(folder / "temp1.dbf"));
}

// The power goes off at each write of the notes table in turn while an edited set is written
// back: after the restart the member has every note, in its old or its new text.
TEST(NotesWindowCrash, EveryCrashPointOfTheWriteBackKeepsTheNotes) {
  int crashes = 0;
  for (int n = 1; n <= 40; ++n) {
    NotesFolder f;
    bool struck = false;
    {
      os::FaultEnv env;
      os::ScopedEnv use(env);
      f.reopen();
      env.power_off_at(os::FaultEnv::Op::write, n, "krevnt");
      f.s.keys(NotesFolder::browse_keys("{Down}{Tab}{Ctrl-Y}Changed{Ctrl-X}"));
      try {
        f.s.run([](ui::App& a) { krevnan(a); });
      } catch (const std::exception&) {
      }
      try {
        f.app().tables.close_all();
      } catch (const std::exception&) {
      }
      struck = env.struck();
      env.drop_unsynced();
    }
    if (!struck) break;  // the write-back needs fewer writes than N
    ++crashes;
    Table nt(f.folder / "krevnt.dbf", true, "after");
    std::vector<std::string> texts;
    for (uint32_t r = 1; r <= nt.reccount(); ++r) {
      nt.go_to(r);
      if (nt.get("mcode").text() == "SMITJ1") texts.push_back(rtrim(nt.get("note").text()));
    }
    auto has = [&](const char* t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
    EXPECT_TRUE(has("patron of BROWP1/A")) << "crash at write " << n;
    EXPECT_TRUE(has("Second note")) << "crash at write " << n;
    EXPECT_TRUE(has("First note") || has("Changed")) << "crash at write " << n;
  }
  EXPECT_GT(crashes, 3);
}

TEST_F(NotesWindowTest, NoMemberShownOpensNothing) {
  const auto before = raw();
  app().tables.find("Na")->go_past_end();
  auto r = run("");
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(out.flag, "N");
  EXPECT_EQ(raw(), before);
}

TEST_F(NotesWindowTest, DeletingNotesAndTheFlag) {
  // Both notes marked: the patron line stays, the flag stays P.
  run("{Down}{Ctrl-D}{Down}{Ctrl-D}{Ctrl-X}");
  EXPECT_TRUE(out.changed);
  EXPECT_EQ(notes(), std::vector<std::string>{"|11111111|patron of BROWP1/A"});
  EXPECT_EQ(out.flag, "P");
  EXPECT_EQ(member().hit_yymd, "20140601");
}

TEST_F(NotesWindowTest, EveryNoteOfAMemberWithoutPatronLinesGone) {
  Table& na = *app().tables.find("Na");
  na.seek(Value("OTHER1"));
  run("{Ctrl-D}{Ctrl-X}");
  EXPECT_EQ(out.flag, "N");
  EXPECT_EQ(notes("OTHER1"), std::vector<std::string>{});
  na.seek(Value("OTHER1"));
  EXPECT_EQ(na.get("notes").text(), "N");
}

TEST_F(NotesWindowTest, QuotesGoBangCountsAndThePatronLineCannotBeChanged) {
  // The patron line refuses typing and its deletion mark; a note with quotes and "!".
  run("xy{Ctrl-D}{Ctrl-X}{Ctrl-D}{CtrlPgDn}{Tab}Said \"no\"!{Ctrl-X}");
  EXPECT_GE(s.bells(), 3);
  EXPECT_EQ(notes().front(), "|11111111|patron of BROWP1/A");
  EXPECT_EQ(notes().back(), "01jun14|20140601|Said no!");
  EXPECT_EQ(out.flag, "P");
  // Without the patron line the "!" decides.
  Table& nt = *app().tables.find("Nt");
  nt.set_order(1);
  nt.seek(Value("SMITJ1"));
  nt.replace({{"mcode", Value(kFreeNoteCode)}, {"yymd", Value("")}, {"note", Value("")}});
  run("{Ctrl-X}");
  EXPECT_EQ(out.flag, "!");
}

TEST_F(NotesWindowTest, ATextAtFullWidthIsKeptWholeAndDrawnInsideTheWindow) {
  const std::string full = std::string(70, 'w') + "0123456789";
  run("{CtrlPgDn}{Tab}" + full + "{Ctrl-X}");
  ASSERT_EQ(notes().size(), 4u);
  EXPECT_EQ(notes().back(), "01jun14|20140601|" + full);
  run("{CtrlPgDn}");
  // The window's sides stand on every row between its top and bottom lines.
  for (int r = 1; r < 24; ++r) {
    const std::string row = s.raw_row(r);
    ASSERT_EQ(row.size(), 80u);
    EXPECT_EQ(row[0], '\xB3') << r << "\n" << s.dump();
    EXPECT_EQ(row[79], '\xB3') << r << "\n" << s.dump();
  }
}

TEST_F(NotesWindowTest, WrittenBackIntoFreeRowsFirst) {
  const uint32_t count = app().tables.find("Nt")->reccount();
  run("{Down}{Tab}{Ctrl-Y}Changed{Ctrl-X}");
  EXPECT_EQ(notes(), (std::vector<std::string>{"|11111111|patron of BROWP1/A", "05jan13|20130105|Changed",
                                               "10feb13|20130210|Second note"}));
  // Three rows written: the one free row, then two appended; the three old rows freed.
  Table& nt = *app().tables.find("Nt");
  EXPECT_EQ(nt.reccount(), count + 2);
  int free_rows = 0;
  for (uint32_t i = 1; i <= nt.reccount(); ++i) {
    nt.go_to(i);
    free_rows += nt.get("mcode").text() == kFreeNoteCode;
  }
  EXPECT_EQ(free_rows, 3);
}

// The sample organisation: a payer's notes with its "patron of" line, and a note at full width.
TEST(NotesWindowSample, ThePayerAndTheFullWidthNote) {
  test::Session s;
  fs::path folder = s.enter_folder("Parvane");
  shell::build_skeleton(fs::path(KREV_DATA_DIR) / "skeleton", folder);
  ui::App& app = s.app();
  app.vars = test::working_vars("20140120");
  app.vars.set("m_dmmy", "20jan14");
  app.tables.select(0);
  Table& na = open_na_table(app);
  use_notes_table(app);
  auto open_on = [&](const char* mcode, const std::string& keys) {
    app.tables.find("Na")->seek(Value(mcode));
    s.keys(NotesFolder::browse_keys(keys));
    NotesOutcome out;
    s.run([&](ui::App& a) { out = krevnan(a); });
    return out;
  };
  na.seek(Value("FORDW1"));
  const std::string hit = read_na(na).hit_yymd;
  open_on("FORDW1", "");
  EXPECT_TRUE(s.contains("patron of QUINM1/N WHITR1/N")) << s.dump();
  EXPECT_TRUE(s.contains("Life member; founding president 1978-1985."));
  NotesOutcome out = open_on("FORDW1", "{Down}{Down}{Ctrl-X}");
  EXPECT_FALSE(out.changed);
  EXPECT_EQ(out.flag, "P");
  na.seek(Value("FORDW1"));
  EXPECT_EQ(read_na(na).hit_yymd, hit);

  // At the end of the full cell a typed letter takes the last place: nothing passes 80.
  out = open_on("HAWKJ1", "{Down}{Tab}{End}t{Ctrl-X}");
  EXPECT_FALSE(out.changed);
  Table& nt = *app.tables.find("Nt");
  nt.set_order(1);
  ASSERT_TRUE(nt.seek(Value("HAWKJ120130812")));
  EXPECT_EQ(nt.get("note").text(), "Rang 12aug13: new Sydney address confirmed; keep on the interstate mail-out list");
}

}  // namespace
}  // namespace krev::names
