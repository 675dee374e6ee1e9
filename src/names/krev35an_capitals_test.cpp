#include "names/krev35an_capitals.h"

#include <gtest/gtest.h>

#include "names/krev35a_option_c.h"
#include "names/test_folder.h"

namespace krev::names {
namespace {

using testing::member;

TEST(Capitals, SurnamesChangeCaseAndNothingElse) {
  struct Case {
    const char* mcode;
    const char* name;
    const char* addr1;
    bool capitalise;
    const char* new_name;  // nullptr: the record is passed over
    const char* new_addr1;
  } cases[] = {
      {"SMITJ1", "John Smith", "", true, "John SMITH", ""},
      {"SMITJ1", "John SMITH", "", false, "John Smith", ""},
      {"MCDOM1", "Mary MCDONALD", "", false, "Mary McDonald", ""},
      {"SMITA1", "Ann SMITH-JONES", "", false, "Ann Smith-Jones", ""},
      {"O'BRP1", "Pat O'BRIEN", "", false, "Pat O'Brien", ""},
      {"SMITA1", "Ann SMITH-J", "", false, "Ann Smith-j", ""},
      // The first name is never taken for the surname.
      {"THOMT1", "Thomas Thompson", "", true, "Thomas THOMPSON", ""},
      {"THOMT1", "Thomas THOMPSON", "", false, "Thomas Thompson", ""},
      {"LI..L1", "Lisa Li", "", true, "Lisa LI", ""},
      {"LI..L1", "Lisa LI", "", false, "Lisa Li", ""},
      {"SMITJ1", "Smith John", "", true, "SMITH John", ""},  // the first word when no other fits
      // Accented capitals of code page 437 are lowered, and a second letter that is one does
      // not make the surname look mixed already.
      {"BOUCJ1", "Jean BOUCH\x90", "", false, "Jean Bouch\x82", ""},
      {"M\x9ALLH1", "Hans M\x9ALLER", "", false, "Hans M\x81ller", ""},
      // A surname carried into the first address line is found there.
      {"SMITJ1", "Mr and Mrs John and Mary", "Smith", true, "Mr and Mrs John and Mary", "SMITH"},
      // A name that fills its field never runs on into the address line.
      {"SMITJ1", "Josephine Annabel Maria SMITHS", "PO BOX 12", false, "Josephine Annabel Maria Smiths",
       "PO BOX 12"},
      // Passed over: entity, one-word name, code only inside a word, case already as asked.
      {".ACME1", "Acme Pty Ltd", "", true, nullptr, nullptr},
      {"SMITJ1", "SMITH", "", false, nullptr, nullptr},
      {"JONEA1", "Ann Smithjones", "", true, nullptr, nullptr},
      {"SMITJ1", "John SMITH", "", true, nullptr, nullptr},
      {"SMITJ1", "John Smith", "", false, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const NaRecord rec = member(c.mcode, c.name, {{"addr1", c.addr1}});
    const auto got = surname_recased(rec, c.capitalise);
    SCOPED_TRACE(std::string(c.mcode) + " " + c.name);
    if (!c.new_name) {
      EXPECT_FALSE(got.has_value()) << got->first;
      continue;
    }
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->first, pad_right(c.new_name, 30));
    EXPECT_EQ(got->second, pad_right(c.new_addr1, 30));
  }
}

TEST(Capitals, AliasRecordsAreNeverChanged) {
  NaRecord a = member("SMITJ1", "John Smith", {{"aok", "y"}});
  EXPECT_FALSE(surname_recased(a, true).has_value());
}

class CapitalsScreen : public testing::SampleFolder {};

TEST_F(CapitalsScreen, AcceptSkipAndDontAskWriteOnlyWhatWasChosen) {
  members({member("BROWA1", "Alan Brown"), member("GREEB1", "Bea Green"), member("WHITC1", "Cy White"),
           member("BLACD1", "Di Black")});
  // In member-code order: accept Black, skip Brown, then the rest without asking.
  s.keys("NCASD");
  auto r = s.run([](ui::App& a) {
    a.vars.set("m_file", std::string(kNaFile));
    krev35a(a);
  });
  EXPECT_FALSE(r.finished);
  EXPECT_TRUE(s.showed("  Old... Di Black"));
  EXPECT_TRUE(s.showed("  New... Di BLACK"));
  EXPECT_TRUE(s.showed("Mcode... BLACD1"));
  EXPECT_EQ(rtrim(stored("BLACD1").name), "Di BLACK");
  EXPECT_EQ(rtrim(stored("BROWA1").name), "Alan Brown");
  EXPECT_EQ(rtrim(stored("GREEB1").name), "Bea GREEN");
  EXPECT_EQ(rtrim(stored("WHITC1").name), "Cy WHITE");
  EXPECT_EQ(stored("BLACD1").hit_yymd, "20130101");  // the date of last change stays
}

TEST_F(CapitalsScreen, EscDuringTheWalkKeepsTheRestAsItWas) {
  members({member("BROWA1", "Alan Brown"), member("GREEB1", "Bea Green")});
  s.keys("NCA{Esc}");  // accept Brown, then Esc at Green
  s.run([](ui::App& a) { krev35a(a); });
  EXPECT_EQ(rtrim(stored("BROWA1").name), "Alan BROWN");
  EXPECT_EQ(rtrim(stored("GREEB1").name), "Bea Green");
}

}  // namespace
}  // namespace krev::names
