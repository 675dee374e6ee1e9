/*
 * Drives program routines in a test without a terminal: key scripts become key codes, and the
 * pictures the routines draw are kept for the test to search. keys() queues codes on the backend,
 * run() calls a routine until it returns or the keys run out, and then row(), cell(), contains()
 * and dump() read the last picture through picture(). showed() instead searches the pictures
 * recorded since the latest run() began. Each Session has its own temporary home folder, removed
 * with it.
 */
#include "support/driver.h"

#include <stdlib.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <system_error>

#include "platform/keys/keys.h"
#include "platform/screen/cp437.h"
#include "platform/value/date_forms.h"
#include "platform/value/text.h"

namespace krev::test {

namespace fs = std::filesystem;

namespace {

// Case does not matter. The table is tried first, then "ctrl-" with one letter, then "#" with a
// decimal code: {PgDn} is found in the table, {Ctrl-Y} gives ctrl('y') and {#27} gives 27.
int named_key(const std::string& name) {
  using namespace keys;
  static const std::map<std::string, int> kNames = {
      {"enter", kEnter},         {"esc", kEsc},           {"tab", kTab},
      {"shifttab", kShiftTab},   {"bksp", kBackspace},    {"del", kDel},
      {"ins", kIns},             {"home", kHome},         {"end", kEnd},
      {"pgup", kPgUp},           {"pgdn", kPgDn},         {"up", kUp},
      {"down", kDown},           {"left", kLeft},         {"right", kRight},
      {"ctrlleft", kCtrlLeft},   {"ctrlright", kCtrlRight}, {"ctrlhome", kCtrlHome},
      {"ctrlend", kCtrlEnd},     {"ctrlpgup", kCtrlPgUp}, {"ctrlpgdn", kCtrlPgDn},
      {"f1", kF1},               {"f2", kF2},             {"f3", kF3},
      {"f4", kF4},               {"f5", kF5},             {"f6", kF6},
      {"f7", kF7},               {"f8", kF8},             {"f9", kF9},
      {"f10", kF10},             {"click", kClick},       {"space", ' '},
      {"nokey", screen::MemoryBackend::kNoKey},           {"{", '{'},
      {"}", '}'},
  };
  std::string n = ascii_lower(name);
  if (auto it = kNames.find(n); it != kNames.end()) return it->second;
  if (n.size() == 6 && n.rfind("ctrl-", 0) == 0 && n[5] >= 'a' && n[5] <= 'z')
    return ctrl(n[5]);
  if (n.size() > 1 && n[0] == '#') {
    size_t used = 0;
    try {
      int code = std::stoi(n.substr(1), &used);
      // stoi stops at the first character that is no digit, so for "#12x" used is 2 and not 3, and
      // the name is refused below rather than read as 12.
      if (used == n.size() - 1) return code;
    } catch (const std::exception&) {
    }
  }
  throw std::invalid_argument("unknown key name in key script: {" + name + "}");
}

}  // namespace

std::vector<int> parse_keys(const std::string& script) {
  std::vector<int> out;
  for (size_t i = 0; i < script.size(); ++i) {
    char ch = script[i];
    if (ch != '{') {
      // Through unsigned char, bytes from 0x80 up become 128 to 255 and not negative codes. A
      // UTF-8 letter outside ASCII therefore gives one code for each of its bytes.
      out.push_back(static_cast<unsigned char>(ch));
      continue;
    }
    // "{}}" names the closing brace, so the name runs to the first "}" after one character.
    size_t close = script.find('}', i + 2);
    // A lone "{}" also ends here, because the search starts beyond its closing brace.
    if (close == std::string::npos)
      throw std::invalid_argument("unclosed brace in key script: " + script.substr(i));
    out.push_back(named_key(script.substr(i + 1, close - i - 1)));
    // The loop's own increment then steps past the closing brace.
    i = close;
  }
  return out;
}

Session::Session() {
  std::string pattern = (fs::temp_directory_path() / "krev-test-XXXXXX").string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  // mkdtemp needs a terminated string that it can write to, as it puts the real name over the X's.
  buf.push_back('\0');
  if (!mkdtemp(buf.data()))
    throw std::system_error(errno, std::generic_category(), "cannot make a temporary folder");
  root_ = buf.data();
  home_ = root_ / "krev02";
  fs::create_directory(home_);
  app_ = std::make_unique<ui::App>(backend_, home_);
}

Session::~Session() {
  // The App goes first, while its home folder and the backend it refers to still exist.
  app_.reset();
  std::error_code ec;
  fs::remove_all(root_, ec);
}

// Only the App's cwd moves; the working directory of the test process stays where it was.
fs::path Session::enter_folder(const std::string& name) {
  fs::path p = home_ / name;
  fs::create_directories(p);
  app_->cwd = p;
  return p;
}

Session& Session::keys(const std::string& script) {
  backend_.push_keys(parse_keys(script));
  return *this;
}

Session& Session::keys(const std::vector<int>& codes) {
  backend_.push_keys(codes);
  return *this;
}

// Clears the pictures of the run before, so that picture() and showed() speak of this run alone.
// Exceptions other than ScriptEnded pass through to the test.
Session::Result Session::run(const std::function<void(ui::App&)>& routine) {
  Result r;
  ended_picture_.reset();
  backend_.shown.clear();
  try {
    routine(*app_);
    r.finished = true;
  } catch (const screen::ScriptEnded&) {
    r.script_ended = true;
    // The screen was refreshed before the wait that found no key.
    ended_picture_ = backend_.picture();
  }
  r.keys_left = backend_.keys_left();
  return r;
}

// After a run that ran out of keys this is the picture kept at that moment; otherwise it is
// composed afresh from the App's screen as it is now.
screen::Grid Session::picture() const {
  return ended_picture_ ? *ended_picture_ : app_->scr.compose();
}

std::vector<std::string> Session::screen() const {
  screen::Grid pic = picture();
  std::vector<std::string> rows;
  for (int r = 0; r < pic.rows(); ++r) rows.push_back(cp437::to_utf8(pic.row_text(r)));
  return rows;
}

std::string Session::row(int n) const {
  screen::Grid pic = picture();
  if (n < 0 || n >= pic.rows()) return "";
  return cp437::to_utf8(pic.row_text(n));
}

// Unlike row(), this leaves the text in code page 437, one byte for each cell.
std::string Session::raw_row(int n) const {
  screen::Grid pic = picture();
  if (n < 0 || n >= pic.rows()) return "";
  return pic.row_text(n);
}

std::string Session::dump() const {
  std::string out;
  for (const auto& line : screen()) out += line + "\n";
  return out;
}

// Looks at one row at a time, so text that continues on the next row is not found.
bool Session::contains(const std::string& utf8) const {
  auto rows = screen();
  return std::any_of(rows.begin(), rows.end(),
                     [&](const std::string& r) { return r.find(utf8) != std::string::npos; });
}

void Session::Recorder::present(const screen::Grid& picture, int cursor_row, int cursor_col) {
  MemoryBackend::present(picture, cursor_row, cursor_col);
  // A very long run keeps only its later pictures.
  if (shown.size() >= 5000) shown.erase(shown.begin(), shown.begin() + 1000);
  shown.push_back(picture);
}

bool Session::showed(const std::string& utf8) const {
  for (const auto& pic : backend_.shown)
    for (int r = 0; r < pic.rows(); ++r)
      if (cp437::to_utf8(pic.row_text(r)).find(utf8) != std::string::npos) return true;
  return false;
}

screen::Cell Session::cell(int row, int col) const {
  screen::Grid pic = picture();
  // A position off the screen gives a default cell instead of an error.
  return pic.contains(row, col) ? pic.at(row, col) : screen::Cell{};
}

// Sets m_mths and m_yymd and nothing else; the date is stored as given, without a check.
Vars working_vars(const std::string& yymd) {
  Vars v;
  v.set("m_mths", default_month_table());
  v.set("m_yymd", yymd);
  return v;
}

}  // namespace krev::test
