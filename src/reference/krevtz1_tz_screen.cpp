/*
 * Keeps the table of telephone time zones and the seven summer-time periods behind one menu
 * screen, and prints the table in four orders. krevtz1 opens the tables and restores the periods,
 * then TzScreen loops: it redraws the current row, takes a menu letter and acts on it. The free
 * functions hold the rules and the line layouts. The periods travel in one variable, tz_stcs, as
 * seven slots of 12 characters, and a zone row refers to one by its number. The table's current
 * record is shared state, so scans put it back.
 */
#include "reference/krevtz1_tz_screen.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "dates/summertime.h"
#include "output/print_files.h"
#include "platform/keys/keys.h"
#include "platform/settings/mem_file.h"
#include "platform/table/table.h"
#include "platform/value/date_forms.h"
#include "platform/value/text.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/fields.h"
#include "ui/menu.h"
#include "ui/scopes.h"
#include "ui/tables.h"

namespace krev::reference {

using table::Table;

namespace {

// Sixteen characters with the trailing blank, the width of the list's name column. edit also
// compares against this text to learn that a code is unknown.
constexpr const char* kUnknown = "unknown-country ";

std::string text(const Table& t, const char* field) {
  Value v = t.get(field);
  return v.is_text() ? v.text() : std::string();
}

// Rounds instead of truncating, because a product that lands just under a whole number would
// otherwise lose a tenth.
long tenths_of(const Table& t) {
  Value v = t.get("tz_gmt");
  return v.is_number() ? std::lround(v.number() * 10) : 0;
}

TzValues values_of(const Table& t) {
  return {text(t, "tz_ccode"), text(t, "tz_ac1"), text(t, "tz_state"), tenths_of(t), text(t, "tz_stc"),
          text(t, "tz_zone")};
}

// Both branches must end as yyyymmdd text, since accept_period compares the result as a string
// with what kr_6ymd8 returns.
std::string working_yymd(const Vars& vars) {
  const Value& w = vars.get("m_yymd");
  return w.is_date() ? krevyymd(vars, w) : w.text();
}

// N runs from 1 to 7, and slot 3 starts at offset 24. Padding to 84 first turns a short string
// into blank slots, where substr could otherwise throw.
std::string period_of(const std::string& tz_stcs, int n) {
  const std::string all = pad_right(tz_stcs, 84);
  return all.substr(static_cast<size_t>(12 * n - 12), 12);
}

// Testing the first day is enough, as accept_period fills both halves of a slot or blanks both. A
// blank code answers false too, so check_zone looks for blank before it asks.
bool defined(const std::string& tz_stcs, const std::string& stc) {
  if (stc.size() != 1 || stc[0] < '1' || stc[0] > '7') return false;
  return !is_blank(period_of(tz_stcs, stc[0] - '0').substr(0, 6));
}

// The stc piece of a list line: 47 characters.
std::string stc_piece(const Vars& vars, const std::string& stc, const std::string& tz_stcs) {
  // Blanks of the full width keep the columns to the right in line.
  if (!defined(tz_stcs, stc)) return std::string(47, ' ');
  const std::string p = period_of(tz_stcs, stc[0] - '0');
  // date_rule gets a stored yymmdd day as its second argument or a typed ddmmmyy day as its third,
  // and the other one stays empty.
  const dates::DateRule a = dates::date_rule(vars, p.substr(0, 6), ""), b = dates::date_rule(vars, p.substr(6, 6), "");
  // Rules such as "1st  Sun Oct" (12 characters) fill the piece exactly: 1 + 2 + 7 + 1 + 7 + 2 +
  // 12 + 3 + 12 = 47.
  return fit(stc + "  " + a.dmmy + "-" + b.dmmy + ", " + a.dom + " - " + b.dom, 47);
}

}  // namespace

// V keeps its normalised values even when errors are found, so a retry starts from them. Each word
// must end in a comma and a blank, because edit cuts two characters off the end to set the full
// stop.
std::string check_zone(TzValues& v, Table& tz, long except, const std::function<bool(const std::string&)>& known_country,
                       const std::string& tz_stcs) {
  std::string errs;
  v.ccode = fit(upper(v.ccode), 2);
  if (!known_country(v.ccode)) errs += "ccode, ";
  v.ac1 = fit(v.ac1, 4);
  // The scan below moves the current record, which the screen still needs afterwards.
  const long at = tz.recno();
  for (uint32_t r = 1; r <= tz.reccount(); ++r) {
    // Records count from 1, so an EXCEPT of 0, as Add passes it, leaves no row out.
    if (static_cast<long>(r) == except) continue;
    tz.go_to(r);
    // Both phone starts are brought to four characters, so "7" and "7   " count as the same key.
    if (text(tz, "tz_ccode") == v.ccode && fit(text(tz, "tz_ac1"), 4) == v.ac1) {
      errs += "duplicate, ";
      break;
    }
  }
  tz.go_to(static_cast<uint32_t>(at));
  v.state = fit(ltrim(upper(v.state)), 3);
  // The limits are tenths of an hour and both are allowed: -140 passes and -141 does not.
  if (v.gmt_tenths < -140 || v.gmt_tenths > 140) errs += "GMT, ";
  v.stc = fit(v.stc, 1);
  if (!is_blank(v.stc) && !defined(tz_stcs, v.stc)) errs += "STC, ";
  v.zone = fit(ltrim(v.zone), 24);
  // One quote is enough, and the break keeps the word from appearing twice when several fields
  // have one.
  for (const std::string* s : {&v.ac1, &v.state, &v.zone})
    if (s->find('"') != std::string::npos) {
      errs += "punctuation, ";
      break;
    }
  return errs;
}

// The sign is taken apart from the digits because -5 / 10 is 0 and would lose its minus. With the
// absolute value, -5 gives "-0.5".
std::string gmt_screen_text(long tenths) {
  const long a = std::labs(tenths);
  return std::string(tenths < 0 ? "-" : "+") + std::to_string(a / 10) + "." + std::to_string(a % 10);
}

// The padding goes between sign and digits, so signs and decimal points line up down the page: -50
// gives "- 5.0".
std::string gmt_list_text(long tenths) {
  const long a = std::labs(tenths);
  return std::string(tenths < 0 ? "-" : "+") + pad_left(std::to_string(a / 10) + "." + std::to_string(a % 10), 4);
}

// PERIOD is written only on success, so a refused entry leaves the caller's text as it was.
bool accept_period(const Vars& vars, const std::string& first, const std::string& last, std::string& period) {
  const bool b1 = is_blank(first), b2 = is_blank(last);
  if (b1 && b2) {
    period = std::string(12, ' ');
    return true;
  }
  // Both blank was dealt with above, so here exactly one field is empty.
  if (b1 || b2) return false;
  const dates::DateRule a = dates::date_rule(vars, "", first), b = dates::date_rule(vars, "", last);
  if (a.date_ok != "1" || b.date_ok != "1") return false;
  // Day numbers make the span right across a new year, which yymmdd texts could not.
  auto day = [&](const std::string& ymd) { return kr_dayno(vars, Value(kr_6ymd8(vars, ymd))); };
  const int64_t days = day(b.ymd) - day(a.ymd);
  // The first day is not counted: 1 to 29 March is 28 and passes, 1 to 27 March is 26 and fails. A
  // last day before the first gives a negative span and fails as well.
  if (days < 28 || days > 250) return false;
  const std::string wd = working_yymd(vars);
  // For 05oct14 to 05apr15 the working date may lie from 6 October 2013 to 3 April 2016, both
  // included. Eight-digit texts sort as dates, so string comparison is enough.
  if (wd < kr_6ymd8(vars, a.prv_ymd) || wd > kr_6ymd8(vars, b.nxt_ymd)) return false;
  std::string f = a.ymd, l = b.ymd;
  // On 15 June 2015 the period 05oct14 to 05apr15 is over and becomes 151004 160403. The new days
  // come from the rule (first Sunday), not from the same day of the month.
  if (wd > kr_6ymd8(vars, b.ymd)) {
    f = a.nxt_ymd;
    l = b.nxt_ymd;
  } else if (wd <= kr_6ymd8(vars, b.prv_ymd)) {
    // On 1 January 2016 the period 02oct16 to 02apr17 is a year too early, since the one ending 3
    // April 2016 still runs, so 151004 160403 is stored.
    f = a.prv_ymd;
    l = b.prv_ymd;
  }
  period = f + l;
  return true;
}

std::string period_line(const Vars& vars, const std::string& period) {
  if (is_blank(period.substr(0, std::min<size_t>(6, period.size())))) return "";
  const dates::DateRule a = dates::date_rule(vars, period.substr(0, 6), ""),
                        b = dates::date_rule(vars, period.substr(6, 6), "");
  // Printed at kTzLabelCol + 11, the leading blank and the " - " put the two dates at + 12 and +
  // 22, just where edit_periods opens its fields.
  return " " + a.dmmy + " - " + b.dmmy + "     " + a.dom + " - " + b.dom + ".";
}

// Every piece has a fixed width and the gaps are matched to the headings in print, so change both
// together. In the default order the phone start begins at column 20 (2 + 1 + 16 + 1) and the
// period at column 39, under "start" and "summer".
std::string zone_list_line(const Vars& vars, char order, const Table& tz, const std::string& cname,
                           const std::string& tz_stcs) {
  const std::string c = fit(text(tz, "tz_ccode"), 2), name = fit(cname, 16), ac1 = fit(text(tz, "tz_ac1"), 4),
                    state = fit(text(tz, "tz_state"), 3), zone = fit(text(tz, "tz_zone"), 24);
  const std::string gmt = gmt_list_text(tenths_of(tz)), stc = stc_piece(vars, fit(text(tz, "tz_stc"), 1), tz_stcs);
  switch (order) {
    case 'G': return gmt + "  " + c + " " + name + " " + zone + "  " + ac1 + "   " + state + "   " + stc;
    case 'S': return stc + "   " + c + " " + name + " " + zone + "  " + ac1 + "   " + state + "   " + gmt;
    case 'Z': return c + " " + name + " " + zone + " " + ac1 + "   " + state + "   " + gmt + "   " + stc;
    default: return c + " " + name + " " + ac1 + "   " + state + "  " + gmt + "  " + stc + "    " + zone;
  }
}

namespace {

// Holds no data of its own but the borrowed table pointer: rows stay in the table and periods in
// app_.vars, and each round of run draws from those again.
class TzScreen {
 public:
  explicit TzScreen(ui::App& app) : app_(app) {}

