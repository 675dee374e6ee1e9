// A print server of a test's own: cupsd on a socket in a scratch folder, with two printers that
// take PDF as it is and print it nowhere:
//   "office"     A4, the default, described "Front office";
//   "letterjet"  Letter.
// The server keeps the documents of its jobs, so a test can read what a printer was sent.
//
//   krev::test::CupsServer server;
//   if (auto why = server.start()) GTEST_SKIP() << *why;   // no server can run here
//   ... print; libcups talks to this server until the object is gone ...
//   auto jobs = server.completed_jobs("office", 1);
//
// The destructor stops the server (by its own process id), removes its folder and points libcups
// back at the machine's own server, whatever the test came to; a server whose test process dies
// is stopped by the system. Setting up the printers reports gtest failures of its own.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace krev::test {

class CupsServer {
 public:
  struct Job {
    int id = 0;
    std::string printer;
    std::string title;
  };

  CupsServer() = default;
  ~CupsServer();
  CupsServer(const CupsServer&) = delete;
  CupsServer& operator=(const CupsServer&) = delete;

  // Starts the server and sets up its printers; nullopt when it runs, else why it cannot run
  // here (not root, the server programs not installed, the server does not start).
  std::optional<std::string> start();

  // Runs lpadmin (or, with PROGRAM, another administration program of /usr/sbin such as
  // cupsreject) with ARGS against this server; its exit status.
  int admin(const std::string& args, const std::string& program = "lpadmin") const;

  // The jobs of PRINTER ("" for all) that the server has finished, waiting up to TIMEOUT for at
  // least AT_LEAST of them.
  std::vector<Job> completed_jobs(const std::string& printer, size_t at_least = 1,
                                  std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

  // The document that job JOB sent, as the server keeps it.
  std::filesystem::path document_of(int job) const;

  const std::filesystem::path& dir() const { return dir_; }
  const std::string& socket() const { return socket_; }

 private:
  void stop();

  std::filesystem::path dir_;
  std::string socket_;
  pid_t pid_ = 0;
};

}  // namespace krev::test
