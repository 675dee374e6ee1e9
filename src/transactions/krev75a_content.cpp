/*
 * Turns a condition typed on row 24 into the filter of the TRAN table. Each round of krev75a reads
 * the entry, drops the filter in force, has the text rewritten and counts the matches first, so a
 * condition that fails or matches nothing never becomes the filter. The typed text survives
 * between visits inside the caption m_par_tr_v, so content_caption and the split at the top of
 * krev75a must agree on ": ".
 */
#include "transactions/krev75a_content.h"

#include <algorithm>
#include <vector>

#include "platform/expr/expr.h"
#include "platform/keycodes/key_codes.h"
#include "platform/keys/keys.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "query/condition.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/error_handler.h"
#include "ui/fields.h"
#include "ui/lookup_list.h"
#include "ui/menu.h"
#include "ui/scopes.h"

namespace krev::transactions {

std::string content_caption(long count, const std::string& typed) {
  // The picture takes hundredths: 1234 becomes 123400, then "1,234.00", and dropping three
  // characters leaves "1,234".
  std::string n = trim(amount_picture(count * 100, "9,999,999.99"));
  n.resize(n.size() - 3);  // without ".00"
  return n + " TRANs: " + typed;
}

long count_satisfying(table::Table& tr, const std::string& condition) {
  const long at = tr.recno();
  const std::string filter = tr.filter();
  if (!filter.empty()) tr.set_filter("");
  long n = 0;
  try {
    const expr::Expr e = expr::Expr::compile(condition);
    for (tr.go_top(); !tr.eof(); tr.skip(1)) {
      if (tr.deleted()) continue;
      const Value v = e.eval(tr);
      // The type is tested record by record, so a table without live records gives 0 even for a
      // condition that is not logical.
      if (!v.is_logical()) {
        n = -1;
        break;
      }
      if (v.logical()) ++n;
    }
  } catch (const std::exception&) {
    // Catches a failed compile as well as a failed evaluation; the partial count is dropped and
    // the filter and record pointer are still put back below.
    n = -1;
  }
  if (!filter.empty()) tr.set_filter(filter);
  tr.go_to(static_cast<uint32_t>(at));
  return n;
}

namespace {

// The maintainer's window: the condition as the translator rewrites it, until a key is pressed.
void show_transformed(ui::App& app, const std::string& typed) {
  const auto image = app.scr.save_image();
  const screen::Attr h = ui::colours::hdg(app), nor = ui::colours::nor(app);
  const std::string rewritten = query::krevprs1_detail(app, trim(typed)).text;
  const std::vector<std::string> rows = ui::wrap_text(rewritten.empty() ? "(empty)" : rewritten, 66);
  // Text rows start at 9 and stop at ten: three rows give last = 12 and the box's bottom edge on
  // row 13.
  const int last = 9 + static_cast<int>(std::min<size_t>(rows.size(), 10));
  app.scr.clear_rect(7, 4, last + 1, 75, nor);
  ui::kr_box(app, 7, 4, last + 1, 75);
  app.scr.say(7, 20, " DMY-things transformed into YYMD-things ", h);
  for (size_t i = 0; i < rows.size() && i < 10; ++i) app.scr.say(9 + static_cast<int>(i), 7, rows[i], nor);
  {
    ui::BindingsScope aside(app, ui::BindingsScope::clear);
    (void)app.kb.read(0, false);
  }
  app.scr.restore_image(image);
}

}  // namespace

void krev75a(TranScreen& s) {
  ui::App& app = s.app;
  table::Table& tr = *s.tr;
  const long shown = tr.recno();
  const std::string caption = app.vars.text("m_par_tr_v");
  // The count part holds no colon, so the first ": " is the separator and a later one inside the
  // condition stays part of it.
  const size_t colon = caption.find(": ");
  std::string typed = colon == std::string::npos ? std::string() : caption.substr(colon + 2);
  std::string rewritten;
  long count = 0;
  for (;;) {
    std::string entry = fit(typed, 60);
    {
      ui::BindingsScope keys(app);
      if (ui::maintainer_mode(app))
        app.kb.bind(keys::kF5, [&app, &entry] { show_transformed(app, entry); });
      app.scr.clear_rect(24, 0, 24, 79, ui::colours::nor(app));
      const screen::Attr inv = ui::colours::inv(app), h = ui::colours::hdg(app);
      app.scr.say(24, 63, "F2", inv);
      app.scr.say(24, 66, ui::glyph::kEnter, inv);
      app.scr.say(24, 68, "ok", h);
      app.scr.say(24, 71, "EScape", inv);
      app.vars.set("m_cmenu", std::string());
      // F2 offers the TRAN snippets, which the look-up writes back into lpar.
      ui::bind_f2_with_context(app, "TR");
      app.vars.set("lpar", entry);
      ui::Form form(app);
      form.var(24, 1, "lpar", "", 60).stays_when_full();
      // The cursor starts after the text.
      if (!is_blank(entry)) app.kb.type_front(std::string(1, static_cast<char>(keys::kEnd)));
      const bool escaped = ui::kr_read(app, form) == ui::ReadEnd::escape;
      // Esc is treated as an empty entry, so both remove the filter and leave the loop.
      entry = escaped ? std::string() : app.vars.text("lpar");
      app.vars.release("lpar");
    }
    // The filter is removed; an empty entry leaves none.
    tr.set_filter("");
    app.vars.set("m_par_tr", std::string());
    app.vars.set("m_par_tr_v", std::string());
    typed = rtrim(ltrim(entry));
    if (typed.empty()) break;
    const query::RewrittenCondition r = query::krevprs1_detail(app, typed);
    rewritten = r.text;
    // A date that could not be rewritten skips the count and shares the -1 of a bad condition.
    count = r.dates_fault ? -1 : count_satisfying(tr, rewritten);
    if (count > 0) break;
    tr.go_to(static_cast<uint32_t>(shown));
    ui::krevmsg(app, count < 0 ? "* Error: content.  Any ^k^e^y" : "* Error: no records.  Any ^k^e^y");
    if (app.kb.last_key() == keys::kEsc) {
      // The empty text sends control to the else branch below, so the rewritten condition is not
      // set.
      typed.clear();
      break;
    }
  }
  if (!typed.empty()) {
    ui::kr_mnu(app, 24, 0, "", "", " Please wait", 0);
    tr.set_filter(rewritten);
    // The count was above 0, so there is a record for the top of the filtered table.
    tr.go_top();
    app.vars.set("m_par_tr", rewritten);
    app.vars.set("m_par_tr_v", content_caption(count, typed));
  } else {
    tr.go_to(static_cast<uint32_t>(shown));
  }
  s.remember();
  s.draw(TranScreen::Focus::tran);
}

}  // namespace krev::transactions
