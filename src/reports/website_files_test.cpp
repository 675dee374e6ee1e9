#include "reports/website_files.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "names/patron_notes.h"
#include "output/catalogue.h"
#include "output/print_files.h"
#include "platform/os/files.h"
#include "reports/output_menus.h"
#include "platform/value/text.h"
#include "reports/testing.h"
#include "reports/test_folder.h"
#include "transactions/tran_table.h"

namespace krev::reports {
namespace {

using names::testing::member;

// ---- The column rules -------------------------------------------------------------------------

TEST(WebsiteColumns, NotesGiveTheirPartsOnlyWithTheRightNumberOfUnderscores) {
  const auto dd = debit_note("DD_083-004_12345678_Rosa Adamo");
  ASSERT_TRUE(dd);
  EXPECT_EQ(dd->branch, "083-004");
  EXPECT_EQ(dd->account, "12345678");
  EXPECT_EQ(dd->name, "Rosa Adamo");
  const auto no_name = debit_note("DD_083004_12345678_");
  ASSERT_TRUE(no_name);
  EXPECT_EQ(no_name->name, "");
  const auto cc = card_note("CC_VISA_4111111111111111_0925_");
  ASSERT_TRUE(cc);
  EXPECT_EQ(cc->type, "VISA");
  EXPECT_EQ(cc->number, "4111111111111111");
  EXPECT_EQ(card_expiry(cc->expiry), "09/2025");
  EXPECT_EQ(cc->holder, "");
  for (const char* other : {"DD_083-004_12345678", "DD_1_2_3_4", "dd_1_2_3", " DD_1_2_3", "CC_VISA_4111_0925",
                            "CC_VISA_4111_0925_Ann_B", "Rang about the DD_ form"}) {
    EXPECT_FALSE(debit_note(other)) << other;
    EXPECT_FALSE(card_note(other)) << other;
  }
  EXPECT_EQ(card_expiry(""), "");
  EXPECT_EQ(card_expiry("1230"), "12/2030");
}

TEST(WebsiteColumns, QualifyingTransHaveAPeriodAndARateAboveOneOrABillAboveFive) {
  struct Case {
    int per;
    long long rate, due;
    bool qualifies;
  } cases[] = {{12, 4500, 0, true},  {0, 4500, 9000, false}, {12, 100, 500, false}, {12, 101, 0, true},
               {1, 0, 501, true},    {12, 0, 0, false},      {3, 100, -2000, false}};
  for (const Case& c : cases)
    EXPECT_EQ(qualifying_tran(c.per, c.rate, c.due), c.qualifies) << c.per << " " << c.rate << " " << c.due;
}

TEST(WebsiteColumns, FrequencyBillerAndPaymentMethod) {
  struct Case {
    int per;
    std::string cc_dd, bsb, card;
    int fqucy;
    std::string biller, method;
  } cases[] = {
      {1, "  ", "", "", 12, "W", "CQ"},          {3, "CC", "", "4111", 4, "W", "CC"},
      {6, "DD", "083-004", "", 2, "", "DD"},     {12, "DD", "", "4111", 1, "", "CQ"},
      {12, "CC", "083-004", "", 1, "W", "CQ"},   {12, "YY", "083-004", "4111", 1, "W", "CQ"},
  };
  for (const Case& c : cases) {
    const TranColumns t = tran_columns('M', c.cc_dd, c.per, 4500, -120, "20140301", c.bsb, c.card);
    EXPECT_EQ(t.fqucy, c.fqucy) << c.per;
    EXPECT_EQ(t.biller, c.biller) << c.cc_dd;
    EXPECT_EQ(t.pmt_method, c.method) << c.cc_dd << " " << c.bsb << " " << c.card;
    EXPECT_EQ(t.plan, "M");
    EXPECT_EQ(t.sub_amt_cents, 4500);
    EXPECT_EQ(t.bal_os_cents, -120);
    EXPECT_EQ(t.next_ymd, "20140301");
  }
}

TEST(WebsiteColumns, ListFlags) {
  EXPECT_EQ(list_member(":1:3:", '1'), "YES");
  EXPECT_EQ(list_member(":1:3:", '2'), "NO");
  EXPECT_EQ(list_member(":1:3:", '3'), "YES");
  EXPECT_EQ(list_member(":12:V:", '1'), "NO");
  EXPECT_EQ(list_member("", '1'), "NO");
}

TEST(WebsiteColumns, OrganisationAndStreetLines) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> lines;
    bool took_addr1;
    std::string orgz, addr1, addr2;
  } cases[] = {
      // A company name without digits, then the street, then the city.
      {{{"addr1", "Acme Folk Supplies"}, {"addr2", "12 High Street"}, {"addr3", "Carlton VIC @"}}, false,
       "Acme Folk Supplies", "12 High Street", ""},
      // The street and the city only.
      {{{"addr1", "12 High Street"}, {"addr2", "Carlton VIC @"}}, false, "", "12 High Street", ""},
      // Three lines before the city: the first is the organisation even with a digit.
      {{{"addr1", "Level 3 Clinic"}, {"addr2", "Suite 4"}, {"addr3", "8 Orient Grove"}, {"addr4", "Carlton VIC @"}},
       false, "Level 3 Clinic", "Suite 4", "8 Orient Grove"},
      // Two lines with digits before the city: both street lines.
      {{{"addr1", "Flat 3"}, {"addr2", "27 Rae Street"}, {"addr3", "Fitzroy VIC @"}}, false, "", "Flat 3",
       "27 Rae Street"},
      // addr1 taken into the full name is not free.
      {{{"addr1", "^Adamo"}, {"addr2", "14 Wattle Street"}, {"addr3", "Brunswick VIC @"}}, true, "",
       "14 Wattle Street", ""},
      // Only the city line: nothing before it.
      {{{"addr1", "Carlton VIC @"}}, false, "", "", ""},
      // The town on the line above the "@" line is the city line; it is not a street line.
      {{{"addr1", "12 High Street"}, {"addr2", "Carlton"}, {"addr3", "VIC @"}}, false, "", "12 High Street", ""},
  };
  for (const Case& c : cases) {
    const names::NaRecord r = member("TESTM1", "Test Member", c.lines);
    const names::AtLine at = names::parse_at_line({r.addr1, r.addr2, r.addr3, r.addr4}, "3053", c.took_addr1);
    const WebAddress w = web_address(r, c.took_addr1, at);
    EXPECT_EQ(w.orgz, c.orgz) << r.addr1;
    EXPECT_EQ(w.addr1, c.addr1) << r.addr1;
    EXPECT_EQ(w.addr2, c.addr2) << r.addr1;
  }
}

