/*
 * Drives the whole browse by keystrokes against a small table on disk and checks the table, the
 * screen, the bell and the key bindings afterwards. The Browse fixture creates the data, opens it
 * in a test session, queues the keys and runs kr_brow1. Key strings that end in Ctrl+X or Esc let
 * the browse finish; without them it is left waiting, and the test looks at the picture on the
 * screen. Since rows() moves the record pointer, tests that check the pointer do so before calling
 * it.
 */
#include "ui/browse.h"

#include <gtest/gtest.h>

#include "platform/keys/keys.h"
#include "platform/table/dbf.h"
#include "platform/table/table.h"
#include "support/driver.h"

namespace krev::ui {
namespace {

using table::DbfFile;
using table::Table;

// The Ctrl letters as the browse reads them.
std::string ctrl(char c) { return "{#" + std::to_string(keys::ctrl_letter(c)) + "}"; }

// A data folder with a notes-like table T1: MCODE C6, NOTE C12, N N3, five rows A1..A5.
struct Browse {
  // The session is declared before the folder because members are initialised in that order and
  // the folder comes from the session.
  test::Session s;
  fs::path data = s.enter_folder("Parvane");
  Browse() {
    s.app().vars.set("m_clr_nor", "W  /N  ,N  /W  ");
    DbfFile::create(data / "t1.dbf", {{"MCODE", 'C', 6, 0}, {"NOTE", 'C', 12, 0}, {"N", 'N', 3, 0}});
    {
      // The inner block destroys this Table before the session opens the same file below.
      Table t(data / "t1.dbf", true, "T1");
      for (int i = 1; i <= 5; ++i)
        t.append({{"mcode", Value("A" + std::to_string(i))}, {"note", Value("note " + std::to_string(i))}, {"n", Value(i)}});
    }
    s.app().tables.open(data / "t1.dbf", {}, "T1");
  }
  Table& t() { return *s.app().tables.current(); }
  test::Session::Result browse(const std::string& keys, const std::string& list = "mcode:H=[Code],note:H=[Text],n",
                               const std::string& add = "Y", const std::string& del = "Y",
                               const std::string& mod = "Y", BrowseOptions opt = {}) {
    // The keys are queued before the run, since the browse reads them while it is running.
    s.keys(keys);
    return s.run([&](App& app) { kr_brow1(app, " Notes ", list, add, del, mod, opt); });
  }
  // Every row of the table: its code and whether it is marked.
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    Table& tb = t();
    // Goes by record number, so marked rows are listed too, and leaves the pointer on the last
    // one. Texts keep their padding: NOTE has 12 places, so "Hello" is followed by seven blanks.
    for (uint32_t r = 1; r <= tb.reccount(); ++r) {
      tb.go_to(r);
      out.push_back((tb.deleted() ? "*" : "") + tb.get("mcode").text().substr(0, 2) + ":" +
                    tb.get("note").text() + ":" + std::to_string(static_cast<int>(tb.get("n").number())));
    }
    return out;
  }
};

TEST(BrowseTitle, NamesTheKeysThatAreAllowed) {
  // The answers count in either case. Only ^A and ^D depend on them; F1, ^X and Esc stand in each
  // title.
  struct Case { const char* add; const char* del; const char* title; } cases[] = {
      {"Y", "Y", " Notes       F1  ^A  ^D  ^X  Esc"},
      {"N", "Y", " Notes       F1  ^D  ^X  Esc"},
      {"y", "n", " Notes       F1  ^A  ^X  Esc"},
      {"n", "N", " Notes       F1  ^X  Esc"},
  };
  for (const auto& c : cases) EXPECT_EQ(browse_title(" Notes ", c.add, c.del), c.title) << c.add << c.del;
}

TEST(BrowseList, TakesApartColumnsClausesAndRowClauses) {
  BrowseList l = parse_browse_list(
      "c_pat :H=[FORMAT]:15:F:V=kr_comm2(\"c_pat\"), TrunkAcc:H=[TRUNK]:6:F:V=kr_comm2(\"TrunkAcc\"),"
      " count:H=[count]:R:6, odd:H=[?]:R:2, pd = iif(via == mcode, space(6), via):H=[  payer, x:y]:P=[!!9999]"
      " Valid :F kr_comm2(\"Record\") when left(note, 1) # \"P\"");
  ASSERT_EQ(l.columns.size(), 5u);
  EXPECT_EQ(l.columns[0].name, "c_pat");
  EXPECT_EQ(l.columns[0].heading, "FORMAT");
  EXPECT_EQ(l.columns[0].width, 15);
  EXPECT_TRUE(l.columns[0].forced);
  EXPECT_EQ(l.columns[0].check, "kr_comm2(\"c_pat\")");
  // The clauses may come in any order: here R stands before the width.
  EXPECT_TRUE(l.columns[2].read_only);
  EXPECT_EQ(l.columns[3].heading, "?");
  EXPECT_EQ(l.columns[4].name, "pd");
  // The commas inside iif do not end the entry, because they lie within its parentheses.
  EXPECT_EQ(l.columns[4].expression, "iif(via == mcode, space(6), via)");
  EXPECT_EQ(l.columns[4].heading, "  payer, x:y");
  EXPECT_EQ(l.columns[4].picture, "!!9999");
  EXPECT_EQ(l.row_check, "kr_comm2(\"Record\")");
  EXPECT_TRUE(l.row_forced);
  EXPECT_EQ(l.when, "left(note, 1) # \"P\"");

  // A blank list is no error: it gives no columns, which make_columns takes as a request for every
  // field.
  EXPECT_TRUE(parse_browse_list("  ").columns.empty());
  for (const char* bad : {"mcode:Q", "mcode,,note", "mcode:0", "x =", "mcode Valid", "1abc"})
    EXPECT_THROW(parse_browse_list(bad), std::invalid_argument) << bad;
}

TEST(Browse, ShowsHeadingsRowsAndMarks) {
  Browse b;
  b.t().go_to(2);
  b.t().delete_record();
  auto r = b.browse("");  // the picture while the browse waits
  EXPECT_FALSE(r.finished);
  EXPECT_TRUE(b.s.contains(" Notes       F1  ^A  ^D  ^X  Esc")) << b.s.dump();
  // MCODE has 6 places, so its column is wider than the heading Code. The n has no heading of its
  // own and shows as the list spells it.
  EXPECT_NE(b.s.row(1).find("│Code  │Text        │n  "), std::string::npos) << b.s.dump();
  EXPECT_NE(b.s.row(3).find(" │A1    │note 1      │  1"), std::string::npos) << b.s.dump();
  EXPECT_NE(b.s.row(4).find("■│A2    │note 2      │  2"), std::string::npos) << b.s.dump();

  Browse all;  // the empty list: every field under its own name
  all.browse("", "");
  EXPECT_NE(all.s.row(1).find("│MCODE │NOTE        │N  "), std::string::npos) << all.s.dump();
}

TEST(Browse, EditsCellsAndWritesThemAsTheRowIsLeft) {
  // Down stays in the same column, so on row 2 a single Tab leads from the note to the number.
  Browse b;
  // Row 1: the note becomes "Hello"; row 2: the number 42; then save and leave.
  auto r = b.browse("{Tab}{Ctrl-Y}Hello{Down}{Tab}{Ctrl-Y}42" + ctrl('x'));
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(b.t().recno(), 2);  // the row last shown
  EXPECT_EQ(b.rows()[0], "A1:Hello       :1");
  EXPECT_EQ(b.rows()[1], "A2:note 2      :42");

  // Esc drops only the typing of the cell being edited; cells already left stay.
  Browse e;
  // The Tab has left NOTE, so "Kept" stays; the 99 is still being typed when Esc comes, and N
  // keeps its 1.
  e.browse("{Tab}{Ctrl-Y}Kept{Tab}{Ctrl-Y}99{Esc}");
  EXPECT_EQ(e.rows()[0], "A1:Kept        :1");

  // A number that is no number is refused with the bell; the cell stays open.
  Browse n;
  int bells = n.s.bells();
  // The minus is a legal character in a number, so it can be typed; only Enter finds that it
  // stands for no number. The user is still in N and can type the 7.
  n.browse("{Tab}{Tab}{Ctrl-Y}-{Enter}{Home}{Ctrl-Y}7" + ctrl('x'));
  EXPECT_GT(n.s.bells(), bells);
  EXPECT_EQ(n.rows()[0], "A1:note 1      :7");
}

TEST(Browse, ReadOnlyAndComputedColumnsCannotBeChanged) {
  Browse b;
  int bells = b.s.bells();
  b.browse("XY{Tab}ZZ{Tab}QQ" + ctrl('x'), "mcode:R, twice = n * 2:H=[dbl], note", "Y", "Y", "Y");
  // Typing overwrites from the start of the cell: QQ replaces the "no" of "note 1".
  EXPECT_EQ(b.rows()[0], "A1:QQte 1      :1");
  // The four characters X, Y, Z, Z typed into the read-only and the computed column each ring the
  // bell.
  EXPECT_GE(b.s.bells(), bells + 4);

  Browse m;  // nothing changes when changing is not allowed
  m.browse("{Tab}QQ" + ctrl('x'), "mcode, note", "Y", "Y", "N");
  EXPECT_EQ(m.rows()[0], "A1:note 1      :1");

  Browse c;  // a computed column shows its expression, or a routine of the caller's
  BrowseOptions opt;
  // The key must be in lower case, because prepare lowers the name in the list before looking it
  // up.
  opt.functions["krev79c"] = [](App&, BrowseRow&, const std::vector<Value>& args) {
    return Value(args.at(0).number() == 2 ? "Month" : "Year ");
  };
  c.browse("", "mcode, twice = n * 2:H=[dbl], per = krev79c(n - 1):H=[Period]", "Y", "Y", "Y", opt);
  // Row 1 passes 1 - 1 = 0 and shows "Year "; row 3 passes 2 and shows "Month". The widths come
  // from the headings: 3 for dbl and 6 for Period, hence the blank after the text.
  EXPECT_NE(c.s.row(3).find("│A1    │  2│Year  "), std::string::npos) << c.s.dump();
  EXPECT_NE(c.s.row(5).find("│A3    │  6│Month "), std::string::npos) << c.s.dump();
}

TEST(Browse, AppendsRowsOnlyWhenAllowed) {
  Browse b;
  b.browse(ctrl('a') + "Z9{Tab}new one" + ctrl('x'));
  EXPECT_EQ(b.t().recno(), 6);
  ASSERT_EQ(b.rows().size(), 6u);
  // Nothing was typed into N, so the new row's number reads as 0.
  EXPECT_EQ(b.rows()[5], "Z9:new one     :0");

  Browse n;
  int bells = n.s.bells();
  n.browse(ctrl('a') + ctrl('x'), "mcode, note", "N", "Y", "Y");
  EXPECT_EQ(n.rows().size(), 5u);
  EXPECT_GT(n.s.bells(), bells);
  EXPECT_FALSE(n.s.showed("^A"));
}

TEST(Browse, MarksArePackedOnSaveAndOnlyTheBrowsesOwnAreUndoneByEsc) {
  // The browse begins on row 1 and row 2 is marked beforehand. In the first case Ctrl+D marks row
  // 1, two Downs lead to row 3, and packing removes rows 1 and 2. In the last, rows 2 and 5 go
  // while the pointer stands on 5; three rows remain, so it ends on 3.
  struct Case {
    const char* what;
    std::string keys;
    bool keep;
    std::vector<std::string> rows;
    long recno;
  } cases[] = {
      {"Ctrl+X packs every marked row; the pointer keeps its number, now a later row",
       ctrl('d') + "{Down}{Down}" + ctrl('x'), false,
       {"A3:note 3      :3", "A4:note 4      :4", "A5:note 5      :5"}, 3},
      {"a number beyond the new end gives the last row",
       ctrl('d') + "{Down}{Down}" + ctrl('d') + "{Down}{Down}" + ctrl('x'), false,
       {"A4:note 4      :4", "A5:note 5      :5"}, 2},
      {"Esc takes back the browse's own marks, and the mark made before stays",
       ctrl('d') + "{Down}{Down}" + ctrl('d') + "{Esc}", false,
       {"A1:note 1      :1", "*A2:note 2      :2", "A3:note 3      :3", "A4:note 4      :4", "A5:note 5      :5"}, 3},
      {"Esc brings back a mark made before that the browse took off", "{Down}" + ctrl('d') + "{Esc}", false,
       {"A1:note 1      :1", "*A2:note 2      :2", "A3:note 3      :3", "A4:note 4      :4", "A5:note 5      :5"}, 2},
      {"with the tenth argument Esc packs too", "{Down}{Down}{Down}{Down}" + ctrl('d') + "{Esc}", true,
       {"A1:note 1      :1", "A3:note 3      :3", "A4:note 4      :4"}, 3},
  };
  for (const auto& c : cases) {
    Browse b;
    // This position is not where the browse starts: in the fourth case one Down reaches row 2, so
    // it began on row 1.
    b.t().go_to(2);
    b.t().delete_record();  // marked before the browse
    BrowseOptions opt;
    opt.keep_deletions = c.keep;
    auto r = b.browse(c.keys, "mcode, note", "Y", "Y", "Y", opt);
    EXPECT_TRUE(r.finished) << c.what;
    EXPECT_EQ(b.t().recno(), c.recno) << c.what;
    EXPECT_EQ(b.rows(), c.rows) << c.what;
  }

  Browse n;  // marking refused when not allowed
  // Had the mark been made, Ctrl+X would have packed row 1 away and left four rows.
  n.browse(ctrl('d') + ctrl('x'), "mcode", "Y", "N", "Y");
  EXPECT_EQ(n.rows().size(), 5u);
}

TEST(Browse, FieldAndRowChecksKeepTheUserInPlace) {
  // An expression check: the note must not be empty.
  Browse b;
  // The first Down is refused because the note was emptied, so the x goes into the same cell and
  // the second Down leaves the row. Ending on row 2 instead of 3 shows that one Down did not
  // count.
  b.browse("{Tab}{Ctrl-Y}{Down}x{Down}" + ctrl('x'), "mcode, note:V=!empty(note)");
  EXPECT_EQ(b.t().recno(), 2);
  EXPECT_EQ(b.rows()[0], "A1:x           :1");

  // A routine of the caller's, forced: it runs on leaving the cell even when nothing changed,
  // and sees the row being edited.
  Browse h;
  int calls = 0;
  std::vector<std::string> seen;
  BrowseOptions opt;
  opt.functions["kr_chk"] = [&](App&, BrowseRow& row, const std::vector<Value>& args) {
    ++calls;
    seen.push_back(args.at(0).text() + "=" + row.get("note").text() + "/" + row.column());
    // "note 1" begins with "no", so the first Enter is refused and the user stays in the cell;
    // "ok" passes. Hence two calls, and Ctrl+X adds no third for a cell already left.
    return Value(row.get("note").text().substr(0, 2) != "no");
  };
  h.browse("{Tab}{Enter}{Ctrl-Y}ok{Enter}" + ctrl('x'), "mcode, note:F:V=kr_chk(\"x\"), n", "Y", "Y", "Y", opt);
  ASSERT_EQ(calls, 2);
  // The routine gets its argument evaluated, the note padded to the field's 12 places, and the
  // column under the table's name NOTE, though the list says note.
  EXPECT_EQ(seen[0], "x=note 1      /NOTE");
  EXPECT_EQ(seen[1], "x=ok          /NOTE");
  EXPECT_EQ(h.rows()[0], "A1:ok          :1");

  // A row check that refuses keeps the user on the row; the row's changes are not written.
  Browse r;
  opt.functions["kr_row"] = [&](App&, BrowseRow& row, const std::vector<Value>&) {
    return Value(row.get("n").number() < 50);
  };
  // 77 is not below 50, so both Downs are refused and the pointer stays on row 1. The row check
  // does not hold up Esc.
  r.browse("{Tab}{Tab}{Ctrl-Y}77{Down}{Down}{Esc}", "mcode, note, n Valid :F kr_row()", "Y", "Y", "Y", opt);
  EXPECT_EQ(r.t().recno(), 1);
  EXPECT_EQ(r.rows()[0], "A1:note 1      :77");  // Esc keeps the cells already left
}

TEST(Browse, WhenConditionProtectsRows) {
  Browse b;
  // On row 1 the condition n # 1 is false and the typing is refused; on row 2 it is true, and QQ
  // overwrites the start of the note.
  b.browse("{Tab}QQ{Down}QQ" + ctrl('x'), "mcode, note when n # 1");
  EXPECT_EQ(b.rows()[0], "A1:note 1      :1");
  EXPECT_EQ(b.rows()[1], "A2:QQte 2      :2");
}

TEST(Browse, AListNamingAMissingFieldIsReportedAndNothingHappens) {
  // The first message names the field in capitals because make_columns raises it; the second gives
  // the name as the expression spells it; the third comes from the parser's complaint about an
  // unknown clause.
  struct Case { const char* list; const char* message; } cases[] = {
      {"mcode, nosuch", "NOSUCH"},
      {"mcode, x = nosuch + 1", "nosuch"},
      {"mcode:Q", "clause"},
  };
  for (const auto& c : cases) {
    Browse b;
    auto r = b.browse("{Enter}", c.list);
    // Finishing with Enter as the only key shows that no browse was left waiting for Esc or
    // Ctrl+X.
    EXPECT_TRUE(r.finished) << c.list;
    EXPECT_TRUE(b.s.showed(c.message)) << c.list << "\n" << b.s.dump();
    EXPECT_EQ(b.rows().size(), 5u);
  }
}

TEST(Browse, HelpNamesTheColumnAndTheBindingsComeBack) {
  Browse b;
  std::vector<std::string> asked;
  b.s.app().show_help = [&](App& app) { asked.push_back(app.field_name); };
  bool outer = false;
  b.s.app().kb.bind(keys::kF9, [&] { outer = true; });
  b.browse("{F1}{Tab}{F1}{F2}" + ctrl('x'));
  // Each F1 asks for help once, with the field name set to the column the user is in.
  EXPECT_EQ(asked, (std::vector<std::string>{"MCODE", "NOTE"}));
  // The caller's F9 binding outlives the browse, while the F1 binding is gone once it ends.
  EXPECT_TRUE(b.s.app().kb.bound(keys::kF9));
  EXPECT_FALSE(b.s.app().kb.bound(keys::kF1));
}

}  // namespace
}  // namespace krev::ui

