#include "interchange/web_format6.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include "interchange/test_folder.h"
#include "platform/value/date.h"
#include "platform/value/text.h"
#include "support/driver.h"

namespace krev::interchange {
namespace {

using namespace testing;

TEST(Format6Lines, TenColumnsAHeadingLineAndCapitalIds) {
  const std::vector<WebLine> l = payment_lines(
      "x1,unq_id,yymd,amt,x2,x3,cat,x4,x5,proc_ref\r\n"
      "\"t 1\",\"aa001\",\"20140115\",60.00,a,b,\"A\",c,d,\"ch_1, \"\"card\"\"\"\r\n"
      "\r\n"
      "x,,20140110,5,,,A\n");
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0].at("unq_id"), "AA001");
  EXPECT_EQ(l[0].at("yymd") + "|" + l[0].at("amt") + "|" + l[0].at("cat"), "20140115|60.00|A");
  EXPECT_EQ(l[0].at("proc_ref"), "ch_1, \"card\"");
  EXPECT_EQ(l[0].at("x1"), "t 1");
  EXPECT_EQ(l[1].at("unq_id"), "");
  EXPECT_EQ(l[1].at("proc_ref"), "");
  EXPECT_EQ(payment_lines("x," + std::string("AA001") + ",20140101,1,,,A,,," + std::string(90, 'r'))[0].at("proc_ref").size(), 70u);
}

TEST(Format6Lines, RefusalsOfValuesThatCannotBeAPayment) {
  const struct { std::string id, yymd, amt, cat, refusal; } cases[] = {
      {"AA001", "20140115", "60.00", "A", ""},
      {"AA001", "20140115", "60", "Z", ""},  // no TRAN can have it: left to the TRAN test
      {"", "20140115", "60.00", "A", "No unq_id on this line."},
      {"AA001", "20140231", "60.00", "A", "Payment date is not a real date."},
      {"AA001", "15jan14", "60.00", "A", "Payment date is not a real date."},
      {"AA001", "", "60.00", "A", "Payment date is not a real date."},
      {"AA001", "20140115", "0", "A", "Amount is not above 0."},
      {"AA001", "20140115", "-5.00", "A", "Amount is not above 0."},
      {"AA001", "20140115", "", "A", "Amount is not a number."},
      {"AA001", "20140115", "12.345", "A", "Amount is not a number."},
      {"AA001", "20140115", "ten", "A", "Amount is not a number."},
      {"AA001", "20140115", "60.00", "a", "Category must be a capital letter."},
  };
  for (const auto& c : cases) {
    const WebLine l{{"unq_id", c.id}, {"yymd", c.yymd}, {"amt", c.amt}, {"cat", c.cat}};
    EXPECT_EQ(payment_refusal(l), c.refusal) << c.id << " " << c.yymd << " " << c.amt << " " << c.cat;
  }
}

// The dues of a TRAN with one rate line of RATE cents per PER months from FROM (yyyymmdd, day at
// most 28) and payments adding up to PAID cents that buy whole months, as at STAT: the paid-to
// date and the status, worked out from the calendar alone.
struct Expected {
  std::string pd_to, stat;
};
Expected whole_months(const std::string& from, long rate, int per, long paid, const std::string& stat) {
  const long months = paid * per / rate;
  int y = std::stoi(from.substr(0, 4)), m = std::stoi(from.substr(4, 2)) + static_cast<int>(months);
  const int d = std::stoi(from.substr(6, 2));
  y += (m - 1) / 12;
  m = (m - 1) % 12 + 1;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
  // Months from the stat-date (day counted as at most 28) to the paid-to date, to the nearest whole.
  const int sy = std::stoi(stat.substr(0, 4)), sm = std::stoi(stat.substr(4, 2)), sd = std::min(28, std::stoi(stat.substr(6, 2)));
  const double ahead = (y * 12 + m) - (sy * 12 + sm) + (d - sd) / 28.0;
  const long n = std::lround(ahead);
  return {buf, (n < 0 ? "-" : "+") + std::to_string(std::labs(n))};
}

