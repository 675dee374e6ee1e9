/*
 * Finds what time it is at the other end of a phone or fax line and what to dial to reach it, and
 * keeps both on screen while the user moves between lines or changes settings. The free functions
 * at the top do the clock, zone and dial-string arithmetic without touching the app, apart from
 * the clock reading. PhoneScreen feeds them: run() reads the clock, finds the callee's country,
 * settles the calling-from country and number, then alternates pass(), which works out and draws
 * the current line, with menu(). The menu handlers change m_call, from_ or m_com, and the
 * following pass() picks the change up. The order matters, because formatting a line needs
 * callee_country_ and the zones need the formatted number.
 */
#include "names/phone_screen.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <optional>

#include "names/krevna0_na_screen.h"
#include "names/na_record.h"
#include "names/phone_formats.h"
#include "names/state_postcode.h"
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

namespace krev::names {

using table::Table;

ClockReading clock_now(const ui::App& app) {
  if (auto c = app.slots.get<PhoneClock>(); c && c->now) return c->now();
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return {Date::from_ymd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday), tm.tm_hour * 60 + tm.tm_min};
}

std::string clock_text(int minutes) {
  // The second modulo brings negative minutes into the day: -30 gives -30, then 1410, shown as
  // 11:30pm.
  minutes = ((minutes % 1440) + 1440) % 1440;
  const int hour = minutes / 60, min = minutes % 60;
  // Hours 0 and 12 both leave 0 and must show as 12; 845 minutes is hour 14, so "2:05pm".
  const int h12 = hour % 12 == 0 ? 12 : hour % 12;
  std::string mm = std::to_string(min);
  if (mm.size() < 2) mm = "0" + mm;
  return std::to_string(h12) + ":" + mm + (hour >= 12 ? "pm" : "am");
}

namespace {

// yymmdd as a date, the century from YEAR; blank when it is not a date.
Date yymmdd_date(const std::string& s, int year) {
  if (s.size() != 6) return Date();
  // std::stoi throws on text that is not a number, so a period holding letters has to leave here
  // as a blank date.
  for (char c : s)
    if (!is_digit(static_cast<unsigned char>(c))) return Date();
  const int yy = std::stoi(s.substr(0, 2)), mm = std::stoi(s.substr(2, 2)), dd = std::stoi(s.substr(4, 2));
  return Date::from_ymd(century_window(yy, year), mm, dd);
}

// Six minutes make a tenth, rounded to the nearest: 345 gives 57.5, then 58, shown as "5.8"; 600
// gives 100, shown as "10". Callers add the sign or the direction themselves.
std::string tenths(int minutes) {
  // Hours with one decimal, ".0" left off, without sign.
  const int t = static_cast<int>(std::lround(std::abs(minutes) / 6.0));
  std::string s = std::to_string(t / 10);
  if (t % 10) s += "." + std::to_string(t % 10);
  return s;
}

}  // namespace

bool summer_time_applies(const std::string& tz_stcs, const std::string& stc, Date day) {
  const std::string code = trim(stc);
  if (code.size() != 1 || code[0] < '1' || code[0] > '7' || day.blank()) return false;
  const size_t k = static_cast<size_t>(code[0] - '0');
  // Seven periods of 12 characters make 84, so the padding keeps substr in range for code 7 even
  // when the setting is short. Code 2 reads from offset 12.
  const std::string period = pad_right(tz_stcs, 84).substr(12 * k - 12, 12);
  // Both ends carry their own year, so a period may run over the new year: "141005150405" holds 2
  // December 2014, because its end is read as 5 April 2015.
  const Date from = yymmdd_date(period.substr(0, 6), day.year());
  const Date to = yymmdd_date(period.substr(6, 6), day.year());
  if (from.blank() || to.blank()) return false;
  return from <= day && day <= to;
}

int zone_minutes(const PhoneZone& zone, bool summer) {
  // Rounded and not cut, since a decimal hour times 60 can land just below the whole minute in
  // floating point.
  return static_cast<int>(std::lround(zone.gmt * 60)) + (summer ? 60 : 0);
}

