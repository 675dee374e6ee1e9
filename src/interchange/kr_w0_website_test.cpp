#include "interchange/kr_w0_website.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "interchange/test_folder.h"
#include "support/driver.h"

namespace krev::interchange {
namespace {

using namespace testing;

class WebsiteScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = s_.enter_folder("Parvane");
    make_tables(dir_);
    s_.app().vars = test::working_vars("20140310");
    s_.app().vars.set("m_dmmy", "10mar14");
    s_.app().vars.set("m_prvfldr", "Parvane");
  }
  void input(const std::string& file, const std::string& text = "x\n") {
    std::ofstream(dir_ / file) << text;
  }
  std::string typed_ahead() {
    std::string out;
    while (s_.app().kb.pending()) out += static_cast<char>(s_.app().kb.read(0, false)->code);
    return out;
  }
  // The formats of this version with READER as the reader of format 1.
  static std::vector<WebFormat> with_reader(WebReader reader) {
    auto formats = web_formats();
    formats[0].reader = std::move(reader);
    return formats;
  }
  test::Session s_;
  fs::path dir_;
};

TEST_F(WebsiteScreen, OtherKeysReturnAndAreRemembered) {
  const struct { std::string keys, stored; } cases[] = {{"x", "X"}, {"{Esc}", "\x1B"}, {"{Enter}", "\r"}};
  for (const auto& c : cases) {
    s_.keys(c.keys);
    auto r = s_.run([](ui::App& app) { kr_w0(app); });
    EXPECT_TRUE(r.finished) << c.keys;
    EXPECT_TRUE(s_.showed("What website data are we dealing with?"));
    EXPECT_TRUE(s_.showed("A plain text email saved as \\KREV02\\Parvane\\KR_WEBIN.TXT"));
    EXPECT_TRUE(s_.showed("A .csv file        saved as \\KREV02\\Parvane\\KR_W2K3.CSV"));
    EXPECT_FALSE(s_.app().vars.text("m_webfmt").empty()) << c.keys;
  }
  EXPECT_EQ(s_.app().vars.text("m_webfmt"), "\r");
}

TEST_F(WebsiteScreen, MissingInputFileIsNamedAndNothingIsTouched) {
  input("kr_web_rep.xls", "old report");
  s_.keys("1");
  auto r = s_.run([](ui::App& app) { kr_w0(app); });
  EXPECT_FALSE(r.finished);
  EXPECT_NE(s_.row(8).find("I expected to find recent changes received from your website"), std::string::npos);
  EXPECT_NE(s_.row(9).find("in the file \\KREV02\\Parvane\\KR_WEBIN.TXT"), std::string::npos);
  EXPECT_NE(s_.row(24).find("Any key"), std::string::npos) << s_.dump();
  EXPECT_EQ(os::read_file(dir_ / "kr_web_rep.xls"), "old report");
  EXPECT_EQ(s_.app().vars.text("m_webfmt"), "1");
}

TEST_F(WebsiteScreen, FormatsWithoutAReaderSaySo) {
  input("KR_W2K3.CSV");
  s_.keys("6");
  auto formats = web_formats();
  formats[5].reader = {};
  auto r = s_.run([&](ui::App& app) { kr_w0(app, formats); });
  EXPECT_FALSE(r.finished);
  EXPECT_NE(s_.row(24).find("Website format 6 is not available in this version."), std::string::npos) << s_.dump();
}

TEST_F(WebsiteScreen, EscAtTheMarkLeavesEverything) {
  input("KR_WEBIN.TXT");
  input("kr_web_rep.xls", "old report");
  input("kr_w_1.dbf", "left over");
  bool ran = false;
  s_.keys("1{Esc}");
  auto r = s_.run([&](ui::App& app) { kr_w0(app, with_reader([&](ui::App&, WebRun&) { ran = true; })); });
  EXPECT_TRUE(r.finished);
  EXPECT_TRUE(s_.showed("please enter an optional 1-3 character FLAG you would like"));
  EXPECT_TRUE(s_.showed("I trust you have you just done a <B>ackup of \\KREV02\\Parvane\\"));
  EXPECT_FALSE(ran);
  EXPECT_EQ(os::read_file(dir_ / "kr_web_rep.xls"), "old report");
  EXPECT_TRUE(fs::exists(dir_ / "kr_w_1.dbf"));
  EXPECT_EQ(typed_ahead(), "");
}