TEST(WebsiteColumns, LayoutsAreTheExchangeColumnsInOrder) {
  std::string names;
  for (const table::Field& f : subscribers_layout()) names += f.name + " ";
  EXPECT_EQ(names,
            "TYPE UNQ_ID MCODE F_NAME L_NAME EMAIL ORGZ ADDR1 ADDR2 CITY STATE PCODE CCODE PHONE PLAN BILLER "
            "SUB_AMT FQUCY CANC_YMD INVD_YMD BAL_OS NEXT_YMD PMT_METHOD PP_EML DD_REQ_YMD DD_REC_YMD DD_AC_NAME "
            "DD_BSB DD_AC_NUM CC_TYPE CC_NAME CC_NUM CC_CVV CC_EXP_MY CREATE_YMD UPDATE_YMD ");
  names.clear();
  for (const table::Field& f : email_list_layout()) names += f.name + " ";
  EXPECT_EQ(names, "UNQ_ID MCODE CCODE PCODE EMAIL F_NAME L_NAME ELIST1 ELIST2 ELIST3 BOUNCE_YMD ");
}

// ---- The files of the sample organisation -----------------------------------------------------

// One line of comma-delimited text split into its values (quotes removed, doubled quotes single).
std::vector<std::string> csv_values(const std::string& line) {
  std::vector<std::string> out(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\r') continue;
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') out.back() += line[++i];
      else if (c == '"') quoted = false;
      else out.back() += c;
    } else if (c == '"') quoted = true;
    else if (c == ',') out.emplace_back();
    else out.back() += c;
  }
  return out;
}

// The rows of a text file by member code (and plan): each a map from column name to value.
using TextRow = std::map<std::string, std::string>;
std::vector<TextRow> text_rows(const fs::path& file, const table::Structure& layout) {
  std::vector<TextRow> rows;
  std::istringstream in(os::read_file(file));
  for (std::string l; std::getline(in, l);) {
    const auto v = csv_values(l);
    EXPECT_EQ(v.size(), layout.size()) << l;
    TextRow r;
    for (size_t i = 0; i < layout.size() && i < v.size(); ++i) r[ascii_lower(layout[i].name)] = v[i];
    rows.push_back(r);
  }
  return rows;
}