class Format6Run : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = s_.enter_folder("Parvane");
    make_tables(dir_);
    s_.app().vars = test::working_vars("20140310");
    s_.app().vars.set("m_dmmy", "10mar14");
    s_.app().vars.set("m_sta_yymd", "20140131");
    s_.app().vars.set("m_prvfldr", "Parvane");
    auto member = [&](const std::string& mcode, const std::string& aok, const std::string& unq) {
      add_na(dir_, mcode, aok, {{"unq_id", unq}, {"ccode", "AU"}, {"notes", "N"}});
    };
    member("SMITJ1", "Y", "AA001");
    member("JONEM1", "N", "AA002");
    member("GONEX1", "D", "AA003");
    member("TWINA1", "Y", "AA004");
    member("TWINB1", "Y", "AA004");
    member("BROWB1", "Y", "AA005");
    add_tran(dir_, "SMITJ1", "A");
    add_line(dir_, "SMITJ1", "A", "20130101", "120", "/", "Year ");
    add_line(dir_, "SMITJ1", "A", "20130101", "120");
    add_tran(dir_, "JONEM1", "A");
    add_line(dir_, "JONEM1", "A", "20131201", "12", "/", "Month");
    add_line(dir_, "JONEM1", "A", "20131201", "12");
    add_line(dir_, "JONEM1", "A", "20140111", "12");  // cash, not on-line
    add_tran(dir_, "BROWB1", "A");
    add_line(dir_, "BROWB1", "A", "20130101", "50", "/", "Year ");
    std::ofstream(dir_ / "KR_W2K3.CSV")
        << "\"w\",\"AA001\",\"20140115\",60.00,\"\",\"\",\"A\",\"\",\"\",\"ch_123\"\r\n"     // OK, a note
           "\"w\",\"AA001\",\"20140115\",25.00,\"\",\"\",\"A\",\"\",\"\",\"ch_124\"\r\n"     // same day again
           "\"w\",\"AA002\",\"20140110\",24.00,\"\",\"\",\"A\",\"\",\"\",\"\"\r\n"           // OK, no note
           "\"w\",\"AA002\",\"20140111\",12.00,\"\",\"\",\"A\",\"\",\"\",\"\"\r\n"           // beside a cash payment
           "\"w\",\"ZZ999\",\"20140110\",5.00,\"\",\"\",\"A\",\"\",\"\",\"\"\r\n"            // unknown
           "\"w\",\"AA003\",\"20140110\",5.00,\"\",\"\",\"A\",\"\",\"\",\"\"\r\n"            // deleted member
           "\"w\",\"AA001\",\"20140231\",10.00,\"\",\"\",\"A\",\"\",\"\",\"\"\r\n"           // no such day
           "\"w\",\"\",\"20140110\",10.00,\"\",\"\",\"A\",\"\",\"\",\"\"\r\n"                // no id
           "\"w\",\"AA004\",\"20140110\",10.00,\"\",\"\",\"A\",\"\",\"\",\"\"\r\n"           // two holders
           "\"w\",\"AA005\",\"20140110\",10.00,\"\",\"\",\"B\",\"\",\"\",\"\"\r\n"           // no TRAN in B
           "\"w\",\"AA005\",\"20140110\",0,\"\",\"\",\"A\",\"\",\"\",\"\"\r\n"               // zero
           "\"w\",\"AA002\",\"20140112\",10.00,\"\",\"\",\"a\",\"\",\"\",\"\"\r\n";          // lower case
  }
  std::string report() {
    const std::string cmd = "/usr/bin/python3 -c \"import sys, xlrd; s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0); "
                            "[print('|'.join(str(c.value) for c in s.row(r))) for r in range(s.nrows)]\" " +
                            (dir_ / "kr_web_rep.xls").string() + " > " + (dir_ / "out.txt").string() + " 2>&1";
    if (std::system(cmd.c_str()) != 0) return "no reader: " + os::read_file(dir_ / "out.txt");
    return os::read_file(dir_ / "out.txt");
  }
  test::Session s_;
  fs::path dir_;
};

