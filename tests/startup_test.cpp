// The real programs under a terminal: the installer lays out a home folder, and krev runs in a
// detached tmux session of 80 x 25 with a UTF-8 locale; what it shows is read with capture-pane.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Output {
  int rc = -1;
  std::string out;
};

// Runs ARGV (found on PATH) without a shell; answers its exit code and, with CAPTURE, its
// standard output. A program that leaves a server behind (tmux new-session) must not be
// captured: the server would keep the pipe open.
Output run(const std::vector<std::string>& argv, bool capture = true) {
  Output o;
  int pipefd[2];
  if (::pipe(pipefd) != 0) return o;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (capture) posix_spawn_file_actions_adddup2(&fa, pipefd[1], 1);
  else posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&fa, pipefd[0]);
  posix_spawn_file_actions_addclose(&fa, pipefd[1]);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int err = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(pipefd[1]);
  if (err == 0) {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0) o.out.append(buf, static_cast<size_t>(n));
    int status = 0;
    ::waitpid(pid, &status, 0);
    o.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ::close(pipefd[0]);
  return o;
}

bool have_tmux() { return run({"tmux", "-V"}).rc == 0; }

// A private tmux server (its own socket) for one test, removed with it.
class Terminal {
 public:
  explicit Terminal(const fs::path& root) : root_(root) {
    sock_ = "krev-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(++counter_);
    conf_ = root_ / "tmux.conf";
    std::ofstream(conf_) << "set -g remain-on-exit on\nset -g status off\n";
  }
  ~Terminal() { tmux({"kill-server"}, false); }

