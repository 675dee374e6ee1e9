/*
 * Turns a failed step into a numbered error window, a log line and the user's decision. A caught
 * exception gets its number from error_number and goes on to the main kr_err, which saves the
 * state of screen and environment, shows the window, logs, waits for a key and puts everything
 * back before it acts on the answer. Retry and continue are returned to the caller, while the way
 * to the main menu leaves by an exception. Logging and the maintainer check swallow their own
 * failures, so that handling one error does not raise another.
 */
#include "ui/error_handler.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <new>

#include "platform/expr/expr.h"
#include "platform/os/env.h"
#include "platform/os/files.h"
#include "platform/screen/memory_backend.h"
#include "platform/table/errors.h"
#include "platform/table/table.h"
#include "platform/value/mem_file.h"
#include "ui/colours.h"
#include "platform/value/date_forms.h"
#include "ui/draw.h"
#include "ui/help.h"
#include "ui/menu.h"
#include "ui/stacks.h"
#include "ui/tables.h"

namespace krev::ui {

namespace {

std::string padded(std::string s, size_t n) {
  // The cut has to come first: for a longer S the unsigned n - s.size() below would wrap round to
  // a huge count.
  if (s.size() > n) s.resize(n);
  s.append(n - s.size(), ' ');
  return s;
}

// Also strips line ends, which would otherwise break up a log line of fixed length; those inside
// the text stay.
std::string rtrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\n')) s.pop_back();
  return s;
}

std::string ltrim(const std::string& s) {
  size_t i = s.find_first_not_of(' ');
  return i == std::string::npos ? "" : s.substr(i);
}

// Writes all of DATA to FD; false on any failure.
bool write_all(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    // A write may take fewer bytes than asked, so each pass goes on from DONE.
    ssize_t n = os::current().write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      // Interrupted by a signal before anything was written: the same piece is tried again.
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Keeps the newest MAX_LINES lines of the log at PATH, each cut or padded to 120, written
// through a new file renamed into place.
void trim_log(const std::filesystem::path& path, size_t max_lines) {
  std::string text = os::read_file(path);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    std::string l = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Lines end in CR LF but are split at LF; a CR left here would be counted in the 120
    // characters.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(std::move(l));
    // A last line without its line end is kept too, while a text ending in LF yields no empty line
    // after it.
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // The caller judges by bytes, so a log with overlong lines can arrive here with few enough
  // lines; it is left untouched.
  if (lines.size() <= max_lines) return;
  std::string out;
  out.reserve(max_lines * 122);
  // Starts at the first line to keep: 2001 lines with a limit of 2000 start at index 1 and lose
  // the oldest. Each line comes out at 120 + 2 = 122 bytes, the size the caller reckons with.
  for (size_t i = lines.size() - max_lines; i < lines.size(); ++i) out += padded(lines[i], 120) + "\r\n";
  os::write_atomic(path, out);
}

// The lines of a read-only look for the maintainer: the running modules and the selected table.
std::vector<std::string> inspection_lines(App& app) {
  std::vector<std::string> out;
  std::string chain;
  for (const std::string& m : app.modules) chain += (chain.empty() ? "" : " > ") + m;
  out.push_back("Modules: " + (chain.empty() ? std::string("none") : chain));
  out.push_back("Folder:  " + app.cwd.filename().string());
  table::Table* t = app.tables.current();
  out.push_back("Area " + std::to_string(app.tables.selected()) + ": " +
                (t ? t->alias() + " record " + std::to_string(t->recno()) : std::string("no table")));
  if (!app.field_name.empty()) out.push_back("Field:   " + app.field_name);
  return out;
}

}  // namespace

void maintainer_inspection(App& app) {
  screen::WindowSpec desc;
  desc.top = 14;
  desc.left = 10;
  desc.bottom = 21;
  desc.right = 71;
  desc.title = " Maintainer ";
  desc.border = screen::Border::double_;
  desc.attr = colours::hdg(app);
  int id = app.scr.open_window(desc);
  app.scr.clear(desc.attr);
  int row = 0;
  for (const std::string& l : inspection_lines(app)) {
    // The window has six rows inside, 0 to 5. The bound keeps the last one free for the prompt.
    if (row > 4) break;
    // Of the 60 columns inside, 58 are used from column 1 on, leaving a blank at either border.
    app.scr.say(row++, 1, l.substr(0, 58), desc.attr);
  }
  app.scr.say(5, 1, "<Any key> to go on", colours::inv(app));
  app.kb.read(0, false);
  app.scr.close_window(id);
}

bool is_run_time_error(const std::exception& e) {
  // The pointer form of dynamic_cast answers null for another type, where the reference form would
  // throw.
  return dynamic_cast<const screen::ScriptEnded*>(&e) == nullptr;
}

// The first match decides, so a type derived from another one tested here has to stand before it.
// Whatever matches nothing gets 9.
int error_number(const std::exception& e) {
  if (dynamic_cast<const NameRefused*>(&e)) return 4;
  if (dynamic_cast<const table::TableMissing*>(&e)) return 1;
  if (dynamic_cast<const table::TableBusy*>(&e)) return 2;
  if (dynamic_cast<const table::TableError*>(&e)) return 3;
  if (dynamic_cast<const os::FileError*>(&e)) return 5;
  if (auto* m = dynamic_cast<const MemFileError*>(&e))
    return m->kind == MemFileError::Kind::missing ? 1 : 6;
  if (dynamic_cast<const expr::ExprError*>(&e)) return 7;
  if (dynamic_cast<const std::bad_alloc*>(&e)) return 8;
  return 9;
}

// The version is not padded, so the later columns shift with its length. The parts between it and
// the message take 41 characters; a version of 5 leaves 120 - 41 - 5 = 74 for the message, and the
// rest is cut.
std::string error_log_line(const std::string& version, const std::string& folder,
                           const std::string& ddmmmyy, int hour, int minute,
                           const std::string& module, int line, const std::string& message) {
  char hhmm[8];
  // The clamps hold each number to two digits, so the text is five characters and fits the buffer.
  std::snprintf(hhmm, sizeof hhmm, "%02d:%02d", std::clamp(hour, 0, 99), std::clamp(minute, 0, 99));
  std::string place = os::upper(module) + "," + std::to_string(line);
  std::string l = ltrim(version) + " " + padded("\\" + os::lower(folder), 10) + padded(ddmmmyy, 7) +
                  " " + hhmm + "  " + padded(place, 15) + rtrim(message);
  return padded(l, 120);
}

bool append_error_log(const std::filesystem::path& path, const std::string& line,
                      size_t max_lines) noexcept {
  // The function is noexcept: an exception leaving it would end the program, so each one becomes
  // the answer false.
  try {
    os::Env& env = os::current();
    int fd = env.open(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0) return false;
    bool ok = true;
    struct stat st {};
    std::string data;
    // An empty log has no last byte to look at; st_size - 1 would be a negative offset.
    if (env.fstat(fd, st) == 0 && st.st_size > 0) {
      // A last line left without its line end (a crash while writing) is ended first.
      int rfd = env.open(path, O_RDONLY);
      // FD is open for writing only, so the last byte is read through a second descriptor. If that
      // fails, the line is appended without the check.
      if (rfd >= 0) {
        char last = '\n';
        if (env.pread(rfd, &last, 1, st.st_size - 1) == 1 && last != '\n') data = "\r\n";
        env.close(rfd);
      }
    }
    data += padded(line, 120) + "\r\n";
    ok = write_all(fd, data);
    off_t size = ok ? env.seek(fd, 0, SEEK_END) : 0;
    // An error of a delayed write may be reported only on closing, so a failed close counts as a
    // failed write.
    if (env.close(fd) != 0) ok = false;
    if (!ok) return false;
    // Whole lines of 122 bytes: past the limit the oldest are dropped.
    if (max_lines > 0 && static_cast<size_t>(size) > max_lines * 122) trim_log(path, max_lines);
    return true;
  } catch (...) {
    return false;
  }
}

std::string error_module(const App& app, const std::string& module) {
  if (!module.empty()) return os::upper(module);
  static const char* const kSkipped[] = {"kr_help1", "kr_ink", "kr_err", "kr_mnu"};
  // The innermost module is at the end of the list, hence the walk from the back: "names" followed
  // by "kr_help1" reports NAMES.
  for (auto it = app.modules.rbegin(); it != app.modules.rend(); ++it) {
    std::string m = os::lower(*it);
    if (std::none_of(std::begin(kSkipped), std::end(kSkipped), [&](const char* s) { return m == s; }))
      return os::upper(*it);
  }
  return "";
}

bool maintainer_mode(const App& app) {
  try {
    auto file = os::find_nocase(app.home, "krev.mem");
    if (!file) return false;
    // The file is read into variables of its own, so a m_test in app.vars neither counts nor is
    // changed.
    Vars v;
    mem_restore(*file, v);
    return v.logical("m_test", false);
  } catch (...) {
    return false;
  }
}

void go_to_main_menu(App& app, int window) {
  if (app.end_print_file) app.end_print_file(app);
  app.scr.set_device(screen::Screen::Device::screen);
  // Window 0 is the main screen and is not closed; any other may be gone by now, so it is looked
  // up first.
  if (window != 0 && app.scr.window(window)) app.scr.close_window(window);
  app.scr.activate(0);
  kr_close(app);
  throw GoToMainMenu{};
}

// The bare throw passes on the exception being handled and would end the program if there were
// none, so this may run only inside a catch block.
ErrorChoice kr_err(App& app, const std::exception& e, const std::string& lprog, int lineno) {
  // The end of a test's key script is no run-time error: it goes on to the test driver.
  if (!is_run_time_error(e)) throw;
  return kr_err(app, e.what(), error_number(e), lprog, lineno);
}

ErrorChoice kr_err(App& app, const std::string& message, int number, const std::string& lprog,
                   int lineno) {
  // The module is found before kr_err itself is counted among the running ones.
  const std::string module = error_module(app, lprog);
  const std::string field = app.field_name;
  ModuleScope scope(app, "kr_err");

  // 1-2. Remember where things stood; bell; the environment saved; screen output, no cursor.
  const int cur_r = app.scr.cursor_row(), cur_c = app.scr.cursor_col();
  const bool cursor = app.scr.cursor_shown();
  const int before = app.scr.active_window();
  ring_bell(app);
  kr_esave(app, "Save");
  // A negative line counts as unknown, like 0: the window leaves the line out and the log shows 0.
  if (lineno < 0) lineno = 0;
  app.kb.arm_escape(false);
  // Remembered because the error may strike during a report; the window must go to the screen, and
  // a retried step must find its old device again.
  const auto device = app.scr.device();
  app.scr.set_device(screen::Screen::Device::screen);
  app.scr.show_cursor(false);

  // 3-4. The window and what went wrong.
  screen::WindowSpec desc;
  desc.top = 4;
  desc.left = 25;
  // 8 rows and 45 columns inside, with the border around them: rows 4 to 13, columns 25 to 71.
  desc.bottom = 4 + 8 + 1;
  desc.right = 25 + 45 + 1;
  desc.border = screen::Border::single;
  desc.attr = colours::nor(app);
  const int win = app.scr.open_window(desc);
  const screen::Attr nor = colours::nor(app);
  app.scr.clear(nor);
  // The text starts at column 4, so 45 - 4 = 41 columns remain to the right border.
  std::vector<std::string> lines =
      wrap_text("ERROR " + std::to_string(number) + ". " + rtrim(message), 45 - 4);
  // Row 3 belongs to the program name, so lines after the second are not shown; the log line is
  // made from the unwrapped message.
  for (size_t i = 0; i < lines.size() && i < 2; ++i) app.scr.say(1 + static_cast<int>(i), 4, lines[i], nor);
  app.scr.say(3, 4, "Program = " + module, nor);
  if (lineno > 0) app.scr.say(4, 4, "Line    = " + std::to_string(lineno), nor);
  if (!field.empty()) app.scr.say(5, 4, "Field = " + field, nor);

  // 5. The log line; a log that cannot be written is passed over (never a new error).
  {
    std::string folder = app.cwd.filename().string();
    // A path ending in a separator has an empty file name; its parent path then gives the folder.
    if (folder.empty()) folder = app.cwd.parent_path().filename().string();
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::string day;
    // If the date text fails, DAY stays empty and is padded to seven blanks, so the entry is still
    // written with its columns in place.
    try {
      day = kr_dmmmy(app.vars, Value(Date::today()));
    } catch (...) {
    }
    append_error_log(app.home / "kr_errs.txt",
                     error_log_line(app.vars.text("m_ver"), folder, day, tm.tm_hour, tm.tm_min,
                                    module, lineno, message));
  }

  // 6-7. The choice; every other key shows the help for errors.
  kr_mnu(app, 7, 4, "", "", "<R>etry   <C>ontinue   <G>o-to-MainMenu ^", 0);
  // Drops keys typed ahead, which could otherwise answer a question the user has not yet seen.
  app.kb.clear();
  char choice = 0;
  for (;;) {
    std::optional<keys::Key> k = app.kb.read(0, false);
    if (!k) continue;
    int code = k->code < 0 ? -k->code : k->code;
    char c = (code >= 'a' && code <= 'z') ? static_cast<char>(code - 32) : static_cast<char>(code);
    // The cast to char keeps just the low byte: a key code of 338 (256 + 82) would pass for "R"
    // without the test against 256.
    if (code < 256 && (c == 'R' || c == 'C' || c == 'G')) {
      choice = c;
      break;
    }
    if (code == '!') {
      if (!maintainer_mode(app)) continue;  // for any other user "!" is no key at all
      choice = '!';
      break;
    }
    kr_help1(app, "ERROR");
    // The help may leave another window active; the error window is made active again if it still
    // exists.
    if (app.scr.window(win)) app.scr.activate(win);
  }

  // 8. The window closed, the screen and environment as they were.
  app.scr.close_window(win);
  // The window that was active comes first, since the cursor position put back below was read in
  // it.
  if (before != 0 && app.scr.window(before)) app.scr.activate(before);
  kr_esave(app, "Restore");
  app.scr.set_device(device);
  app.scr.move_cursor(cur_r, cur_c);
  app.scr.show_cursor(cursor);

  switch (choice) {
    case 'G':
      // Does not return, so control cannot run on into the next case. BEFORE is handed over to
      // have the window of the failed step closed too.
      go_to_main_menu(app, before);
    case '!':
      // Runs after the restore, so the look shows the table and field as the failed step left
      // them.
      maintainer_inspection(app);
      return ErrorChoice::retry;
    case 'C':
      return ErrorChoice::resume;
    default:
      return ErrorChoice::retry;
  }
}

}  // namespace krev::ui
