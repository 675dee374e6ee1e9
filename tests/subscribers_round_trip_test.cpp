// The subscribers file goes to the website and comes back: krevK2W1 is written from the N&A
// extract's output menu for the sample organisation, changed the way the website changes it, saved
// as KR_W2K1.CSV in the data folder and read back through format 4 of the website screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "interchange/kr_w0_website.h"
#include "platform/keys/keys.h"
#include "platform/os/files.h"
#include "reports/output_menus.h"
#include "reports/testing.h"

namespace krev {
namespace {

namespace fs = std::filesystem;

class SubscribersRoundTrip : public reports::testing::ReportTest {
 protected:
  // The stored N&A of MCODE (the first that is not an alias), blank fields when there is none.
  names::NaRecord stored(const std::string& mcode) {
    table::Table t(folder / "krevN&A.dbf", false, "Na_");
    for (uint32_t i = 1; i <= t.reccount(); ++i) {
      t.go_to(i);
      names::NaRecord r = names::read_na(t);
      if (rtrim(r.mcode) == mcode && !names::is_alias(r)) return r;
    }
    return names::NaRecord().fitted();
  }
};

// The report's columns COLS (by number) of every row, read by an independent reader of the sheet.
std::string report_columns(const fs::path& xls, const std::string& cols) {
  const fs::path out = xls.parent_path() / "report_columns.txt";
  const std::string cmd =
      "/usr/bin/python3 -c \"import sys, xlrd; s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0); "
      "[print('|'.join(str(s.cell_value(r, int(c))) for c in sys.argv[2].split(','))) for r in range(s.nrows)]\" " +
      xls.string() + " " + cols + " > " + out.string();
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  return os::read_file(out);
}

TEST_F(SubscribersRoundTrip, RowsComeBackThroughFormatFourWithTheirOutcomes) {
  define(reports::Kind::na, "ALL", "All N&As in member code order", "", "mcode&");
  ASSERT_GT(extract(reports::Kind::na, "ALL"), 0);
  s.keys("D ");
  auto r = s.run(reports::krevrp07);
  ASSERT_TRUE(r.finished) << s.dump();

  // The website's changes: a new subscriber without a member code, a member who moved, and
  // every other member's row as it was sent.
  std::string sent = os::read_file(folder / "krevK2W1.txt");
  const std::string old_street = "\"33 Nicholson Street\",\"\",\"Fitzroy\",\"VIC\",\"3065\"";
  const size_t at = sent.find(old_street);
  ASSERT_NE(at, std::string::npos) << sent;
  sent.replace(at, old_street.size(), "\"5 Rathdowne Street\",\"\",\"Carlton\",\"VIC\",\"3053\"");
  sent += "\"REP\",\"\",\"\",\"harriet\",\"moss\",\"HMoss@Example.com\",\"\",\"12 Elgin Street\",\"\",\"Carlton\","
          "\"vic\",\"3053\",\"au\",\"0412 000 111\",\"M\",\"W\",45.00,1,\"\",\"20140615\",0.00,\"\",\"CC\",\"\","
          "\"\",\"\",\"\",\"\",\"\",\"VISA\",\"H Moss\",\"4111111111111111\",\"\",\"06/2016\",\"\",\"\"\r\n";
  std::ofstream(folder / "KR_W2K1.CSV", std::ios::binary) << sent;

  s.keys("4{Enter}").keys(" ").keys(" ");
  r = s.run([](ui::App& app) { interchange::kr_w0(app); });
  ASSERT_TRUE(r.finished) << s.dump();
  // Every row of the file is reported: each member's own row against the member's N&A, the
  // subscriber with the code proposed for it.
  EXPECT_EQ(report_columns(folder / "kr_web_rep.xls", "0,1,11,23"),
            "unq_id|mcode|cat|errors\n"
            "AA029|.BRU.1|N|OK. Member's own row, as on Krev.\n"
            "AA001|ADAMR1|M|OK. Member's own row, as on Krev.\n"
            "AA002|BAIRT1|F|OK. Member's own row, as on Krev.\n"
            "AA004|CHENL1|B|OK. Member's own row, as on Krev.\n"
            "AA004|CHENL1|M|OK. Member's own row, as on Krev.\n"
            "AA005|DOYLM1|F|OK. Member's own row, as on Krev.\n"
            "AA007|FARRP1|M|OK. Member's own row, as on Krev.\n"
            "AA008|GARCI1|M|OK. Member's own row, as on Krev.\n"
            "AA010|IVANS1|M|OK. Member's own row, as on Krev.\n"
            "AA011|JONEB1|F|OK. Member's own row, as on Krev.\n"
            "AA013|KELLS1|M|OK. Member's own row, as on Krev.\n"
            "|MOSSH1|M|OK. Added automatically.\n"
            "AA017|NGUYA1|S|OK. Member's own row, as on Krev.\n"
            "AA018|OBRIS1|M|OK. Member's own row, as on Krev.\n"
            "AA019|PAPAE1|M|OK. Member's own row, as on Krev.\n"
            "AA020|QUINM1|N|OK. Member's own row, as on Krev.\n"
            "AA022|SINGP1|S|OK. Member's own row, as on Krev.\n"
            "AA023|TAYLJ1|M|Not processed. Member's own row: pcode and address not as on Krev, check by hand.\n"
            "AA026|WALKE1|N|OK. Member's own row, as on Krev.\n"
            "AA027|WHITR1|N|OK. Member's own row, as on Krev.\n"
            "AA028|YOUNC1|M|OK. Member's own row, as on Krev.\n");
  // The subscriber's billing columns reach the report, the card number by its last four only.
  const std::string billing = report_columns(folder / "kr_web_rep.xls", "1,12,13,14,15,19,21,22");
  EXPECT_NE(billing.find("MOSSH1|45.00|1|15jun14|CC|VISA|************1111|06/2016\n"), std::string::npos) << billing;
  EXPECT_EQ(billing.find("4111111111111111"), std::string::npos);

  // The subscriber is a new N&A in the sample's own layout; the member who moved is left for a
  // person to check, and the file stays as the website sent it.
  const names::NaRecord moss = stored("MOSSH1");
  EXPECT_EQ(rtrim(moss.name), "Harriet MOSS");
  EXPECT_EQ(rtrim(moss.addr1), "12 Elgin Street");
  EXPECT_EQ(rtrim(moss.addr2), "Carlton VIC @");
  EXPECT_EQ(rtrim(moss.pcode), "3053");
  EXPECT_EQ(rtrim(moss.ccode), "AU");
  bool email = false;
  for (const std::string& c : moss.comm) email = email || rtrim(c) == "Ehmoss@example.com";
  EXPECT_TRUE(email) << rtrim(moss.comm[0]) << " / " << rtrim(moss.comm[1]);
  const names::NaRecord taylor = stored("TAYLJ1");
  EXPECT_NE(rtrim(taylor.addr1) + rtrim(taylor.addr2), "");
  EXPECT_EQ((rtrim(taylor.addr1) + " " + rtrim(taylor.addr2)).find("Rathdowne"), std::string::npos);
  EXPECT_EQ(rtrim(taylor.pcode), "3065");
  EXPECT_EQ(os::read_file(folder / "KR_W2K1.CSV"), sent);
}

}  // namespace
}  // namespace krev
