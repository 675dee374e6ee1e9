#include "reference/snippets.h"

#include <gtest/gtest.h>

#include "platform/os/files.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "query/condition.h"
#include "reference/krevlu.h"
#include "support/driver.h"
#include "ui/colours.h"
#include "ui/lookup_list.h"

namespace krev::reference {
namespace {

using snippets::Selection;
using table::Table;

TEST(SnippetSelection, SelectAppendsAndUnselectTakesOutOneWholeSnippet) {
  struct Step {
    char op;  // s select, u unselect
    const char* snippet;
    const char* text;  // after the step
  };
  struct Case {
    const char* typed;
    std::vector<Step> steps;
  } cases[] = {
      {"", {{'s', "A = 1", "A = 1"}, {'s', "B", "A = 1 B"}, {'u', "A = 1", " B"}}},  // at the start the blank stays
      {"", {{'s', "x = 1", "x = 1"}, {'s', ".and.", "x = 1 .and."}, {'s', "x = 1", "x = 1 .and. x = 1"},
            {'u', "x = 1", "x = 1 .and."}}},  // the later of two
      // A snippet inside a longer selected snippet is never taken out of it.
      {"", {{'s', "VAL(stat_a) >= 0 .and. stat_a # \" \"", "VAL(stat_a) >= 0 .and. stat_a # \" \""},
            {'s', ".and.", "VAL(stat_a) >= 0 .and. stat_a # \" \" .and."},
            {'u', ".and.", "VAL(stat_a) >= 0 .and. stat_a # \" \""}}},
      // The field's own text: a whole piece is taken out, letters alike in either case.
      {"ccode = \"au\" .and.  ", {{'u', "CCODE = \"AU\"", " .and."}}},
      {"cen = \"MEL\" .and. x", {{'u', ".and.", "cen = \"MEL\" x"}}},
  };
  for (const Case& c : cases) {
    Selection sel(c.typed);
    for (const Step& st : c.steps) {
      if (st.op == 's') sel.select(st.snippet);
      else {
        EXPECT_TRUE(sel.can_unselect(st.snippet)) << c.typed << " / " << st.snippet;
        sel.unselect(st.snippet);
      }
      EXPECT_EQ(sel.text(), st.text) << c.typed << " / " << st.op << " " << st.snippet;
    }
  }
  // Parts of typed words or of longer selected snippets do not count.
  EXPECT_FALSE(Selection("x .or.y").can_unselect(".or."));
  EXPECT_FALSE(Selection("subcat = \"A\"").can_unselect("cat = \"A\""));
  Selection longer("");
  longer.select("!(\":T:\" $ flags)");
  EXPECT_FALSE(longer.can_unselect("\":T:\" $ flags"));
  EXPECT_FALSE(longer.can_unselect("flags)"));
}

TEST(SnippetSelection, SelectIsOfferedOnlyWhileTextBlankAndSnippetFit) {
  const std::string fifty(50, 'a');
  EXPECT_TRUE(Selection(fifty).can_select(std::string(9, 'b'), 60));
  EXPECT_FALSE(Selection(fifty).can_select(std::string(10, 'b'), 60));
  EXPECT_FALSE(Selection("").can_select(std::string(60, 'b'), 60)) << "the blank counts even when empty";
  EXPECT_TRUE(Selection("").can_select(std::string(59, 'b'), 60));
}

TEST(SnippetText, SnippetsDateLiteralsAndRows) {
  EXPECT_EQ(snippets::snippet_of("ccode = \"AU\"  __ change AU   "), "ccode = \"AU\"");
  EXPECT_EQ(rtrim(snippets::snippet_of("ccode = \"AU\" __ e.g. NZ")), "ccode = \"AU\"");
  EXPECT_EQ(snippets::snippet_of("aok = \"Y\"   "), "aok = \"Y\"");
  EXPECT_EQ(date_positions("BETWEEN(dmy, [01jan14], [31dec14])"), (std::vector<int>{15, 26, 0}));
  EXPECT_EQ(date_positions("RIGHT(dmy,5) = [jan14] .or. [A] [14]"), (std::vector<int>{17, 34, 0}));
  EXPECT_EQ(date_positions("cen = [MEL]"), (std::vector<int>{0, 0, 0}));
  int start = 0;
  EXPECT_EQ(snippets::date_literal("dmy >= [01jan14]", 9, &start), "01jan14");
  EXPECT_EQ(start, 8);
  EXPECT_EQ(snippets::date_literal("dmy >= [01jan14", 9), "0") << "no ] after it: one character";
  EXPECT_EQ(snippets::date_literal("dmy >= []", 9), "]");
  EXPECT_THROW(parse_snippets("XX|MINC|1|a|b\n"), std::invalid_argument);
  EXPECT_THROW(parse_snippets("NT|MINC|1|" + std::string(81, 'a') + "|b\n"), std::invalid_argument);
}

// Every snippet the installation ships is good condition language for its kind: a content
// snippet that is a whole condition tries as a logical on a blank record, a sequence snippet as
// a key; the date literals rewrite without a fault; and every kind offers both lists.
TEST(ShippedSnippets, AreConditionsAndSequencesOfTheirKind) {
  test::Session s;
  const Vars working = test::working_vars("20140601");
  for (const auto& [k, v] : working.all()) s.app().vars.set(k, v);
  std::vector<SnippetRow> rows = parse_snippets(os::read_file(fs::path(KREV_DATA_DIR) / "reference" / "krevext.txt"));
  std::map<std::string, int> lists;
  for (const SnippetRow& r : rows) {
    ++lists[r.file + " " + r.field];
    const std::string snippet = rtrim(snippets::snippet_of(r.sample));
    if (snippet == ".and." || snippet == ".or." || snippet == ".not." || snippet == "(" || snippet == ")" ||
        snippet == "+" || snippet == "&")
      continue;  // connectors and brackets join other snippets
    s.app().vars.set("errs", std::string());
    const std::string rewritten = query::krevprs1(s.app(), snippet);
    EXPECT_EQ(s.app().vars.text("errs"), "") << r.file << " " << snippet;
    const char kind = query::krevtst2(s.app(), r.field == "MSEQ" ? query::sequence_for_test(rewritten) : rewritten,
                                      *query::table_kind(r.file));
    if (r.field == "MINC") {
      EXPECT_EQ(kind, 'L') << r.file << " " << snippet << " -> " << rewritten;
    } else {
      EXPECT_TRUE(kind == 'C' || kind == 'N') << r.file << " " << snippet << " -> " << rewritten;
    }
    for (int d : r.date) {
      if (d > 0) {
        EXPECT_EQ(r.sample[static_cast<size_t>(d - 2)], '[') << r.sample;
      }
    }
  }
  for (const char* k : {"N&A MINC", "N&A MSEQ", "TR MINC", "TR MSEQ", "PA MINC", "PA MSEQ", "NT MINC", "NT MSEQ"})
    EXPECT_GE(lists[k], 5) << k;
}

// The look-up over a small snippet table of its own.
struct SnippetLookup : ::testing::Test {
  test::Session s;
  SnippetLookup() {
    s.enter_folder("Parvane");
    const Vars working = test::working_vars("20140601");
    for (const auto& [k, v] : working.all()) s.app().vars.set(k, v);
    std::vector<SnippetRow> rows = parse_snippets(
        "N&A|MINC|10|.and.|both\n"
        "N&A|MINC|20|hit_dmy >= [01jan14]|changed since\n"
        "N&A|MINC|30|BETWEEN(hit_dmy, [01jan14], [31dec14])|changed between\n"
        "N&A|MINC|40|ccode = \"AU\"  __ e.g. NZ|one country\n"
        "N&A|MINC|50|" + std::string(61, 'w') + "|too long for a filter\n"
        "N&A|MSEQ|10|mcode|by code\n"
        "TR|MINC|10|cat = \"A\"|one category\n");
    write_krevext(s.home(), rows);
    s.app().vars.set("lpar", std::string(60, ' '));
    s.app().vars.set("m_test", Value(false));
  }
  test::Session::Result run(const std::string& field, const std::string& keys, const std::string& kind = "N&A") {
    s.app().field_name = field;
    s.keys(keys);
    return s.run([kind](ui::App& a) { lu_ext1(a, kind); });
  }
  std::string lpar() { return rtrim(s.app().vars.text("lpar")); }
  std::string sample(int seq) {
    Table t(s.home() / "krevext.dbf", false, "x");
    for (t.go_top(); !t.eof(); t.skip(1))
      if (t.get("seq_no").number() == seq && trim(t.get("file").text()) == "N&A") return rtrim(t.get("sample").text());
    return "";
  }
};

TEST_F(SnippetLookup, ListsTheKindsContentSnippetsAndBuildsTheField) {
  auto r = run("lpar", "");
  ASSERT_FALSE(r.finished);
  EXPECT_TRUE(s.contains("Select \"snippets\" to define content - the N&As you are interested in.")) << s.dump();
  EXPECT_TRUE(s.contains("On exit, perhaps edit content and add ( )s, to get the content right."));
  EXPECT_FALSE(s.contains("cat = \"A\"")) << "another kind's snippet";
  EXPECT_FALSE(s.contains("by code")) << "a sequence snippet";
  EXPECT_TRUE(s.contains("Select"));
  EXPECT_FALSE(s.contains("Unselect"));
  EXPECT_FALSE(s.contains("Trim")) << "maintainer keys outside maintainer mode";

  struct Case {
    const char* keys;
    const char* lpar;
  } cases[] = {
      {"{Down}{Down}{Down}{Enter}", "ccode = \"AU\""},  // nothing selected: the highlighted one, without its example
      {"{Down}{Down}{Down}s{Up}{Up}{Up}s{Down}s{Enter}", "ccode = \"AU\" .and. hit_dmy >= [01jan14]"},
      {"{Down}{Down}{Down}s{Up}{Up}{Up}s{Down}{Down}{Down}u{Enter}", " .and."},
      {"s{Down}s{Esc}", ""},  // Esc keeps the field as it was
  };
  for (const Case& c : cases) {
    s.app().vars.set("lpar", std::string(60, ' '));
    r = run("lpar", c.keys);
    EXPECT_TRUE(r.finished) << c.keys;
    EXPECT_EQ(lpar(), c.lpar) << c.keys << "\n" << s.dump();
    EXPECT_EQ(s.app().vars.text("lpar").size(), 60u);
  }
}

TEST_F(SnippetLookup, ASnippetLongerThanTheFieldIsNeverTakenAndCut) {
  // Select is not offered; Enter with nothing selected says why and stays open.
  auto r = run("lpar", "{Down}{Down}{Down}{Down}{Enter}");
  EXPECT_FALSE(r.finished);
  EXPECT_TRUE(s.contains("This snippet is longer than the field (60 characters).")) << s.dump();
  EXPECT_FALSE(s.contains("<S>elect"));
  r = run("lpar", "{Down}{Down}{Down}{Down}{Enter}{Up}{Enter}");
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(lpar(), "ccode = \"AU\"");
  // The wider content field takes it.
  s.app().vars.set("minc", std::string(180, ' '));
  r = run("minc", "{Down}{Down}{Down}{Down}{Enter}");
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(rtrim(s.app().vars.text("minc")), std::string(61, 'w'));
}

TEST_F(SnippetLookup, TheDateKeysSetTheSnippetsDateInTheTable) {
  // One date: D; the calendar opens on it and Right, Enter take the next day.
  run("lpar", "{Down}d{Right}{Enter}{Enter}");
  EXPECT_EQ(sample(20), "hit_dmy >= [02jan14]");
  EXPECT_EQ(lpar(), "hit_dmy >= [02jan14]");
  // Two dates: 1 and 2; Esc in the calendar leaves the date.
  s.app().vars.set("lpar", std::string(60, ' '));
  run("lpar", "{Down}{Down}2{Left}{Enter}1{Esc}{Esc}");
  EXPECT_EQ(sample(30), "BETWEEN(hit_dmy, [01jan14], [30dec14])");
  EXPECT_EQ(lpar(), "") << "Esc in the look-up keeps the field, but the date stays set";
}

TEST_F(SnippetLookup, TheSequenceListAndTheKindsExplanation) {
  s.app().vars.set("mseq", std::string(120, ' '));
  run("mseq", "{Enter}");
  EXPECT_EQ(rtrim(s.app().vars.text("mseq")), "mcode");
  EXPECT_TRUE(s.showed("sub-total on fields A and B, your \"sub-tot & seq\" looks like \"A + B & C\"."));
  run("lpar", "{Enter}", "TR");
  EXPECT_EQ(lpar(), "cat = \"A\"");
  EXPECT_TRUE(s.showed("the TRANs you are interested in.")) << s.dump();
}

TEST_F(SnippetLookup, MaintainerModeAddsMarksAndTrims) {
  s.app().vars.set("m_test", Value(true));
  auto r = run("lpar", "{Down}a");  // a copy of the second row, with the same number, next to it
  ASSERT_FALSE(r.finished);
  EXPECT_TRUE(s.contains("Trim"));
  {
    Table t(s.home() / "krevext.dbf", false, "x");
    EXPECT_EQ(t.reccount(), 8u);
  }
  run("lpar", "*{Esc}");  // the first row marked deleted
  {
    Table t(s.home() / "krevext.dbf", false, "x");
    t.go_to(1);
    EXPECT_TRUE(t.deleted());
  }
  r = run("lpar", "");
  EXPECT_EQ(s.raw_row(0).find('*') == std::string::npos, true);
  EXPECT_TRUE(s.contains("*.and.")) << "a deleted row stays listed with its mark\n" << s.dump();
  run("lpar", "t{Esc}");
  {
    Table t(s.home() / "krevext.dbf", false, "x");
    EXPECT_EQ(t.reccount(), 7u);
  }
  // M edits the highlighted sample and explanation in place.
  run("lpar", "m{Ctrl-Y}aok = \"N\"{Enter}{Enter}{Ctrl-Y}former members{Enter}{Enter}{Esc}");
  EXPECT_EQ(sample(20), "aok = \"N\"") << s.dump();
}

TEST_F(SnippetLookup, AMissingTableIsReported) {
  fs::remove(s.home() / "krevext.dbf");
  auto r = run("lpar", "x");
  EXPECT_TRUE(r.finished);
  EXPECT_TRUE(s.showed("(krevext) are missing from")) << s.dump();
}

}  // namespace
}  // namespace krev::reference