  // Starts PROGRAM in folder DIR with a UTF-8 locale.
  bool start(const fs::path& dir, const std::string& program) {
    return tmux({"-f", conf_.string(), "new-session", "-d", "-s", "krev", "-x", "80", "-y", "25",
                 "-c", dir.string(), "-e", "LANG=C.UTF-8", "-e", "LC_ALL=C.UTF-8", program},
                false)
               .rc == 0;
  }
  std::string screen() { return tmux({"capture-pane", "-p", "-t", "krev"}).out; }
  // Waits up to ten seconds for TEXT to show.
  bool shows(const std::string& text) {
    for (int i = 0; i < 200; ++i) {
      if (screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  void keys(const std::string& k) { tmux({"send-keys", "-t", "krev", "-l", k}, false); }
  // A key by its tmux name: Enter, PgDn, Space, C-y ... Screens throw away keys typed ahead
  // when they open, as a user's stray keys should be, so each key waits for the screen to settle.
  void key(const std::string& name) {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    tmux({"send-keys", "-t", "krev", name}, false);
  }
  // Sends BYTES to the program as they are, the way a terminal of another kind would send a key.
  void bytes(const std::string& raw) {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    std::vector<std::string> args = {"send-keys", "-t", "krev", "-H"};
    char hex[4];
    for (unsigned char c : raw) {
      std::snprintf(hex, sizeof hex, "%02x", c);
      args.push_back(hex);
    }
    tmux(args, false);
  }
  // Sends NAME (a tmux key name) and waits for TEXT to show.
  bool key_then(const std::string& name, const std::string& text) {
    key(name);
    return shows(text);
  }
  // X at the folder manager, then a key for each exit screen until the program ends.
  bool leave() {
    keys("x");
    for (int i = 0; i < 3; ++i) {
      if (ended()) return true;
      keys(" ");
    }
    return ended();
  }
  // Waits up to three seconds for the program to end.
  bool ended() {
    for (int i = 0; i < 60; ++i) {
      if (tmux({"display-message", "-p", "-t", "krev", "#{pane_dead}"}).out == "1\n") return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  Output tmux(std::vector<std::string> args, bool capture = true) {
    args.insert(args.begin(), {"tmux", "-L", sock_});
    return run(args, capture);
  }
  static inline int counter_ = 0;
  fs::path root_, conf_;
  std::string sock_;
};

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    root_ = fs::temp_directory_path() /
            ("krev_e2e_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    home_ = root_ / "krev02";
    Output o = run({KREV_INSTALL_BIN, home_.string()});
    ASSERT_EQ(o.rc, 0) << o.out;
    term_ = std::make_unique<Terminal>(root_);
  }
  void TearDown() override {
    term_.reset();
    if (!root_.empty()) fs::remove_all(root_);
  }
  fs::path root_, home_;
  std::unique_ptr<Terminal> term_;
};

TEST_F(EndToEnd, InstallerRefusesToOverwriteAndWantsAKrev02Folder) {
  const std::string before = [&] {
    std::ifstream in(home_ / "krev.mem");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  EXPECT_EQ(run({KREV_INSTALL_BIN, home_.string()}).rc, 1);
  std::ifstream in(home_ / "krev.mem");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
  EXPECT_EQ(run({KREV_INSTALL_BIN, (root_ / "other").string()}).rc, 2);
  EXPECT_FALSE(fs::exists(root_ / "other"));
  EXPECT_EQ(run({KREV_INSTALL_BIN, (root_ / "KREV02" / "").string()}).rc, 0);
}

TEST_F(EndToEnd, StartsInItsHomeFolderAndEndsInOrder) {
  ASSERT_TRUE(term_->start(home_, KREV_BIN));
  ASSERT_TRUE(term_->shows("Krev Folders")) << term_->screen();
  EXPECT_TRUE(term_->shows("PARVANE")) << term_->screen();
  EXPECT_TRUE(fs::exists(home_ / "kr_in.use"));
  ASSERT_TRUE(term_->leave()) << term_->screen();
  EXPECT_FALSE(fs::exists(home_ / "kr_in.use"));
}

TEST_F(EndToEnd, OutsideAKrev02FolderShowsTheThreeLines) {
  fs::path other = root_ / "elsewhere";
  fs::create_directories(other);
  ASSERT_TRUE(term_->start(other, KREV_BIN));
  ASSERT_TRUE(term_->shows("Please press any key to quit.")) << term_->screen();
  std::string s = term_->screen();
  EXPECT_NE(s.find("Krev02 must ...\n\n       have \\krev02 as its working directory.\n\n"
                   "Please press any key to quit."),
            std::string::npos)
      << s;
  term_->keys("x");
  ASSERT_TRUE(term_->ended());
  EXPECT_FALSE(fs::exists(other / "kr_in.use"));
}

TEST_F(EndToEnd, MarkerPresentAsksAndProceedGoesOn) {
  std::ofstream(home_ / "kr_in.use") << "x";
  ASSERT_TRUE(term_->start(home_, KREV_BIN));
  ASSERT_TRUE(term_->shows("There's a problem!")) << term_->screen();
  EXPECT_TRUE(term_->shows("Type in Proceed if you want to start Krev."));
  term_->keys("proceed");
  ASSERT_TRUE(term_->shows("Krev Folders")) << term_->screen();
  ASSERT_TRUE(term_->leave()) << term_->screen();
  EXPECT_FALSE(fs::exists(home_ / "kr_in.use"));
}

TEST_F(EndToEnd, MarkerPresentAndCapitalsEndWithTheMarkerKept) {
  std::ofstream(home_ / "kr_in.use") << "x";
  ASSERT_TRUE(term_->start(home_, KREV_BIN));
  ASSERT_TRUE(term_->shows("There's a problem!")) << term_->screen();
  term_->keys("PROCEED");
  ASSERT_TRUE(term_->ended()) << term_->screen();
  EXPECT_TRUE(fs::exists(home_ / "kr_in.use"));
}

// Opening the sample organisation from the folder manager up to its main menu: the what's-new
// notice, the dates screen left with PgDn, and the box about N&As flagged ":?:".
bool open_parvane(Terminal& t, const std::string& title) {
  if (!t.key_then("Enter", "What's new")) return false;
  if (!t.key_then("Space", "Turn Krev's Auto-Date on")) return false;
  t.key("PgDn");
  if (!t.key_then("PgDn", "Flags with :?:")) return false;
  return t.key_then("Enter", title);
}

// A new user's first session: the organisation's name changed through housekeeping is on the
// title line when the program is started again.
TEST_F(EndToEnd, TheOrganisationNameChangedInHousekeepingIsKept) {
  ASSERT_TRUE(term_->start(home_, KREV_BIN));
  ASSERT_TRUE(term_->shows("PARVANE")) << term_->screen();
  ASSERT_TRUE(open_parvane(*term_, "MainMenu")) << term_->screen();
  ASSERT_TRUE(term_->key_then("h", "Housekeeping")) << term_->screen();
  ASSERT_TRUE(term_->key_then("u", "Your user name")) << term_->screen();
  term_->key("C-y");
  term_->keys("Friends of Ulm");
  ASSERT_TRUE(term_->shows("Friends of Ulm")) << term_->screen();
  ASSERT_TRUE(term_->key_then("Enter", "Modify your KREV CATegory names")) << term_->screen();
  ASSERT_TRUE(term_->key_then("PgDn", "automatically LookUp")) << term_->screen();
  ASSERT_TRUE(term_->key_then("PgDn", "User/CATs/Options")) << term_->screen();
  ASSERT_TRUE(term_->key_then("x", "Flags with :?:")) << term_->screen();
  ASSERT_TRUE(term_->key_then("Enter", "Friends of Ulm")) << term_->screen();
  ASSERT_TRUE(term_->key_then("x", "Krev Folders")) << term_->screen();
  ASSERT_TRUE(term_->leave()) << term_->screen();

  term_ = std::make_unique<Terminal>(root_);
  ASSERT_TRUE(term_->start(home_, KREV_BIN));
  ASSERT_TRUE(term_->shows("PARVANE")) << term_->screen();
  ASSERT_TRUE(open_parvane(*term_, "Friends of Ulm")) << term_->screen();
  EXPECT_EQ(term_->screen().find(" Friends of Ulm"), 0u) << term_->screen();
  ASSERT_TRUE(term_->key_then("x", "Krev Folders")) << term_->screen();
  ASSERT_TRUE(term_->leave()) << term_->screen();
}

// Keys as every kind of terminal sends them, whatever TERM claims: here TERM says xterm while
// Home and End come in the forms of tmux, screen and the Linux console (ESC [1~, ESC [4~), of
// xterm (ESC [H, ESC OF) and of rxvt (ESC [7~); a lone Esc is Esc once nothing follows it.
TEST_F(EndToEnd, HomeAndEndInEveryFormAndALoneEsc) {
  ASSERT_TRUE(term_->start(home_, "env TERM=xterm " + std::string(KREV_BIN)));
  ASSERT_TRUE(term_->shows("PARVANE")) << term_->screen();
  ASSERT_TRUE(term_->key_then("Enter", "What's new")) << term_->screen();
  ASSERT_TRUE(term_->key_then("Space", "Turn Krev's Auto-Date on")) << term_->screen();
  ASSERT_TRUE(term_->key_then("N", "Please change dates")) << term_->screen();
  // The today-date 20jan14: End, 9 (the field is full: on to the stat-date 01jan14), Home, 2.
  term_->bytes("\x1b[4~");
  term_->keys("9");
  term_->bytes("\x1b[1~");
  term_->keys("2");
  ASSERT_TRUE(term_->shows("today-date =  20jan19")) << term_->screen();
  ASSERT_TRUE(term_->shows("stat-date =  21jan14")) << term_->screen();
  // The stat-date: End as ESC OF, 5 (on to the freeze-date 31dec13), Home as ESC [H, 0; rxvt's
  // Home, 1.
  term_->bytes("\x1bOF");
  term_->keys("5");
  term_->bytes("\x1b[H");
  term_->keys("0");
  term_->bytes("\x1b[7~");
  term_->keys("1");
  ASSERT_TRUE(term_->shows("stat-date =  21jan15")) << term_->screen();
  ASSERT_TRUE(term_->shows("P&R-freeze-date =  11dec13")) << term_->screen();
  // Esc alone leaves the dates as they were stored; the main menu's box follows.
  term_->bytes("\x1b");
  ASSERT_TRUE(term_->shows("Flags with :?:")) << term_->screen();
  ASSERT_TRUE(term_->key_then("Enter", "MainMenu")) << term_->screen();
  EXPECT_NE(term_->screen().find("Monday 20jan14"), std::string::npos) << term_->screen();
  ASSERT_TRUE(term_->key_then("x", "Krev Folders")) << term_->screen();
  ASSERT_TRUE(term_->leave()) << term_->screen();
}

}  // namespace