  void run() {
    tz_ = app_.tables.find("tz");
    // Rows marked for deletion must stay reachable, or D could not take the mark off again.
    tz_->set_hide_deleted(false);
    tz_->set_order(1);
    tz_->go_top();
    for (;;) {
      show();
      app_.vars.set("m_prv_msg", std::string());
      ui::krevmsg(app_, std::string("^U^") + ui::glyph::kUp +
                            "   ^Find   ^Add^Mod^Del   ^List   ^STCs   ^Trim   e~Xit");
      const std::string opt = app_.vars.text("m_opt");
      // An empty answer counts as X and leaves the screen.
      const char c = opt.empty() ? 'X' : opt[0];
      if (c == 'X') break;
      act(c);
    }
  }

 private:
  // Guards each read of the current row, as the table may be empty or stand past its end.
  bool on_row() const { return tz_ && !tz_->eof() && tz_->reccount() > 0; }
  // The full 84 characters matter to edit_periods, which replaces slots by position.
  std::string stcs() const { return pad_right(app_.vars.text("tz_stcs"), 84); }

  // Also called while a list prints or a zone is checked, so it puts back the order and record of
  // Ctry.
  std::string country_name(const std::string& code) {
    Table* ctry = app_.tables.find("Ctry");
    if (!ctry || is_blank(code)) return kUnknown;
    const long at = ctry->recno();
    const int order = ctry->order();
    ctry->set_order(1);
    std::string name = kUnknown;
    // The code is compared again after the seek, so only a row with exactly this code supplies the
    // name.
    if (ctry->seek(Value(fit(code, 2))) && text(*ctry, "ccode") == fit(code, 2)) name = text(*ctry, "cname");
    ctry->set_order(order);
    ctry->go_to(static_cast<uint32_t>(at));
    return name;
  }

