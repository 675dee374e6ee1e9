/*
 * Checks the tidying functions against tables of inputs and expected results: the mapping to plain
 * letters, the error-word list, and the rules for names, codes, postcodes, states, e-mails and
 * countries. The cases need no files or database, because the postcode table and the country
 * search are replaced by small local functions. Each table row is checked on its own and the
 * messages carry its input, so a failure shows which row it came from.
 */
#include "interchange/web_review_tools.h"

#include <gtest/gtest.h>

#include <map>

namespace krev::interchange {
namespace {

TEST(PlainText, AccentedLettersBecomePlainLetters) {
  // Some literals are cut in two after a hex escape because C++ takes every hex digit that follows
  // into it: without the cut, the "B" of "Brien" would be read as part of \x92.
  const struct { std::string in, out; } cases[] = {
      {"  Jos\xC3\xA9  ", "Jose"},                          // UTF-8, trimmed
      {"\xC3\x89LODIE M\xC3\x9CLLER", "ELODIE MULLER"},      // UTF-8 capitals
      {"M\xFC" "ller", "Muller"},                                // one-byte Windows-1252
      {"\xC5\x81ukasz \xC5\x81\xC3\xB3""d\xC5\xBA", "Lukasz Lodz"},  // Latin Extended-A
      {"\xC5\xA0koda \xC4\x8C" "e\xC5\xA1ka", "Skoda Ceska"},
      {"Stra\xC3\x9F" "e", "Strasse"},
      {"\xC3\x86thelstan", "AEthelstan"},
      {"O\xE2\x80\x99" "Brien \xE2\x80\x9CJo\xE2\x80\x9D", "O'Brien \"Jo\""},  // curly quotes
      {"O\x92" "Brien", "O'Brien"},                           // the same in Windows-1252
      {"Jose\xCC\x81", "Jose"},                               // decomposed accent
      {"\xEF\xBB\xBF" "NEW SUBSCRIBERS:", "NEW SUBSCRIBERS:"},  // byte-order mark
      {"a\xE2\x80\x93" "b", "a-b"},
  };
  for (const auto& c : cases) {
    const PlainText p = plain_text(c.in);
    EXPECT_EQ(p.text, c.out) << c.in;
    // Dropped characters, such as the byte-order mark and the combining accent, must not be
    // reported as unknown either.
    EXPECT_TRUE(p.unknown.empty()) << c.in;
  }
}

TEST(PlainText, SignsStaySignsAndUnknownCharactersAreReported) {
  // The pound sign is code page 437's 0x9C, not a letter.
  EXPECT_EQ(kr_trans("\xC2\xA3" "5"), "\x9C" "5");
  EXPECT_EQ(kr_trans("\xC2\xA9 2014"), "(c) 2014");
  // A3 cannot begin a UTF-8 character, so this text takes the Windows-1252 path and must reach the
  // same sign as the two-byte form.
  EXPECT_EQ(kr_trans("\xA3" "5"), "\x9C" "5");  // Windows-1252 pound

  // Four Cyrillic letters, a snowman, and the first Cyrillic letter again: six "?" in the text but
  // five entries in the list, in order of first appearance.
  const PlainText p = plain_text("Ivan \xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD \xE2\x98\x83 \xD0\x98");
  EXPECT_EQ(p.text, "Ivan ???? ? ?");
  EXPECT_EQ(p.unknown, (std::vector<std::string>{"U+0418", "U+0432", "U+0430", "U+043D", "U+2603"}));
  // Each unknown character must leave one "?" and none of its original bytes.
  for (char c : p.text) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << p.text;
}

TEST(ErrorWords, ListGrowsWithoutRepeats) {
  // Rows with an empty or blank word expect the list back unchanged. The row with "mcode,
  // mcode(5)," shows that a word may hold several entries and loses its own trailing comma before
  // the list is closed.
  const struct { std::string list, word, out; } cases[] = {
      {"", "name", "name."},
      {"name.", "email", "name, email."},
      {"name, email.", "email", "name, email."},
      {"name, email.", "name", "name, email."},
      {"", "", ""},
      {"name.", "  ", "name."},
      {"name.", "mcode, mcode(5),", "name, mcode, mcode(5)."},
      {"OK. Bounced for SMITJ1.", "JONEM1", "OK. Bounced for SMITJ1, JONEM1."},
      // The first code after the text is not an entry of the list: a bounce of one member's
      // two lines names it twice.
      {"OK. Bounced for SMITJ1, JONEM1.", "SMITJ1", "OK. Bounced for SMITJ1, JONEM1, SMITJ1."},
      {"OK. Bounced for SMITJ1, JONEM1.", "JONEM1", "OK. Bounced for SMITJ1, JONEM1."},
      {"username.", "name", "username, name."},  // a word inside another is not a repeat
  };
  for (const auto& c : cases) EXPECT_EQ(kr_errst(c.list, c.word), c.out) << c.list << " + " << c.word;
}

TEST(LineRules, NamesAndProposedCodes) {
  // The row "Jo" without a last name shows the whole chain: the name moves to the last name, no
  // initial is left, and "JO", two padding blanks, a blank initial and "1" give "JO...1".
  const struct { std::string first, last, tfirst, tlast, code; } cases[] = {
      {"dr john", "smith", "Dr John", "SMITH", "SMITJ1"},
      {"Jane", "Li", "Jane", "LI", "LI..J1"},
      {"Mary", "van der berg", "Mary", "VAN DER BERG", "VAN.M1"},
      {"Jo", "", "", "JO", "JO...1"},
      {"Ms", "Jones", "Ms", "JONES", "JONE.1"},
      {"peter and  mary", "o_neil", "Peter & Mary", "O-NEIL", "O-NEP1"},
      {"j.r.", "Tolkien", "J R", "TOLKIEN", "TOLKJ1"},
      {"", "", "", "", "A....1"},
  };
  for (const auto& c : cases) {
    const Names n = tidy_names_format1(c.first, c.last);
    EXPECT_EQ(n.first, c.tfirst) << c.first;
    EXPECT_EQ(n.last, c.tlast) << c.last;
    // The code is built from the tidied names, as the title test needs: "dr" is recognised only
    // once it has become "Dr".
    EXPECT_EQ(proposed_code(n.first, n.last), c.code) << c.first << " " << c.last;
  }
}

TEST(LineRules, PostcodeStateAndEmail) {
  EXPECT_EQ(clean_postcode(" 2O1I "), "2011");
  EXPECT_EQ(clean_state(" n.s.w ", true), "NSW");
  EXPECT_EQ(clean_state("V1C", true), "VIC");
  // The blanks go before the test for "OTHER", and whatever follows the word does not matter.
  EXPECT_EQ(clean_state("Other (outside Australia)", true), "");
  EXPECT_EQ(clean_state("OTHER", false), "OTHER");
  EXPECT_EQ(clean_email(" Jo.Smith @Example.COM "), "jo.smith@example.com");
  // "1@2" passes because only the two end characters and the number of "@" are checked, not the
  // presence of a dot.
  const struct { std::string email; bool ok; } emails[] = {
      {"jo@example.com", true}, {"jo@@example.com", false}, {"jo.example.com", false},
      {".jo@example.com", false}, {"jo@example.com.", false}, {"", false}, {"1@2", true},
  };
  for (const auto& e : emails) EXPECT_EQ(email_form_ok(e.email), e.ok) << e.email;
}

TEST(LineRules, HomeCountryAndAustralianStates) {
  // The empty entry for NZ gives the same answer as a missing one: no state known.
  const std::map<std::pair<std::string, std::string>, std::string> table = {
      {{"AU", "2000"}, "NSW"}, {{"AU", "0800"}, "NT"}, {{"NZ", "2000"}, ""}};
  const StateLookup lookup = [&](const std::string& c, const std::string& p) {
    auto it = table.find({c, p});
    return it == table.end() ? std::string() : it->second;
  };
  // AU gives NSW for 2000 and NZ gives nothing, so the line moves; with VIC the home table
  // disagrees, and without a state there is nothing to compare.
  EXPECT_EQ(home_country_rule("NZ", "NSW", "2000", "AU", lookup), "AU");
  EXPECT_EQ(home_country_rule("NZ", "VIC", "2000", "AU", lookup), "NZ");
  EXPECT_EQ(home_country_rule("NZ", "", "2000", "AU", lookup), "NZ");

  const struct { std::string state, pcode, out_state, out_pcode; } cases[] = {
      {"", "800", "NT", "0800"},     // filled on the left, state from the table
      {"VIC", "2000", "NSW", "2000"},
      {"W", "6999", "W", "6999"},      // not in the table, but "W " stands in the state list
      {"XYZ", "6999", "???", "6999"},
      {"", "6999", "", "6999"},
  };
  for (const auto& c : cases) {
    // Copies, because the rule changes both arguments in place.
    std::string state = c.state, pcode = c.pcode;
    australian_rule_format1(state, pcode, lookup);
    EXPECT_EQ(state, c.out_state) << c.state << " " << c.pcode;
    EXPECT_EQ(pcode, c.out_pcode) << c.state << " " << c.pcode;
  }
}

TEST(LineRules, CountryFromName) {
  // Like the real search, it matches the beginning of an upper-case name, so " australia " is
  // found only if it was trimmed and put in capitals first.
  const auto find = [](const std::string& n) {
    return n.rfind("AUSTRAL", 0) == 0 ? std::string("AU") : std::string();
  };
  EXPECT_EQ(country_from_name(" australia ", find), "AU");
  EXPECT_EQ(country_from_name("United States of America", find), "US");
  EXPECT_EQ(country_from_name("Netherlands Antilles", find), "AN");
  EXPECT_EQ(country_from_name("Viet Nam", find), "VN");
  EXPECT_EQ(country_from_name("Atlantis", find), "??");
}

}  // namespace
}  // namespace krev::interchange
