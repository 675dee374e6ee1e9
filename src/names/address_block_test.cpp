/*
 * Checks the layout of address blocks at two levels. The first test feeds records, home countries
 * and a country name straight to address_block and compares the rows and both counts, case by
 * case. The second goes through kr_n_a1 with an open table and reads the result back from gn_a, so
 * it also covers the country lookup, the clearing of unused cells and the table's position.
 */
#include "names/address_block.h"

#include <gtest/gtest.h>

#include "names/test_folder.h"

namespace krev::names {
namespace {

using testing::member;

// Flattens the rows to a text such as "P:John SMITH|N:Acme|", so one comparison checks kinds,
// texts and order together.
std::string rows_of(const AddressBlock& b) {
  std::string out;
  for (const AddressRow& r : b.rows) out += std::string(1, r.kind) + ":" + r.text + "|";
  return out;
}

TEST(AddressBlock, PersonsNameAddressAndCountry) {
  struct Case {
    const char* what;
    NaRecord rec;
    const char* homes;
    std::optional<std::string> cname;
    const char* rows;
    int persons, others;
  };
  // In the first case 10 + 10 = 20 characters merge to 22, and 22 + 10 = 32 is over 28, so the
  // third person gets a new row; the E line between the first two does not keep them apart. The
  // second case sits on the limit: 14 + 14 = 28 merges, 14 + 15 = 29 does not.
  const Case cases[] = {
      {"two short contact lines share a row, a third starts its own",
       member(".ACM.1", "Acme Widgets", {{"comm1", "PJohn SMITH"}, {"comm2", "EInfo@acme.example"},
                                          {"comm3", "PMary JONES"}, {"comm4", "PTom BROWNE"}, {"addr1", "1 Main Rd"}}),
       "AU", std::nullopt, "P:John SMITH, Mary JONES|P:Tom BROWNE|N:Acme Widgets|N:1 Main Rd|", 2, 2},
      {"a merge is allowed up to 28 characters and no further",
       member(".ACM.1", "Acme", {{"comm1", "P" + std::string(14, 'a')}, {"comm2", "P" + std::string(14, 'b')},
                                  {"comm3", "P" + std::string(14, 'c')}, {"comm4", "P" + std::string(15, 'd')}}),
       "", std::nullopt,
       "P:aaaaaaaaaaaaaa, bbbbbbbbbbbbbb|P:cccccccccccccc|P:ddddddddddddddd|N:Acme|", 3, 1},
      {"contact persons in comm6 and comm7 never reach the label",
       member(".ACM.1", "Acme", {{"comm6", "PHidden One"}, {"comm7", "PHidden Two"}}), "", std::nullopt, "N:Acme|", 0,
       1},
      {"the postcode stands at the @ and a continuation mark goes",
       member("SMITJ1", "Sir John Smith", {{"addr1", "^Lady Mary"}, {"addr3", "@ SPRINGFIELD"}, {"pcode", "1234"}}),
       "AU", std::nullopt, "N:Sir John Smith|N:Lady Mary|N:1234 SPRINGFIELD|", 0, 3},
      {"a foreign country closes the block",
       member("WALKE1", "Emily Walker", {{"addr1", "Wellington @"}, {"pcode", "6011"}, {"ccode", "NZ"}}), "AU,GB",
       std::string("New Zealand     "), "N:Emily Walker|N:Wellington 6011|C:New Zealand|", 0, 3},
      {"a home country is left off, wherever it stands among the homes",
       member("WHITR1", "Robert Whitfield", {{"ccode", "GB"}}), "AU,GB", std::string("United Kingdom"),
       "N:Robert Whitfield|", 0, 1},
      {"a code that is only part of a home code is not a home country",
       member("XX1111", "Anna Xu", {{"ccode", "U"}}), "AU", std::string("Somewhere"), "N:Anna Xu|C:Somewhere|", 0, 2},
      {"a country missing from the country table gives no row",
       member("QQQQQ1", "Quentin Q", {{"ccode", "Q9"}}), "AU", std::nullopt, "N:Quentin Q|", 0, 1},
  };
  for (const Case& c : cases) {
    AddressBlock b = address_block(c.rec, c.homes, c.cname);
    EXPECT_EQ(rows_of(b), c.rows) << c.what;
    EXPECT_EQ(b.persons(), c.persons) << c.what;
    EXPECT_EQ(b.others(), c.others) << c.what;
    for (const AddressRow& r : b.rows) {
      if (r.kind == 'P') {
        // The limit is 30, not 28, because the ", " of a merge adds two characters.
        EXPECT_LE(r.text.size(), 30u) << c.what;
      }
    }
  }
}

class AddressBlockTable : public testing::SampleFolder {};

// Two records are laid out in turn, one with a country row and one without, so the second fill
// must also leave nothing of the longer first one.
TEST_F(AddressBlockTable, FillsTheArrayFromTheSelectedRecordWithTheCountryTable) {
  members({member("WALKE1", "Emily Walker", {{"comm1", "PEmily WALKER"}, {"addr1", "18 Cuba Street"},
                                             {"addr2", "Wellington @"}, {"pcode", "6011"}, {"ccode", "NZ"}}),
           member("QQQQQ1", "Quentin Q", {{"ccode", "Q9"}, {"addr1", "Nowhere"}})});
  app().vars.set("m_homes", "AU");
  app().tables.select(0);
  table::Table& t = open_na_table(app());
  t.go_to(1);
  kr_n_a1(app());
  const Value& gn_a = app().vars.get("gn_a");
  ASSERT_TRUE(gn_a.is_array());
  // This reference serves only until the next kr_n_a1 call sets gn_a again; the later checks fetch
  // the array afresh.
  const Array& a = gn_a.array();
  EXPECT_EQ(a.at(1, 1).number(), 1);
  // Four rows other than persons: the name, two address lines and the country.
  EXPECT_EQ(a.at(1, 2).number(), 4);
  // The five filled rows stand in array rows 2 to 6; the sixth, empty pair checks that row 7 is
  // blank.
  const char* want[][2] = {{"P", "Emily WALKER"}, {"N", "Emily Walker"}, {"N", "18 Cuba Street"},
                           {"N", "Wellington 6011"}, {"C", "New Zealand"}, {"", ""}};
  for (int r = 0; r < 6; ++r) {
    EXPECT_EQ(a.at(r + 2, 1).text(), want[r][0]) << r;
    EXPECT_EQ(a.at(r + 2, 2).text(), want[r][1]) << r;
  }
  EXPECT_EQ(a.at(15, 2).text(), "");
  EXPECT_EQ(app().tables.current(), &t);  // the N&A table stays selected
  EXPECT_EQ(t.recno(), 1);

  // A country code that the country table does not hold: no country row.
  t.go_to(2);
  kr_n_a1(app());
  // The name and one address line fill rows 2 and 3. Row 4 held "18 Cuba Street" after the first
  // fill and must now be empty.
  EXPECT_EQ(app().vars.get("gn_a").array().at(1, 2).number(), 2);
  EXPECT_EQ(app().vars.get("gn_a").array().at(4, 1).text(), "");
}

}  // namespace
}  // namespace krev::names