  void draw_labels() {
    ui::kr_clear(app_);
    ui::kr_stit(app_, 0, "*Maintain TIME ZONES file");
    const screen::Attr h = ui::colours::hdg(app_);
    app_.scr.say(TzRows::ccode, kTzLabelCol, "ccode", h);
    app_.scr.say(TzRows::ac1, kTzLabelCol, "phone-number-starts-with", h);
    app_.scr.say(TzRows::ac1, kTzValueCol + 6, "blank means \"starts with anything\"", h);
    app_.scr.say(TzRows::state, kTzLabelCol, "state/prov", h);
    app_.scr.say(TzRows::state, kTzValueCol + 6, "as used in N&A lines (optional)", h);
    app_.scr.say(TzRows::gmt, kTzLabelCol, "local time = GMT", h);
    app_.scr.say(TzRows::gmt, kTzValueCol + 7, "hours", h);
    app_.scr.say(TzRows::stc, kTzLabelCol, "STC - summer time code", h);
    app_.scr.say(TzRows::zone, kTzLabelCol, "zone-name", h);
  }

  // Clears whole rows, the connector's columns included, which is why show calls it before
  // show_values.
  void draw_periods() {
    const std::string all = stcs();
    for (int n = 1; n <= 7; ++n) {
      const int row = TzRows::first_period + n - 1;
      app_.scr.clear_rect(row, 0, row, 79, ui::colours::nor(app_));
      app_.scr.say(row, kTzLabelCol, "STC  " + std::to_string(n) + "  =  ", ui::colours::hdg(app_));
      // "STC  n  =  " is 11 characters long, so the period follows it directly.
      app_.scr.say(row, kTzLabelCol + 11, period_line(app_.vars, period_of(all, n)), ui::colours::nor(app_));
    }
  }