TEST_F(Format6Run, PaymentsReachTheTransAndEveryLineIsReported) {
  s_.keys("6sub 1{Enter}").keys(" ").keys(" ");
  auto r = s_.run([](ui::App& app) { kr_w0(app); });
  ASSERT_TRUE(r.finished) << s_.dump();
  EXPECT_TRUE(s_.showed("please enter an optional 1-5 character SUB you would like"));
  EXPECT_EQ(s_.app().kb.pending() ? static_cast<char>(s_.app().kb.read(0, false)->code) : ' ', 'R');
  s_.app().tables.close_all();

  // The report: the lines without a member first, in the file's order, then by member and category.
  EXPECT_EQ(report(),
            "unq_id|mcode|cat|amt|dmy|eff|ind|sub|proc_ref|errors\n"
            "ZZ999||A|5.00|10jan14|R|O|SUB1||Cannot find unq_id on N&A file.\n"
            "AA003||A|5.00|10jan14|R|O|SUB1||Cannot find unq_id on N&A file.\n"
            "||A|10.00|10jan14|R|O|SUB1||No unq_id on this line.\n"
            "AA004||A|10.00|10jan14|R|O|SUB1||unq_id held by more than one N&A.\n"
            "AA005|BROWB1|A|0|10jan14|R|O|SUB1||Amount is not above 0.\n"
            "AA005|BROWB1|B|10.00|10jan14|R|O|SUB1||No TRANs for this mcode+cat.\n"
            "AA002|JONEM1|A|24.00|10jan14|R|O|SUB1||OK.\n"
            "AA002|JONEM1|A|12.00|11jan14|R|O|SUB1||OK.\n"
            "AA002|JONEM1|a|10.00|12jan14|R|O|SUB1||Category must be a capital letter.\n"
            "AA001|SMITJ1|A|60.00|15jan14|R|O|SUB1|ch_123|OK.\n"
            "AA001|SMITJ1|A|25.00|15jan14|R|O|SUB1|ch_124|Duplicate payment.\n"
            "AA001|SMITJ1|A|10.00||R|O|SUB1||Payment date is not a real date.\n");

  // The P&R lines: only the two members' accepted payments were added, in the report's order.
  const RawTable pa = read(dir_, "krevpa.dbf");
  std::vector<std::string> added;
  for (const std::string& rec : pa.recs)
    if (pa.get(rec, "ind") == "O")
      added.push_back(rtrim(pa.get(rec, "mcode")) + " " + pa.get(rec, "cat") + " " + trim(pa.get(rec, "amt")) + " " +
                      pa.get(rec, "yymd") + " " + pa.get(rec, "dmy") + " " + pa.get(rec, "eff") + " " +
                      rtrim(pa.get(rec, "sub")) + " " + rtrim(pa.get(rec, "via")));
  EXPECT_EQ(added, (std::vector<std::string>{"JONEM1 A 24.00 20140110 10jan14 R SUB1 JONEM1",
                                             "JONEM1 A 12.00 20140111 11jan14 R SUB1 JONEM1",
                                             "SMITJ1 A 60.00 20140115 15jan14 R SUB1 SMITJ1"}));

  // The note of the processor's reference, on the payment's date; none for a payment without one.
  const RawTable nt = read(dir_, "krevnt.dbf");
  std::vector<std::string> notes;
  for (const std::string& rec : nt.recs)
    notes.push_back(rtrim(nt.get(rec, "mcode")) + " " + nt.get(rec, "yymd") + " " + nt.get(rec, "dmy") + " " + rtrim(nt.get(rec, "note")));
  EXPECT_EQ(notes, (std::vector<std::string>{"SMITJ1 20140115 15jan14 Proc_ref for CAT A is ch_123"}));

  // The TRANs as the dues engine left them agree with the calendar: 120.00 a year paid 180.00
  // from 01jan13; 12.00 a month paid 12.00, 12.00 in cash and the website's 24.00 and 12.00.
  const RawTable tr = read(dir_, "krevtr.dbf");
  std::map<std::string, std::string> at;
  for (const std::string& rec : tr.recs) at[rtrim(tr.get(rec, "mcode"))] = rec;
  const Expected smith = whole_months("20130101", 12000, 12, 18000, "20140131");
  EXPECT_EQ(tr.get(at["SMITJ1"], "pd_to_yymd"), smith.pd_to);
  EXPECT_EQ(tr.get(at["SMITJ1"], "stat"), smith.stat);
  EXPECT_EQ(trim(tr.get(at["SMITJ1"], "tot_amt")), "180.00");
  EXPECT_EQ(trim(tr.get(at["SMITJ1"], "tot_due")), "0.00");
  const Expected jones = whole_months("20131201", 1200, 1, 6000, "20140131");
  EXPECT_EQ(tr.get(at["JONEM1"], "pd_to_yymd") + tr.get(at["JONEM1"], "stat"), jones.pd_to + jones.stat);
  EXPECT_EQ(tr.get(at["BROWB1"], "pd_to_yymd"), std::string(8, ' '));  // untouched: no payment of its own
  const RawTable na = read(dir_, "krevN&A.dbf");
  for (const std::string& rec : na.recs)
    if (rtrim(na.get(rec, "mcode")) == "SMITJ1") {
      EXPECT_EQ(na.get(rec, "stat_a"), smith.stat);
    }
}

}  // namespace
}  // namespace krev::interchange
