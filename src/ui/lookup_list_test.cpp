#include "ui/lookup_list.h"

#include <gtest/gtest.h>

#include "platform/keycodes/key_codes.h"
#include "platform/table/dbf.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "support/driver.h"
#include "ui/menu.h"

namespace krev::ui {
namespace {

using table::DbfFile;
using table::Table;

// A look-up list over a table of codes A, B, C ... in a box of five items from row 0, driven by
// keys; each row shows its code, "*" on the highlighted one and "_" filling the row of the
// table's last record.
struct ListTest : ::testing::Test {
  test::Session s;
  fs::path folder = s.enter_folder("Parvane");
  void make(int n, const std::string& filter = "") {
    DbfFile::create(folder / "codes.dbf", {{"CODE", 'C', 2, 0}});
    {
      Table t(folder / "codes.dbf", true, "C");
      for (int i = 0; i < n; ++i) t.append({{"code", Value(std::string(1, static_cast<char>('A' + i)))}});
      t.index_on("code", folder / "codes.idx");
    }
    Table& t = s.app().tables.open(folder / "codes.dbf", {table::IndexSpec{folder / "codes.idx"}}, "C");
    if (!filter.empty()) t.set_filter(filter);
  }
  // Runs the list from the record holding START ("" for the first), reading keys until Esc; the
  // table's record is left in `last_code`.
  struct Session_result {
    bool finished;
  };
  Session_result run(const std::string& keys, const std::string& start = "", int items = 5) {
    s.keys(keys);
    auto r = s.run([&](App& app) {
      Table& t = *app.tables.find("C");
      if (start.empty()) t.go_top();
      else t.seek(Value(start));
      LookupShape shape{0, 0, items + 1, 20, items, 1, true};
      LookupList list(app, t, shape, [&](int row, bool hl, bool last) {
        std::string text = " " + rtrim(t.get("code").text()) + (hl ? "*" : "");
        text.resize(10, last ? '_' : ' ');
        app.scr.say(row, 1, text, screen::Attr{});
      });
      list.redraw();
      for (;;) {
        auto k = app.kb.read(0, false);
        if (!k || k->code == keys::kEsc) break;
        list.move(k->code);
        pending_after_move = app.kb.pending();
      }
      last_code = list.empty() ? "" : rtrim(t.get("code").text());
    });
    return {r.finished};
  }
  std::string item(int i) { return trim(s.row(1 + i).substr(1, 10)); }
  std::vector<std::string> page(int items = 5) {
    std::vector<std::string> out;
    for (int i = 0; i < items; ++i) out.push_back(item(i));
    return out;
  }
  std::string last_code;
  bool pending_after_move = false;
};

using Page = std::vector<std::string>;

TEST_F(ListTest, OpensWithTheCurrentRecordOnTheMiddleRowAndWrapsAroundTheTable) {
  make(8);  // A..H
  run("{Esc}", "D");
  EXPECT_EQ(page(), (Page{"B", "C", "D*", "E", "F"})) << s.dump();
  run("{Esc}", "A");  // before the first record, the last ones: the list is circular
  EXPECT_EQ(page(), (Page{"G", "H________", "A*", "B", "C"})) << "the last record's row is filled with underscores";
}

TEST_F(ListTest, ArrowsMoveTheHighlightAndScrollAtTheEdges) {
  make(8);
  struct Case {
    const char* keys;
    Page page;
    const char* current;
  } cases[] = {
      {"{Down}", {"B", "C", "D", "E*", "F"}, "E"},
      {"{Down}{Down}{Down}", {"C", "D", "E", "F", "G*"}, "G"},           // scrolled at the last row
      {"{Up}{Up}{Up}", {"A*", "B", "C", "D", "E"}, "A"},                  // scrolled at the first row
      {"{PgDn}", {"B", "C", "D", "E", "F*"}, "F"},                        // first to the last row
      {"{PgDn}{PgDn}", {"F", "G", "H________", "A", "B*"}, "B"},          // then F first, on by n - 1
      {"{PgUp}", {"B*", "C", "D", "E", "F"}, "B"},
      {"{PgUp}{PgUp}", {"F*", "G", "H________", "A", "B"}, "F"},          // then B last, back by n - 1
      {"{Up}{Up}{Up}{Up}{Up}{Up}", {"F*", "G", "H________", "A", "B"}, "F"},  // past the top: the last ones
  };
  for (const Case& c : cases) {
    run(std::string(c.keys) + "{Esc}", "D");
    EXPECT_EQ(page(), c.page) << c.keys << "\n" << s.dump();
    EXPECT_EQ(last_code, c.current) << c.keys;
  }
}

TEST_F(ListTest, ATableShorterThanTheListRepeatsItsRecords) {
  make(2);
  run("{Esc}", "A");
  EXPECT_EQ(page(), (Page{"A", "B________", "A*", "B________", "A"}));
  run("{Down}{Down}{Down}{Esc}", "A");  // on the last row the list scrolls, still repeating
  EXPECT_EQ(last_code, "B");
  EXPECT_EQ(item(4), "B*_______");
}

TEST_F(ListTest, NoRecordPassingTheFilterShowsAnEmptyListThatNeverFails) {
  make(3, "code = \"Z\"");
  auto r = run("{Down}{PgDn}{Up}{PgUp}{Esc}");
  EXPECT_TRUE(r.finished);
  EXPECT_TRUE(s.contains("nothing to list")) << s.dump();
  EXPECT_EQ(last_code, "");
}

TEST_F(ListTest, KeysTypedAheadAreDroppedAtEachFullRedrawButNotOnAMoveWithinThePage) {
  make(8);
  // A move within the page keeps the keys the program typed ahead; a scroll at the edge drops
  // them, so a held-down key stops at each page.
  s.keys("{Down}{Esc}");
  s.run([&](App& app) {
    Table& t = *app.tables.find("C");
    t.seek(Value("D"));
    LookupList list(app, t, LookupShape{0, 0, 6, 20, 5, 1, true}, [](int, bool, bool) {});
    list.redraw();
    app.kb.type("xy");
    EXPECT_TRUE(app.kb.pending()) << "redraw before typing";
    list.move(keys::kDown);  // within the page
    EXPECT_TRUE(app.kb.pending());
    list.move(keys::kDown);  // to the last row: still within the page
    EXPECT_TRUE(app.kb.pending());
    list.move(keys::kDown);  // scroll at the last row
    EXPECT_FALSE(app.kb.pending());
  });
}

TEST_F(ListTest, TwoRowItemsOpenOnTheFirstItem) {
  make(4);
  s.keys("{Down}{Esc}");
  std::vector<int> rows;
  s.run([&](App& app) {
    Table& t = *app.tables.find("C");
    t.go_top();
    LookupList list(app, t, LookupShape{3, 0, 3 + 7, 20, 3, 2, false}, [&](int row, bool hl, bool) {
      if (hl) rows.push_back(row);
    });
    list.redraw();
    EXPECT_EQ(list.highlight_row(), 4);
    list.move(keys::kDown);
    EXPECT_EQ(list.highlight_row(), 6);
  });
  EXPECT_EQ(rows, (std::vector<int>{4, 6}));
}

TEST(LookupBox, HalfBlockEdgesFullBlockSidesAndTheMenuInTheBottomEdge) {
  test::Session s;
  s.enter_folder("Parvane");
  s.run([](App& app) {
    LookupShape shape{0, 38, 6, 63, 5, 1, true};
    draw_lookup_box(app, shape, {{40, "ccode"}});
    draw_lookup_menu(app, shape, "<F>ind e<X>it");
  });
  const std::string top = s.raw_row(0), bottom = s.raw_row(6), side = s.raw_row(3);
  EXPECT_EQ(top.substr(38, 2), "\xDC\xDC");
  EXPECT_EQ(top.substr(40, 5), "ccode");
  EXPECT_EQ(top[63], '\xDC');
  EXPECT_EQ(side[38], '\xDB');
  EXPECT_EQ(side[63], '\xDB');
  EXPECT_EQ(bottom[38], '\xDB');
  EXPECT_EQ(bottom[63], '\xDB');
  EXPECT_EQ(bottom.substr(40, 11), "Find\xDC" "eXit\xDC\xDC");
  EXPECT_EQ(bottom[62], '\xDC');
}

TEST(F2Context, TheWordIsInForceOnlyWhileTheDispatcherRuns) {
  test::Session s;
  std::vector<std::string> seen;
  s.app().f2_dispatcher = [&](App& app) { seen.push_back(f2_context(app)); };
  s.keys("{F2}x");
  s.run([](App& app) {
    bind_f2_with_context(app, "TR");
    app.kb.read(0, true);
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"TR"}));
  EXPECT_EQ(f2_context(s.app()), "");
}

}  // namespace
}  // namespace krev::ui