ClockReading callee_time(ClockReading now, int from_minutes, int to_minutes) {
  // Taking off the caller's offset gives GMT, adding the callee's gives the local time there.
  // 20:00 at GMT to a zone 600 minutes ahead is 1200 + 600 = 1800, which the second loop turns
  // into 360, 6:00 the next day.
  ClockReading out{now.date, now.minutes - from_minutes + to_minutes};
  while (out.minutes < 0) {
    out.minutes += 1440;
    out.date = out.date - 1;
  }
  while (out.minutes >= 1440) {
    out.minutes -= 1440;
    out.date = out.date + 1;
  }
  return out;
}

bool call_warned(char kind, int minutes, int weekday) {
  const bool weekday_mf = weekday >= 2 && weekday <= 6;
  // Both ends belong to the hours: an N line is warned at 510 and 1050 but not at 509 or 1051 on a
  // weekday.
  const bool business = weekday_mf && minutes >= 510 && minutes <= 1050;
  const bool waking = minutes >= 420 && minutes <= 1350;
  if (kind == 'N' && business) return true;
  if (kind == 'D' && !business) return true;
  // An N line outside business hours falls through to this test, so it is still warned at 23:00. F
  // matches none of the three tests.
  if ((kind == 'A' || kind == 'D' || kind == 'N') && !waking) return true;
  return false;
}

std::string gmt_text(int minutes) { return std::string("GMT") + (minutes < 0 ? "-" : "+") + tenths(minutes); }

std::string difference_text(int minutes) {
  // The blank after "ahead." makes both endings eight characters long. The sign shows only as the
  // direction, since tenths() drops it.
  return "<" + std::string(6, '\xCD') + " " + tenths(minutes) + " hours" + (minutes < 0 ? " behind." : " ahead. ");
}

std::string area_code_of(const std::string& number) {
  const std::string n = ltrim(number);
  const size_t close = n.find(')');
  if (close == std::string::npos) return "";
  // The opening bracket is optional: "(20)7946-0000" and "20)7946-0000" both give "20".
  const size_t from = !n.empty() && n[0] == '(' ? 1 : 0;
  return n.substr(from, close - from);
}

namespace {

// Cuts the narrative off at the first pair of blanks: "(2)9876-5432  home" gives "(2)9876-5432".
// Trailing blanks go first, so padding is not taken for the separator.
std::string number_part(const std::string& formatted) {
  const std::string v = rtrim(formatted);
  const size_t at = v.find("  ");
  return trim(at == std::string::npos ? v : v.substr(0, at));
}

}  // namespace

std::string dial_string(const DialParts& p) {
  std::string prefix;
  // Drops the tone and pulse letters, dashes and blanks but keeps digits and the pause comma: "9,T
  // - " becomes "9,".
  for (char c : p.prefix)
    if (c != 'T' && c != 'P' && c != '-' && c != ' ') prefix += c;
  const std::string number = number_part(p.formatted);
  std::string out;
  // Areas are compared as a beginning: callee area "2" matches caller area "2" and also "20". A
  // caller without an area code matches no callee area, which leads to a trunk call unless the
  // trunk access is "na".
  const std::string callee_area = area_code_of(number), caller_area = area_code_of(p.caller_number);
  const std::string trunk = trim(p.trunkacc);
  if (p.overseas) {
    out = prefix + " " + trim(p.intacc) + " " + trim(p.idd) + " " + number;
  } else if (trunk != "na" && (callee_area.empty() || caller_area.compare(0, callee_area.size(), callee_area) != 0)) {
    // The area code stays in, so "0" and "(3)9123-4567" give "0(3)9123-4567"; pass() takes the
    // brackets out for display.
    out = prefix + " " + trunk + number;
  } else {
    const size_t close = number.find(')');
    out = prefix + " " + (close == std::string::npos ? number : number.substr(close + 1));
  }
  // Each branch puts a blank after the prefix, which would lead the string when the prefix is
  // empty.
  return ltrim(out);
}

