// Scope guards for modal routines: each puts one part of the program's state back when the
// scope ends, by return or by exception, so that a routine started from the middle of any screen
// leaves it as it found it. Declare them in the order the state is taken; they are undone in
// the reverse order.
//
//   BindingsScope keys(app, BindingsScope::clear);  // the caller's key bindings set aside
//   CursorScope cursor(app, false);                 // the cursor hidden, shown again if it was
//   WindowScope window(app, desc);                  // a window open, the one active before back
//   SavedScreen picture(app);                       // the screen's picture put back
//   OnExit done([&] { ... });                       // anything else
#pragma once
#include <functional>
#include <memory>
#include <utility>

#include "platform/screen/screen.h"
#include "ui/app.h"

namespace krev::ui {

// The key bindings set aside (pushed) for the scope, back afterwards. With `clear` the scope
// starts with no key bound; otherwise the bindings in force stay until changed.
class BindingsScope {
 public:
  enum Start { keep, clear };
  explicit BindingsScope(App& app, Start start = keep) : app_(app) {
    app.kb.push_bindings();
    if (start == clear) app.kb.clear_bindings();
  }
  ~BindingsScope() { app_.kb.pop_bindings(); }
  BindingsScope(const BindingsScope&) = delete;
  BindingsScope& operator=(const BindingsScope&) = delete;

 private:
  App& app_;
};

// The cursor shown or hidden for the scope; afterwards as it was before.
class CursorScope {
 public:
  CursorScope(App& app, bool shown) : app_(app), was_(app.scr.cursor_shown()) { app.scr.show_cursor(shown); }
  ~CursorScope() { app_.scr.show_cursor(was_); }
  CursorScope(const CursorScope&) = delete;
  CursorScope& operator=(const CursorScope&) = delete;
  bool was_shown() const { return was_; }

 private:
  App& app_;
  bool was_;
};

// A window open (and active) for the scope. When it closes, the window that was active before
// is active again (and comes to the top), if it is still open; with `leave_main` the main screen
// is the active target afterwards instead, as it is after any window closes.
class WindowScope {
 public:
  enum After { reactivate, leave_main };
  WindowScope(App& app, const screen::WindowSpec& desc, After after = reactivate)
      : app_(app), before_(after == reactivate ? app.scr.active_window() : 0), id_(app.scr.open_window(desc)) {}
  ~WindowScope() {
    if (app_.scr.window(id_)) app_.scr.close_window(id_);
    if (before_ != 0 && app_.scr.window(before_)) app_.scr.activate(before_);
  }
  WindowScope(const WindowScope&) = delete;
  WindowScope& operator=(const WindowScope&) = delete;
  int id() const { return id_; }

 private:
  App& app_;
  int before_;
  int id_;
};

// The screen's picture (the main screen and its windows) saved when the scope starts and put
// back when it ends; restore() puts it back on the way as well.
class SavedScreen {
 public:
  explicit SavedScreen(App& app) : app_(app), image_(app.scr.save_image()) {}
  ~SavedScreen() { app_.scr.restore_image(image_); }
  SavedScreen(const SavedScreen&) = delete;
  SavedScreen& operator=(const SavedScreen&) = delete;
  void restore() { app_.scr.restore_image(image_); }

 private:
  App& app_;
  std::shared_ptr<const screen::Image> image_;
};

// Runs DONE when the scope ends, for state that has no guard of its own.
class OnExit {
 public:
  explicit OnExit(std::function<void()> done) : done_(std::move(done)) {}
  ~OnExit() {
    if (done_) done_();
  }
  OnExit(const OnExit&) = delete;
  OnExit& operator=(const OnExit&) = delete;

 private:
  std::function<void()> done_;
};

}  // namespace krev::ui
