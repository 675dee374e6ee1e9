/*
 * Changes the rate of many TRANs in one run by giving each a new rate line: 0.00/Year for a bulk
 * delete, a chosen rate and period for a rerate. The screens krev73b and krev76a check the entry,
 * have a list of targets built and, once confirmed, pass it to bulk_write. Targets carry record
 * numbers because reading a TRAN's lines moves the shared table and refills s.lines. Each target
 * is tested with compute_dues and committed separately, so one failure leaves the others changed.
 */
#include "transactions/krev7b_bulk.h"

#include <algorithm>

#include "platform/keys/keys.h"
#include "platform/table/table.h"
#include "platform/value/date_forms.h"
#include "platform/value/text.h"
#include "transactions/entry_fields.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/fields.h"
#include "ui/menu.h"
#include "ui/scopes.h"

namespace krev::transactions {

using table::Table;

namespace {

// A field that does not hold text reads as "", which the date tests below treat as blank.
std::string text_of(const Table& t, const std::string& field) {
  Value v = t.get(field);
  return v.is_text() ? v.text() : std::string();
}

// A per that is not a number counts as 12, a yearly rate; it must not become 0, which together
// with a zero rate means AdHoc.
int per_of(const Table& t) {
  Value v = t.get("per");
  return v.is_number() ? static_cast<int>(v.number()) : 12;
}

std::string plain_amount(Cents c) { return trim(amount_picture(c, "9,999,999.99")); }

// The TRAN records in index order, with the content filter set aside and put back.
std::vector<long> tran_records(TranScreen& s) {
  Table& tr = *s.tr;
  const std::string filter = tr.filter();
  if (!filter.empty()) tr.set_filter("");
  // The record numbers are gathered before any work starts, since the callers move the table
  // pointer while they go through the list.
  std::vector<long> out;
  for (tr.go_top(); !tr.eof(); tr.skip(1))
    if (!tr.deleted()) out.push_back(tr.recno());
  if (!filter.empty()) tr.set_filter(filter);
  return out;
}

// The current TRAN's lines, marked ones included (the TRAN table left where it is).
std::vector<PaLine> lines_of(TranScreen& s, long tran) {
  // load_lines works on the current TRAN, so the pointer moves first. The caller gets a copy,
  // which stays valid when s.lines is filled for the next TRAN.
  s.tr->go_to(static_cast<uint32_t>(tran));
  s.load_lines();
  return s.lines;
}

// A date typed as ddmmmyy, as yyyymmdd; "" when it is no date.
std::string typed_date(const Vars& vars, const std::string& typed) {
  // A blank entry is answered here; other text is trimmed and put in lower case before the
  // conversion, so "01JAN14" goes in as "01jan14".
  if (is_blank(typed)) return "";
  return krevyymd(vars, Value(lower(trim(typed))));
}

// The "Working" box and the progress of a run.
void working_box(ui::App& app) {
  ui::kr_clear(app);
  ui::kr_box(app, 9, 28, 13, 52);
  app.scr.say(10, 31, "Working.   ", ui::colours::hdg(app));
  app.scr.say(11, 31, "Please wait", ui::colours::hdg(app));
}

// The end of a run: the filter applied again, the TRAN shown before found again, the screen
// redrawn with the TRAN focus.
void finish(TranScreen& s, long shown) {
  s.tr->go_to(static_cast<uint32_t>(shown));
  // If going back to the record leaves the table at its end, the first TRAN is shown instead.
  if (s.tr->eof()) s.tr->go_top();
  s.remember();
  s.draw(TranScreen::Focus::tran);
}

// True for the answer C alone. Both callers redraw the screen and return on false, before anything
// is written.
bool confirmed(ui::App& app) {
  ui::krevmsg(app, "^Continue   e~Xit");
  return app.vars.text("m_opt") == "C" && app.kb.last_key() != keys::kEsc;
}

}  // namespace

// Names a rate and period, and may change PER. 0 with 0 is "AdHoc"; 0 with 3 is "Deleted" and PER
// becomes 12, the period that bulk_rerate_targets then looks for; 5000 with 0 gives "", which
// krev76a refuses; 5000 with 12 gives "50.00 / " and the period's name.
std::string describe_pair(Cents rate, int& per) {
  if (rate == 0 && per == 0) return "AdHoc";
  if (rate == 0) {
    per = 12;
    return "Deleted";
  }
  if (per == 0) return "";
  return plain_amount(rate) + " / " + period_name(per);
}

// Picks TRANs of the category that are paid to a date no later than in.yymd, have at least the
// given rate and show no later line. The cheap field tests come first, so lines are loaded just
// for the TRANs that pass them.
std::vector<BulkTarget> bulk_delete_targets(TranScreen& s, const BulkDeleteInput& in) {
  std::vector<BulkTarget> out;
  const std::string prf = trim(s.app.vars.text("m_prf_yymd"));
  for (long rec : tran_records(s)) {
    Table& tr = *s.tr;
    tr.go_to(static_cast<uint32_t>(rec));
    Cents rate = 0;
    try {
      rate = field_cents(tr, "rate");
    } catch (const table::TableError&) {
      // A TRAN whose rate cannot be read is passed over rather than ending the run.
      continue;
    }
    const int per = per_of(tr);
    const std::string cat = text_of(tr, "cat");
    const std::string pd_to = text_of(tr, "pd_to_yymd");
    if (rate == 0 && per != 0) continue;  // deleted already, or without a rate line
    // Dates are yyyymmdd text, so comparing strings compares dates: "20131231" sorts before
    // "20140101". A blank pd_to would sort before both, hence its own test.
    if (fit(cat, 1) != std::string(1, in.cat) || is_blank(pd_to) || pd_to > in.yymd || rate < in.rate)
      continue;
    const std::vector<PaLine> lines = lines_of(s, rec);
    // Searching from the back finds the last unmarked line, which is taken as the latest; this
    // relies on the lines being in date order.
    auto last = std::find_if(lines.rbegin(), lines.rend(), [](const PaLine& l) { return !l.marked; });
    if (last == lines.rend()) continue;  // no live line of its own
    // An AdHoc TRAN has rate 0, so it gets this far only when the minimum rate entered is 0.
    const bool adhoc = per == 0;
    // With pd_to 20140331 and a last line of the same date, a yearly TRAN is left out but an AdHoc
    // one stays. The yearly TRAN's new line would fall on that very date, while the AdHoc one's
    // goes on the working date.
    if (adhoc ? last->yymd > pd_to : last->yymd >= pd_to) continue;
    BulkTarget t;
    t.tran = rec;
    t.mcode = text_of(tr, "mcode");
    t.cat = cat;
    t.line_yymd = adhoc ? s.working_yymd() : pd_to;
    // Frozen targets stay in the list so that krev73b can name them; bulk_write passes over them.
    t.frozen = is_frozen(t.line_yymd, prf);
    out.push_back(std::move(t));
  }
  return out;
}

// Picks TRANs whose category, rate and period equal the old ones exactly, and works out for each
// the date of the new line and whether an existing line has to give way to it.
std::vector<BulkTarget> bulk_rerate_targets(TranScreen& s, const BulkRerateInput& in) {
  std::vector<BulkTarget> out;
  // A zero rate with a period is a deleted TRAN; zero with period 0 is AdHoc and skips the extra
  // test below.
  const bool from_deleted = in.old_rate == 0 && in.old_per != 0;
  const std::string stat = s.stat_yymd();
  for (long rec : tran_records(s)) {
    Table& tr = *s.tr;
    tr.go_to(static_cast<uint32_t>(rec));
    Cents rate = 0;
    try {
      rate = field_cents(tr, "rate");
    } catch (const table::TableError&) {
      continue;
    }
    if (fit(text_of(tr, "cat"), 1) != std::string(1, in.cat) || rate != in.old_rate ||
        per_of(tr) != in.old_per)
      continue;
    const std::string pd_to = text_of(tr, "pd_to_yymd");
    BulkTarget t;
    t.tran = rec;
    t.mcode = text_of(tr, "mcode");
    t.cat = text_of(tr, "cat");
    // For a new rate date of 20140201, pd_to 20140331 gives 20140331 when in.pd_to is set, while
    // pd_to 20140115 gives 20140201. The result is never before in.yymd, which krev76a refuses
    // when frozen, so no frozen test is made here.
    t.line_yymd = in.pd_to && !is_blank(pd_to) && pd_to > in.yymd ? pd_to : in.yymd;
    const std::vector<PaLine> lines = lines_of(s, rec);
    if (from_deleted) {
      auto first = std::find_if(lines.begin(), lines.end(),
                                [](const PaLine& l) { return !l.marked && l.eff == "/"; });
      // A deleted TRAN is left out when its first unmarked rate line lies after the stat date or
      // after the new line's date. One without such a line stays in.
      if (first != lines.end() && (first->yymd > stat || first->yymd > t.line_yymd)) continue;
    }
    // A rate line already on the new date is replaced instead of getting a second beside it.
    // Marked lines count too, and the first match is taken. Without a match overwrite stays unset
    // and bulk_write appends.
    for (const PaLine& l : lines)
      if (l.yymd == t.line_yymd && l.eff == "/") {
        t.overwrite = l.recno;
        t.via = l.via;
        break;
      }
    out.push_back(std::move(t));
  }
  return out;
}

// Writes one rate line per target and goes on after a failure, collecting a message for it. The
// period is the text stored in sub, and the amount is in cents.
BulkOutcome bulk_write(TranScreen& s, const std::vector<BulkTarget>& targets, Cents amount,
                       const std::string& period) {
  BulkOutcome o;
  ui::App& app = s.app;
  long counter = 0;
  const long n = static_cast<long>(targets.size());
  for (const BulkTarget& t : targets) {
    ui::kr_pcnt1(app, counter, n, 12, 31);
    if (t.frozen) continue;
    std::vector<PaLine> lines = lines_of(s, t.tran);
    PaLine nl;
    nl.yymd = t.line_yymd;
    nl.eff = "/";
    nl.ind = "/";
    nl.sub = period;
    nl.amt = amount;
    // Builds the lines as they would stand after the write: the line to be overwritten is taken
    // out and the new one added.
    std::vector<PaLine> after;
    for (const PaLine& l : lines)
      if (l.recno != t.overwrite) after.push_back(l);
    after.push_back(nl);
    // The dues are computed for their errors alone; the result is dropped. This happens before the
    // commit, so a line that would break the calculation is never written.
    try {
      (void)compute_dues(projected_lines(after), s.stat_yymd());
    } catch (const DuesError& e) {
      o.errors.push_back(trim(t.mcode) + "/" + t.cat + ": " + e.what());
      continue;
    }
    // Texts are fitted to 6, 1 and 5 characters, and the amount goes from cents to units: 12345 is
    // stored as 123.45.
    const std::vector<std::pair<std::string, Value>> values = {
        {"mcode", Value(fit(t.mcode, 6))}, {"cat", Value(fit(t.cat, 1))},
        {"amt", Value(static_cast<double>(amount) / 100.0)}, {"yymd", Value(t.line_yymd)},
        {"eff", Value(std::string("/"))}, {"ind", Value(std::string("/"))},
        {"sub", Value(fit(period, 5))}};
    // The whole change to one TRAN runs inside a single commit, and c gathers the steps that undo
    // it.
    const bool ok = s.commit(t.tran, [&](TranScreen::Change& c) {
      if (t.overwrite) {
        rewrite_line(*s.pa, t.overwrite, values, c);
        // An overwritten rate line that the user had marked gives the TRAN its new rate.
        s.pa->go_to(static_cast<uint32_t>(t.overwrite));
        if (s.pa->deleted()) {
          s.pa->recall();
          const long rec = t.overwrite;
          // The undo step finds the record again by its number, as the table may stand elsewhere
          // by then. It marks the line again, since recall had lifted the mark.
          c.undo.push_back([&s, rec] {
            s.pa->go_to(static_cast<uint32_t>(rec));
            s.pa->delete_record();
          });
        }
      } else {
        // The blank via goes into a copy because it belongs to a new line only; an overwritten
        // line is rewritten without naming via.
        auto v = values;
        v.emplace_back("via", Value(std::string(6, ' ')));
        append_line(*s.pa, v, c);
      }
    });
    if (ok) ++o.changed;
    else o.errors.push_back(trim(t.mcode) + "/" + t.cat + ": not changed");
  }
  return o;
}

// ---- Screens ------------------------------------------------------------------------------

void bulk_choice(TranScreen& s) {
  ui::App& app = s.app;
  const screen::Attr h = ui::colours::hdg(app);
  ui::kr_clear(app);
  ui::kr_stit(app, 0, "Bulk Delete/Rerate TRANsactions");
  app.scr.say(10, 20, "Delete or Rerate ", h);
  app.scr.say(10, 37, "ALL", ui::colours::inv(app));
  app.scr.say(10, 41, "TRANsactions with", h);
  app.scr.say(11, 20, "yet-to-be-defined characteristics?", h);
  ui::krevmsg(app, std::string("^Delete  ^Rerate  ") + ui::glyph::kEnter + "e~Xit");
  // D and R open their screens; any other answer, Enter and X included, just redraws the TRAN
  // screen.
  const std::string opt = app.vars.text("m_opt");
  if (opt == "D") {
    krev73b(s);
  } else if (opt == "R") {
    krev76a(s);
    ui::kr_flush(app);
  } else {
    s.draw(TranScreen::Focus::tran);
  }
}

namespace {

// The fields as typed text. The struct outlives a round of the entry loop, so a refused entry
// comes back as it was.
struct DeleteEntry {
  std::string cat = " ";
  std::string rate = amount_entry(0, 10);
  std::string date = std::string(7, ' ');
};

// Tests all three fields together, whatever the form has checked, and fills IN only once they have
// all passed. The date must be a real one, not frozen and not after the working date.
bool delete_fields_ok(TranScreen& s, const DeleteEntry& e, BulkDeleteInput& in) {
  ui::App& app = s.app;
  if (e.cat.empty() || !is_category(e.cat[0])) return false;
  Cents c = 0;
  if (!parse_amount(e.rate, c) || c < 0) return false;
  const std::string yymd = typed_date(app.vars, e.date);
  if (yymd.empty() || s.is_frozen_date(yymd) || yymd > s.working_yymd()) return false;
  in.cat = e.cat[0];
  in.rate = c;
  in.yymd = yymd;
  return true;
}

}  // namespace

void krev73b(TranScreen& s) {
  ui::App& app = s.app;
  const screen::Attr h = ui::colours::hdg(app), nor = ui::colours::nor(app);
  const long shown = s.tran_recno();
  DeleteEntry e;
  BulkDeleteInput in;
  for (;;) {
    ui::kr_clear(app);
    ui::kr_stit(app, 0, "Bulk delete TRANsactions");
    app.scr.say(4, 10, "Delete all transactions with ...", h);
    app.scr.say(7, 10, "category   =  x          ABFLMNPRS", h);
    app.scr.say(9, 10, "     rate >=  9999999.99 ", h);
    app.scr.say(11, 10, "pd_to_dmy <=  xxxxxxx    ddmmmyy", h);
    ui::kr_mnu(app, 24, 0, "", "", " Please enter the information needed to do the bulk deleting.", 0);
    ui::Form form(app);
    form.text(7, 24, e.cat, 1).name("lcat").capitals().check([&] {
      return ui::kr_valid(app, !e.cat.empty() && is_category(e.cat[0]));
    });
    form.text(9, 24, e.rate, 10).name("lrate").picture("@K ##########").check([&] {
      Cents c = 0;
      const bool ok = parse_amount(e.rate, c) && c >= 0;
      // An accepted rate is written back in the standard layout, so the field shows what was
      // understood.
      if (ok) e.rate = amount_entry(c, 10);
      return ui::kr_valid(app, ok);
    });
    form.text(11, 24, e.date, 7).name("ldate").picture("99XXX99").check([&] {
      const std::string yymd = typed_date(app.vars, e.date);
      const bool ok = !yymd.empty() && !s.is_frozen_date(yymd) && yymd <= s.working_yymd();
      return ui::kr_valid(app, ok);
    });
    if (ui::kr_read(app, form) == ui::ReadEnd::escape) {
      s.draw(TranScreen::Focus::tran);
      return;
    }
    if (delete_fields_ok(s, e, in)) break;
    ui::ring_bell(app);
  }
  // The summary.
  const std::string cats = app.vars.text("m_cats");
  const std::string date = kr_dmmmy(app.vars, Value(in.yymd));
  // The targets are found before the question is asked, because the summary names the frozen ones.
  // The same list is written afterwards.
  std::vector<BulkTarget> targets = bulk_delete_targets(s, in);
  ui::kr_clear(app);
  ui::kr_stit(app, 0, "Bulk delete TRANsactions");
  int row = 4;
  // Each call prints one line and moves row down, so the lines below must stay in the order they
  // are to appear.
  auto say = [&](const std::string& t) { app.scr.say(row++, 2, t, nor); };
  say("\"" + trim(category_name(cats, in.cat)) + "\" transactions with pd_to_dmy <= " + date + ",");
  say("and with no payment or rate entries after that date,");
  say("and with a rate greater than or equal to " + plain_amount(in.rate) + ",");
  say("and which are not already deleted, will be deleted. ");
  // With a minimum above 0 no AdHoc TRAN can be among the targets, so the working date is
  // mentioned just for 0.
  if (in.rate == 0) {
    say("Their rate will be set to 0.00/Year on ...");
    say("  o  their pd_to_dmy for non-AdHoc transactions");
    say("  o  " + s.working_dmmy() + " for AdHoc transactions.");
  } else {
    say("Their rate will be set to 0.00/Year on their pd_to_dmy.");
  }
  std::vector<std::string> frozen;
  for (const BulkTarget& t : targets)
    if (t.frozen) frozen.push_back(trim(t.mcode) + "/" + t.cat);
  if (!frozen.empty()) {
    ++row;
    say("These are left alone, their 0.00/Year date being frozen (on or before " +
        trim(app.vars.text("m_prf_dmmy")) + "):");
    std::string list;
    for (size_t i = 0; i < frozen.size(); ++i) {
      // Each name takes its length plus two blanks, and a line is printed before it would exceed
      // 74 characters. Printed from column 2 behind two more blanks, it ends at column 77 at the
      // latest.
      if (list.size() + frozen[i].size() + 2 > 74) {
        say("  " + list);
        list.clear();
        // From row 20 on the list is cut short. Name i is not yet printed, so with 300 names and i
        // = 270 the line reads "... and 30 more". The list was just emptied, so nothing follows
        // after the break.
        if (row >= 20) {
          say("  ... and " + std::to_string(frozen.size() - i) + " more");
          break;
        }
      }
      list += frozen[i] + "  ";
    }
    if (!list.empty() && row < 21) say("  " + list);
  }
  ++row;
  say("If this is what you want to do, press C to continue.");
  if (!confirmed(app)) {
    s.draw(TranScreen::Focus::tran);
    return;
  }
  working_box(app);
  // Amount 0 with the period "Year " is what marks a TRAN as deleted; the blank pads it to the
  // field's five characters.
  BulkOutcome o = bulk_write(s, targets, 0, "Year ");
  if (!o.errors.empty())
    ui::kr_pop_e(app, std::to_string(o.errors.size()) + " TRANs were not changed, the first: " +
                          o.errors.front());
  finish(s, shown);
}

namespace {

struct RerateEntry {
  std::string cat = " ";
  std::string old_rate = amount_entry(0, 10), new_rate = amount_entry(0, 10);
  std::string old_per = " 0", new_per = " 0";
  std::string date;
  std::string choice = "P";
};

// Blank counts as 0. At most two digits get through to stoi, so it cannot throw: "12" is accepted,
// "5" and "1a" are refused. On false PER may already have changed and must not be used.
bool period_ok(const std::string& t, int& per) {
  const std::string s = trim(t);
  if (s.empty()) {
    per = 0;
    return true;
  }
  if (s.size() > 2 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  per = std::stoi(s);
  return per == 0 || per == 1 || per == 3 || per == 6 || per == 12;
}

bool rerate_date_ok(TranScreen& s, const std::string& typed) {
  const std::string yymd = typed_date(s.app.vars, typed);
  if (yymd.empty() || s.is_frozen_date(yymd)) return false;
  const std::string t = trim(typed);
  // The day comes from the first two characters typed. Days 29 to 31 are refused, 28 being the
  // last day that occurs in every month.
  const int day = std::atoi(t.substr(0, 2).c_str());
  return day >= 1 && day <= 28;
}

}  // namespace

void krev76a(TranScreen& s) {
  ui::App& app = s.app;
  const screen::Attr h = ui::colours::hdg(app), nor = ui::colours::nor(app);
  const long shown = s.tran_recno();
  // Kept outside the loop, so a retry starts from what was entered before; the date starts as the
  // working date.
  RerateEntry e;
  e.date = s.working_dmmy();
  BulkRerateInput in;
  std::string old_text, new_text;
  for (;;) {
    ui::kr_clear(app);
    ui::kr_stit(app, 0, "Bulk Rerate TRANsactions");
    app.scr.say(5, 4, "category to be rerated", h);
    app.scr.say(5, 54, "ABFLMNPRS", h);
    app.scr.say(7, 4, "old rate", h);
    app.scr.say(7, 52, "per", h);
    app.scr.say(7, 60, "0/1/3/6/12 months", h);
    app.scr.say(9, 4, "new rate", h);
    app.scr.say(9, 52, "per", h);
    app.scr.say(9, 60, "0/1/3/6/12 months", h);
    app.scr.say(11, 4, "new rate starts from new_rate_date", h);
    app.scr.say(11, 54, "01-28mmmyy", h);
    app.scr.say(13, 4, "if pd_to_date > new_rate_date, use", h);
    app.scr.say(13, 44, "Pd_to_date or", h);
    app.scr.say(13, 44, "P", nor);
    app.scr.say(13, 58, "New_rate_date", h);
    app.scr.say(13, 58, "N", nor);
    ui::kr_mnu(app, 24, 0, "", "", " Please enter the information needed to do the rerating.", 0);
    ui::Form form(app);
    form.text(5, 40, e.cat, 1).name("lcat").capitals().check([&] {
      return ui::kr_valid(app, !e.cat.empty() && is_category(e.cat[0]));
    });
    // The check runs later, during the read, so it holds references only to app and to the field
    // of e, both of which outlive the form.
    auto rate_field = [&](int row, std::string& v, const char* name) {
      form.text(row, 40, v, 10).name(name).picture("@K ##########").check([&app, &v] {
        Cents c = 0;
        const bool ok = parse_amount(v, c) && c >= 0;
        if (ok) v = amount_entry(c, 10);
        return ui::kr_valid(app, ok);
      });
    };
    auto per_field = [&](int row, std::string& v, const char* name) {
      form.text(row, 56, v, 2).name(name).picture("99").check([&app, &v] {
        int p = 0;
        return ui::kr_valid(app, period_ok(v, p));
      });
    };
    rate_field(7, e.old_rate, "lold_rate");
    per_field(7, e.old_per, "lold_per");
    rate_field(9, e.new_rate, "lnew_rate");
    per_field(9, e.new_per, "lnew_per");
    form.text(11, 40, e.date, 7).name("ldate").picture("99XXX99").check([&] {
      return ui::kr_valid(app, rerate_date_ok(s, e.date));
    });
    form.text(13, 40, e.choice, 1).name("lchoice").capitals().check([&] {
      return ui::kr_valid(app, e.choice == "P" || e.choice == "N");
    });
    if (ui::kr_read(app, form) == ui::ReadEnd::escape) {
      s.draw(TranScreen::Focus::tran);
      return;
    }
    // Every field must pass its check before anything is described.
    bool ok = !e.cat.empty() && is_category(e.cat[0]) && parse_amount(e.old_rate, in.old_rate) &&
              in.old_rate >= 0 && parse_amount(e.new_rate, in.new_rate) && in.new_rate >= 0 &&
              period_ok(e.old_per, in.old_per) && period_ok(e.new_per, in.new_per) &&
              rerate_date_ok(s, e.date) && (e.choice == "P" || e.choice == "N");
    if (!ok) {
      ui::ring_bell(app);
      continue;
    }
    in.cat = e.cat[0];
    in.yymd = typed_date(app.vars, e.date);
    in.pd_to = e.choice == "P";
    // describe_pair may set the period to 12, so an old rate of 0 per 3 months searches for TRANs
    // stored as 0 per 12.
    old_text = describe_pair(in.old_rate, in.old_per);
    new_text = describe_pair(in.new_rate, in.new_per);
    // Both pairs must make sense and differ. 0 per 3 and 0 per 12 both read "Deleted", so that
    // rerate is refused, as is 50.00 per 0.
    if (!old_text.empty() && !new_text.empty() && old_text != new_text) break;
    ui::krevmsg(app, "*Sorry. I can't quite understand what you've entered.   ~Retry  e^Xit");
    // Any answer but X goes back to the form with the entries kept.
    if (app.vars.text("m_opt") == "X") {
      s.draw(TranScreen::Focus::tran);
      return;
    }
  }
  const std::string cats = app.vars.text("m_cats");
  ui::kr_clear(app);
  ui::kr_stit(app, 0, "Bulk Rerate TRANsactions");
  int row = 6;
  auto say = [&](const std::string& t) { app.scr.say(row++, 4, t, nor); };
  say("All current " + old_text + " \"" + trim(category_name(cats, in.cat)) + "\" transactions");
  say("will become " + new_text + " as from " + kr_dmmmy(app.vars, Value(in.yymd)));
  say(in.pd_to ? "or the transaction's pd_to_date - whichever is later."
               : "irrespective of the transaction's pd_to_date.");
  ++row;
  say("If this is what you want to do, press C to continue.");
  if (!confirmed(app)) {
    s.draw(TranScreen::Focus::tran);
    return;
  }
  working_box(app);
  // This summary names no single TRANs, so the targets are worked out only after the confirmation.
  const std::vector<BulkTarget> targets = bulk_rerate_targets(s, in);
  // new_text is one of describe_pair's results, so comparing it tells the three cases apart; a
  // deletion is stored as "Year ", just as krev73b writes it.
  std::string period = new_text == "AdHoc" ? "AdHoc" : new_text == "Deleted" ? "Year " : period_name(in.new_per);
  BulkOutcome o = bulk_write(s, targets, new_text == "AdHoc" ? 0 : in.new_rate, period);
  if (!o.errors.empty())
    ui::kr_pop_e(app, std::to_string(o.errors.size()) + " TRANs were not changed, the first: " +
                          o.errors.front());
  finish(s, shown);
}

}  // namespace krev::transactions