  void show_values(const TzValues& v, bool deleted) {
    const screen::Attr n = ui::colours::nor(app_), h = ui::colours::hdg(app_);
    app_.scr.say(TzRows::ccode, kTzValueCol - 2, deleted ? "*" : " ", ui::colours::fls(app_));
    app_.scr.say(TzRows::ccode, kTzValueCol, fit(v.ccode, 2), n);
    app_.scr.say(TzRows::ccode, kTzValueCol + 4, fit(country_name(v.ccode), 16), h);
    app_.scr.say(TzRows::ac1, kTzValueCol, fit(v.ac1, 4), n);
    app_.scr.say(TzRows::state, kTzValueCol, fit(v.state, 3), n);
    app_.scr.say(TzRows::gmt, kTzValueCol, pad_left(gmt_screen_text(v.gmt_tenths), 5), n);
    app_.scr.say(TzRows::stc, kTzValueCol, fit(v.stc, 1), n);
    app_.scr.say(TzRows::zone, kTzValueCol, fit(v.zone, 24), n);
    // The connector from the STC to its period's line.
    for (int r = TzRows::stc; r < TzRows::first_period + 7; ++r) app_.scr.clear_rect(r, 76, r, 79, n);
    app_.scr.clear_rect(TzRows::stc, kTzValueCol + 2, TzRows::stc, 79, n);
    // fit gives one character even for an empty code, so stc[0] can be read.
    const std::string stc = fit(v.stc, 1);
    if (stc[0] >= '1' && stc[0] <= '7') {
      const int target = TzRows::first_period + (stc[0] - '1');
      // The connector runs from the code to column 77, down, and back to an arrow at column 75, in
      // the box characters of code page 437. For STC 3 the target is row 15 + 2 = 17, with
      // verticals on rows 12 to 16.
      app_.scr.say(TzRows::stc, kTzValueCol + 2, std::string(static_cast<size_t>(77 - kTzValueCol - 2), '\xC4') + "\xBF", h);
      for (int r = TzRows::stc + 1; r < target; ++r) app_.scr.say(r, 77, "\xB3", h);
      app_.scr.say(target, 75, "\x11\xC4\xD9", h);
    }
  }

  // The order counts: draw_labels clears the screen, and the values with their connector go on top
  // of the period rows.
  void show() {
    draw_labels();
    draw_periods();
    show_values(on_row() ? values_of(*tz_) : TzValues{}, on_row() && tz_->deleted());
  }

  void act(char c) {
    switch (c) {
      case ui::glyph::kDown:
        tz_->skip(1);
        // Stepping past either end wraps round to the other.
        if (tz_->eof()) tz_->go_top();
        break;
      case ui::glyph::kUp:
        tz_->skip(-1);
        if (tz_->bof() || tz_->eof()) tz_->go_bottom();
        break;
      case 'F': find(); break;
      case 'A': edit(true); break;
      case 'M':
        if (on_row()) edit(false);
        else ui::ring_bell(app_);
        break;
      case 'D': toggle_deleted(); break;
      case 'T': trim_table(); break;
      case 'L': list(); break;
      case 'S': edit_periods(); break;
      default: break;
    }
  }