namespace krev::ui {
namespace {

TEST(Browse, ScrollsByRowsAndPages) {
  Browse b;
  {
    Table& t = b.t();
    for (int i = 6; i <= 40; ++i) t.append({{"mcode", Value("B" + std::to_string(i))}, {"n", Value(i)}});
  }
  // 21 data rows fit the 25-row window: PgDn moves 21 rows, Ctrl+PgDn to the last, Up one back.
  struct Case { std::string keys; long recno; } cases[] = {
      {"{PgDn}", 22}, {"{PgDn}{PgDn}{PgDn}", 40}, {"{CtrlPgDn}{Up}", 39}, {"{PgDn}{PgUp}", 1}, {"{Up}", 1},
  };
  // From row 1, PgDn gives 1 + 21 = 22. A second would pass the end, so the pointer stops on 40.
  // Up on the first row stays there.
  for (const auto& c : cases) {
    // Each case gets its own table and session, so that no pointer or window carries over.
    Browse fresh;
    Table& t = fresh.t();
    for (int i = 6; i <= 40; ++i) t.append({{"mcode", Value("B" + std::to_string(i))}, {"n", Value(i)}});
    fresh.browse(c.keys + ctrl('x'), "mcode, n");
    EXPECT_EQ(fresh.t().recno(), c.recno) << c.keys;
  }
  auto r = b.browse("{CtrlPgDn}", "mcode, n");  // the last row is shown at the foot of the page
  EXPECT_FALSE(r.finished);
  // The page ends with the current row: 40 stands on screen row 23, and 21 rows make the top one
  // 40 - 20 = 20, on screen row 3.
  EXPECT_NE(b.s.row(23).find("B40"), std::string::npos) << b.s.dump();
  EXPECT_NE(b.s.row(3).find("B20"), std::string::npos) << b.s.dump();
}

TEST(Browse, APackThatCannotHaveTheTableIsReportedAfterTheWindowCloses) {
  Browse b;
  App& app = b.s.app();
  // The fixture's table is closed first so that it can be opened again as shared.
  app.tables.close();
  app.tables.open(b.data / "t1.dbf", {}, "T1", false);  // shared
  Table other(b.data / "t1.dbf", false, "O");             // another user
  b.s.keys(ctrl('d') + ctrl('x'));
  // The second handle stays open until the test ends, so Ctrl+X cannot pack and the error comes
  // out of the run.
  EXPECT_THROW(b.s.run([](App& a) { kr_brow1(a, "", "mcode", "Y", "Y", "Y"); }), table::TableBusy);
  // The window and the bindings must be gone although the call ended by an exception; otherwise
  // the caller would go on under a dead window.
  EXPECT_EQ(app.scr.active_window(), 0);
  EXPECT_EQ(app.kb.binding_depth(), 0u);
  // The table must still be open, and the next line reads through this pointer.
  ASSERT_NE(app.tables.current(), nullptr);
  EXPECT_EQ(app.tables.current()->reccount(), 5u);  // nothing lost; the mark stays for a later pack
}

}  // namespace
}  // namespace krev::ui