TEST_F(WebsiteScreen, CompleteRunWritesTheReportAndHandsOverToReindex) {
  input("KR_WEBIN.TXT");
  input("kr_w_1.dbf", "left over");
  std::string mark;
  s_.keys("1a:b{Enter}") .keys(" ").keys(" ");
  auto r = s_.run([&](ui::App& app) {
    kr_w0(app, with_reader([&](ui::App&, WebRun& run) {
      mark = run.mark;
      run.lines.push_back({{"action", "NEW"}, {"mcode", "SMITJ1"}, {"errors", "OK. Added automatically."}});
      run.lines.push_back({{"action", "UNSUB"}, {"email", "jo@example.com"}, {"errors", "No such email."}});
    }));
  });
  EXPECT_TRUE(r.finished) << s_.dump();
  EXPECT_EQ(mark, "AB");
  EXPECT_TRUE(s_.showed("Open \\KREV02\\Parvane\\kr_web_rep.xls with Excel and carefully examine"));
  EXPECT_TRUE(s_.showed("and deal with any line where \"errors\" does NOT start with \"OK\"."));
  EXPECT_TRUE(s_.showed("run <R>eindex/check."));
  EXPECT_EQ(typed_ahead(), "R");
  EXPECT_FALSE(fs::exists(dir_ / "kr_w_1.dbf"));
  const std::string cmd = "/usr/bin/python3 -c \"import sys, xlrd; s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0); "
                          "[print('|'.join(str(c.value) for c in s.row(r))) for r in range(s.nrows)]\" " +
                          (dir_ / "kr_web_rep.xls").string() + " > " + (dir_ / "out.txt").string();
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(os::read_file(dir_ / "out.txt"),
            "action|mcode|name|email|ccode|state|pcode|phone|errors\n"
            "NEW|SMITJ1|||||||OK. Added automatically.\n"
            "UNSUB|||jo@example.com|||||No such email.\n");
}

TEST_F(WebsiteScreen, CancelledRunReportsWithoutReindexAndAbandonedRunWritesNothing) {
  input("KR_WEBIN.TXT");
  s_.keys("1{Enter} ");
  s_.run([&](ui::App& app) {
    kr_w0(app, with_reader([&](ui::App&, WebRun& run) {
      run.lines.push_back({{"errors", "Not processed."}});
      run.outcome = '3';
    }));
  });
  EXPECT_TRUE(fs::exists(dir_ / "kr_web_rep.xls"));
  EXPECT_EQ(typed_ahead(), "");

  s_.keys("1{Enter}");
  auto r = s_.run([&](ui::App& app) { kr_w0(app, with_reader([&](ui::App&, WebRun& run) { run.outcome = '2'; })); });
  EXPECT_TRUE(r.finished);
  EXPECT_FALSE(fs::exists(dir_ / "kr_web_rep.xls"));  // the earlier report went at the start
  EXPECT_EQ(typed_ahead(), "");
}

TEST_F(WebsiteScreen, LookupsCoverLiveMembersOnly) {
  add_na(dir_, "SMITJ1", "Y", {{"unq_id", "AA001"}, {"comm1", "A02 9999 0000"}, {"comm7", "Ejo@Example.com"}, {"comms", "A     E"}});
  add_na(dir_, "SMITJ2", "N", {{"unq_id", "AA002"}, {"comm2", "Ejo@example.com"}, {"comm3", "Ejo@example.com"}, {"comms", " EE"}});
  add_na(dir_, "GONEM1", "D", {{"unq_id", "AA003"}, {"comm1", "Ejo@example.com"}, {"comms", "E"}});
  add_na(dir_, "ALIAS1", "y", {{"unq_id", "AA004"}, {"comm1", "Ejo@example.com"}, {"comms", "E"}});
  add_na(dir_, "NOKIND", "Y", {{"unq_id", "     "}, {"comm1", "Eno@example.com"}, {"comms", " "}});
  WebRun run;
  s_.run([&](ui::App& app) { build_web_lookups(app, run); });
  const auto rows = run.emails.find("JO@example.com ");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].mcode, "SMITJ1");
  EXPECT_EQ(rows[0].line, 7);
  EXPECT_EQ(rows[1].mcode, "SMITJ2");
  EXPECT_EQ(rows[1].line, 2);
  EXPECT_EQ(rows[2].line, 3);
  EXPECT_TRUE(run.emails.find("no@example.com").empty());  // kind letters without an E
  EXPECT_EQ(run.by_unique_id.count("AA003"), 0u);
  EXPECT_EQ(run.by_unique_id.count("AA004"), 0u);
  EXPECT_EQ(run.by_unique_id.at("AA002"), "SMITJ2");
  EXPECT_EQ(run.by_unique_id.at(""), "NOKIND");
  run.emails.remove("jo@example.com", "SMITJ2", 2);
  EXPECT_EQ(run.emails.find("jo@example.com").size(), 2u);
}

TEST(WebsiteMark, BlanksAndColonsGo) {
  EXPECT_EQ(tidy_mark("a: b", 3), "AB");
  EXPECT_EQ(tidy_mark("   ", 3), "");
  EXPECT_EQ(tidy_mark("web12", 5), "WEB12");
}

}  // namespace
}  // namespace krev::interchange