  void find() {
    const std::string prompt = "   Please enter ccode & phone-start to find";
    app_.scr.clear_rect(24, 0, 24, 79, ui::colours::nor(app_));
    app_.scr.say(24, 1, prompt, ui::colours::hdg(app_));
    app_.vars.set("m_cmenu", std::string());
    std::string key(6, ' ');
    ui::Form f(app_);
    // The key is the country code and phone start joined, 2 + 4 characters, in the form of the
    // standing index. The field opens one blank after the prompt.
    f.text(24, 2 + static_cast<int>(prompt.size()), key, 6).picture("!!9999");
    if (ui::kr_read(app_, f) == ui::ReadEnd::escape) return;
    key = fit(upper(key), 6);
    // kr_fnd is given no table, so the right area has to be selected first.
    app_.tables.select(std::string("tz"));
    ui::kr_fnd(app_, "*", key);
  }

  void toggle_deleted() {
    if (!on_row()) {
      ui::ring_bell(app_);
      return;
    }
    if (tz_->deleted()) {
      tz_->recall();
      return;
    }
    const long at = tz_->recno();
    long live = 0;
    // Stops at two, since all that matters is whether another unmarked row would remain.
    for (uint32_t r = 1; r <= tz_->reccount() && live < 2; ++r) {
      tz_->go_to(r);
      if (!tz_->deleted()) ++live;
    }
    // delete_record marks the current row, so the position must be back before it.
    tz_->go_to(static_cast<uint32_t>(at));
    if (live > 1) tz_->delete_record();
    else ui::krevmsg(app_, "*Can't delete the only record on file.  Any ^k^e^y");
  }

  void trim_table() {
    // Remembered as a key and not as a record number, because packing renumbers the rows.
    const std::string key = on_row() ? text(*tz_, "tz_ccode") + text(*tz_, "tz_ac1") : std::string();
    ui::krevmsg(app_, "Please wait");
    app_.tables.select(std::string("tz"));
    ui::kr_pack(app_);
    tz_ = app_.tables.find("tz");
    tz_->set_order(1);
    if (key.empty() || !tz_->seek(Value(key), true) || tz_->eof()) tz_->go_top();
  }

  // Add starts from a copy of the current row and Modify from the row itself. Nothing is written
  // until check_zone finds no errors, and Esc or a refused retry returns to the row shown before.
  void edit(bool add) {
    const long rec = on_row() ? tz_->recno() : 0;
    TzValues v = on_row() ? values_of(*tz_) : TzValues{};
    for (;;) {
      v.ccode = fit(v.ccode, 2);
      v.ac1 = fit(v.ac1, 4);
      v.state = fit(v.state, 3);
      v.stc = fit(v.stc, 1);
      v.zone = fit(v.zone, 24);
      // The form edits hours as a decimal number, turned back into tenths after the read.
      double gmt = static_cast<double>(v.gmt_tenths) / 10;
      ui::Form f(app_);
      f.text(TzRows::ccode, kTzValueCol, v.ccode, 2).capitals();
      f.text(TzRows::ac1, kTzValueCol, v.ac1, 4).picture("9999");
      f.text(TzRows::state, kTzValueCol, v.state, 3).capitals();
      f.number(TzRows::gmt, kTzValueCol, gmt, "999.9");
      f.text(TzRows::stc, kTzValueCol, v.stc, 1).picture("9");
      f.text(TzRows::zone, kTzValueCol, v.zone, 24);
      app_.vars.set("m_prv_msg", std::string());
      if (ui::kr_read(app_, f) == ui::ReadEnd::escape) break;
      v.gmt_tenths = std::lround(gmt * 10);
      // Modify leaves its own record out of the duplicate test. Add leaves out none, so an
      // unchanged copy is refused.
      std::string errs = check_zone(v, *tz_, add ? 0 : rec, [&](const std::string& c) { return country_name(c) != kUnknown; },
                                    stcs());
      show_values(v, false);
      if (errs.empty()) {
        const std::vector<std::pair<std::string, Value>> fields = {
            {"tz_ccode", Value(v.ccode)}, {"tz_ac1", Value(v.ac1)},  {"tz_state", Value(v.state)},
            {"tz_gmt", Value(static_cast<double>(v.gmt_tenths) / 10)}, {"tz_stc", Value(v.stc)}, {"tz_zone", Value(v.zone)}};
        if (add) {
          tz_->append(fields);
        } else {
          tz_->go_to(static_cast<uint32_t>(rec));
          tz_->replace(fields);
        }
        // Skips the go_to below, so an added row is not left for the old one.
        return;
      }
      // Turns the last ", " into a full stop: "GMT, STC, " becomes "GMT, STC."
      errs.replace(errs.size() - 2, 2, ".");
      ui::krevmsg(app_, "*Errors: " + errs + "  ~Retry   e^Xit");
      if (app_.vars.text("m_opt") != "R" || app_.kb.last_key() == keys::kEsc) break;
      app_.scr.clear_rect(24, 0, 24, 79, ui::colours::nor(app_));
      app_.vars.set("m_cmenu", std::string());
    }
    if (rec > 0) tz_->go_to(static_cast<uint32_t>(rec));
  }

