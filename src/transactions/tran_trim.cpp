/*
 * Removes deleted P&R lines, or deleted TRANs together with their lines, after asking the user.
 * Removal takes two steps: records are first given the deletion mark, then a pack drops the marked
 * ones and renumbers the rest. For P&R lines the marks already exist and only the pack is needed;
 * for TRANs the marking pass chooses them first. A pack reopens its table, so the screen's table
 * pointers must be replaced and saved record numbers dropped.
 */
#include "transactions/tran_trim.h"

#include <algorithm>

#include "platform/keys/keys.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/menu.h"
#include "ui/tables.h"

namespace krev::transactions {

using table::Table;

namespace {

// Gives an empty string for a value that is not text, so callers can trim and compare without
// checking the type.
std::string text_of(const Table& t, const std::string& field) {
  Value v = t.get(field);
  return v.is_text() ? v.text() : std::string();
}

bool asked(ui::App& app) {
  ui::krevmsg(app, std::string("^Continue  ") + ui::glyph::kEnter + "e~Xit");
  return app.vars.text("m_opt") == "C" && app.kb.last_key() != keys::kEsc;
}

// Packs the table of ALIAS and takes up the table object that the pack reopened.
Table* pack(ui::App& app, const std::string& alias) {
  // The pack works on the selected area, so the caller's selection is saved here and restored
  // afterwards.
  const int area = app.tables.selected();
  app.tables.select(alias);
  ui::kr_pack(app);
  Table* t = app.tables.find(alias);
  app.tables.select(area);
  return t;
}

void trim_pa(TranScreen& s) {
  ui::App& app = s.app;
  const screen::Attr h = ui::colours::hdg(app);
  ui::kr_clear(app);
  ui::kr_stit(app, 0, "Trim Payments-&-Rates");
  app.scr.say(8, 14, "Trimming permanently removes all deleted ", h);
  app.scr.say(9, 14, "Payments-&-Rates - those with an * next to dmy.", h);
  app.scr.say(9, 46, "*", ui::colours::fls(app));
  app.scr.say(11, 14, "Trimming is not reversible!", h);
  if (asked(app)) {
    // Only Pa is packed, so this Tr record number is still right afterwards.
    const long tran = s.tran_recno();
    ui::kr_mnu(app, 24, 0, "", "", " Please wait", 0);
    s.pa = pack(app, "Pa");
    s.tr->go_to(static_cast<uint32_t>(tran));
    // The highlighted line is held by record number, which the pack may have given to another
    // line.
    app.vars.set("m_hl_parec", 0);
    ui::kr_mnu(app, 24, 0, "", "0", " P&Rs trimmed.  Any key", 0);
  }
  s.draw(TranScreen::Focus::pa);
}

void trim_tran(TranScreen& s) {
  ui::App& app = s.app;
  const screen::Attr h = ui::colours::hdg(app), nor = ui::colours::nor(app);
  ui::kr_clear(app);
  ui::kr_stit(app, 0, "Trim TRANsactions");
  app.scr.say(6, 14, "Trimming permanently removes deleted TRANsactions", h);
  app.scr.say(7, 14, "plus all their associated Payments-&-Rates.", h);
  app.scr.say(9, 14, "A deleted TRANsaction is one with stat=[  ],", h);
  app.scr.say(10, 14, "tot_due=0.00 and no Payments-&-Rates later ", h);
  const std::string prf = trim(app.vars.text("m_prf_dmmy"));
  app.scr.say(11, 14, "than P&R-freeze_date ", h);
  app.scr.say(11, 35, prf, nor);
  // Puts the full stop straight after the date: "31dec13" has seven characters, so it goes in
  // column 42.
  app.scr.say(11, 35 + static_cast<int>(prf.size()), ".", h);
  app.scr.say(13, 14, "Trimming is not reversible!", h);
  if (!asked(app)) {
    s.draw(TranScreen::Focus::tran);
    return;
  }
  // Kept as a key, not a record number, because packing Tr renumbers its records.
  const std::string shown = s.mcode() + s.cat();
  // With a filter on, the marking pass would miss the TRANs it hides.
  s.tr->set_filter("");
  app.vars.set("m_par_tr", std::string());
  app.vars.set("m_par_tr_v", std::string());
  (void)mark_trimmed_trans(s);
  s.tr = pack(app, "Tr");
  s.pa = pack(app, "Pa");
  app.vars.set("m_hl_parec", 0);
  ui::kr_mnu(app, 24, 0, "", "0", " TRANsactions trimmed.  Any key", 0);
  // The TRAN shown before when it is still there, else the first.
  if (!s.tr->seek(Value(shown))) s.tr->go_top();
  s.remember();
  s.draw(TranScreen::Focus::tran);
}

}  // namespace

long mark_trimmed_trans(TranScreen& s) {
  ui::App& app = s.app;
  Table& tr = *s.tr;
  Table& pa = *s.pa;
  const std::string prf = trim(app.vars.text("m_prf_yymd"));
  const long total = static_cast<long>(tr.reccount());
  app.scr.clear_rect(24, 0, 24, 79, ui::colours::nor(app));
  app.scr.say(24, 1, "Processing record .....  of " + pad_left(std::to_string(total), 5),
              ui::colours::hdg(app));
  long first = 0, count = 0, seen = 0, marked = 0;
  std::vector<long> first_lines;  // the lines of the first TRAN that the trim marked
  for (tr.go_top(); !tr.eof(); tr.skip(1)) {
    app.scr.say(24, 19, pad_left(std::to_string(++seen), 5), ui::colours::nor(app));
    if (tr.deleted()) continue;
    ++count;
    const long rec = tr.recno();
    // The walk is in index order, so this is the TRAN that stays if all qualify.
    if (first == 0) first = rec;
    Cents due = 0;
    try {
      due = field_cents(tr, "tot_due");
    } catch (const table::TableError&) {
      // An unreadable amount keeps the TRAN. It has been counted, so marked can no longer equal
      // count.
      continue;
    }
    if (!trim(text_of(tr, "stat")).empty() || due != 0) continue;
    s.load_lines();
    tr.go_to(static_cast<uint32_t>(rec));
    // Looks from the end for the last unmarked line. This relies on the lines being in date order:
    // if that one is frozen, so are those before it. A TRAN with no unmarked line also qualifies.
    auto last = std::find_if(s.lines.rbegin(), s.lines.rend(), [](const PaLine& l) { return !l.marked; });
    if (last != s.lines.rend() && !is_frozen(last->yymd, prf)) continue;
    // Only sets the mark, so record numbers hold and the walk can go on.
    tr.delete_record();
    for (const PaLine& l : s.lines) {
      // Lines the user had marked stay out of first_lines, so the recall below cannot bring them
      // back.
      if (l.marked) continue;
      pa.go_to(static_cast<uint32_t>(l.recno));
      pa.delete_record();
      if (rec == first) first_lines.push_back(l.recno);
    }
    ++marked;
  }
  if (count > 0 && marked == count) {
    // One TRAN stays: the first, with the lines the trim marked unmarked again.
    tr.go_to(static_cast<uint32_t>(first));
    tr.recall();
    for (long l : first_lines) {
      pa.go_to(static_cast<uint32_t>(l));
      pa.recall();
    }
    --marked;
    // A failed computation does not stop the trim; the TRAN stays recalled.
    try {
      s.run_engine(first);
    } catch (const std::exception&) {
    }
  }
  return marked;
}

// Any focus other than pa gets the TRAN trim.
void krev78a(TranScreen& s) {
  if (s.focus == TranScreen::Focus::pa) trim_pa(s);
  else trim_tran(s);
}

}  // namespace krev::transactions