class WebsiteFiles : public testing::ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    // The sample with what shows the rules: card and debit notes, the three lists, a monthly and
    // a quarterly subscription.
    {
      table::Table nt(folder / "krevnt.dbf", true, "Nt");
      nt.open_index({folder / "krevnt.idx", ""});
      auto note = [&](const char* mcode, const char* yymd, const std::string& text) {
        nt.append({{"mcode", Value(mcode)}, {"yymd", Value(yymd)}, {"dmy", Value("")}, {"note", Value(text)}});
      };
      note("CHENL1", "20130105", "CC_MC_5500000000000004_0114_L Chen");
      note("CHENL1", "20131010", "CC_VISA_4111111111111111_0925_");
      note("ADAMR1", "20120101", "DD_063-000_99990000_Old Account");
      note("ADAMR1", "20130701", "DD_083004_12345678_");
      note("ADAMR1", "20131101", "DD_083004_12345678_x_y");  // four underscores: passed over
    }
    {
      table::Table na(folder / "krevN&A.dbf", true, "Na");
      na.open_index({folder / "krevN&A1.idx", ""});
      ASSERT_TRUE(na.seek(Value("ADAMR1")));
      na.replace("flags", Value(":1:3:V:*C:"));
      ASSERT_TRUE(na.seek(Value("CHENL1")));
      na.replace("flags", Value(":2:BD:*C:"));
    }
    {
      table::Table tr(folder / "krevtr.dbf", true, "Tr");
      tr.open_index({folder / "krevtr.idx", ""});
      ASSERT_TRUE(tr.seek(Value("FARRP1M")));
      tr.replace({{"per", Value(1)}, {"rate", Value(4.0)}});
      ASSERT_TRUE(tr.seek(Value("GARCI1M")));
      tr.replace({{"per", Value(3)}, {"rate", Value(12.5)}});
    }
    define(Kind::na, "ALL", "All N&As in member code order", "", "mcode&");
    ASSERT_GT(extract(Kind::na, "ALL"), 0);
  }

  // Runs the output menu's row KEY and leaves the write-file screen with any key.
  void write_through_menu(char key) {
    s.keys(std::string(1, key) + " ");
    auto r = s.run(krevrp07);
    ASSERT_TRUE(r.finished) << s.dump();
  }

  std::map<std::string, TextRow> by_code_and_plan(const std::vector<TextRow>& rows) {
    std::map<std::string, TextRow> out;
    for (const TextRow& r : rows) out[r.at("mcode") + "/" + r.at("plan")] = r;
    return out;
  }

  std::string catalogue_description(const std::string& name) {
    table::Table cat(output::catalogue_path(s.home()), false, "Tx");
    for (cat.go_top(); !cat.eof(); cat.skip())
      if (rtrim(cat.get("fname").text()) == name && rtrim(cat.get("fext").text()) == "txt")
        return rtrim(cat.get("fdesc").text());
    return "(none)";
  }
};

