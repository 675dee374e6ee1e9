/*
 * Checks the printer calls first against a socket path where nothing listens, then against a
 * private CUPS server started afresh for each test. Both parts use real CUPS client calls, so the
 * error texts and job numbers come from the same paths as in use. The PDFs sent are rendered into
 * a scratch or server directory first.
 */
#include "platform/print/printers.h"

#include <cups/cups.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>

#include "platform/print/pdf_job.h"
#include "support/cups_server.h"

namespace krev::print {
namespace {

namespace fs = std::filesystem;

// The process number and test name keep parallel runs apart, and leftovers of the same name are
// cleared. Works only inside a running test, since current_test_info() is null elsewhere.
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
  // CUPS takes a server name that starts with "/" as a local socket; this one is never created, so
  // connecting fails.
  cupsSetServer(sock.c_str());
  auto list = list_printers();
  EXPECT_TRUE(list.printers.empty());
  EXPECT_TRUE(contains(list.reason, "No print server answers")) << list.reason;
  EXPECT_FALSE(default_printer().has_value());
  render_pdf("x\r\n", dir / "job.pdf");
  // Each lambda has its own type; std::function gives both one type so that they fit in one list.
  for (auto&& call : {std::function<void()>([&] { print_pdf("office", dir / "job.pdf", "t"); }),
                      std::function<void()>([&] { printer_paper("office"); })}) {
    try {
      call();
      ADD_FAILURE() << "no error without a server";
    } catch (const PrintError& e) {
      EXPECT_TRUE(contains(e.what(), "No print server answers")) << e.what();
    }
  }
  // Puts the default server back, so that later tests in this process do not inherit the dead
  // socket.
  cupsSetServer(nullptr);
  fs::remove_all(dir);
}

// A print server of the test's own with the printers "office" (A4, the default) and
// "letterjet" (Letter). Skips the test where the server cannot run here.
class PrivateServer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = server_.start()) GTEST_SKIP() << *why;
    // A failure recorded during the start ends SetUp here, and the test body is then not run.
    ASSERT_FALSE(HasFailure()) << "the printers cannot be set up";
    dir_ = server_.dir();
  }

  test::CupsServer server_;
  fs::path dir_;
};

TEST_F(PrivateServer, ListsPrintersWithTheDefaultAndTheirPaper) {
  auto list = list_printers();
  EXPECT_TRUE(list.reason.empty());
  ASSERT_EQ(list.printers.size(), 2u);
  // Looked up by name, so the test does not depend on the server's order.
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
  // Asks for jobs of every user and in every state, because the job may already have finished by
  // now.
  const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "office", 0, CUPS_WHICHJOBS_ALL);
  bool found = false;
  for (int i = 0; i < n; ++i) found = found || (jobs[i].id == job && std::string(jobs[i].title) == "Members list");
  cupsFreeJobs(n, jobs);
  EXPECT_TRUE(found) << "the server does not know job " << job;

  // The queue still exists but refuses jobs, so the error comes from the submission itself;
  // "nosuch" below fails earlier, at the lookup.
  ASSERT_EQ(server_.admin("letterjet", "cupsreject"), 0);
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
