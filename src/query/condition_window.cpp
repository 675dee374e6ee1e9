/*
 * Runs a typed condition through krevprs1_detail and lays the result out as text lines, which are
 * then drawn in a framed window until a key is pressed. Text and notes pass through one wrapping
 * helper, so long ones continue under their own start. The window goes up only after the rewriting
 * is done and errs is put back.
 */
#include "query/condition_window.h"

#include <algorithm>

#include "platform/value/text.h"
#include "ui/colours.h"
#include "query/condition.h"
#include "ui/draw.h"
#include "ui/error_handler.h"
#include "ui/menu.h"

namespace krev::query {
namespace {

constexpr int kWidth = 72;  // inside the frame

void add_wrapped(std::vector<std::string>& lines, const std::string& head, const std::string& text) {
  // The head takes its share of the width: "Typed:     " is 11 characters, so its text wraps at 72
  // - 11 = 61 and later pieces are indented by 11.
  std::vector<std::string> w = ui::wrap_text(text.empty() ? std::string("(empty)") : text,
                                         kWidth - static_cast<int>(head.size()));
  for (size_t i = 0; i < w.size(); ++i)
    lines.push_back((i == 0 ? head : std::string(head.size(), ' ')) + w[i]);
}

}  // namespace

void show_rewritten_condition(ui::App& app, const std::string& typed) {
  if (!ui::maintainer_mode(app)) {
    ui::ring_bell(app);
    return;
  }
  ui::ModuleScope scope(app, "krevprs1");
  // The rewriting reports into errs when the caller has one; keep the caller's text as it was.
  const bool had_errs = app.vars.has("errs");
  const Value errs = app.vars.get("errs");
  const RewrittenCondition r = krevprs1_detail(app, typed);
  if (had_errs) app.vars.set("errs", errs);

  std::vector<std::string> lines;
  add_wrapped(lines, "Typed:     ", rtrim(typed));
  add_wrapped(lines, "Rewritten: ", r.text);
  lines.emplace_back();
  if (r.notes.empty()) lines.emplace_back("No date name was rewritten.");
  for (const RewriteNote& n : r.notes)
    add_wrapped(lines, "  at " + std::to_string(n.position) + ": ",
                n.typed + (n.result.empty() ? "  (cannot be rewritten)" : "  ->  " + n.result));
  lines.emplace_back();
  lines.emplace_back(r.dates_fault ? "Reported: dates, " : "Nothing to report.");

  // At most 18 lines are drawn, so the frame ends no lower than row 2 + 18 + 3 = 23.
  const int rows = std::min<int>(static_cast<int>(lines.size()), 18);
  screen::WindowSpec w;
  w.top = 2;
  w.left = 3;
  w.bottom = 2 + rows + 3;
  w.right = 3 + kWidth + 1;
  w.title = " Condition as rewritten ";
  w.border = screen::Border::double_;
  w.shadow = true;
  w.attr = ui::colours::hdg(app);
  w.name = "krevprs1";
  const int id = app.scr.open_window(w);
  for (int i = 0; i < rows; ++i) app.scr.say(i, 0, lines[static_cast<size_t>(i)], ui::colours::hdg(app));
  app.scr.say(rows + 1, 0, " Any key", ui::colours::inv(app));
  // A read that throws must not leave the window open, so it is closed before the exception goes
  // on.
  try {
    app.kb.read(0, false);
  } catch (...) {
    app.scr.close_window(id);
    throw;
  }
  app.scr.close_window(id);
}

}  // namespace krev::query