TEST_F(WebsiteFiles, SubscribersFileHasOneRowPerQualifyingTranOfALiveMember) {
  write_through_menu('D');
  EXPECT_TRUE(s.contains("Three files written suitable for Web transaction lists...")) << s.dump();
  const auto rows = by_code_and_plan(text_rows(folder / "krevK2W1.txt", subscribers_layout()));
  // Members without e-mail (EVANG1, HAWKJ1), ad hoc TRANs (MACDA1/L, ROSSA1/R) and the deleted
  // TRAN VUKOM1/M give no rows.
  for (const char* none : {"EVANG1/M", "HAWKJ1/M", "MACDA1/L", "ROSSA1/R", "VUKOM1/M"}) EXPECT_EQ(rows.count(none), 0u) << none;
  // Frequencies: monthly, quarterly, half-yearly, yearly.
  EXPECT_EQ(rows.at("FARRP1/M").at("fqucy"), "12");
  EXPECT_EQ(rows.at("FARRP1/M").at("sub_amt"), "4.00");
  EXPECT_EQ(rows.at("GARCI1/M").at("fqucy"), "4");
  EXPECT_EQ(rows.at("GARCI1/M").at("sub_amt"), "12.50");
  EXPECT_EQ(rows.at("KELLS1/M").at("fqucy"), "2");
  EXPECT_EQ(rows.at("BAIRT1/F").at("fqucy"), "1");

  // A card member: two subscriptions that differ only in the TRAN columns; the later card note wins.
  const TextRow& card = rows.at("CHENL1/M");
  const TextRow& benefactor = rows.at("CHENL1/B");
  for (const auto& [col, value] : card)
    if (col != "plan" && col != "sub_amt" && col != "bal_os" && col != "next_ymd" && col != "pmt_method" &&
        col != "biller") {
      EXPECT_EQ(benefactor.at(col), value) << col;
    }
  EXPECT_EQ(card.at("type"), "REP");
  EXPECT_EQ(card.at("unq_id"), "AA004");
  EXPECT_EQ(card.at("f_name"), "Dr Chen");
  EXPECT_EQ(card.at("email"), "lily.chen@example.org");
  EXPECT_EQ(card.at("addr1"), "8 Orient Grove");
  EXPECT_EQ(card.at("city"), "Carlton");
  EXPECT_EQ(card.at("state"), "VIC");
  EXPECT_EQ(card.at("pcode"), "3053");
  EXPECT_EQ(card.at("phone"), "(3)9347-1102");
  EXPECT_EQ(card.at("cc_type"), "VISA");
  EXPECT_EQ(card.at("cc_num"), "4111111111111111");
  EXPECT_EQ(card.at("cc_exp_my"), "09/2025");
  EXPECT_EQ(card.at("cc_name"), "Dr Lily Chen");
  EXPECT_EQ(card.at("pmt_method"), "CC");
  EXPECT_EQ(card.at("biller"), "W");
  EXPECT_EQ(benefactor.at("pmt_method"), "CQ");  // the Benefactor TRAN is not paid by card
  EXPECT_EQ(card.at("dd_bsb"), "");

  // A direct-debit member: the later well-formed note wins, its empty name gives the full name.
  const TextRow& dd = rows.at("ADAMR1/M");
  EXPECT_EQ(dd.at("biller"), "");
  EXPECT_EQ(dd.at("pmt_method"), "DD");
  EXPECT_EQ(dd.at("dd_rec_ymd"), "20130701");
  EXPECT_EQ(dd.at("dd_bsb"), "083004");
  EXPECT_EQ(dd.at("dd_ac_num"), "12345678");
  EXPECT_EQ(dd.at("dd_ac_name"), "Mrs Rosa Adamo");
  EXPECT_EQ(dd.at("phone"), "(3)9387-4421");  // the night phone when there is no day or any-time one
  // Direct debit without a note: no biller, paid by cheque.
  EXPECT_EQ(rows.at("JONEB1/F").at("biller"), "");
  EXPECT_EQ(rows.at("JONEB1/F").at("pmt_method"), "CQ");

  // The three files agree, and each is readable by its owner only.
  const std::string expiries = testing::independent_read(folder / "krevK2W1.dbf", "CC_EXP_MY");
  if (expiries != "no reader") {
    EXPECT_NE(expiries.find("09/2025 09/2025"), std::string::npos) << expiries;
  }
  for (const char* ext : {".dbf", ".xls", ".txt"}) {
    const fs::perms p = fs::status(folder / (std::string("krevK2W1") + ext)).permissions();
    EXPECT_EQ(p & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write) << ext;
  }
  EXPECT_FALSE(fs::exists(folder / "krevK2W1w.dbf"));
  EXPECT_EQ(catalogue_description("krevk2w1"), kSubscribersDescription);
  // Nothing on the screen shows a number.
  for (int r = 0; r < 25; ++r) EXPECT_EQ(s.row(r).find("4111"), std::string::npos) << s.row(r);
}