  void save_periods() { mem_save(app_.home / "krevtz.mem", app_.vars, "tz_stcs"); }

  // Takes the seven slots in turn. A refused pair rings the bell and is asked again, while Esc
  // drops only the slot being edited: those accepted before it are still saved.
  void edit_periods() {
    std::string all = stcs();
    for (int n = 1; n <= 7; ++n) {
      const int row = TzRows::first_period + n - 1;
      const std::string old = period_of(all, n);
      std::string first(7, ' '), last(7, ' ');
      if (!is_blank(old.substr(0, 6))) {
        first = fit(dates::date_rule(app_.vars, old.substr(0, 6), "").dmmy, 7);
        last = fit(dates::date_rule(app_.vars, old.substr(6, 6), "").dmmy, 7);
      }
      bool escaped = false;
      for (;;) {
        // Stops at column 74 to spare the connector's arrow, which starts at 75.
        app_.scr.clear_rect(row, kTzLabelCol + 11, row, 74, ui::colours::nor(app_));
        ui::Form f(app_);
        auto valid = [&](const std::string& d) {
          // Blank passes here because two blank fields undefine a period. accept_period refuses a
          // single one.
          return ui::kr_valid(app_, is_blank(d) || dates::date_rule(app_.vars, "", d).date_ok == "1");
        };
        f.text(row, kTzLabelCol + 12, first, 7).picture("99AAA99").check([&] { return valid(first); });
        f.text(row, kTzLabelCol + 22, last, 7).picture("99AAA99").check([&] { return valid(last); });
        if (ui::kr_read(app_, f) == ui::ReadEnd::escape) {
          escaped = true;
          break;
        }
        std::string period;
        if (accept_period(app_.vars, first, last, period)) {
          all.replace(static_cast<size_t>(12 * n - 12), 12, period);
          // draw_periods reads the variable and not the local copy, so it is set at once for the
          // line to show the new period.
          app_.vars.set("tz_stcs", all);
          break;
        }
        ui::ring_bell(app_);
      }
      draw_periods();
      if (escaped) break;
    }
    app_.vars.set("tz_stcs", all);
    save_periods();
  }

  void list() {
    app_.vars.set("m_prv_msg", std::string());
    ui::krevmsg(app_, "Sequence on  ccode+~Phone-start  ^GMT  ^STC  ccode+^Zone-name   e^Xit");
    const std::string opt = app_.vars.text("m_opt");
    if (opt.empty() || opt == "X" || app_.kb.last_key() == keys::kEsc) return;
    const char order = opt[0];
    const long at = on_row() ? tz_->recno() : 0;
    const std::filesystem::path temp = app_.home / "temp.idx";
    const char* words = "country + phone-start";
    if (order != 'P') {
      std::error_code ec;
      // The error_code form does not throw when no such file is there.
      std::filesystem::remove(temp, ec);
      // Adding 50 keeps the offsets positive and two digits long, so their texts sort as numbers:
      // -11.0 gives " 39.0" and +10.0 gives " 60.0".
      const std::string key = order == 'G'   ? "STR(tz_gmt + 50, 5, 1) + tz_ccode + tz_zone + tz_ac1"
                              : order == 'S' ? "tz_stc + tz_ccode + tz_zone + tz_ac1"
                                             : "tz_ccode + tz_zone + tz_ac1";
      words = order == 'G' ? "GMT + country + zone-name" : order == 'S' ? "STC + country + zone-name" : "country + zone-name";
      tz_->index_on(key, temp);
    }
    print(order, words);
    tz_ = app_.tables.find("tz");
    if (order != 'P') {
      // The temporary index is closed before its file is removed, and then the standing index,
      // which find and trim_table rely on, is opened again.
      tz_->close_indexes();
      std::error_code ec;
      std::filesystem::remove(temp, ec);
      tz_->open_index({app_.home / "krevtz.idx", "tz_ccode + tz_ac1"});
    }
    tz_->set_order(1);
    if (at) tz_->go_to(static_cast<uint32_t>(at));
  }

