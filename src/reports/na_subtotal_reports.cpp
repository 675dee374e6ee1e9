#include "reports/na_subtotal_reports.h"

#include <cmath>
#include <cstdio>

#include "output/print_files.h"
#include "platform/table/table.h"
#include "platform/value/date_forms.h"
#include "platform/value/text.h"
#include "reports/report_frame.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/fields.h"

namespace krev::reports {

std::string spaced_key(const std::string& typed) {
  std::string out;
  for (size_t i = 0; i < typed.size(); ++i) {
    out += typed[i];
    if (typed[i] == '+' && i + 1 < typed.size()) out += "\"  \"+";
  }
  return out;
}

std::string key_text(const Vars& vars, const Value& v) {
  switch (v.type()) {
    case 'C': return v.text();
    case 'N': {
      char b[64];
      std::snprintf(b, sizeof b, "%.10g", v.number());
      return b;
    }
    case 'D': return kr_dmmmy(vars, v);
    case 'L': return v.logical() ? "T" : "F";
    default: return "";
  }
}

std::string subtotal_line(long count, const std::string& value) {
  return pad_left(std::to_string(count), 5) + "    " + value.substr(0, 113);
}

void krevrp25(ui::App& app) {
  const ReportDefinition def = krevrp99(app, "SUB");
  ui::kr_clear(app);
  ui::kr_stit(app, 0, "N&A sub-total report");
  app.scr.say(10, 5, "Enter the MINIMUM subtotal count to print ..........      1-99", ui::colours::hdg(app));
  double minimum = 1;
  {
    ui::Form form(app);
    form.number(10, 58, minimum, "99").name("m_min").check([&] { return ui::kr_valid(app, minimum >= 1 && minimum <= 99); });
    if (ui::kr_read(app, form) == ui::ReadEnd::escape) return;
  }
  const long min_count = static_cast<long>(minimum);
  output::kr_pr1(app, "C", "N&A sub-total report");
  app.tables.select(1);
  table::Table* t = app.tables.current();
  ReportRun run(app);
  auto set_hit_dmy = [&]() {
    app.vars.set("hit_dmy", t && !t->eof() ? kr_dmmmy(app.vars, t->get("hit_yymd")) : std::string());
  };
  std::string key = def.msub;
  if (t && !def.msub.empty()) {
    t->go_top();
    set_hit_dmy();
    try {
      if (!t->eof() && expr::evaluate(def.msub, *t).is_text()) key = spaced_key(def.lsub);
    } catch (const expr::ExprError&) {
    }
  }
  const expr::Expr k = key.empty() ? expr::Expr() : expr::Expr::compile(key);
  Value previous("?");
  bool first = true;
  long group = 0, total = 0, progress = 0;
  if (t) {
    for (t->go_top(); !t->eof(); t->skip()) {
      ui::kr_pcnt1(app, progress, 14, 28);
      set_hit_dmy();
      const Value v = k.empty() ? Value(std::string()) : k.eval(*t);
      if (!same_group(previous, v)) {
        if (!first && group >= min_count) run.say(run.row++, 0, subtotal_line(group, key_text(app.vars, previous)));
        group = 0;
        previous = v;
      }
      first = false;
      if (run.row >= run.lns - 10) {
        page_head_first_row(app, run.tmr, def.mtit, ++run.page);
        run.say(run.tmr + 1, 0, run.dashes);
        run.say(run.tmr + 2, 0, "count    " + def.lsub);
        run.say(run.tmr + 3, 0, run.dashes);
        run.row = run.tmr + 4;
      }
      ++group;
      ++total;
    }
  }
  if (!first && group >= min_count) run.say(run.row, 0, subtotal_line(group, key_text(app.vars, previous)));
  if (run.row >= run.lns - 10) {
    page_head_first_row(app, run.tmr, def.mtit, ++run.page);
    run.say(run.tmr + 1, 0, run.dashes);
    run.row = run.tmr + 4;
  }
  int r = run.row + 1;
  run.say(r++, 0, pad_left(std::to_string(total), 5) + "    TOTAL");
  run.say(r++, 0, run.dashes);
  for (const std::string& line : trailer_id_and_content(def, "NA", "REP4", "N&A sub-total report")) run.say(r++, 0, line);
  run.say(r++, 0, "sub-total ....... " + def.lsub);
  run.say(r++, 0, "minimum count ... " + std::to_string(min_count));
  run.say(r++, 0, "stat-date ....... " + app.vars.text("m_sta_dmmy"));
  run.say(r, 0, run.dashes);
  app.vars.release("hit_dmy");
  output::kr_pr2(app);
}

}  // namespace krev::reports
