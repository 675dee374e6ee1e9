/*
 * Runs a private cupsd in a scratch folder and lets a test read back what its printers were sent.
 * start() writes the configuration, forks the server and waits for its socket; only then does it
 * point libcups there and add the printers, since lpadmin needs a listening server. dir_, socket_
 * and pid_ record how far start() came, and stop() undoes just what they show, so it also works
 * after an early return. Job ids from completed_jobs() lead to the spooled files through
 * document_of().
 */
#include "support/cups_server.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace krev::test {

namespace fs = std::filesystem;

namespace {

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

constexpr const char* kServer = "/usr/sbin/cupsd";

// Whether the process PID has ended (and is reaped).
bool ended(pid_t pid) {
  int status = 0;
  // With WNOHANG, waitpid answers 0 while the child still runs. Once this is true the process
  // number may be reused, so callers set pid_ to 0 and do not signal it again.
  return ::waitpid(pid, &status, WNOHANG) == pid;
}

}  // namespace

CupsServer::~CupsServer() { stop(); }

std::optional<std::string> CupsServer::start() {
  if (::geteuid() != 0) return "no print server to start: the tests do not run as root";
  // start() itself never runs cupsreject; it is checked because a test may ask admin() for it.
  for (const char* p : {kServer, "/usr/sbin/lpadmin", "/usr/sbin/cupsreject"})
    if (!fs::exists(p)) return std::string("no print server to start: ") + p + " is not installed";

  std::string templ = (fs::temp_directory_path() / "krev_cups_XXXXXX").string();
  if (!::mkdtemp(templ.data())) return "no scratch folder for a print server";
  // Set only once mkdtemp has made the folder, so stop() cannot remove a path that this object did
  // not create.
  dir_ = templ;
  for (const char* d : {"spool", "tmp", "cache", "state"}) fs::create_directories(dir_ / d);
  socket_ = (dir_ / "cups.sock").string();
  const std::string d = dir_.string();
  // PreserveJobFiles keeps the documents that document_of() points to, and PreserveJobHistory
  // keeps finished jobs listed for completed_jobs().
  std::ofstream(dir_ / "cupsd.conf") << "Listen " << socket_ << "\nWebInterface No\nBrowsing No\n"
                                     << "LogLevel warn\nDefaultAuthType None\nDefaultPaperSize None\n"
                                     << "PreserveJobFiles Yes\nPreserveJobHistory Yes\n"
                                     << "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                                     << "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n";
  std::ofstream(dir_ / "cups-files.conf")
      << "FileDevice Yes\nServerRoot " << d << "\nRequestRoot " << d << "/spool\nTempDir " << d
      << "/tmp\nCacheDir " << d << "/cache\nStateDir " << d << "/state\nErrorLog " << d
      << "/error_log\nAccessLog " << d << "/access_log\nPageLog " << d << "/page_log\nPrintcap "
      << d << "/printcap\n";
  std::ofstream(dir_ / "sink.ppd") << kSinkPpd;

  // Built before fork(), so that the child needs no memory allocation between fork() and execv().
  const std::string conf = d + "/cupsd.conf", files = d + "/cups-files.conf";
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) return "the print server cannot be started (no process)";
  if (pid == 0) {
    // The server ends with the test process, however that ends.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The death signal covers only a parent that dies after prctl(). If the parent went before
    // that, getppid() already differs and the child must leave by itself.
    if (::getppid() != parent) ::_exit(127);
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    // -f keeps cupsd in the foreground. Otherwise the forked process would end while the server
    // ran on under another id, and pid_ would be of no use for stopping it.
    const char* argv[] = {kServer, "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr};
    ::execv(kServer, const_cast<char**>(argv));
    ::_exit(127);
  }
  // Stored before the wait, so that stop() can end a server that never opens its socket.
  pid_ = pid;
  // 100 rounds of 50 ms make the 5 seconds of the message below. A failed execv() shows up here
  // too, as a child that has ended.
  for (int i = 0; i < 100 && !fs::exists(socket_); ++i) {
    if (ended(pid_)) {
      pid_ = 0;
      return "cupsd does not run here (it ended at once)";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!fs::exists(socket_)) return "cupsd does not run here (no socket within 5 seconds)";
  // libcups takes a server name that begins with a slash as the path of a local socket.
  cupsSetServer(socket_.c_str());

  // After -p, -E enables the printer and makes it accept jobs; placed before -p it would ask for
  // encryption instead. A failure here marks the test as failed, but start() still answers
  // nullopt.
  EXPECT_EQ(admin("-p office -E -v file:///dev/null -D 'Front office' -P " + d + "/sink.ppd"), 0);
  EXPECT_EQ(admin("-p letterjet -E -v file:///dev/null -P " + d + "/sink.ppd -o PageSize=Letter"), 0);
  EXPECT_EQ(admin("-d office"), 0);
  return std::nullopt;
}

// Each part clears its own member, so a second call does nothing. The server is stopped before its
// folder is removed, as it writes its spool and logs there.
void CupsServer::stop() {
  if (!socket_.empty()) cupsSetServer(nullptr);
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    bool done = false;
    // Waits up to 3 seconds (60 times 50 ms) for an orderly end; after that SIGKILL and a blocking
    // waitpid leave no zombie behind.
    for (int i = 0; i < 60 && !(done = ended(pid_)); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!done) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    pid_ = 0;
  }
  if (!dir_.empty()) {
    std::error_code ec;
    // The error_code form does not throw on a file it cannot remove, which matters because this
    // runs in the destructor.
    fs::remove_all(dir_, ec);
    dir_.clear();
  }
  socket_.clear();
}

// The command goes through a shell, so ARGS must carry its own quotes, as in -D 'Front office'.
// The answer is -1 when the shell did not exit normally.
int CupsServer::admin(const std::string& args, const std::string& program) const {
  const std::string cmd = "/usr/sbin/" + program + " -h '" + socket_ + "' " + args + " >/dev/null 2>&1";
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// At the timeout it answers what there is, which may be fewer than AT_LEAST, so callers must check
// the size. The list is read at least once, even with a timeout of zero.
std::vector<CupsServer::Job> CupsServer::completed_jobs(const std::string& printer, size_t at_least,
                                                        std::chrono::milliseconds timeout) const {
  const auto until = std::chrono::steady_clock::now() + timeout;
  std::vector<Job> out;
  for (;;) {
    // Each round reads the whole list again; without clearing, the jobs found before would appear
    // twice.
    out.clear();
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, printer.empty() ? nullptr : printer.c_str(),
                               0, CUPS_WHICHJOBS_COMPLETED);
    // The completed list of CUPS also holds cancelled and aborted jobs, hence the check of the
    // state. On an error n is not positive and the loop adds nothing.
    for (int i = 0; i < n; ++i)
      if (jobs[i].state == IPP_JSTATE_COMPLETED)
        out.push_back(Job{jobs[i].id, jobs[i].dest ? jobs[i].dest : "", jobs[i].title ? jobs[i].title : ""});
    cupsFreeJobs(n, jobs);
    if (out.size() >= at_least || std::chrono::steady_clock::now() >= until) return out;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

fs::path CupsServer::document_of(int job) const {
  char name[32];
  // Job 7 gives d00007-001, the first document of the job; further documents are not looked at.
  std::snprintf(name, sizeof name, "d%05d-001", job);
  return dir_ / "spool" / name;
}

}  // namespace krev::test