TEST(WebsiteColumns, PreviewsShowTheSubscribersNumbersByTheirLastFourOnly) {
  std::string line = "\"REP\"";
  for (int col = 2; col <= 36; ++col) {
    std::string v = "c" + std::to_string(col);
    if (col == 29) v = "12345678";
    if (col == 32) v = "4111111111111111";
    if (col == 17) line += ",45.00";
    else if (col == 5) line += ",\"O\"\"Brien, Ann\"";
    else line += ",\"" + v + "\"";
  }
  const std::string text = line + "\r\n" + line + "\r\n";
  const std::string shown = output::shown_text("krevK2W1.txt", text);
  EXPECT_EQ(shown.find("4111111111111111"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("12345678"), std::string::npos) << shown;
  size_t cards = 0, accounts = 0;
  for (size_t at = 0; (at = shown.find("\"************1111\"", at)) != std::string::npos; ++at) ++cards;
  for (size_t at = 0; (at = shown.find("\"****5678\"", at)) != std::string::npos; ++at) ++accounts;
  EXPECT_EQ(cards, 2u);
  EXPECT_EQ(accounts, 2u);
  // Everything else stands as written.
  std::string back = shown;
  for (size_t at; (at = back.find("************1111")) != std::string::npos;) back.replace(at, 16, "4111111111111111");
  for (size_t at; (at = back.find("****5678")) != std::string::npos;) back.replace(at, 8, "12345678");
  EXPECT_EQ(back, text);
  // Short numbers, empty columns and other files are left alone.
  EXPECT_EQ(output::shown_text("krevK2W2.txt", text), text);
  EXPECT_EQ(output::shown_text("krevk2w1.txt", "\"a\",\"b\""), "\"a\",\"b\"");
}

TEST_F(WebsiteFiles, TheFileBrowsePreviewMasksTheNumbers) {
  write_through_menu('D');
  ASSERT_NE(os::read_file(folder / "krevK2W1.txt").find("4111111111111111"), std::string::npos);
  // The viewer scrolls sideways by 8 columns: look at the whole width of the lines.
  bool masked_seen = false;
  for (int right = 0; right <= 60; right += 5) {
    std::string keys;
    for (int i = 0; i < right; ++i) keys += "{Right}";
    s.keys(keys);
    s.run([&](ui::App& a) { output::preview_and_print(a, folder, "krevK2W1.txt"); });
    EXPECT_FALSE(s.contains("41111111")) << s.dump();
    masked_seen = masked_seen || s.contains("****1111");
  }
  EXPECT_TRUE(masked_seen);
}

TEST_F(WebsiteFiles, EmailListHasOneRowPerEmailLineWithTheThreeLists) {
  // A member with three e-mail lines; one deleted member and one without e-mail give none.
  {
    table::Table na(folder / "krevN&A.dbf", true, "Na");
    na.open_index({folder / "krevN&A1.idx", ""});
    ASSERT_TRUE(na.seek(Value("FARRP1")));
    na.replace({{"comm3", Value("Epat@work.example.com")}, {"comm4", Value("Pfarrelly@home.example.com")},
                {"comm5", Value("Epf@example.org")}, {"comms", Value("NEEPE  ")}});
    ASSERT_TRUE(na.seek(Value("GARCI1")));
    na.replace("aok", Value("D"));
  }
  extract(Kind::na, "ALL");
  write_through_menu('E');
  EXPECT_TRUE(s.contains("Three files written suitable for Web email 123 lists ...")) << s.dump();
  const auto rows = text_rows(folder / "krevK2W2.txt", email_list_layout());
  std::vector<std::string> farrelly;
  for (const TextRow& r : rows) {
    EXPECT_NE(r.at("mcode"), "GARCI1");
    EXPECT_NE(r.at("mcode"), "EVANG1");
    if (r.at("mcode") == "FARRP1") farrelly.push_back(r.at("email"));
    if (r.at("mcode") == "ADAMR1") {
      EXPECT_EQ(r.at("elist1") + r.at("elist2") + r.at("elist3"), "YESNOYES");
      EXPECT_EQ(r.at("unq_id"), "AA001");
      EXPECT_EQ(r.at("f_name"), "Mrs Adamo");
      EXPECT_EQ(r.at("l_name"), "Adamo");
      EXPECT_EQ(r.at("bounce_ymd"), "");
    }
    if (r.at("mcode") == "CHENL1") {
      EXPECT_EQ(r.at("elist1") + r.at("elist2") + r.at("elist3"), "NOYESNO");
    }
  }
  EXPECT_EQ(farrelly, (std::vector<std::string>{"pfarrelly@example.com", "pat@work.example.com", "pf@example.org"}));
  EXPECT_EQ(catalogue_description("krevk2w2"), kEmailListDescription);
}

TEST_F(WebsiteFiles, GreetingLineMembersKeepTheirOwnSurname) {
  write_through_menu('E');
  const auto rows = text_rows(folder / "krevK2W2.txt", email_list_layout());
  bool seen = false;
  for (const TextRow& r : rows) {
    if (r.at("mcode") != "BAIRT1") continue;  // greeted by his G line, which reads "Tom"
    seen = true;
    EXPECT_EQ(r.at("f_name"), "Tom");
    EXPECT_EQ(r.at("l_name"), "Baird");
  }
  EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace krev::reports