namespace {

constexpr int kFromRow = 27;
// The CALLING line is drawn over the N&A screen's address row.
constexpr int kCallingRow = NaPlaces::addr_row;
constexpr int kDetailRow = 28;
// Columns 1 to 14 hold either the line's label or the callee's time, so draw_label() clears this
// width and pass() fills the time out to it.
constexpr int kLabelWidth = 14;

std::string text_of(const Table& t, const char* field) {
  const Value v = t.get(field);
  return v.is_text() ? v.text() : std::string();
}

// One country row copied out of the table, so it stays usable after the table has moved or closed.
// The same type serves both ends of the call.
struct Country {
  std::string ccode, cname, intacc, idd, trunkacc, areacode, localnum;
  DialFacts facts() const { return dial_facts(intacc, idd, trunkacc, areacode, localnum); }
};

// The row of CCODE in the country table (alias Ctry when open, else the home folder's).
std::optional<Country> country_of(ui::App& app, const std::string& ccode) {
  const std::string code = fit(ccode, 2);
  if (is_blank(code)) return std::nullopt;
  auto read = [&](Table& c) -> std::optional<Country> {
    // The code is compared again after the seek, and a deleted row counts as missing.
    if (!c.seek(Value(code)) || text_of(c, "ccode") != code || c.deleted()) return std::nullopt;
    return Country{code, rtrim(text_of(c, "cname")), trim(text_of(c, "intacc")), trim(text_of(c, "idd")),
                   trim(text_of(c, "trunkacc")), text_of(c, "areacode"), text_of(c, "localnum")};
  };
  try {
    if (Table* c = app.tables.find("Ctry")) {
      // The open country table is shared with other code, so its order and record are noted here
      // and put back once the row has been read through order 1.
      const long rec = c->recno();
      const int order = c->order();
      c->set_order(1);
      auto out = read(*c);
      c->set_order(order);
      c->go_to(static_cast<uint32_t>(rec));
      return out;
    }
    Table c(app.home / "krevctry.dbf", false, "Ctry_");
    c.open_index({app.home / "krevctry.idx", "ccode", false});
    return read(c);
  } catch (const table::TableError&) {
    // A table that cannot be opened or read gives the same answer as an unknown code, and the
    // callers report it as a missing country.
    return std::nullopt;
  }
}

// The trunk access of the format row of CCODE and KEY; the country's trunk prefix for a blank one.
std::string trunk_of_format(ui::App& app, const Country& country, const std::string& key) {
  std::string trunk;
  try {
    Table co(app.home / "kr_comms.dbf", false, "Co_");
    co.open_index({app.home / "kr_comms.idx", "ccode + c_key", false});
    // The key must have the widths of the index expression: two characters of country code and
    // twelve of format key.
    const std::string whole = fit(country.ccode, 2) + fit(key, 12);
    if (co.seek(Value(whole)))
      for (; !co.eof() && co.current_key() == whole; co.skip())
        if (!co.deleted()) {
          // The first undeleted row of the key decides. If its trunk access is blank the search
          // ends all the same and the country's own trunk prefix is used.
          trunk = trim(text_of(co, "trunkacc"));
          break;
        }
  } catch (const table::TableError&) {
  }
  return trunk.empty() ? country.trunkacc : trunk;
}

// Lines whose first letter is another one, such as E for an e-mail address, are passed over when
// the cursor moves.
bool is_phone_kind(char k) { return k == 'A' || k == 'N' || k == 'D' || k == 'F'; }

// Holds the state of one visit to the screen. The current line, its formatted text and the zones
// of both ends are fields because pass() sets them and the menu handlers use them afterwards.
class PhoneScreen {
 public:
  explicit PhoneScreen(ui::App& app) : app_(app), v_(app.vars) {}

  void run() {
    // Read once per visit: the times stay as they were at opening however long the screen is up,
    // and both ends are worked out from the same instant.
    now_ = clock_now(app_);
    const std::string ccode = v_.text("mccode");
    callee_country_ = country_of(app_, ccode);
    if (!callee_country_) {
      ui::krevmsg(app_, "*The country code " + trim(ccode) + " is not in the country table.  Any ^k^e^y",
                  NaPlaces::menu_row, 1, NaPlaces::cols - 1);
      return;
    }
    const std::string first = v_.text("mcomm1");
    // Needs callee_country_, which format_line() reads without a check, so the country test has to
    // come first.
    if (first.empty() || !is_phone_kind(first[0]) || !format_line(1)) {
      ui::ring_bell(app_);
      return;
    }
    load_summer_periods();
    if (!settle_calling_from()) return;
    line_ = 0;
    step_ = 1;
    for (;;) {
      pass();
      const std::string opt = menu();
      if (opt == "X") break;
      // An option other than an arrow keeps the cursor where it is, while the next pass() still
      // works everything out again from the changed settings.
      step_ = 0;
      if (opt == std::string(1, ui::glyph::kDown)) step_ = 1;
      else if (opt == std::string(1, ui::glyph::kUp)) step_ = -1;
      else if (opt == "D") ui::kr_pop_m(app_, "Dialing will be reintroduced in a later release of Krev.  Sorry!");
      else if (opt == "T") zone_details();
      else if (opt == ":") change_calling_from();
      else if (opt == "P") change_prefix();
      else if (opt == "C") change_com();
    }
  }

