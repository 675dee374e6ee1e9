/*
 * Builds rows by column name, runs them through the reader and check of format 4, and compares the
 * tidied values and findings. The comparison of members' own rows is tested on own_row_outcome
 * directly, with the member's values passed in, so neither a table nor a screen takes part.
 */
#include "interchange/web_format4.h"

#include <gtest/gtest.h>

#include <map>

namespace krev::interchange {
namespace {

WebInChecks world4() {
  static const std::map<std::string, std::string> countries = {{"AU", "Australia"}, {"NZ", "New Zealand"}};
  static const std::map<std::string, std::string> postcodes = {{"2000", "NSW"}, {"0800", "NT"}, {"2600", "ACT"}};
  WebInChecks c;
  c.home = "AU";
  // Gives no code for any name, since this layout carries country codes and not names.
  c.country_by_name = [](const std::string&) { return std::string(); };
  c.country_name = [](const std::string& code) {
    auto it = countries.find(code);
    return it == countries.end() ? std::string() : it->second;
  };
  c.state_of = [](const std::string& cc, const std::string& pc) {
    auto it = postcodes.find(pc);
    return cc == "AU" && it != postcodes.end() ? it->second : std::string();
  };
  c.home_postcode_known = [](const std::string& pc) {
    for (const auto& [code, st] : postcodes)
      if (code.rfind(pc, 0) == 0) return true;
    return false;
  };
  return c;
}

// A row of the 36 columns: the named ones given, the others empty.
std::string row(const std::map<std::string, std::string>& v) {
  std::string out;
  const auto& cols = format4_columns();
  for (size_t i = 0; i < cols.size(); ++i) {
    if (i) out += ",";
    auto it = v.find(cols[i]);
    if (it != v.end()) out += "\"" + it->second + "\"";
  }
  return out + "\r\n";
}

TEST(Format4Reading, SubscribersTidiedAndOwnRowsKept) {
  // The heading says f_name where the column list says fname; it is still passed over, as only its
  // second and third names count. That leaves four lines from five records.
  const std::string text =
      "type,unq_id,mcode,f_name,l_name,email,orgz,addr1,addr2,city,state,pcode,ccode,phone,plan\r\n" +
      row({{"unq_id", "AB001"}, {"mcode", "SMITJ1"}, {"fname", "Jo"}, {"lname", "Smith"}, {"email", "jo@x.com"},
           {"pcode", "2000"}, {"ccode", "AU"}}) +
      row({{"fname", "ann and bob"}, {"lname", "lee"}, {"email", " Ann@X.com "}, {"orgz", "acme"},
           {"addr1", "1 Main St"}, {"city", "Darwin"}, {"pcode", "800"}, {"ccode", "au"}, {"cat", "A"},
           {"amt", "55.50"}, {"invd_ymd", "20140301"}, {"cc_num", "4111111111111111"}}) +
      row({{"fname", "solo"}, {"email", "s@x.com"}, {"pcode", "26"}, {"ccode", "AU"}}) +
      row({{"fname", "Zed"}, {"lname", "Zulu"}, {"email", "z@x."}, {"ccode", "QQ"}});
  std::vector<WebInLine> l = read_format4(text, world4());
  ASSERT_EQ(l.size(), 4u);
  EXPECT_TRUE(l[0].own);
  EXPECT_EQ(l[0].mcode, "SMITJ1");
  EXPECT_FALSE(l[1].own);
  EXPECT_EQ(l[1].fname, "Ann & Bob");
  EXPECT_EQ(l[1].lname, "LEE");
  EXPECT_EQ(l[1].mcode, "LEE.A1");
  EXPECT_EQ(l[1].email, "ann@x.com");
  EXPECT_EQ(l[1].pcode, "0800");
  EXPECT_EQ(l[1].state, "NT");
  EXPECT_EQ(l[1].more["amt"], "55.50");
  EXPECT_EQ(l[1].more["cc_num"], "4111111111111111");
  // A row with only a first name has it moved to the surname, so the proposed code has a dot where
  // the initial would be.
  EXPECT_EQ(l[2].lname, "SOLO");
  EXPECT_EQ(l[2].mcode, "SOLO.1");
  EXPECT_EQ(l[2].pcode, "2600");
  EXPECT_EQ(l[3].ccode, "XX");

  for (WebInLine& x : l) check_format4_line(x, world4());
  // The organisation stays in lower case, unlike in format 3, where it is capitalised.
  EXPECT_EQ(l[1].addrs, "acme_1 Main St_Darwin NT @");
  EXPECT_EQ(l[1].errors, "");
  // No N&A is ever made of these: the checks catch the unknown country and the bad e-mail.
  EXPECT_EQ(l[3].errors, "email, ccode.");
  // NZ is in the table and needs no postcode here, so the absent name is the only finding.
  WebInLine empty = read_format4(row({{"email", "e@x.com"}, {"ccode", "NZ"}}), world4())[0];
  check_format4_line(empty, world4());
  EXPECT_EQ(empty.errors, "name.");
}

TEST(Format4Reading, OwnRowsAreComparedWithTheMember) {
  WebInLine l;
  l.mcode = "SMITJ1";
  l.email = "jo@x.com";
  l.pcode = "2000";
  // The full stop here and the capitals of SYDNEY differ from the member's address on purpose:
  // both sides are reduced to capital letters and digits, so "1GEORGEST" is found.
  l.more["addr1"] = "1 George St.";
  l.more["city"] = "SYDNEY";
  const std::string address = "1 George St  Sydney NSW @  ";
  EXPECT_EQ(own_row_outcome(l, true, {"jo@x.com"}, "2000", address), "OK. Member's own row, as on Krev.");
  EXPECT_EQ(own_row_outcome(l, true, {"old@x.com"}, "2000", address),
            "Not processed. Member's own row: email not as on Krev, check by hand.");
  EXPECT_EQ(own_row_outcome(l, true, {"jo@x.com"}, "3000", address),
            "Not processed. Member's own row: pcode not as on Krev, check by hand.");
  // "9PITTST" does not occur in the member's address, which adds the third difference and shows
  // the comma and "and" together.
  l.more["addr1"] = "9 Pitt St";
  EXPECT_EQ(own_row_outcome(l, true, {"old@x.com"}, "3000", address),
            "Not processed. Member's own row: email, pcode and address not as on Krev, check by hand.");
  // Without a member the other values are not looked at, so they can be empty.
  EXPECT_EQ(own_row_outcome(l, false, {}, ""), "Not processed. No member SMITJ1 on Krev.");
}

}  // namespace
}  // namespace krev::interchange
