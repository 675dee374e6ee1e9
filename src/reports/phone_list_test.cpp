#include "reports/phone_list.h"

#include <map>

#include "reports/testing.h"

namespace krev::reports {
namespace {

using names::testing::member;

TEST(PhoneList, SurnameFirst) {
  struct Case {
    const char* mcode;
    const char* name;
    const char* want;
  } cases[] = {
      {"SMITJ1", "John Smith", "SMITH John"},
      {"SMITJ1", "Smith", "SMITH"},
      {"LI.W1 ", "Wei Li", "LI Wei"},
      {"WU.X1 ", "Mr Xi Wu Junior", "WU Mr Xi Junior"},
      {"KIM.J1", "Jae Kim", "KIM Jae"},
      {"ZZZZA1", "Anna Bell", "ANNA Bell"},             // the code does not occur
      {"SMITJ1", "Jo MacSmith Jr", "SMITH Jo Mac Jr"},   // found inside a longer word
  };
  for (const Case& c : cases) EXPECT_EQ(surname_first(c.mcode, c.name), c.want) << c.name;
}

TEST(PhoneList, EntryTextKeepsPhonesFaxEmailAndPersons) {
  names::NaRecord r = member("SMITJ1", "John Smith",
                             {{"ccode", "US"}, {"comm1", "A555 1234"}, {"comm2", "GDear John"}, {"comm3", "Ej@x.com"},
                              {"comm4", "CComment"}, {"comm5", "PMary"}});
  EXPECT_EQ(phone_entry_text(r, std::string("1  ")), " SMITH John (US+1) A555 1234,Ej@x.com,PMary");
  // Only a greeting and a comment: the country part without its last blank.
  names::NaRecord g = member("DOE.J1", "Jane Doe", {{"aok", "N"}, {"ccode", "Q9"}, {"comm1", "GDear Jane"}, {"comm2", "Cx"}});
  EXPECT_EQ(phone_entry_text(g, std::nullopt), "*DOE Jane (Q9+)");
}

TEST(PhoneList, LongEntriesWrapAtCommasFromColumnFive) {
  const std::string text = " SMITH John (US+1) A555 1234 home and evenings,D555 9999 office,Ejohn.smith@example.com,PMary Smith";
  const auto lines = phone_entry_lines(text);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], std::make_pair(0, std::string(" SMITH John (US+1) A555 1234 home and evenings")));
  EXPECT_EQ(lines[1], std::make_pair(5, std::string("D555 9999 office,Ejohn.smith@example.com")));
  EXPECT_EQ(lines[2], std::make_pair(5, std::string("PMary Smith")));
  // Cut at ")" when no comma is within 55: the bracket stays.
  const std::string paren = " VERYLONGSURNAMEOFAPERSON Firstname Middlename (AU+61) A03 9999 0000";
  const auto p = phone_entry_lines(paren);
  EXPECT_EQ(p[0].second, " VERYLONGSURNAMEOFAPERSON Firstname Middlename (AU+61)");
  EXPECT_EQ(p[1], std::make_pair(5, std::string("A03 9999 0000")));
}

TEST(PhoneList, HalfPageRuleCentresItsNumber) {
  const std::string r = half_page_rule(12);
  EXPECT_EQ(r.size(), 55u);
  EXPECT_EQ(r.substr(25, 4), " 12 ");
  EXPECT_EQ(r.substr(0, 25), std::string(25, '\xC4'));
  EXPECT_EQ(half_page_rule(0), std::string(55, '\xC4'));
}

// The rows of 100 one-line entries: which half page each rule opens and where.
std::vector<std::pair<int, int>> rules_of(int tmr, int lns, std::map<int, std::vector<int>>* rows = nullptr) {
  HalfPages h(tmr, lns);
  std::vector<std::pair<int, int>> out = {{tmr, 1}};
  for (int i = 0; i < 100; ++i) {
    if (auto r = h.next_entry()) out.push_back(*r);
    if (rows) (*rows)[h.half()].push_back(h.row());
  }
  return out;
}

TEST(PhoneList, SecondHalfBeginsOncePerPageWhateverTheMargin) {
  // 66 lines, no top margin: half 1 from row 0, half 2 from row 32 once the counter passes 24.
  std::map<int, std::vector<int>> rows;
  auto rules = rules_of(0, 66, &rows);
  ASSERT_GE(rules.size(), 4u);
  EXPECT_EQ(rules[1], std::make_pair(32, 2));
  EXPECT_EQ(rules[2], std::make_pair(0, 3));
  EXPECT_EQ(rules[3], std::make_pair(32, 4));
  EXPECT_EQ(rows[1].front(), 1);
  EXPECT_EQ(rows[1].back(), 24);
  EXPECT_EQ(rows[2].front(), 33);
  // One entry per line after the second rule, to the page's margin.
  for (size_t i = 1; i < rows[2].size(); ++i) EXPECT_EQ(rows[2][i], rows[2][i - 1] + 1);
  EXPECT_EQ(rows[2].back(), 57);
  // Top margins and odd or short page lengths: two rules a page, never more, and the entries of
  // each half on consecutive rows.
  for (int tmr : {0, 3, 8}) {
    for (int lns : {51, 60, 63, 66, 72}) {
      std::map<int, std::vector<int>> r;
      auto rl = rules_of(tmr, lns, &r);
      for (size_t i = 1; i < rl.size(); ++i) {
        const bool second = rl[i].second % 2 == 0;
        EXPECT_EQ(rl[i].first, second ? (lns - 2) / 2 + tmr : tmr) << tmr << " " << lns << " rule " << i;
      }
      for (const auto& [half, v] : r)
        for (size_t i = 1; i < v.size(); ++i) EXPECT_EQ(v[i], v[i - 1] + 1) << tmr << " " << lns << " half " << half;
    }
  }
  // A long page is one half page.
  auto longer = rules_of(0, 88);
  EXPECT_EQ(longer[1], std::make_pair(0, 2));
}

struct PhoneReport : testing::ReportTest {
  void SetUp() override {
    ReportTest::SetUp();
    if (!testing::have_pdftotext()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  }
};

TEST_F(PhoneReport, PrintsHalfPagesOfTheSampleExtract) {
  members({member("SMITJ1", "John Smith", {{"ccode", "US"}, {"comm1", "A555 1234"}}),
           member("ADAMR1", "Mrs Rosa Adamo", {{"comm1", "N03 9387 4421"}, {"comm2", "Erosa@example.net"}})});
  define(Kind::na, "TST", "Two", "", "mcode&");
  extract(Kind::na, "TST");
  const auto pages = print_pages(krevrp23);
  const std::string rule1 = [] {
    std::string r;
    for (int i = 0; i < 26; ++i) r += "\u2500";
    r += " 1 ";
    for (int i = 0; i < 26; ++i) r += "\u2500";
    return r;
  }();
  std::string plain;
  for (int i = 0; i < 55; ++i) plain += "\u2500";
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0], testing::expected({rule1, "ADAMO Mrs Rosa (AU+61) N03 9387 4421,Erosa@example.net",
                                         "SMITH John (US+1) A555 1234", plain}));
}

}  // namespace
}  // namespace krev::reports