 private:
  ui::App& app_;
  Vars& v_;
  ClockReading now_;
  std::optional<Country> callee_country_;
  Country from_;
  std::string tz_stcs_;
  // step_ is 1 for down, -1 for up and 0 to stay. previous_ is the line whose label the last
  // pass() replaced by a time, 0 before the first pass.
  int line_ = 0, step_ = 1, previous_ = 0;
  std::string formatted_, key_;  // of the current line
  PhoneZone from_zone_, to_zone_;
  bool from_summer_ = false, to_summer_ = false;

  // Padded to the full 36 characters, so cutting out fixed positions stays in range even for a
  // short or empty setting.
  std::string call() const { return pad_right(v_.text("m_call"), 36); }

  // Formats line N for the N&A's country; keeps the value and the format's key.
  bool format_line(int n) {
    const std::string line = v_.text("mcomm" + std::to_string(n));
    if (line.empty() || !is_phone_kind(line[0])) return false;
    const PhoneResult r = kr_comm1_result(app_, callee_country_->ccode, line.substr(1));
    if (r.outcome != PhoneOutcome::formatted) return false;
    // Set only on success: a line that does not format leaves the values of the last one that did.
    formatted_ = r.value;
    key_ = r.key;
    return true;
  }

  void load_summer_periods() {
    Vars mem;
    try {
      // A missing or unreadable settings file is not reported; the screen opens without it.
      if (std::filesystem::exists(app_.home / "krevtz.mem")) mem_restore(app_.home / "krevtz.mem", mem);
    } catch (...) {
    }
    tz_stcs_ = mem.text("tz_stcs");
  }

  // Opening steps 3 to 5: the calling-from country, the older form converted, m_call rewritten.
  bool settle_calling_from() {
    const std::string old = v_.text("m_call");
    std::optional<Country> c = country_of(app_, old.substr(0, std::min<size_t>(2, old.size())));
    // An unknown or blank calling-from country falls back to Australia, and the screen is given up
    // only if that row cannot be found either.
    if (!c) c = country_of(app_, "AU");
    if (!c) {
      ui::krevmsg(app_, "*The calling-from country is not in the country table.  Any ^k^e^y", NaPlaces::menu_row, 1,
                  NaPlaces::cols - 1);
      return false;
    }
    from_ = *c;
    std::string number = call().substr(16, 20);
    // The length alone tells the older form. It has no number at 17 to 36, so one is built from
    // its area code.
    if (old.size() == 16) {
      std::string area = ltrim(old.substr(2, 4));
      area = rtrim(area);
      // Removes the trunk prefix as often as it leads the area code: "02" with trunk "0" becomes
      // "2". The test for an empty trunk is needed, as the loop would otherwise erase nothing and
      // not end.
      const std::string trunk = from_.trunkacc;
      while (!trunk.empty() && trunk != "na" && area.compare(0, trunk.size(), trunk) == 0 && !area.empty())
        area.erase(0, trunk.size());
      const int longest = from_.facts().longest();
      std::string formatted;
      // The old setting has no full number, so the area code is lengthened with "1" until the
      // country's format accepts it: "2" grows to "211111111" and becomes "(2)1111-1111". The
      // country's longest number, or 20 digits, ends the attempts, and the unformatted digits are
      // then kept.
      for (;;) {
        const PhoneResult r = kr_comm1_result(app_, from_.ccode, area);
        if (r.outcome == PhoneOutcome::formatted) {
          formatted = number_part(r.value);
          break;
        }
        if (static_cast<int>(area.size()) >= longest || area.size() >= 20) break;
        area += "1";
      }
      number = formatted.empty() ? area : formatted;
    }
    // 2 + 4 + 6 + 4 + 20 characters make the 36. Only the prefix is carried over as it was; the
    // access code comes fresh from the country table at each opening.
    v_.set("m_call", from_.ccode + "    " + call().substr(6, 6) + fit(from_.intacc, 4) + fit(number, 20));
    return true;
  }

