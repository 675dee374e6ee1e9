#include "names/na_find.h"

#include <gtest/gtest.h>

#include "names/krevna0_na_screen.h"
#include "names/test_folder.h"
#include "platform/table/table.h"
#include "ui/colours.h"

namespace krev::names {
namespace {

using testing::alias_of;
using testing::member;

class Finding : public testing::SampleFolder {
 protected:
  void SetUp() override {
    SampleFolder::SetUp();
    NaRecord gone = alias_of("SMOOTH", "SMYTA1");
    gone.set("aok", "n");
    NaRecord whizz = alias_of("WHIZZ", "WHITE1");
    whizz.set("aok", "d");
    members({member("ADAMR1", "Ray Adams", {{"addr1", "1 Long Rd"}, {"pcode", "3000"}}),
             member("SMITJ1", "John Smith", {{"alias1", "SMYTHE"}, {"addr1", "2 High St"}}),
             member("SMITM1", "Mary Smith", {{"cen", "MEL"}, {"flags", ":QX:"}}),
             member("SMYTA1", "Anne Smyth", {{"comm1", "D03 9999 1234"}}),
             member("JONEB1", "Bob Jones", {{"alias1", "SMITHB"}}),
             member("WHEAT1", "Wes Wheat"),
             member("WHITE1", "Wil White", {{"aok", "D"}, {"alias1", "WHIZZ"}}),
             alias_of("SMYTHE", "SMITJ1"), alias_of("SMITHB", "JONEB1"), gone, whizz});
  }
  test::Session::Result run(const std::string& keys) {
    s.keys(keys);
    test::Session::Result r = s.run([](ui::App& a) { krevna0(a); });
    EXPECT_EQ(r.keys_left, 0u) << keys;
    return r;
  }
  std::string shown() { return s.row(NaPlaces::mcode_row).substr(NaPlaces::value_col, 6); }
  void add_note(const std::string& mcode, const std::string& dmy, const std::string& note) {
    table::Table nt(folder / "krevnt.dbf", true, "nt_");
    nt.append({{"mcode", Value(mcode)}, {"dmy", Value(dmy)}, {"note", Value(note)}});
    nt.close();
  }
};

TEST_F(Finding, KeysReachOneMemberWithOrWithoutABeep) {
  struct Case {
    const char* keys;
    const char* shown;
    bool beep;
  } cases[] = {
      {"SMITM", "SMITM1", false},     // the first five characters of one member
      {"JONEB", "JONEB1", false},
      {"SMYTH", "SMITJ1", false},     // only an alias of one member
      {"WHIZ{Enter}", "WHITE1", false},  // an alias of a deleted member shows the member
      {"{Enter}", "ADAMR1", true},    // nothing typed: the first real N&A, with a beep
      {"!!{Enter}", "ADAMR1", true},  // punctuation no code begins with: shortened, a beep
      {"   {Enter}", "ADAMR1", true},
  };
  for (const Case& c : cases) {
    app().vars.set("m_lkey", "WHEAT1");
    const int bells = s.bells();
    test::Session::Result r = run(std::string("f") + c.keys + "x");
    EXPECT_TRUE(r.finished) << c.keys;
    EXPECT_EQ(app().vars.text("m_lkey"), c.shown) << c.keys;
    EXPECT_EQ(s.bells() > bells, c.beep) << c.keys;
    EXPECT_FALSE(s.showed("Find is not available")) << c.keys;
  }
  // An obsolete alias is never a candidate: SMOO falls back to SM, whose list has no SMOOTH.
  run("fSMOO{Enter}");
  EXPECT_TRUE(s.showed("SM  <--------- MCODEs & ALAISes found using this key"));
  EXPECT_FALSE(s.showed("SMOOTH"));
  // Esc at the prompt: nothing moves.
  app().vars.set("m_lkey", "WHEAT1");
  run("fSM{Esc}x");
  EXPECT_EQ(app().vars.text("m_lkey"), "WHEAT1");
}

TEST_F(Finding, SeveralCandidatesAreListedOnceEachUnderTheirKeys) {
  run("fSMI{Enter}");
  EXPECT_TRUE(s.showed("SMI  <--------- MCODEs & ALAISes found using this key"));
  // Reached by an alias that the key begins and whose surname code differs: under the alias.
  EXPECT_EQ(s.row(4).substr(0, 30), "SMITHB  Bob Jones             ");
  EXPECT_EQ(s.row(5).substr(0, 30), "SMITJ1  John Smith, 2 High St ");
  EXPECT_EQ(s.row(6).substr(0, 18), "SMITM1  Mary Smith");
  EXPECT_EQ(rtrim(s.row(7)), "");
  EXPECT_EQ(s.cell(4, 0).attr, ui::colours::inv(app()));
  // The short key "SM" against the surname code SMIT: a member reached by its code is listed
  // under its code even when an alias also begins with the key; one alias target listed once.
  run("fSM{Enter}");
  EXPECT_EQ(s.row(4).substr(0, 6), "SMITHB");
  EXPECT_EQ(s.row(5).substr(0, 6), "SMITJ1");
  EXPECT_EQ(s.row(6).substr(0, 6), "SMITM1");
  EXPECT_EQ(s.row(7).substr(0, 6), "SMYTA1");
  EXPECT_EQ(rtrim(s.row(8)), "");
  // Down and Enter choose the second; a deleted target is marked.
  run("fSM{Enter}{Down}{Enter}x");
  EXPECT_EQ(app().vars.text("m_lkey"), "SMITJ1");
  run("fWH{Enter}");
  EXPECT_EQ(s.row(4).substr(0, 18), "WHEAT1  Wes Wheat ");
  EXPECT_EQ(s.row(5).substr(0, 18), "WHITE1 *Wil White ");
  run("fWH{Enter}{Down}{Up}{Enter}x");
  EXPECT_EQ(app().vars.text("m_lkey"), "WHEAT1");
}

TEST_F(Finding, SetContentFromThePickListKeepsTheMembersTheKeyBegins) {
  app().vars.set("m_lkey", "SMITJ1");
  run("fSMI{Enter}s{Down}{Down}{Down}x");
  EXPECT_EQ(app().vars.text("m_par_na_v"), "3 N&As: [/SMI] $ [/]+mcode+[/]+alias1+[/]+alias2+[/]+alias3");
  EXPECT_EQ(app().vars.text("m_par_na"), "[/SMI] $ [/]+mcode+[/]+alias1+[/]+alias2+[/]+alias3 or aok$[ynd]");
  EXPECT_TRUE(s.showed("3 N&As: [/SMI]"));
  for (const char* other : {"ADAMR1", "SMYTA1", "WHEAT1"}) EXPECT_FALSE(s.showed(std::string(" ") + other)) << other;
  EXPECT_TRUE(s.showed("JONEB1"));
}

TEST_F(Finding, LookFindsNoteLinesAndFieldsButNoMatchAcrossTwoFields) {
  add_note("SMYTA1", "02feb13", "Asked about ZEBRAS");
  app().vars.set("m_lkey", "WHEAT1");
  run("lzebra{Enter}");
  EXPECT_TRUE(s.showed(" Note lines containing \"ZEBRA\""));
  EXPECT_TRUE(s.showed("Asked about ZEBRAS"));
  run("lzebra{Enter}{Esc}");
  EXPECT_EQ(shown(), "SMYTA1") << s.dump();
  run("lzebra{Enter}{Esc}x");
  EXPECT_EQ(app().vars.text("m_lkey"), "SMYTA1");
  EXPECT_EQ(app().vars.text("m_look_for"), "ZEBRA");

  // In the flags of one member: shown with the text highlighted where it stands.
  run("l{Ctrl-Y}qx{Enter}");
  EXPECT_TRUE(s.showed("Continue   eXit"));
  EXPECT_EQ(s.row(NaPlaces::mcode_row).substr(NaPlaces::value_col, 6), "SMITM1");
  EXPECT_EQ(s.cell(NaPlaces::flags_row, NaPlaces::value_col + 1).attr, ui::colours::inv(app()));
  EXPECT_EQ(s.cell(NaPlaces::flags_row, NaPlaces::value_col).attr, ui::colours::nor(app()));
  run("l{Ctrl-Y}qx{Enter}c");
  EXPECT_TRUE(s.showed("End of file.  Any key"));
  run("l{Ctrl-Y}qx{Enter}c{Space}x");
  EXPECT_EQ(app().vars.text("m_lkey"), "SMITM1");
  run("l{Ctrl-Y}qx{Enter}xx");
  EXPECT_EQ(app().vars.text("m_lkey"), "SMITM1");

  // The end of the country name and the start of comm line 1: no hit, back where it began.
  app().vars.set("m_lkey", "WHEAT1");
  run("l{Ctrl-Y}LIA03{Enter}{Space}x");
  EXPECT_TRUE(s.showed("End of file.  Any key"));
  EXPECT_EQ(app().vars.text("m_lkey"), "WHEAT1");
  // A text longer than the field is cut to its 20 characters; Esc leaves without a look.
  run("l{Ctrl-Y}abcdefghijklmnopqrstux");
  EXPECT_EQ(app().vars.text("m_look_for"), "ABCDEFGHIJKLMNOPQRST");
  app().vars.set("m_look_for", "ZEBRA");
  run("l{Esc}x");
  EXPECT_FALSE(s.showed("Note lines"));
}

TEST_F(Finding, ContentSetsItsCaptionReportsItsTwoErrorsAndClears) {
  run("c\"Smith\" $ name{Enter}x");
  EXPECT_EQ(app().vars.text("m_par_na_v"), "2 N&As: \"Smith\" $ name");
  EXPECT_EQ(app().vars.text("m_par_na"), "\"Smith\" $ name or aok$[ynd]");
  EXPECT_TRUE(s.showed("2 N&As: \"Smith\" $ name"));

  // No condition at all, then one nobody meets; each keeps the user in the field; Esc at the
  // message leaves without a filter.
  run("c{Home}{Ctrl-Y}name ={Enter}{Space}{Home}{Ctrl-Y}mcode = \"ZZZ\"{Enter}{Esc}x");
  EXPECT_TRUE(s.showed(" Error: content.  Any key"));
  EXPECT_TRUE(s.showed(" Error: no records.  Any key"));
  EXPECT_EQ(app().vars.text("m_par_na"), "");
  EXPECT_EQ(app().vars.text("m_par_na_v"), "");

  // The condition is offered again with the cursor at its end.
  run("cname = \"Mary\"{Enter}x");
  EXPECT_EQ(app().vars.text("m_par_na_v"), "1 N&As: name = \"Mary\"");
  run("c{Bksp}{Bksp}{Bksp}{Bksp}{Bksp}{Bksp}\"Ray\"{Enter}x");
  EXPECT_EQ(app().vars.text("m_par_na_v"), "1 N&As: name = \"Ray\"");
  EXPECT_EQ(app().vars.text("m_lkey"), "ADAMR1");

  // An empty text removes a filter.
  run("c{Home}{Ctrl-Y}flags = \":QX\"{Enter}x");
  EXPECT_EQ(app().vars.text("m_par_na_v"), "1 N&As: flags = \":QX\"");
  run("c{Home}{Ctrl-Y}{Enter}x");
  EXPECT_EQ(app().vars.text("m_par_na"), "");
}

TEST(FindRules, SortKeysCountsAndLookText) {
  NaRecord r = member("SMITJ1", "John Smith", {{"alias1", "SMYTHE"}, {"alias2", "JACKO"}});
  struct Case {
    const char* key;
    const char* sorted_under;
  } cases[] = {{"SM", "SMITJ1"}, {"SMIT", "SMITJ1"}, {"SMITJ", "SMITJ1"}, {"SMY", "SMYTHE"}, {"JA", "JACKO "},
               {"Q", "SMITJ1"}};
  for (const Case& c : cases) EXPECT_EQ(find_sort_key(r, c.key), c.sorted_under) << c.key;
  EXPECT_EQ(find_sort_key(member(".BRU.1", "Library", {{"alias1", "BRUNSW"}}), "BR"), ".BRU.1");

  for (auto [n, t] : std::vector<std::pair<long, const char*>>{{0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}})
    EXPECT_EQ(count_text(n), t);

  Vars v = test::working_vars();
  NaRecord a = member("ADAMR1", "Ray Adams", {{"addr1", "PO Box 1"}, {"addr2", "Carlton @"}, {"addr3", "x @"},
                                               {"pcode", "3053"}, {"comm1", "D03 1"}, {"flags", ":A:"}});
  const std::string t = look_text(v, a, "Australia");
  EXPECT_NE(t.find("Carlton 3053\x98x @\x98"), std::string::npos);
  EXPECT_NE(t.find("\x98" "Australia\x98" "03 1\x98"), std::string::npos);
  EXPECT_NE(t.find("\x98:A:\x98" "01jan13"), std::string::npos);
  EXPECT_EQ(t.find("LIA03"), std::string::npos);
}

}  // namespace
}  // namespace krev::names
