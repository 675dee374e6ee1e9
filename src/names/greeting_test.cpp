/*
 * Checks the greeting routines against small tables built in the test: the pattern lookup, kr_grt4
 * on bare names, the counting of uses, kr_grt1 on whole records and kr_grt6's decision. The
 * helpers tables and record supply the noise words and fully padded records those routines read. A
 * case lists just the patterns it needs, so that a missing one forces the merge rules, the
 * segments or the odd mark.
 */
#include "names/greeting.h"

#include <gtest/gtest.h>

#include "names/text.h"

namespace krev::names {
namespace {

NameTables tables(std::vector<GreetingPattern> rows) {
  NameTables t;
  // The last letter of a row is the tag a word gets: J for a joiner, P for a title, S for a
  // suffix. The one before it tells person words from entity words.
  t.noise = NoiseWords({{"&", 'P', 'J'}, {"Mr", 'P', 'P'}, {"Mrs", 'P', 'P'}, {"Dr", 'P', 'P'},
                        {"Jr", 'P', 'S'}, {"OAM", 'P', 'S'}, {"Pty", 'E', 'S'}, {"Ltd", 'E', 'S'}});
  t.patterns = GreetingPatterns(std::move(rows));
  return t;
}

std::string comm(const std::string& s) { return fit(s, kCommWidth); }

NaRecord record(const char* mcode, const char* name, std::initializer_list<const char*> lines = {},
                const char* per_ent = " ") {
  NaRecord r;
  r.mcode = mcode;
  r.name = name;
  r.per_ent = per_ent;
  int i = 0;
  for (const char* l : lines) r.comm[i++] = comm(l);
  // The unused lines are filled too, because the loop below takes the first character of each to
  // build comms; a blank line gives a blank there.
  for (; i < kCommLines; ++i) r.comm[i] = comm("");
  for (const auto& l : r.comm) r.comms += l[0];
  return r.fitted();
}

TEST(PatternLookup, FirstKeyThatBeginsWithTheSearch) {
  GreetingPatterns p({{"P/WKK", "12"}, {"P/WK", "1"}, {"E/", ""}, {"P/K", "S1"}});
  EXPECT_EQ(p.row(p.find("P/WK")).attr, "P/WK");
  // The rows are given out of order on purpose: "P/W" must find P/WK though P/WKK was listed
  // first, and "P/" must find P/K, listed last.
  EXPECT_EQ(p.row(p.find("P/W")).attr, "P/WK");
  EXPECT_EQ(p.row(p.find("P/")).attr, "P/K");
  EXPECT_EQ(p.find("P/I"), -1);
  EXPECT_EQ(p.find_exact("P/W"), -1);
  EXPECT_EQ(p.row(p.find_exact("E/")).attr, "E/");
}

TEST(Greeting, FromPatternsAndMergeRules) {
  // The pattern digits pick words by place. For "SMITH, John" with tags K,W the pattern 312 writes
  // "John ", then "Smith ", then the comma, which takes away the blank before it; the trim at the
  // end leaves "John Smith,". In "John &  odd <I>" one blank comes from the joiner and one from
  // the mark.
  struct Case {
    std::vector<GreetingPattern> rows;
    const char *name, *mcode, *want;
  } cases[] = {
      {{{"P/WK", "1"}, {"P/WKK", "12"}}, "John SMITH", "SMITJ1", "John"},
      // the tags WK borrow P/WKK, its digits above 2 ignored
      {{{"P/WKK", "13"}}, "John SMITH", "SMITJ1", "John"},
      // IIWK: the initials joined, then the initial dropped
      {{{"P/WK", "12"}}, "A B John SMITH", "SMITJ1", "John Smith"},
      {{{"P/IWK", "12"}}, "A B John SMITH", "SMITJ1", "A B John"},
      // KSSJ reaches the greeting as KSS, then becomes KS
      {{{"P/KS", "12"}}, "SMITH Jr OAM &", "SMITJ1", "Smith Jr"},
      // WKJWK by segments with the pattern of WK
      {{{"P/WK", "1"}}, "John SMITH & Mary JONES", "SMITJ1", "John & Mary"},
      // a segment with no pattern
      {{{"P/WK", "1"}}, "John SMITH & X Y Z", "SMITJ1", "John &  odd <I>"},
      // no pattern, no joiner, no suffix
      {{{"P/WK", "1"}}, "A B C", "CCCCA1", "odd <IK>"},
      {{{"P/PK", "12"}}, "Dr O'BRIEN-D'ARCY", "O'BRD1", "Dr O'Brien-D'Arcy"},
      {{{"P/PK", "S2"}, {"P/IK", "M2"}}, "J SMITH", "SMITJ1", "Messrs Smith"},
      {{{"P/PK", "S2"}}, "Mr SMITH", "SMITJ1", "Mr/s Smith"},
      // a comma sticks to the word before
      {{{"P/K,W", "312"}}, "SMITH, John", "SMITJ1", "John Smith,"},
      // entities: every word as typed, cleaned
      {{}, "Acme Pty. Ltd.", ".ACME1", "Friends at Acme Pty Ltd"},
      {{}, "Acme, Widgets & Co", ".ACME1", "Friends at Acme, Widgets & Co"},
  };
  for (auto& c : cases) {
    // New tables for each case: a pattern left from an earlier one could match before the merge
    // rules are reached.
    NameTables t = tables(c.rows);
    EXPECT_EQ(kr_grt4(t, c.name, "", c.mcode), c.want) << c.name;
  }
}

TEST(Greeting, CountsEveryRowUsed) {
  NameTables t = tables({{"P/WK", "1"}, {"E/", ""}});
  // WKJWK has no pattern of its own, so P/WK serves both segments and counts twice.
  kr_grt4(t, "John SMITH & Mary JONES", "", "SMITJ1");
  kr_grt4(t, "Acme", "", ".ACME1");
  EXPECT_EQ(t.patterns.row(t.patterns.find_exact("P/WK")).count, 2);
  EXPECT_EQ(t.patterns.row(t.patterns.find_exact("E/")).count, 1);
  int seen = 0;
  // Set after the first two greetings, so just the one below is seen.
  t.patterns.on_use([&](int, double) { ++seen; });
  kr_grt4(t, "John SMITH", "", "SMITJ1");
  EXPECT_EQ(seen, 1);
}

TEST(Salutation, GreetingLineContactsOrName) {
  NameTables t = tables({{"P/WK", "1"}, {"P/PWK", "13"}, {"E/", ""}});
  // With one contact the text is first "John & ", 7 characters with the & at 5. As 5 + 2 reaches
  // the end, it is cut to "John ", hence the blank closing the wanted texts. With three contacts
  // the first is followed by a comma and the second by the &.
  struct Case {
    NaRecord rec;
    const char* want;
  } cases[] = {
      {record("SMITJ1", "John SMITH", {"Pboss", "GDr Jones", "A123"}), "Dear Dr Jones"},
      {record(".ACME1", "Acme Pty. Ltd."), "Dear Friends at Acme Pty Ltd"},
      {record(".ACME1", "Acme", {"PJohn SMITH"}), "Dear John "},
      {record(".ACME1", "Acme", {"PJohn SMITH", "A1", "PMr Peter BROWN"}), "Dear John & Mr Brown "},
      {record(".ACME1", "Acme", {"PJohn SMITH", "PAnn LEE", "PBob KING"}), "Dear John, Ann & Bob "},
      {record(".ACME1", "Acme", {"PA SMITH", "PB SMITH", "PC SMITH", "PD SMITH"}),
       "Dear odd <IK>, odd <IK>, odd <IK> & odd <IK> "},
      {record("SMITJ1", "John SMITH"), "Dear John"},
  };
  for (auto& c : cases) EXPECT_EQ(kr_grt1(t, c.rec), c.want) << c.rec.name;
  // The letter given wins over the record's.
  EXPECT_EQ(kr_grt1(t, record("SMITJ1", "John SMITH"), "E"), "Dear Friends at John SMITH");
}

TEST(PersonOrEntity, Decision) {
  NameTables t = tables({{"P/WK", "1"}, {"E/", ""}});
  // A contact person turns even a stored P into E. Without one a stored E stays, and a blank
  // letter follows the opening of the salutation, so a G line reading "Friends at" makes an
  // entity. An odd greeting still decides for P.
  struct Case {
    NaRecord rec;
    const char *per_ent, *result;
  } cases[] = {
      {record("SMITJ1", "John SMITH"), "P", ""},
      {record("SMITJ1", "John SMITH", {"PMary JONES"}, "P"), "E", ""},
      {record(".ACME1", "Acme"), "E", ""},
      {record("SMITJ1", "John SMITH", {"GFriends at Smith's"}), "E", ""},
      {record("SMITJ1", "X Y Z", {"Ghi"}), "P", ""},
      {record("ZZZZA1", "A B C"), "P", "greeting, "},
      {record("SMITJ1", "John SMITH", {}, "E"), "E", ""},
  };
  for (auto& c : cases) {
    // Must run before the letter is compared, since kr_grt6 writes it into the case's own record.
    EXPECT_EQ(kr_grt6(t, c.rec), c.result) << c.rec.name;
    EXPECT_EQ(c.rec.per_ent, c.per_ent) << c.rec.name;
  }
}

}  // namespace
}  // namespace krev::names