  std::string caller_number() const { return rtrim(call().substr(16, 20)); }

  void say(int row, int col, const std::string& s, screen::Attr a) { app_.scr.say(row, col, s, a); }

  void draw_label(int n) {
    const int row = NaPlaces::comm_row + n - 1;
    app_.scr.clear_rect(row, 1, row, kLabelWidth, ui::colours::nor(app_));
    const std::string label = n == 1 ? std::string("ANDFEPGC comm1") : std::to_string(n);
    // Right-aligned, so the label ends at label_right whatever its length.
    say(row, NaPlaces::label_right + 1 - static_cast<int>(label.size()), label, ui::colours::hdg(app_));
  }

  void draw_line(int n) {
    const int row = NaPlaces::comm_row + n - 1;
    const std::string line = v_.text("mcomm" + std::to_string(n));
    app_.scr.clear_rect(row, NaPlaces::kind_col, row, NaPlaces::kind_col + kCommWidth, ui::colours::nor(app_));
    if (line.empty() || line[0] == ' ') return;
    say(row, NaPlaces::kind_col, line.substr(0, 1), ui::colours::hdg(app_));
    say(row, NaPlaces::kind_col + 2, fit(line.substr(1), kCommWidth - 1), ui::colours::nor(app_));
  }

  std::string dow3(Date d) const { return d.weekday_name().substr(0, 3); }

  // The zone at the nearest key to KEY in the time-zone table; APPLIES tells whether the zone's
  // country code and number start begin KEY.
  struct Found {
    std::optional<PhoneZone> zone;
    bool applies = false;
  };

  // Copies the fields out, because with_zones() may close the table before the zone is used. An
  // offset that is not a number counts as 0.
  static PhoneZone zone_here(const Table& t) {
    const Value g = t.get("tz_gmt");
    return {text_of(t, "tz_ccode"), text_of(t, "tz_ac1"), text_of(t, "tz_state"), g.is_number() ? g.number() : 0,
            text_of(t, "tz_stc")};
  }

  // Runs F with the time-zone table selected in key order (opened from the home folder when the
  // N&A screen has not opened it), the selected work area put back afterwards.
  template <class F>
  void with_zones(F f) {
    const int area = app_.tables.selected();
    // Registered before the early returns, so the caller's work area comes back on those paths
    // too.
    ui::OnExit back([&] { app_.tables.select(area); });
    Table* tz = app_.tables.find("tz");
    bool opened = false;
    if (!tz) {
      // Without the table F is not run at all, so callers must give their results a usable
      // starting value.
      if (!std::filesystem::exists(app_.home / "krevtz.dbf")) return;
      app_.tables.select(0);
      ui::open_direct(app_, "..\\krevtz index ..\\krevtz alias tz", false);
      tz = app_.tables.find("tz");
      opened = true;
    }
    if (!tz) return;
    app_.tables.select("tz");
    tz->set_order(1);
    f(*tz);
    // Closed only when it was opened here; a table the N&A screen had open stays open.
    if (opened) ui::kr_close(app_, "tz");
  }

  Found nearest(const std::string& key) {
    Found out;
    with_zones([&](Table& tz) {
      if (tz.reccount() == 0) return;
      std::string k = key;
      ui::kr_fnd(app_, "", k);
      if (tz.eof()) return;
      out.zone = zone_here(tz);
      // A zone with number start 2 gives "AU2", which begins the key "AU2987". A zone without a
      // number start gives just its country code and so applies to any number of that country.
      const std::string start = fit(out.zone->ccode, 2) + trim(out.zone->ac1);
      out.applies = key.compare(0, start.size(), start) == 0;
    });
    return out;
  }

  static std::string digits_of(const std::string& s) {
    std::string d;
    for (char c : s)
      if (is_digit(static_cast<unsigned char>(c))) d += c;
    return d;
  }

