#include "platform/print/printers.h"

#include <cups/cups.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fcntl.h>

#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "platform/print/pdf_job.h"

extern char** environ;

namespace krev::print {
namespace {

namespace fs = std::filesystem;

fs::path scratch_dir(const char* what) {
  fs::path d = fs::temp_directory_path() /
               (std::string(what) + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

TEST(Printers, NoServerGivesAnEmptyListWithItsReasonAndTypedErrors) {
  fs::path dir = scratch_dir("krev_nocups_");
  const std::string sock = (dir / "nobody.sock").string();
  cupsSetServer(sock.c_str());
  auto list = list_printers();
  EXPECT_TRUE(list.printers.empty());
  EXPECT_TRUE(contains(list.reason, "No print server answers")) << list.reason;
  EXPECT_FALSE(default_printer().has_value());
  render_pdf("x\r\n", dir / "job.pdf");
  for (auto&& call : {std::function<void()>([&] { print_pdf("office", dir / "job.pdf", "t"); }),
                      std::function<void()>([&] { printer_paper("office"); })}) {
    try {
      call();
      ADD_FAILURE() << "no error without a server";
    } catch (const PrintError& e) {
      EXPECT_TRUE(contains(e.what(), "No print server answers")) << e.what();
    }
  }
  cupsSetServer(nullptr);
  fs::remove_all(dir);
}

// A PPD for a printer that takes PDF as it is, with A4 and Letter and A4 as its default.
constexpr const char* kSinkPpd = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "KREVSINK.PPD"
*Manufacturer: "Krev"
*Product: "(PDF sink)"
*ModelName: "Krev PDF sink"
*NickName: "Krev PDF sink"
*ShortNickName: "Krev PDF sink"
*PSVersion: "(3010) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*cupsFilter: "application/pdf 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageSize Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageRegion Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "18 18 577 824"
*ImageableArea Letter/Letter: "18 18 594 774"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*PaperDimension Letter/Letter: "612 792"
)PPD";

// A print server of the test's own, on a socket in a scratch folder, with the printers
// "office" (A4, the default) and "letterjet" (Letter). Skips the test where the server
// programs are not installed or cannot run here.
class PrivateServer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0 || !fs::exists("/usr/sbin/cupsd") || !fs::exists("/usr/sbin/lpadmin"))
      GTEST_SKIP() << "no print server to start (cups-daemon and cups-client, as root)";
    dir_ = scratch_dir("krev_cups_");
    for (const char* d : {"spool", "tmp", "cache", "state"}) fs::create_directories(dir_ / d);
    sock_ = (dir_ / "cups.sock").string();
    const std::string d = dir_.string();
    std::ofstream(dir_ / "cupsd.conf") << "Listen " << sock_ << "\nWebInterface No\nBrowsing No\n"
                                       << "LogLevel warn\nDefaultAuthType None\nDefaultPaperSize None\n"
                                       << "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                                       << "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n";
    std::ofstream(dir_ / "cups-files.conf")
        << "FileDevice Yes\nServerRoot " << d << "\nRequestRoot " << d << "/spool\nTempDir " << d
        << "/tmp\nCacheDir " << d << "/cache\nStateDir " << d << "/state\nErrorLog " << d
        << "/error_log\nAccessLog " << d << "/access_log\nPageLog " << d << "/page_log\nPrintcap "
        << d << "/printcap\n";
    std::ofstream(dir_ / "sink.ppd") << kSinkPpd;

    const std::string conf = d + "/cupsd.conf", files = d + "/cups-files.conf";
    const char* argv[] = {"/usr/sbin/cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) GTEST_SKIP() << "cupsd does not start";
    for (int i = 0; i < 100 && !fs::exists(sock_); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!fs::exists(sock_)) GTEST_SKIP() << "cupsd does not run here";
    cupsSetServer(sock_.c_str());
    ASSERT_EQ(admin("-p office -E -v file:///dev/null -D 'Front office' -P " + d + "/sink.ppd"), 0);
    ASSERT_EQ(admin("-p letterjet -E -v file:///dev/null -P " + d + "/sink.ppd -o PageSize=Letter"), 0);
    ASSERT_EQ(admin("-d office"), 0);
  }
  void TearDown() override {
    cupsSetServer(nullptr);
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  int admin(const std::string& args) {
    return std::system(("/usr/sbin/lpadmin -h '" + sock_ + "' " + args + " >/dev/null 2>&1").c_str());
  }

  fs::path dir_;
  std::string sock_;
  pid_t pid_ = 0;
};

TEST_F(PrivateServer, ListsPrintersWithTheDefaultAndTheirPaper) {
  auto list = list_printers();
  EXPECT_TRUE(list.reason.empty());
  ASSERT_EQ(list.printers.size(), 2u);
  std::map<std::string, Printer> by_name;
  for (const auto& p : list.printers) by_name[p.name] = p;
  EXPECT_TRUE(by_name["office"].is_default);
  EXPECT_EQ(by_name["office"].description, "Front office");
  EXPECT_FALSE(by_name["letterjet"].is_default);
  EXPECT_EQ(default_printer(), "office");
  EXPECT_EQ(printer_paper("office"), Paper::a4);
  EXPECT_EQ(printer_paper("letterjet"), Paper::letter);
  EXPECT_THROW(printer_paper("nosuch"), PrintError);
}

TEST_F(PrivateServer, SendsAPdfAsAJobAndReportsARefusal) {
  render_pdf("Members of Parvane\r\n", dir_ / "job.pdf");
  const int job = print_pdf("office", dir_ / "job.pdf", "Members list");
  EXPECT_GT(job, 0);
  cups_job_t* jobs = nullptr;
  const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "office", 0, CUPS_WHICHJOBS_ALL);
  bool found = false;
  for (int i = 0; i < n; ++i) found = found || (jobs[i].id == job && std::string(jobs[i].title) == "Members list");
  cupsFreeJobs(n, jobs);
  EXPECT_TRUE(found) << "the server does not know job " << job;

  ASSERT_EQ(std::system(("/usr/sbin/cupsreject -h '" + sock_ + "' letterjet >/dev/null 2>&1").c_str()), 0);
  try {
    print_pdf("letterjet", dir_ / "job.pdf", "Members list");
    FAIL() << "a printer that refuses jobs took one";
  } catch (const PrintError& e) {
    EXPECT_TRUE(contains(e.what(), "letterjet")) << e.what();
  }
  EXPECT_THROW(print_pdf("nosuch", dir_ / "job.pdf", "x"), PrintError);
}

}  // namespace
}  // namespace krev::print