  void print(char order, const std::string& words) {
    const int area = app_.tables.selected();
    app_.tables.select(std::string("tz"));
    ui::kr_stit(app_, 0, "List TIME ZONES file");
    output::kr_pr1(app_, "C", "TIME ZONES file");
    const std::string dashes = app_.vars.text("m_dashes");
    const int lines = static_cast<int>(app_.vars.number("m_pr_lns", 66));
    const int top = static_cast<int>(app_.vars.number("m_pr_tmr", 0));
    static const char* const heads[4][2] = {
        {" country            phone state local                                                     zone ",
         "code name           start /prov = GMT  summer time code (STC) and period                  name "},
        {"local  country             zone                      phone state",
         "= GMT code name            name                      start /prov  summer time code (STC) and period"},
        {"                                                   country            zone                      phone state  local",
         "summer time code (STC) and period                 code name           name                      start /prov  = GMT"},
        {" country            zone                     phone state  local",
         "code name           name                     start /prov  = GMT   summer time code (STC) and period"}};
    // Picks the heading pair that fits the layout zone_list_line uses for the same letter.
    const int h = order == 'G' ? 1 : order == 'S' ? 2 : order == 'Z' ? 3 : 0;
    int page = 0, row = 0;
    // Starts a page and leaves row on its first detail line, five below the top margin.
    auto head = [&]() {
      ++page;
      row = top;
      output::pr_say(app_, row, 0, app_.vars.text("m_coy"));
      output::pr_say(app_, row, 27, "KREV time zones in " + words + " sequence.");
      output::pr_say(app_, row, 93, trim(app_.vars.text("m_dow")) + " " + app_.vars.text("m_dmmy"));
      output::pr_say(app_, row, 122, "Page " + std::to_string(page));
      output::pr_say(app_, row + 1, 0, dashes);
      output::pr_say(app_, row + 2, 0, heads[h][0]);
      output::pr_say(app_, row + 3, 0, heads[h][1]);
      output::pr_say(app_, row + 4, 0, dashes);
      row += 5;
    };
    head();
    long counted = 0;
    const std::string all = stcs();
    for (tz_->go_top(); !tz_->eof(); tz_->skip()) {
      // With 66 lines and no top margin, details fill rows 5 to 60, which leaves room for the
      // closing dashes.
      if (row >= lines - 5) head();
      ui::kr_pcnt1(app_, counted, static_cast<long>(tz_->reccount()), 24, 30);
      output::pr_say(app_, row, 0, zone_list_line(app_.vars, order, *tz_, country_name(text(*tz_, "tz_ccode")), all));
      ++row;
    }
    output::pr_say(app_, row, 0, dashes);
    output::kr_pr2(app_);
    app_.tables.select(area);
  }

  ui::App& app_;
  // Borrowed from app_.tables, and looked up again after packing and after a list.
  Table* tz_ = nullptr;
};

}  // namespace

void krevtz1(ui::App& app) {
  ui::ModuleScope scope(app, "krevtz1");
  // Runs however the screen is left, also by an exception, so a list broken off leaves no temp.idx
  // behind.
  ui::OnExit close([&] {
    ui::kr_close(app, "tz, Ctry");
    std::error_code ec;
    std::filesystem::remove(app.home / "temp.idx", ec);
  });
  app.tables.select(0);
  ui::kr_use(app, "..\\krevctry index ..\\krevctry, ..\\krevcn alias Ctry", "");
  app.tables.select(0);
  ui::open_direct(app, "..\\krevtz index ..\\krevtz alias tz", true);
  const std::filesystem::path mem = app.home / "krevtz.mem";
  if (std::filesystem::exists(mem)) mem_restore_adding(mem, app.vars);
  // Without a stored text all seven periods start undefined, and the rest of the code can count on
  // a text being there.
  if (!app.vars.get("tz_stcs").is_text()) app.vars.set("tz_stcs", std::string(84, ' '));
  TzScreen(app).run();
}

}  // namespace krev::reference