  void find_zones() {
    // The calling-from zone.
    std::string start;
    // Without brackets and dashes the number lines up with the index: "(20)7946-0000" gives "2079"
    // as its first four characters.
    for (char c : caller_number())
      if (c != '(' && c != ')' && c != '-') start += c;
    // The nearest zone is taken as it is, without looking at applies; the callee's end is
    // stricter.
    Found f = nearest(from_.ccode + start.substr(0, std::min<size_t>(4, start.size())));
    // With no zone row to be had, the end is treated as on GMT without summer time.
    from_zone_ = f.zone.value_or(PhoneZone{from_.ccode, "", "", 0, ""});
    from_summer_ = summer_time_applies(tz_stcs_, from_zone_.stc, now_.date);

    // The callee's zone: by number start, else by state, else by country.
    const std::string ccode = callee_country_->ccode;
    const std::string key = ccode + digits_of(number_part(formatted_)).substr(0, 4);
    Found c = nearest(key);
    if (!c.zone || !c.applies) {
      const std::array<std::string, 4> addr = {v_.text("maddr1"), v_.text("maddr2"), v_.text("maddr3"),
                                               v_.text("maddr4")};
      // The state is read from the address lines and postcode, in capitals for the comparison with
      // tz_state.
      const std::string state = upper(trim(parse_at_line(addr, v_.text("mpcode"), false).state));
      std::optional<PhoneZone> by_state, by_country;
      bool none = false;
      with_zones([&](Table& tz) {
        if (tz.seek(Value(ccode)))
          for (; !tz.eof() && text_of(tz, "tz_ccode") == ccode; tz.skip()) {
            if (tz.deleted()) continue;
            // The row's state need only begin with the address's state, so a blank state accepts
            // the country's first undeleted row.
            if (trim(text_of(tz, "tz_state")).compare(0, state.size(), state) == 0) {
              by_state = zone_here(tz);
              break;
            }
          }
        if (by_state) return;
        std::string k = ccode;
        ui::kr_fnd(app_, "*", k);
        if (!tz.eof() && text_of(tz, "tz_ccode") == ccode) {
          by_country = zone_here(tz);
          return;
        }
        // No row of this country was found, so the table's first row stands in and the bell tells
        // the user that the time shown is not the callee's own zone.
        none = true;
        tz.go_top();
        if (!tz.eof()) by_country = zone_here(tz);
      });
      if (none || (!by_state && !by_country)) ui::ring_bell(app_);
      c.zone = by_state ? by_state : by_country;
    }
    to_zone_ = c.zone.value_or(PhoneZone{ccode, "", "", 0, ""});
    to_summer_ = summer_time_applies(tz_stcs_, to_zone_.stc, now_.date);
  }

