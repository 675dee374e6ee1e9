/*
 * Checks the path from raw name fields to tags in stages: noise lookup, joining of the address
 * line, removal of groups, cleaning, and finally tagging, which uses them all. Most tests are
 * tables of inputs and wanted results that share one small noise list. The last ones feed
 * malformed text and code-page bytes to the tagger and check limits and letter case.
 */
#include "names/full_name.h"

#include <gtest/gtest.h>

#include "names/text.h"

namespace krev::names {
namespace {

// The first letter decides which side a word votes for, the second becomes its tag. The list is
// kept small so that ordinary names such as Smith stay unclassified.
NoiseWords sample_noise() {
  return NoiseWords({{"&", 'P', 'J'},
                     {"and", 'P', 'J'},
                     {"Mr", 'P', 'P'},
                     {"Mrs", 'P', 'P'},
                     {"Dr", 'P', 'P'},
                     {"VAN", 'P', 'P'},
                     {"Jr", 'P', 'S'},
                     {"Pty", 'E', 'S'},
                     {"Ltd", 'E', 'S'},
                     {"Old", 'E', 'W', true}});
}

// "MR" finds nothing although "Mr" is listed, so a title in capitals is tagged like any other
// capitals word; blanks around a word do not matter.
TEST(NoiseWordLookup, ExactCaseWithinSixteenCharacters) {
  NoiseWords n = sample_noise();
  struct Case {
    const char* word;
    const char* cls;
  } cases[] = {{"&", "PJ"}, {"Mr", "PP"}, {"MR", ""}, {"  Mr ", "PP"}, {"Ltd", "ES"},
               {"Old", ""},  // marked for deletion
               {"Smith", ""}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(kr_nse2(n, c.word), c.cls) << c.word;
  NoiseWords longw({{"ABCDEFGHIJKLMNOP", 'E', 'W'}});
  EXPECT_EQ(kr_nse2(longw, "ABCDEFGHIJKLMNOPQRST"), "EW");  // looked up by its first 16
}

// The rows cover each reason to join: a mark at the end of the name, "^" or "&" at the start of
// the address, and a code found only in the address. The blank at the end of a wanted text shows
// that a join took place.
TEST(FullName, JoinsTheFirstAddressLineWhenItCarriesOnTheName) {
  NoiseWords n = sample_noise();
  struct Case {
    const char *mcode, *name, *addr1, *want;
  } cases[] = {
      {"SMITJ1", "SMITH-", "JONES", "SMITH-JONES "},
      {"SMITJ1", "SMITH -", "JONES", "SMITH - JONES "},
      {"HONL.1", "The Hon", "^Lady Mary", "The Hon Lady Mary "},
      {"SMITJ1", "John SMITH", "12 High St", "John SMITH"},
      {"BROWP1", "Mr & Mrs", "Peter BROWN", "Mr & Mrs Peter BROWN "},
      {"SMITJ1", "John &", "Mary SMITH", "John & Mary SMITH "},
      {"SMITJ1", "John SMITH", "& Mary SMITH", "John SMITH & Mary SMITH "},
      {"SMITJ1", "John SMITH_", "JONES", "John SMITH_JONES "},
      {"LI..J1", "John LI", "LI Building", "John LI"},
      {"LI..J1", "John", "LI Building", "John LI Building "},
      {"", "", "", ""},
      {"SMITJ1", "  ", "   ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(kr_grt2(n, c.mcode, c.name, c.addr1), c.want) << c.name;
}

// The wanted " SMITH" keeps its leading blank because kr_grt2 trims only the right side;
// clean_name removes it later. "'Tis the Season" stays whole since no later apostrophe closes the
// group.
TEST(FullName, DropsNoiseGroups) {
  NoiseWords n = sample_noise();
  struct Case {
    const char *name, *want;
  } cases[] = {
      {"SMITH (deceased) John [old]", "SMITH John"},
      {"Pat O'Brien", "Pat O'Brien"},
      {"Mary O'Brien-D'Arcy", "Mary O'Brien-D'Arcy"},
      {"Mary O'Brien & Pat D'Arcy", "Mary O'Brien & Pat D'Arcy"},
      {"John 'Jack' SMITH", "John SMITH"},
      {"John 'Jack' O'BRIEN", "John O'BRIEN"},
      {"Farmers' Market 'Old'", "Farmers' Market"},
      {"'Tis the Season", "'Tis the Season"},
      {"SMITH (John", "SMITH (John"},
      {"(a) (b) SMITH", " SMITH"},
      {"John [ex] [ex2] SMITH", "John SMITH"},
  };
  for (const auto& c : cases) EXPECT_EQ(kr_grt2(n, "SMITJ1", c.name, "", true), c.want) << c.name;
}

// "John SMITH,." keeps its comma: the dot turns into a blank after the trim, so the comma is not
// the last character when that is tested.
TEST(Tagging, CleansTheText) {
  struct Case {
    const char *in, *want;
  } cases[] = {
      {"SMITH ,, John.", "SMITH, John"},
      {",John SMITH,", "John SMITH"},
      {"J.R.R. TOLKIEN", "J R R TOLKIEN"},
      {"a;b[c]d", "a b c d"},
      {"A,B", "A, B"},
      {"John SMITH,.", "John SMITH,"},
      {"  ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(clean_name(c.in), c.want) << c.in;
}

// Codes ending in a digit give the person one vote, other codes give the entity 1.5. "Acme Pty
// Ltd" has a digit but two entity words, so it stands 1 against 2 and becomes an entity; the tags
// of both suffixes are then cut.
TEST(Tagging, WorkedExamples) {
  NoiseWords n = sample_noise();
  struct Case {
    const char *name, *addr1, *mcode, *per_ent, *tags, *glast;
  } cases[] = {
      {"John SMITH", "", "SMITJ1", "", "P/WK", "SMITH"},
      {"John & Mary SMITH", "", "SMITJ1", "", "P/WJWK", "SMITH"},
      {"SMITH, John", "", "SMITJ1", "", "P/K,W", "SMITH"},
      {"John SMITH & Mary JONES", "", "SMITJ1", "", "P/WKJWK", "SMITH JONES"},
      {"Acme Widgets", "", ".ACME1", "", "E/KW", "Acme"},
      {"Acme Widgets", "", "ACMEW2", "", "P/KW", "Acme"},
      {"John Smith", "", "SMITJA", "", "E/WK", "Smith"},
      // one person vote against a code ending in a letter: 1 against 1.5
      {"Mr John Smith", "", "SMITJA", "", "E/PWK", "Smith"},
      {"Mr John Smith", "", "SMITJA", "P", "P/PWK", "Smith"},
      // no word in capitals, none matching the code: the last plain word
      {"john paul", "", "XXXXJ1", "", "P/WK", "paul"},
      // a trailing joiner loses its tag, not its word
      {"John &", "", "XXXXJ1", "", "P/K", "John"},
      // contact lines: no member code, the code from the first capitals word
      {"Mr Peter BROWN", "", "", "P", "P/PWK", "BROWN"},
      {"Dr Jan VAN DER BERG", "", "BERGJ1", "", "P/PWPKK", "DER BERG"},
      {"Maria De La Cruz", "", "DE LM1", "", "P/WKW", "De La"},
      {"Acme Pty Ltd", "", "ACMEP1", "", "E/K", "Acme"},
      {"SMITH Jr, John", "", "SMITJ1", "", "P/KS,W", "SMITH"},
      {"", "", "SMITJ1", "", "P/", ""},
      {"", "", "", "", "P/", ""},
      {"", "", "", "E", "E/", ""},
  };
  for (const auto& c : cases) {
    Tagging t = kr_grt3(n, c.name, c.addr1, c.mcode, c.per_ent);
    EXPECT_EQ(t.tags, c.tags) << c.name;
    EXPECT_EQ(t.glast, c.glast) << c.name;
  }
  Tagging t = kr_grt3(n, "John &", "", "XXXXJ1");
  // The "&" is still in the list although the tags are only "P/K", so callers cannot take the two
  // lengths as equal.
  EXPECT_EQ(t.words, (std::vector<std::string>{"John", "&"}));
}

// Crosses odd names with odd codes and all kinds of per_ent, and checks only what must hold for
// any input: a two-character start, a final P or E, the word limit, and no more tags than words.
TEST(Tagging, BadInputNeverBreaks) {
  NoiseWords n = sample_noise();
  const char* names[] = {"   ", ",,,", "''''", "(((", ")))", "[[[", "]]]", "'", "'a", "&&&& & &",
                         ", , , ,", "\x8e\x99\x9a \x84\x94\x81", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCD",
                         "a b c d e f g h i j k l m n o", "(x", "x)", "-", "_", "+", "^", "@",
                         "\"quoted\"", "\t\x01\x02"};
  for (const char* name : names)
    for (const char* code : {"", "SMITJ1", ".X....", "......", "DE LA1", "\xff\xff"})
      for (const char* pe : {"", "P", "E", "x"}) {
        Tagging t = kr_grt3(n, name, "^and more, ,", code, pe);
        ASSERT_GE(t.tags.size(), 2u);
        EXPECT_TRUE(t.tags[0] == 'P' || t.tags[0] == 'E');
        EXPECT_LE(t.words.size(), 50u);
        EXPECT_GE(t.words.size() + 2, t.tags.size());
      }
  // More than fifty words: the list stops at fifty.
  std::string many;
  // Each "a," yields a word and a comma, so the text would give well over fifty entries; the limit
  // counts commas too.
  for (int i = 0; i < 40; ++i) many += "a, ";
  Tagging t = kr_grt3(n, many, "", "SMITJ1");
  EXPECT_EQ(t.words.size(), 50u);
}

// The noise list is empty and the code matches no word, so letter case alone decides which word
// becomes the surname.
TEST(Tagging, CodePageLettersHaveCase) {
  NoiseWords n;
  // "MÜLLER" has no small letter, so it is a surname; "Müller" has one.
  EXPECT_EQ(kr_grt3(n, "Hans M\x9aLLER", "", "XXXXH1").tags, "P/WK");
  EXPECT_EQ(kr_grt3(n, "M\x9aLLER Hans", "", "XXXXH1").tags, "P/KW");
  // With a small letter in both words neither is marked by capitals, and the last plain word,
  // Hans, is taken.
  EXPECT_EQ(kr_grt3(n, "M\x81ller Hans", "", "XXXXH1").tags, "P/WK");
  EXPECT_EQ(proper("M\x9aLLER"), "M\x81ller");
  EXPECT_EQ(proper("O'BRIEN-D'ARCY"), "O'Brien-D'Arcy");
}

}  // namespace
}  // namespace krev::names
