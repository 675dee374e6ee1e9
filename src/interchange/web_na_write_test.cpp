/*
 * Drives the row writers against sample tables in a test folder and checks what ends up stored.
 * The first two tests call the text helpers directly; the others go through the NaWrite fixture,
 * where a test stores members, builds review rows, applies one of them by index and reads the
 * tables back. Index 0 stands for the website's own line and index 1 for a candidate already in
 * the table, so the candidate tests put a filler row first. The fixture's run keeps its e-mail
 * index from one apply to the next within a test, and later steps build on what earlier ones
 * stored.
 */
#include "interchange/web_na_write.h"

#include <gtest/gtest.h>

#include "names/test_folder.h"
#include "platform/keys/keys.h"
#include "platform/table/table.h"
#include "ui/tables.h"

namespace krev::interchange {
namespace {

// Gives the key token "{#n}" for a control letter, with n taken from the key table, so it can be
// joined into a typed key string.
std::string ctrl(char c) { return "{#" + std::to_string(keys::ctrl_letter(c)) + "}"; }

TEST(QueryNotes, PiecesOfEightyEndAtABreakAndLoseNothing) {
  // Blanks at both ends of the query are dropped before it becomes a piece.
  EXPECT_EQ(query_pieces("  short one  "), std::vector<std::string>{"short one"});
  const std::string flat(200, 'x');
  // With no break to cut at, 200 characters fall into 80, 80 and 40.
  EXPECT_EQ(query_pieces(flat), (std::vector<std::string>{std::string(80, 'x'), std::string(80, 'x'), std::string(40, 'x')}));
  // A break between the 51st and the 80th character ends the piece there.
  const std::string words = std::string(60, 'a') + ", " + std::string(40, 'b');
  // The text is 102 characters long, so it must be cut. Its last break up to the 80th character is
  // the blank at 62; the piece loses that blank but keeps the comma at 61.
  EXPECT_EQ(query_pieces(words), (std::vector<std::string>{std::string(60, 'a') + ",", std::string(40, 'b')}));
  // A blank as the 81st character: the first 80 make the piece.
  const std::string exact = std::string(80, 'c') + " " + std::string(10, 'd');
  // The blank at 81 belongs to neither piece: the first is already full, and the second starts at
  // its first letter.
  EXPECT_EQ(query_pieces(exact), (std::vector<std::string>{std::string(80, 'c'), std::string(10, 'd')}));
  // However long, every character reaches a piece.
  std::string big;
  // The 120 words make 850 characters, 730 of them not blank, so about a dozen pieces are needed.
  for (int i = 0; i < 120; ++i) big += "word" + std::to_string(i) + " ";
  size_t letters = 0;
  for (const std::string& p : query_pieces(big)) {
    EXPECT_LE(p.size(), 80u);
    // Blanks are left out of the count because those at a cut are dropped; the other characters
    // must add up exactly.
    for (char c : p) letters += c != ' ';
  }
  size_t want = 0;
  for (char c : big) want += c != ' ';
  EXPECT_EQ(letters, want);
}

TEST(LongNames, SplitAtTheLastBlankWithinThirtyOne) {
  const std::string name = "Alexandra Wilhelmina Jo" + std::string(" ") + "BARTHOLOMEW-SMYTHE JONES";  // 48
  const auto [line, rest] = split_long_name(name);
  // The last blank within the first 31 characters is the 24th, so the name line gets 23
  // characters. That blank is replaced by the "^" that opens the continuation.
  EXPECT_EQ(line, "Alexandra Wilhelmina Jo");
  EXPECT_EQ(rest, "^BARTHOLOMEW-SMYTHE JONES");
  EXPECT_EQ(split_long_name("Jo SMITH"), std::make_pair(std::string("Jo SMITH"), std::string()));
  // Without a blank the cut falls at 30, and the other 10 characters go on after "^".
  EXPECT_EQ(split_long_name(std::string(40, 'X')).first, std::string(30, 'X'));
  EXPECT_EQ(split_long_name(std::string(40, 'X')).second, "^" + std::string(10, 'X'));
}

// Holds one WebRun per test beside the sample folder, so its e-mail index can be seeded before an
// apply and checked after it.
class NaWrite : public names::testing::SampleFolder {
 protected:
  void SetUp() override {
    SampleFolder::SetUp();
    // The mark shows up between colons in the flags of a member written by the run, as ":W:".
    run.mark = "W";
  }
  // Builds an Australian row whose default address is just the state line. The alias stays blank,
  // which on a candidate row counts as the user having emptied it.
  ReviewRow row(const std::string& mcode, const std::string& name, const std::string& email,
                const std::string& addrs = "NSW @", const std::string& pcode = "2000") {
    ReviewRow r;
    r.mcode = mcode;
    r.ccode = "AU";
    r.pcode = pcode;
    r.name = name;
    r.addrs = addrs;
    r.email = email;
    r.eml_pos = "1";
    return r;
  }
  // Runs the writer over ROWS[I] with the keys typed; its answer.
  bool apply(const ReviewRows& rows, size_t i, bool query = false, const std::string& keys = "") {
    // Stays false if the writer never gets to answer. Keys are queued before the run starts, since
    // the writer may ask for them while it runs.
    bool answer = false;
    if (!keys.empty()) s.keys(keys);
    auto r = s.run([&](ui::App& a) { answer = query ? kr_w3_na(a, run, rows, i) : kr_w2_na(a, run, rows, i); });
    EXPECT_TRUE(r.finished) << s.dump();
    ui::kr_close(s.app());
    return answer;
  }
  // Goes through the records in table order and skips deleted ones, so the last element is the
  // note furthest down the table.
  std::vector<std::string> notes_of(const std::string& mcode) {
    std::vector<std::string> out;
    table::Table t(folder / "krevnt.dbf", false, "nt_");
    for (uint32_t i = 1; i <= t.reccount(); ++i) {
      t.go_to(i);
      if (!t.deleted() && rtrim(t.get("mcode").text()) == mcode) out.push_back(rtrim(t.get("note").text()));
    }
    return out;
  }
  // Finds the alias record by its own code and by the target's six-character code at the start of
  // its name field. "" means no such record, which differs from "n", the status of an alias taken
  // off.
  std::string alias_status(const std::string& alias, const std::string& target) {
    table::Table t(folder / "krevN&A.dbf", false, "Na_");
    for (uint32_t i = 1; i <= t.reccount(); ++i) {
      t.go_to(i);
      const names::NaRecord r = names::read_na(t);
      if (names::is_alias(r) && rtrim(r.mcode) == alias && r.name.compare(0, 6, target) == 0) return rtrim(r.aok);
    }
    return "";
  }
  WebRun run;
};

TEST_F(NaWrite, NewMemberIsAddedWithItsEmailFlagAndId) {
  // An unrelated member is stored first, so the new one joins a table that already has a record.
  members({names::testing::member("BROWB1", "Bob BROWN")});
  ReviewRows rows{row("SMITJ1", "Jo SMITH", "jo@example.com")};
  EXPECT_TRUE(apply(rows, 0));
  const names::NaRecord r = stored("SMITJ1");
  EXPECT_EQ(rtrim(r.aok), "Y");
  EXPECT_EQ(rtrim(r.per_ent), "P");
  EXPECT_EQ(rtrim(r.notes), "N");
  EXPECT_EQ(rtrim(r.comm[0]), "Ejo@example.com");
  EXPECT_NE(r.flags.find(":W:"), std::string::npos) << r.flags;
  EXPECT_EQ(rtrim(r.name), "Jo SMITH");
  EXPECT_EQ(rtrim(r.addr1), "NSW @");
  EXPECT_EQ(rtrim(r.unq_id).size(), 5u);
  EXPECT_EQ(r.hit_yymd, s.app().vars.text("m_yymd"));
  // The index must know the new address at once, because later lines of the same run look up their
  // candidates there.
  ASSERT_EQ(run.emails.find("jo@example.com").size(), 1u);
  EXPECT_EQ(run.emails.find("jo@example.com")[0].mcode, "SMITJ1");
}

TEST_F(NaWrite, AliasesOfACandidateRow) {
  members({names::testing::member("SMITJ1", "Jo SMITH", {{"alias1", "JOSMI1"}, {"alias2", "SMYTJ1"}}),
           names::testing::alias_of("JOSMI1", "SMITJ1"), names::testing::alias_of("SMYTJ1", "SMITJ1"),
           names::testing::member("LEE.B1", "Bob LEE", {{"alias1", "BLEE.1"}, {"alias2", "LEEBO1"}, {"alias3", "LEEBB1"}}),
           names::testing::alias_of("BLEE.1", "LEE.B1"), names::testing::alias_of("LEEBO1", "LEE.B1"),
           names::testing::alias_of("LEEBB1", "LEE.B1")});
  // The user emptied the first alias: it goes, the second moves up.
  ReviewRows rows{row("NEWWW1", "New ONE", "n@x.com"), row("SMITJ1", "Jo SMITH", "jo@x.com")};
  rows[1].eml_pos = "";
  ASSERT_TRUE(apply(rows, 1));
  const names::NaRecord jo = stored("SMITJ1");
  // JOSMI1 was the first alias and the row's alias is blank, so SMYTJ1 moves from second to first
  // place.
  EXPECT_EQ(rtrim(jo.alias1), "SMYTJ1");
  EXPECT_EQ(rtrim(jo.alias2), "");
  EXPECT_EQ(alias_status("JOSMI1", "SMITJ1"), "n");
  EXPECT_EQ(alias_status("SMYTJ1", "SMITJ1"), "y");
  // A new alias typed for a member with three replaces the third.
  ReviewRows lee{row("NEWWW1", "New ONE", "n@x.com"), row("LEE.B1", "Bob LEE", "")};
  // Typed in lower case and expected back as BOBBY1. BLEE.1 keeps the first place although the new
  // code was typed as alias 1.
  lee[1].alias1 = "bobby1";
  lee[1].eml_pos = "";
  ASSERT_TRUE(apply(lee, 1));
  const names::NaRecord bob = stored("LEE.B1");
  EXPECT_EQ(rtrim(bob.alias1), "BLEE.1");
  EXPECT_EQ(rtrim(bob.alias3), "BOBBY1");
  EXPECT_EQ(alias_status("LEEBB1", "LEE.B1"), "n");
  EXPECT_EQ(alias_status("BOBBY1", "LEE.B1"), "y");
}

TEST_F(NaWrite, EmailLineChoice) {
  members({names::testing::member("PHONP1", "Pat PHONE", {{"comm1", "A02 1111 1111"}, {"comm2", "D02 2222 2222"},
                                                          {"comm3", "N02 3333 3333"}, {"comm4", "Eold@x.com"}}),
           names::testing::member("FULLF1", "Fay FULL", {{"comm1", "A1"}, {"comm2", "A2"}, {"comm3", "A3"}, {"comm4", "A4"},
                                                         {"comm5", "A5"}, {"comm6", "F6"}, {"comm7", "C7"}})});
  run.emails.add("old@x.com", "PHONP1", 4);
  ReviewRows rows{row("XXXXX1", "X X", "x@x.com"), row("PHONP1", "Pat PHONE", "new@x.com", "", "")};
  rows[1].ccode = "AU";
  rows[1].eml_pos = "4";
  ASSERT_TRUE(apply(rows, 1));
  const names::NaRecord pat = stored("PHONP1");
  EXPECT_EQ(rtrim(pat.comm[3]), "Enew@x.com");
  EXPECT_TRUE(run.emails.find("old@x.com").empty());
  ASSERT_EQ(run.emails.find("new@x.com").size(), 1u);
  // The entry carries the line number, 4, which matches comm[3] because lines count from 1 and the
  // array from 0.
  EXPECT_EQ(run.emails.find("new@x.com")[0].line, 4);

  ReviewRows full{row("XXXXX1", "X X", "x@x.com"), row("FULLF1", "Fay FULL", "fay@x.com", "", "")};
  full[1].eml_pos = "";
  ASSERT_TRUE(apply(full, 1));
  const names::NaRecord fay = stored("FULLF1");
  bool has = false, comment = false;
  // The save may put the lines in another order, so the e-mail is looked for in each of them
  // rather than at a fixed place.
  for (const std::string& c : fay.comm) {
    has |= rtrim(c) == "Efay@x.com";
    comment |= rtrim(c) == "C7";
  }
  EXPECT_TRUE(has);
  EXPECT_FALSE(comment);  // the seventh line gave way to the e-mail
  // An emptied e-mail on a candidate: the member loses that line.
  ReviewRows gone{row("XXXXX1", "X X", "x@x.com"), row("PHONP1", "Pat PHONE", "", "", "")};
  gone[1].eml_pos = "4";
  ASSERT_TRUE(apply(gone, 1));
  for (const std::string& c : stored("PHONP1").comm) EXPECT_EQ(c.find("new@"), std::string::npos) << c;
  EXPECT_TRUE(run.emails.find("new@x.com").empty());
}

TEST_F(NaWrite, TheLinesPhoneOnceOnly) {
  members({names::testing::member("PARKK1", "Kim PARK", {{"comm1", "A(3)9999-1111"}, {"pcode", "3067"}})});
  ReviewRows same{row("PARKK1", "Kim PARK", "kim@x.com", "VIC @", "3067")};
  // "03 9999 1111" is the number stored as "A(3)9999-1111", so this apply adds the e-mail but no
  // second phone line.
  same[0].phone = "03 9999 1111";
  ASSERT_TRUE(apply(same, 0));
  ReviewRows other{row("PARKK1", "Kim PARK", "kim@x.com", "VIC @", "3067")};
  other[0].phone = "03 9419 2222";
  ASSERT_TRUE(apply(other, 0));
  std::vector<std::string> lines;
  for (const std::string& c : stored("PARKK1").comm)
    if (!rtrim(c).empty()) lines.push_back(rtrim(c));
  // The second phone was added after the e-mail yet stands before it: the save sorts the lines by
  // kind, A before E.
  EXPECT_EQ(lines, (std::vector<std::string>{"A(3)9999-1111", "A(3)9419-2222", "Ekim@x.com"}));
}

TEST_F(NaWrite, LongNameDeletedMemberAndQueryNotes) {
  members({names::testing::member("DEADD1", "Dee DEAD", {{"aok", "D"}})});
  ReviewRows rows{row("NEWWW1", "New ONE", "n@x.com"), row("DEADD1", "Dee DEAD", "dee@x.com", "", "")};
  rows[1].eml_pos = "";
  ASSERT_TRUE(apply(rows, 1));
  // Applying a candidate with status D brings the member back to Y.
  EXPECT_EQ(rtrim(stored("DEADD1").aok), "Y");

  const std::string name = "Alexandra Wilhelmina Jo BARTHOLOMEW-SMYTHE JONES";
  ReviewRows longer{row("BARTA1", name, "a@x.com", "Job_Org_NSW @")};
  std::string query;
  // Makes 350 characters, which at 80 a piece needs at least five notes.
  for (int i = 0; i < 40; ++i) query += "please" + std::to_string(i) + " ";  // over 250 characters
  longer[0].query = query;
  ASSERT_TRUE(apply(longer, 0, true));
  const names::NaRecord a = stored("BARTA1");
  EXPECT_EQ(rtrim(a.name), "Alexandra Wilhelmina Jo");
  EXPECT_EQ(rtrim(a.addr1), "^BARTHOLOMEW-SMYTHE JONES");
  EXPECT_EQ(rtrim(a.addr2), "Job");
  EXPECT_EQ(rtrim(a.addr4), "NSW @");
  EXPECT_EQ(rtrim(a.notes), "Y");
  // Compares content and order: the notes must be the pieces as cut, first to last.
  EXPECT_EQ(notes_of("BARTA1"), query_pieces(query));
  EXPECT_GT(query_pieces(query).size(), 3u);
  // The same query again adds nothing; a note that only begins like a piece does not stop it.
  ASSERT_TRUE(apply(longer, 0, true));
  EXPECT_EQ(notes_of("BARTA1").size(), query_pieces(query).size());
  ReviewRows more = longer;
  more[0].query = "please0 please1 and more";
  ASSERT_TRUE(apply(more, 0, true));
  EXPECT_EQ(notes_of("BARTA1").back(), "please0 please1 and more");
}

TEST_F(NaWrite, WebsiteLineOfAMemberInTheSamePlace) {
  members({names::testing::member("SMITJ1", "Jo SMITH", {{"addr1", "1 George St"}, {"addr2", "Sydney NSW @"},
                                                         {"pcode", "2000"}, {"comm1", "Ejo@x.com"}})});
  // Same name, only the state line: the member's address stays.
  ReviewRows same{row("SMITJ1", "Jo SMITH", "jo@x.com")};
  ASSERT_TRUE(apply(same, 0));
  EXPECT_EQ(rtrim(stored("SMITJ1").addr1), "1 George St");
  EXPECT_EQ(rtrim(stored("SMITJ1").addr2), "Sydney NSW @");

  // Another street: the user keeps one version. Esc and Cancel write nothing.
  ReviewRows moved{row("SMITJ1", "Jo SMITH", "jo@x.com", "9 Pitt St_Sydney NSW @")};
  // Esc leaves the browse and C picks Cancel, so the writer answers false and the street is
  // unchanged.
  EXPECT_FALSE(apply(moved, 0, false, "{Esc}C"));
  EXPECT_EQ(rtrim(stored("SMITJ1").addr1), "1 George St");
  // Keeping neither or both is refused; then line 2 deleted keeps the website's version.
  EXPECT_TRUE(apply(moved, 0, false, ctrl('W') + " " + "{Down}" + ctrl('D') + ctrl('W')));
  EXPECT_EQ(rtrim(stored("SMITJ1").addr1), "9 Pitt St");
  EXPECT_EQ(rtrim(stored("SMITJ1").addr2), "Sydney NSW @");
}

}  // namespace
}  // namespace krev::interchange