  void pass() {
    const screen::Attr nor = ui::colours::nor(app_), hdg = ui::colours::hdg(app_);
    // The FROM line.
    std::string number;
    for (char c : trim(caller_number())) {
      number += c;
      if (c == ')') number += ' ';
    }
    app_.scr.clear_rect(kFromRow, 0, kFromRow, NaPlaces::cols - 1, hdg);
    say(kFromRow, 0,
        fit(" FROM:  " + from_.cname + "  +" + from_.idd + " " + number + "  where it's " + dow3(now_.date) + " " +
                clock_text(now_.minutes),
            NaPlaces::cols),
        hdg);

    // The time drawn over the label on the last pass gives way to the label again before the
    // cursor moves on.
    if (previous_) {
      draw_label(previous_);
      draw_line(previous_);
    }

    // Move to the next phone or fax line that formats.
    if (step_ != 0 || line_ == 0) {
      const int dir = step_ == 0 ? 1 : step_;
      int n = line_;
      // Wraps at both ends and tries at most kCommLines lines, which brings it back to the
      // starting line when no other formats.
      for (int tries = 0; tries < kCommLines; ++tries) {
        n = n + dir;
        if (n > kCommLines) n = 1;
        if (n < 1) n = kCommLines;
        if (format_line(n)) break;
      }
      line_ = n;
    }
    if (!format_line(line_)) format_line(line_ = 1);
    previous_ = line_;

    // A changed layout goes into the buffer and the record.
    const std::string var = "mcomm" + std::to_string(line_);
    const std::string stored = v_.text(var);
    const std::string value = stored.substr(0, 1) + formatted_;
    // Compared without trailing blanks, so a mere difference in padding writes nothing. "A02 9876
    // 5432" differs from "A(2)9876-5432" and is replaced in the buffer and the record.
    if (rtrim(value) != rtrim(stored)) {
      v_.set(var, fit(value, kCommWidth));
      if (Table* na = app_.tables.find("Na"); na && !na->eof())
        na->replace("comm" + std::to_string(line_), Value(fit(value, kCommWidth)));
      draw_line(line_);
    }

    DialParts parts;
    parts.prefix = call().substr(6, 6);
    parts.intacc = from_.intacc;
    parts.idd = callee_country_->idd;
    parts.formatted = formatted_;
    // key_ belongs to the format that laid out this line, so it must come from the format_line()
    // call above.
    parts.trunkacc = trunk_of_format(app_, *callee_country_, key_);
    parts.caller_number = caller_number();
    parts.overseas = callee_country_->ccode != from_.ccode;
    std::string dial;
    for (char c : dial_string(parts)) {
      // Brackets are for reading, not dialling: "0(3)9123-4567" is shown as "03 9123-4567".
      if (c == '(') continue;
      dial += c == ')' ? ' ' : c;
    }

    // Uses formatted_ and fills the zones and summer flags that the next lines, and later
    // zone_details(), read.
    find_zones();
    const int from_min = zone_minutes(from_zone_, from_summer_), to_min = zone_minutes(to_zone_, to_summer_);
    const ClockReading callee = callee_time(now_, from_min, to_min);
    const std::string when = dow3(callee.date) + " " + clock_text(callee.minutes);
    const bool warned = call_warned(stored[0], callee.minutes, callee.date.weekday());
    const int row = NaPlaces::comm_row + line_ - 1;
    // Dots fill the label's width: "Wed 6:00am" has ten characters and gets four in front.
    std::string shown = when.size() >= kLabelWidth ? when : std::string(kLabelWidth - when.size(), '.') + when;
    say(row, 1, shown, warned ? ui::colours::fls(app_) : nor);

    app_.scr.clear_rect(kCallingRow, 0, kCallingRow, NaPlaces::cols - 1, hdg);
    say(kCallingRow, 0,
        fit(" CALLING:  " + callee_country_->cname + "  " + dial + "  where it's " + when, NaPlaces::cols), hdg);
  }

  std::string menu() {
    const std::string msg = std::string("^") + ui::glyph::kDown + " ^" + ui::glyph::kUp +
                            "  ^Dial  FROM^:  ^Prefix  ^Time  ^COM" + fit(v_.text("m_com"), 1) + "  e~Xit";
    v_.set("m_prv_msg", std::string());
    ui::krevmsg(app_, msg, NaPlaces::menu_row, 1, NaPlaces::cols - 1);
    std::string opt = v_.text("m_opt");
    // Escape and an empty choice both count as Exit, so run() has a single way out of its loop.
    if (app_.kb.last_key() == keys::kEsc || opt.empty() || opt == " ") opt = "X";
    return opt;
  }

  std::string zone_line(const PhoneZone& z, bool summer) {
    // "na" means the zone has no summer-time code, "OFF" that it has one but is outside its
    // period. The offset printed beside it already includes the summer hour.
    const std::string st = is_blank(z.stc) ? "na" : summer ? "ON" : "OFF";
    return " " + fit(z.ccode, 2) + " " + fit(z.ac1, 4) + "  " + fit(gmt_text(zone_minutes(z, summer)), 8) +
           "  SummerTime " + fit(st, 3);
  }

  void zone_details() {
    const screen::Attr hdg = ui::colours::hdg(app_);
    const int from_min = zone_minutes(from_zone_, from_summer_), to_min = zone_minutes(to_zone_, to_summer_);
    app_.scr.clear_rect(kDetailRow, 0, kDetailRow + 1, NaPlaces::cols - 1, hdg);
    // Callee minus caller, so a positive difference reads as ahead of the user.
    say(kDetailRow, 0, zone_line(to_zone_, to_summer_) + "  " + difference_text(to_min - from_min), hdg);
    say(kDetailRow + 1, 0, zone_line(from_zone_, from_summer_), hdg);
    ui::kr_mnu(app_, kDetailRow + 2, 0, "", "0", " Any key", NaPlaces::cols - 1);
    app_.scr.clear_rect(kDetailRow, 0, kDetailRow + 2, NaPlaces::cols - 1, ui::colours::nor(app_));
  }

