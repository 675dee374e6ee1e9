/*
 * Feeds mail texts to read_format1 and compares the entries that come out, then sorts a few with
 * order_format1. The reader learns about countries, postcodes, phones and codes through the
 * functions in Format1Checks, so the tests run on small fixed answers without a table or a screen.
 * What the checks find is read from an entry's errors field.
 */
#include "interchange/web_format1.h"

#include <gtest/gtest.h>

#include <map>

namespace krev::interchange {
namespace {

// The country, state and phone functions answer with an empty string when they find nothing or
// refuse a value. In code_findings it is the other way round: empty means the code is accepted.
Format1Checks sample_checks() {
  Format1Checks c;
  c.home = "AU";
  // Takes the first country whose name starts with N, in the map's alphabetical order: "NEW" would
  // give NZ, and an empty name AU. The names are in capitals, so the reader has to pass its text
  // in capitals too.
  c.country_by_name = [](const std::string& n) {
    for (const auto& [name, code] : std::map<std::string, std::string>{
             {"AUSTRALIA", "AU"}, {"NEW ZEALAND", "NZ"}, {"FRANCE", "FR"}})
      if (name.rfind(n, 0) == 0) return code;
    return std::string();
  };
  c.country_exists = [](const std::string& cc) { return cc == "AU" || cc == "NZ" || cc == "FR" || cc == "US"; };
  // 0800 is listed with its leading zero, so a postcode written as 800 gets NT only if the reader
  // fills it up to four digits first.
  c.state_of = [](const std::string& cc, const std::string& pc) {
    if (cc != "AU") return std::string();
    if (pc == "2000") return std::string("NSW");
    if (pc == "0800") return std::string("NT");
    return std::string();
  };
  c.phone_format = [](const std::string&, const std::string& p) {
    return p.find_first_not_of("0123456789 ") == std::string::npos ? p : std::string();
  };
  c.code_findings = [](const std::string& m, const std::string&) {
    return m.size() == 6 ? std::string() : std::string("mcode(5)");
  };
  return c;
}

// The literal is broken after \xBF because a hex escape runs on through further hex digits and
// would take in the F of From. The text also has Windows line ends and a postcode typed with
// letters O.
const char* const kMail =
    "\xEF\xBB\xBF" "From: list@example.org\r\n"
    "Hello, here is your daily report.\r\n"
    "\r\n"
    "First name: stray\r\n"  // before the first header: skipped
    "New subscribers:\r\n"
    "Jos\xC3\xA9@Example.com\r\n"
    "First name: jos\xC3\xA9\r\n"
    "Last name: m\xC3\xBCller\r\n"
    "Zip or postal code: 2OOO\r\n"
    "Country: Australia\r\n"
    "Australian state: Other\r\n"
    "Phone: 02 9999 0000\r\n"
    "jo@example.com\r\n"
    "First name: Jo\r\n"
    "Last name:\r\n"
    "Country: New Zealand\r\n"
    "\r\n"
    "Unsubscribes:\r\n"
    "old@example.com\r\n"
    "First name: ignored\r\n"
    "Subscribers removed due to bounces:\r\n"
    "BAD@EXAMPLE.COM\r\n";

TEST(Format1, TheMailBecomesOneEntryPerAddress) {
  auto entries = read_format1(kMail, sample_checks());
  ASSERT_EQ(entries.size(), 4u);
  const Format1Entry& a = entries[0];
  EXPECT_EQ(a.action, "NEW");
  // The accent is taken off and the capital lowered, so that an address compares equal however it
  // was written.
  EXPECT_EQ(a.email, "jose@example.com");
  EXPECT_EQ(a.fname, "Jose");
  EXPECT_EQ(a.lname, "MULLER");
  EXPECT_EQ(a.name, "Jose MULLER");
  // MULL comes from the last name, J from the first, then 1.
  EXPECT_EQ(a.mcode, "MULLJ1");
  // The letters O in 2OOO are read as zeros; without that the postcode would give no state below.
  EXPECT_EQ(a.pcode, "2000");
  EXPECT_EQ(a.state, "NSW");  // "Other" emptied, then the postcode table's
  EXPECT_EQ(a.addrs, "NSW @");
  EXPECT_EQ(a.phone, "02 9999 0000");
  EXPECT_EQ(a.errors, "");
  const Format1Entry& b = entries[1];
  EXPECT_EQ(b.fname, "");
  // A first name without a last name is moved to the last name; the code then fills its missing
  // places with dots, giving JO...1.
  EXPECT_EQ(b.lname, "JO");
  EXPECT_EQ(b.mcode, "JO...1");
  EXPECT_EQ(b.ccode, "NZ");
  EXPECT_EQ(b.addrs, "");
  EXPECT_EQ(entries[2].action, "UNSUB");
  EXPECT_EQ(entries[2].email, "old@example.com");
  EXPECT_EQ(entries[2].fname, "");  // details of unsubscribes are ignored
  EXPECT_EQ(entries[3].action, "BOUNCE");
  EXPECT_EQ(entries[3].email, "bad@example.com");
}

// Several errors are joined into one text in a fixed form. A known state such as Qld is enough by
// itself, so postcode 4999, for which the lookup has no state, gives no error.
TEST(Format1, ChecksGiveErrorWords) {
  const struct { std::string details, errors; } cases[] = {
      {"First name: Ann\nLast name: Lee\nCountry: Atlantis\n", "ccode."},
      {"First name: Ann\nLast name: Lee\nCountry: France\nPhone: call me\n", "phone."},
      {"Country: France\n", "name, email."},
      {"First name: Ann\nLast name: Lee\nCountry: Australia\nAustralian state: Qld\nZip or postal code: 4999\n", ""},
      {"First name: Ann\nLast name: Lee\nCountry: Australia\nAustralian state: Xy\nZip or postal code: 800\n", ""},
  };
  for (const auto& c : cases) {
    // The case without names also gets a broken address, so that two words appear together.
    const std::string address = c.errors == "name, email." ? "x@" : "ann@example.com";
    auto entries = read_format1("New subscribers:\n" + address + "\n" + c.details, sample_checks());
    ASSERT_EQ(entries.size(), 1u) << c.details;
    EXPECT_EQ(entries[0].errors, c.errors) << c.details;
  }
  auto au = read_format1("New subscribers:\na@b.com\nFirst name: A\nLast name: B\nCountry: Australia\n"
                         "Australian state: Xy\nZip or postal code: 800\n", sample_checks());
  // 800 becomes 0800, and its state NT replaces the unknown Xy.
  EXPECT_EQ(au[0].pcode, "0800");
  EXPECT_EQ(au[0].state, "NT");
  auto odd = read_format1("New subscribers:\na@b.com\nFirst name: A\nLast name: B\nCountry: Australia\n"
                          "Australian state: Xy\nZip or postal code: 4999\n", sample_checks());
  // Neither the state text nor the postcode gives a state here, so question marks are put in.
  EXPECT_EQ(odd[0].state, "???");
  // The home-country rule: a New Zealand line whose state and postcode are Australia's.
  auto home = read_format1("New subscribers:\na@b.com\nFirst name: A\nLast name: B\nCountry: New Zealand\n"
                           "Australian state: NSW\nZip or postal code: 2000\n", sample_checks());
  EXPECT_EQ(home[0].ccode, "AU");
}

// A communication line holds the kind letter and 49 characters: a longer e-mail, which the work
// table still holds in full, would be stored cut, so it is shown for correction.
TEST(Format1, AnEmailLongerThanItsLineIsAnError) {
  const std::string longest = std::string(37, 'a') + "@example.com";  // 49 characters
  for (const std::string& action : {std::string("New subscribers:\n"), std::string("Unsubscribes:\n")}) {
    auto fits = read_format1(action + longest + "\nFirst name: Ann\nLast name: Lee\nCountry: France\n", sample_checks());
    EXPECT_EQ(fits[0].errors, "") << action;
    // One b more makes 50 characters. The e-mail stays whole in the entry, so the user can see
    // what to correct.
    auto cut = read_format1(action + "b" + longest + "\nFirst name: Ann\nLast name: Lee\nCountry: France\n", sample_checks());
    EXPECT_EQ(cut[0].email, "b" + longest);
    EXPECT_EQ(cut[0].errors, "email.") << action;
  }
}

// An address without a header above it is not taken, and a header without an address adds nothing;
// the single empty row means that entries[0] exists even then.
TEST(Format1, EmptyOrHeaderlessMailsGiveOneEmptyRow) {
  for (const char* text : {"", "Hello\nnobody@example.com\n", "New subscribers:\n\n"}) {
    auto entries = read_format1(text, sample_checks());
    ASSERT_EQ(entries.size(), 1u) << text;
    EXPECT_EQ(entries[0].email, "") << text;
  }
}

// BOUNCE goes last though it is first in the alphabet, so the order cannot come from comparing the
// action texts. Within NEW the code decides.
TEST(Format1, OrderIsNewUnsubBounceByCode) {
  std::vector<Format1Entry> e(4);
  e[0].action = "BOUNCE"; e[0].email = "1";
  e[1].action = "NEW"; e[1].mcode = "SMITJ1";
  e[2].action = "UNSUB"; e[2].email = "2";
  e[3].action = "NEW"; e[3].mcode = "ADAMS1";
  order_format1(e);
  EXPECT_EQ(e[0].mcode, "ADAMS1");
  EXPECT_EQ(e[1].mcode, "SMITJ1");
  EXPECT_EQ(e[2].action, "UNSUB");
  EXPECT_EQ(e[3].action, "BOUNCE");
}

TEST(Format1, UnknownCharactersAreReported) {
  std::vector<std::string> unknown;
  // The two bytes are one Cyrillic letter: it becomes a single "?", and its code point is handed
  // back through the optional third argument.
  auto entries = read_format1("New subscribers:\na@b.com\nFirst name: \xD0\x98van\nLast name: B\n", sample_checks(), &unknown);
  EXPECT_EQ(entries[0].fname, "?van");
  EXPECT_EQ(unknown, std::vector<std::string>{"U+0418"});
}

}  // namespace
}  // namespace krev::interchange