  void message(const std::string& text) {
    app_.scr.clear_rect(NaPlaces::menu_row, 0, NaPlaces::menu_row, NaPlaces::cols - 1, ui::colours::hdg(app_));
    say(NaPlaces::menu_row, 1, text, ui::colours::hdg(app_));
  }

  void change_calling_from() {
    const std::string question = "Please enter Country (ccode) you are calling from, eg. US IT UK AU";
    message(question);
    // Edited as a copy: from_ and m_call change only after both questions have been answered, so
    // Escape at either leaves the old setting whole.
    std::string cc = from_.ccode;
    {
      ui::Form form(app_);
      form.text(NaPlaces::menu_row, 2 + static_cast<double>(question.size()), cc, 2).capitals().name("m_ccode");
      if (form.read() == ui::ReadEnd::escape) return;
    }
    const std::optional<Country> c = country_of(app_, cc);
    if (!c || trim(cc).size() != 2) {
      ui::ring_bell(app_);
      return;
    }
    const std::string ask = std::string(18, ' ') + "Please enter the Phone number you are calling from.";
    message(ask);
    std::string number = pad_right(caller_number(), 20);
    {
      ui::Form form(app_);
      form.text(NaPlaces::menu_row, 2 + static_cast<double>(ask.size()), number, 20)
          .name("m_phone")
          .check([&]() -> ui::Verdict {
            // A blank number passes the check so the user can leave the field, and is refused with
            // a bell after the form.
            if (ui::check_exempt(app_) || is_blank(number)) return true;
            // Laid out by the country just entered, not by from_, which still holds the old one.
            const PhoneResult r = kr_comm1_result(app_, c->ccode, number);
            if (r.outcome != PhoneOutcome::formatted) return false;
            number = pad_right(number_part(r.value), 20);
            return true;
          })
          .error("Either modify/<Esc> or <F2> to review Phone/Fax formats");
      if (form.read() == ui::ReadEnd::escape) return;
    }
    if (is_blank(number)) {
      ui::ring_bell(app_);
      return;
    }
    // from_ and m_call must change together: pass() takes the country and codes from the one and
    // the number and prefix from the other. Characters 3 to 12, with the prefix, are kept.
    from_ = *c;
    v_.set("m_call", c->ccode + call().substr(2, 10) + fit(c->intacc, 4) + fit(trim(number), 20));
  }

  void change_prefix() {
    const std::string question = "    Enter dialing prefix - \"P\" for Pulse, \"T\" for Tone, \",\" for pause";
    message(question);
    std::string prefix = call().substr(6, 6);
    ui::Form form(app_);
    form.text(NaPlaces::menu_row, 2 + static_cast<double>(question.size()), prefix, 6).capitals().name("m_prefix");
    if (form.read() == ui::ReadEnd::escape) return;
    const std::string t = trim(prefix);
    // A blank inside the prefix or a "." is refused and the old prefix stays; blanks around it
    // were trimmed before.
    if (t.find(' ') != std::string::npos || t.find('.') != std::string::npos) {
      ui::ring_bell(app_);
      return;
    }
    const std::string c = call();
    v_.set("m_call", c.substr(0, 6) + fit(t, 6) + c.substr(12));
  }

  void change_com() {
    const std::string question = "COM    Enter 1-4, the COM port where your modem is";
    message(question);
    std::string com = fit(v_.text("m_com"), 1);
    const std::string old = com;
    ui::Form form(app_);
    // Column 5 falls in the gap the question leaves after "COM", so the digit is typed right
    // beside the word.
    form.text(NaPlaces::menu_row, 5, com, 1).name("m_com").check([&] {
      return ui::kr_valid(app_, com >= "1" && com <= "4");
    });
    form.read();
    // How the form ended does not matter here: the value itself is tested, and one outside 1 to 4,
    // as when "7" is left with Escape, gives way to the old port.
    v_.set("m_com", com >= "1" && com <= "4" && com.size() == 1 ? com : old);
  }
};

}  // namespace

void krevnaa(ui::App& app) {
  ui::ModuleScope scope(app, "krevnaa");
  if (!app.tables.find("Na")) return;
  PhoneScreen(app).run();
  // The N&A screen goes on with its own table, so it is selected again however the visit ended,
  // short of an exception.
  app.tables.select("Na");
}

}  // namespace krev::names
