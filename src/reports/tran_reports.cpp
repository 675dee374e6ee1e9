/*
 * Prints three reports of the TRANs in work area 1: a five-line block per TRAN, one main line per
 * TRAN, and sub-totals by a typed key. A run starts the print file with kr_pr1, reads its
 * definition, opens the tables it looks things up in, walks the TRANs in their current order, adds
 * a trailer and ends with kr_pr2. The shared run.row is the last row used; the page tests compare
 * it with run.lns before a head is printed. A group closes when the next record differs, so the
 * order of the TRANs decides the groups, and the last one is closed after the loop.
 */
#include "reports/tran_reports.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <tuple>

#include "names/cf_table.h"
#include "names/full_name.h"
#include "names/na_table.h"
#include "names/name_tables.h"
#include "output/print_files.h"
#include "platform/table/table.h"
#include "platform/value/date_forms.h"
#include "platform/value/text.h"
#include "reports/report_frame.h"
#include "transactions/krev70a_tran_screen.h"
#include "transactions/records.h"
#include "transactions/tran_table.h"
#include "ui/draw.h"
#include "ui/tables.h"

namespace krev::reports {

namespace {

// A run of N horizontal-line characters (the print file's own character set).
std::string lines_of(size_t n) { return std::string(n, '\xC4'); }

// An amount whose reading throws a TableError counts as 0, so it drops out of the sums and the
// report goes on.
Cents cents_or_zero(const table::Table& t, const std::string& field) {
  try {
    return transactions::field_cents(t, field);
  } catch (const table::TableError&) {
    return 0;
  }
}

// A period that is not a number becomes 0, which monthly_rate and rate_column take as no period at
// all.
int per_of(const table::Table& t) {
  const Value p = t.get("per");
  return p.is_number() ? static_cast<int>(p.number()) : 0;
}

// The cut of TEXT at or before 49 characters after the last of MARKS; npos when none.
size_t cut_at(const std::string& text, const std::string& marks) {
  // Positions 0 to 48 are looked at from the right, and the result is a length that includes the
  // mark, so a part has 1 to 49 characters. The decrement inside the loop test lets the unsigned
  // index stop at 0, also for an empty text.
  const size_t window = std::min<size_t>(49, text.size());
  for (size_t i = window; i-- > 0;)
    if (marks.find(text[i]) != std::string::npos) return i + 1;
  return std::string::npos;
}

}  // namespace

std::optional<LastPayment> last_payment_of(const std::vector<PaymentLine>& lines, const std::string& stat_yymd) {
  const std::string stat = trim(stat_yymd);
  std::optional<LastPayment> last;
  for (const PaymentLine& l : lines) {
    if (l.deleted || (l.eff != 'R' && l.eff != 'L')) continue;
    // A line without a date never counts; a blank stat date means no upper limit.
    if (trim(l.yymd).empty() || (!stat.empty() && l.yymd > stat)) continue;
    // A later date starts again from 0, because the next statement adds this same line. Starting
    // with its amount would count it twice.
    if (!last || l.yymd > last->yymd) last = LastPayment{0, l.yymd, l.via};
    if (l.yymd == last->yymd) last->amount += l.amt;
  }
  return last;
}

// Collects the payments of one member and category and leaves the choice to last_payment_of. PA
// must be in an order that keeps equal mcode and cat together, since reading stops at the first
// record that differs. PA is left on another record, but its hide-deleted setting is put back.
std::optional<LastPayment> last_payment(table::Table& pa, const std::string& mcode, const std::string& cat,
                                        const std::string& stat_yymd) {
  std::vector<PaymentLine> lines;
  const bool hid = pa.hide_deleted();
  pa.set_hide_deleted(false);
  // A failed seek may still leave the table on a record; the comparison in the loop then decides
  // whether it belongs here.
  if (pa.seek(Value(mcode + cat), true) || !pa.eof()) {
    for (; !pa.eof(); pa.skip()) {
      if (pa.get("mcode").text() != mcode || pa.get("cat").text() != cat) break;
      const std::string eff = pa.get("eff").text();
      // An empty eff becomes a blank, which is neither R nor L, so last_payment_of passes over the
      // line.
      lines.push_back({pa.get("yymd").text(), eff.empty() ? ' ' : eff[0], cents_or_zero(pa, "amt"),
                       pa.get("via").text(), pa.deleted()});
    }
  }
  pa.set_hide_deleted(hid);
  return last_payment_of(lines, stat_yymd);
}

// Spreads a rate over the PER months it covers, rounded to the nearest cent with halves away from
// zero: 1000 cents for 6 months give (1000 + 3) / 6 = 167. Without a period there is no monthly
// rate, and the early return also avoids a division by zero.
Cents monthly_rate(Cents rate, int per) {
  if (per == 0) return 0;
  const Cents half = per / 2;
  // Integer division cuts towards zero, so a negative rate is rounded as a positive one and
  // negated: -1000 over 6 gives -167, where (-1000 + 3) / 6 would give -166.
  return rate >= 0 ? (rate + half) / per : -((-rate + half) / per);
}

// The column is 11 characters wide, from 97 up to the tot_due column at 108 in krevrp61; the two
// words are padded to that width. A rate other than zero with a period outside 1, 3, 6 and 12 ends
// in a slash and a blank.
std::string rate_column(Cents rate, int per) {
  if (rate == 0) return per == 0 ? "      AdHoc" : "    deleted";
  char letter = ' ';
  switch (per) {
    case 1: letter = 'm'; break;
    case 3: letter = 'q'; break;
    case 6: letter = 'h'; break;
    case 12: letter = 'y'; break;
    default: break;
  }
  return transactions::amount_picture(rate, "99,999.99") + "/" + letter;
}

// Breaks a text into parts for columns 8 to 56, which leaves a blank before the category at 58. A
// text of 60 characters with commas at positions 20 and 40 and a blank after the second is cut
// after 41 characters, and the remaining 18 form the second part. An empty text gives no parts.
std::vector<std::string> text_parts(const std::string& text) {
  std::vector<std::string> parts;
  std::string rest = text;
  bool first = true;
  while (!rest.empty()) {
    if (rest.size() <= 48) {
      parts.push_back(rest);
      break;
    }
    size_t cut = cut_at(rest, ",");
    // Commas come first. The full stop is tried from the second part on, so the first part, which
    // begins with the name, does not break at one.
    if (cut == std::string::npos && !first) cut = cut_at(rest, ".");
    if (cut == std::string::npos) cut = cut_at(rest, " ");
    // With no mark in reach the text is cut at 49 characters. The cut is thus at least 1, so the
    // rest gets shorter with each pass and the loop ends.
    if (cut == std::string::npos) cut = std::min<size_t>(49, rest.size());
    parts.push_back(rest.substr(0, cut));
    rest = rest.substr(cut);
    // Blanks after the cut would indent the next part; a rest of blanks alone becomes empty and
    // ends the loop.
    const size_t lead = rest.find_first_not_of(' ');
    rest = lead == std::string::npos ? "" : rest.substr(lead);
    first = false;
  }
  return parts;
}

namespace {

// The defaults describe a failed lookup, so an early return of member_text has just the text to
// set and keeps the star.
struct Member {
  bool found = false;  // a main record with aok Y or N
  bool mark = true;    // no record with aok Y
  std::string text;
};

// Joins what the one-line report says of a member: name, country, comm lines, patron and cc_dd,
// separated by commas. A missing table, a missing record and a status other than Y, N or D all
// give the same text.
Member member_text(ui::App& app, table::Table* na, const table::Table& tr, const std::string& homes) {
  Member m;
  const std::string mcode = tr.get("mcode").text();
  // The table pointer is tested before it is used, and the record reached must carry the very code
  // sought, whatever the seek reports.
  if (!na || !na->seek(Value(mcode), true) || na->eof() || na->get("mcode").text() != mcode) {
    m.text = "No N&A record";
    return m;
  }
  const std::string aok = na->get("aok").text();
  m.mark = aok != "Y";
  if (aok == "D") {
    m.text = "Deleted N&A record";
    return m;
  }
  if (aok != "Y" && aok != "N") {
    m.text = "No N&A record";
    return m;
  }
  m.found = true;
  std::string t = rtrim(names::kr_grt2(names::name_tables(app).noise, na->get("mcode").text(),
                                       na->get("name").text(), na->get("addr1").text()));
  // The country is left out for a TRAN whose code is in the comma-separated list HOMES. Entries
  // are trimmed before they are compared, so "A, B" matches both A and B; an empty code matches
  // none.
  const std::string ccode = rtrim(tr.get("ccode").text());
  bool home = false;
  for (size_t at = 0; !ccode.empty();) {
    const size_t comma = homes.find(',', at);
    if (trim(homes.substr(at, comma == std::string::npos ? std::string::npos : comma - at)) == ccode) home = true;
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  if (!home) {
    if (const auto c = names::find_country(app, tr.get("ccode").text())) t += ", " + trim(c->second);
  }
  // A comm line is taken when its first character after trimming is one of the letters of the
  // legend: Any, Night, Day-time, Fax, Email, Person, Greeting, Comments.
  for (int i = 1; i <= 7; ++i) {
    const std::string line = trim(na->get("comm" + std::to_string(i)).text());
    if (!line.empty() && std::string("ANDFEPGC").find(line[0]) != std::string::npos) t += ", " + line;
  }
  const std::string patron = tr.get("patron").text();
  // The patron is named when it is someone other than the member, compared without the padding.
  if (trim(patron) != trim(mcode) && !trim(patron).empty()) t += ", " + trim(patron);
  const std::string cc_dd = trim(tr.get("cc_dd").text());
  if (!cc_dd.empty()) t += ", " + cc_dd;
  m.text = t;
  return m;
}

// Printed at column 8, the text may have 63 characters before it would run into the amount at
// column 71, so the dots are cut there.
std::string count_text(const std::string& lead, long n, const std::string& dots) {
  std::string s = lead + std::to_string(n) + " " + dots;
  return s.substr(0, std::min<size_t>(63, s.size()));
}

}  // namespace

// Returns exactly five lines, with the last records in the table's order at the bottom. Seven
// payments give the last five; three give two placeholders and then the three. Deleted payments
// appear if the caller has switched hiding off, as krevrp60 does.
std::vector<std::string> latest_lines(table::Table& pa, const std::string& mcode, const std::string& cat,
                                      const Vars& vars) {
  std::vector<std::string> all;
  pa.seek(Value(mcode + cat), true);
  for (; !pa.eof(); pa.skip()) {
    if (pa.get("mcode").text() != mcode || pa.get("cat").text() != cat) break;
    // Date, amount, eff, ind and sub fill 28 characters, and a blank and a six-character via make
    // 35. The placeholder below has the same width, so a change to one needs the other.
    std::string l = pad_right(kr_dmmmy(vars, pa.get("yymd")), 7);
    l += transactions::amount_picture(cents_or_zero(pa, "amt"), "9999,999.99");
    l += " " + fit(pa.get("eff").text(), 1) + " " + fit(pa.get("ind").text(), 1) + " " + fit(pa.get("sub").text(), 5);
    const std::string via = pa.get("via").text();
    // The deletion note takes the place of the via, which is otherwise shown when it differs from
    // the member's own code.
    if (pa.deleted()) l += " (del)";
    else if (via != mcode) l += " " + via;
    all.push_back(rtrim(l));
  }
  const std::string placeholder = lines_of(7) + " " + lines_of(10) + " " + lines_of(1) + " " + lines_of(1) + " " +
                                  lines_of(5) + " " + lines_of(6);
  std::vector<std::string> five;
  const size_t from = all.size() > 5 ? all.size() - 5 : 0;
  for (size_t i = all.size() - from; i < 5; ++i) five.push_back(placeholder);
  for (size_t i = from; i < all.size(); ++i) five.push_back(all[i]);
  return five;
}

namespace {

// Holds copies of the fields, so looking up the patron afterwards moves the table without changing
// what was found for the member. COMMS has seven entries.
struct NaFound {
  std::string aok, name;
  std::vector<std::string> comms;
};

// The first N&A record of MCODE (an alias record included), or nullopt.
std::optional<NaFound> find_na(table::Table* na, const std::string& mcode) {
  if (!na || trim(mcode).empty()) return std::nullopt;
  // The code is brought to six characters first, as both the seek and the comparison with the
  // record use that form.
  const std::string code = fit(mcode, 6);
  if (!na->seek(Value(code), true) || na->eof() || na->get("mcode").text() != code) return std::nullopt;
  NaFound f{na->get("aok").text(), na->get("name").text(), {}};
  for (int i = 1; i <= 7; ++i) f.comms.push_back(na->get("comm" + std::to_string(i)).text());
  return f;
}

// Gives the table already open under ALIAS, or opens it when its file is in the current folder;
// the result is null when there is neither, and callers test for that. The selected work area is
// restored, since the reports read their TRANs through it.
table::Table* open_shared(ui::App& app, const std::string& alias, const std::string& file, const std::string& text) {
  table::Table* t = app.tables.find(alias);
  if (!t && std::filesystem::exists(app.cwd / file)) {
    const int area = app.tables.selected();
    app.tables.select(0);
    ui::kr_use(app, text, "");
    t = app.tables.current();
    app.tables.select(area);
  }
  return t;
}

}  // namespace

void krevrp60(ui::App& app) {
  const std::string name = "TRANs five-line report";
  ui::kr_clear(app);
  ui::kr_stit(app, 0, name);
  output::kr_pr1(app, "C", name);
  const ReportDefinition def = krevrp99(app, "NOR");
  table::Table* pa = open_shared(app, "Pa", "krevpa.dbf", transactions::kPaOpenText);
  // Deleted payments must be visible for latest_lines to mark them as such.
  if (pa) pa->set_hide_deleted(false);
  table::Table* na = open_shared(app, "Na", "krevN&A.dbf", names::kNaOpenText);
  if (na) na->set_order(1);
  app.tables.select(1);
  const std::string cats = app.vars.text("m_cats");
  ReportRun run(app);
  Groups groups(def.msub);
  auto head = [&]() {
    page_head_first_row(app, run.tmr, def.mtit, ++run.page);
    run.say(run.tmr + 1, 0, run.dashes);
    run.say(run.tmr + 2, 0, "mcode aok name/cat/patron");
    run.say(run.tmr + 2, 38,
            "comm1/2/3/4/5          idd/from/copies " + lines_of(5) + "5" + lines_of(1) + "latest" + lines_of(1) +
                "Payments" + lines_of(1) + "&" + lines_of(1) + "Rates" + lines_of(5));
    run.say(run.tmr + 2, 113, lines_of(2) + "key" + lines_of(1) + "indicators" + lines_of(1));
    run.say(run.tmr + 3, 0, run.dashes);
    // The row is set one short of the second rule. A block starts two rows further on, so the
    // first one stands right under the rule while later ones have a blank row before them.
    run.row = run.tmr + 2;
  };
  auto group_line = [&]() {
    std::string s = "sub-total-count = " + std::to_string(groups.count()) + " " + run.dots;
    run.say(++run.row, 8, s.substr(0, std::min<size_t>(122, s.size())));
  };
  long progress = 0;
  if (table::Table* t = app.tables.current()) {
    for (t->go_top(); !t->eof(); t->skip()) {
      ui::kr_pcnt1(app, progress, 14, 28);
      // The change of group is tested before the record is counted, so the sub-total covers the
      // records before it and the count starts again with this one.
      if (groups.active() && groups.ends_group(*t)) {
        group_line();
        // Near the foot of the page, row 999 makes the page test below succeed, so the next group
        // opens on a new page.
        if (run.row >= run.lns - 10) run.row = 999;
        else run.row += 1;
        groups.restart();
      }
      groups.add();
      // A block ends six rows below the current one: from row lns - 10, the last that passes this
      // test, it reaches lns - 4 and is not split over pages.
      if (run.row >= run.lns - 9) head();
      const int r = run.row + 2;
      // The print file goes forward row by row: the block's texts are gathered, then printed in order.
      std::vector<std::tuple<int, int, std::string>> cells;
      auto put = [&](int row, int col, const std::string& text) { cells.emplace_back(row, col, text); };
      const std::string mcode = t->get("mcode").text();
      const std::string cat = t->get("cat").text();
      const std::optional<NaFound> m = find_na(na, mcode);
      const bool shown = m && (m->aok == "Y" || m->aok == "N");
      put(r, 0, mcode);
      if (!m || m->aok != "Y") put(r, 7, "*");
      put(r, 8, shown ? rtrim(m->name) : (m && m->aok == "D") ? "Deleted N&A record" : "No N&A record");
      if (shown) {
        for (int i = 0; i < 5; ++i) put(r + i, 38, m->comms[i].substr(0, std::min<size_t>(30, m->comms[i].size())));
        const auto c = names::find_country(app, t->get("ccode").text());
        put(r, 69, "+" + fit(c ? c->second : "", 3));
      }
      put(r + 1, 8, transactions::category_name(cats, cat.empty() ? ' ' : cat[0]));
      put(r + 1, 69, kr_dmmmy(app.vars, t->get("from_yymd")));
      const std::string patron = t->get("patron").text();
      // A patron of its own is shown by name, with a star unless its status is Y, or by its bare
      // code when no record with status Y, N or D is found.
      if (!trim(patron).empty() && trim(patron) != trim(mcode)) {
        const std::optional<NaFound> p = find_na(na, patron);
        if (!p || p->aok != "Y") put(r + 2, 7, "*");
        put(r + 2, 8, p && (p->aok == "Y" || p->aok == "N" || p->aok == "D") ? rtrim(p->name) : trim(patron));
      }
      const Value copies = t->get("copies");
      // There is one column for the copies, so just the last digit is printed: 12 appears as 2.
      put(r + 2, 69, copies.is_number() ? std::to_string(static_cast<long>(copies.number()) % 10) : " ");
      if (pa) {
        const auto five = latest_lines(*pa, mcode, cat, app.vars);
        for (int i = 0; i < 5; ++i) put(r + i, 77, five[i]);
      }
      const int per = per_of(*t);
      std::string rate;
      if (per != 0)
        rate = trim(transactions::amount_picture(cents_or_zero(*t, "rate"), "9999,999.99")) + "/" +
               transactions::period_name(per).substr(0, 1);
      // Padding to 13 after the four letters gives 17 characters, the width of the tot_due and
      // tot_amt lines below, so the figures end in the same column.
      put(r, 113, "rate" + pad_left(rate, 13));
      put(r + 1, 113, "pd_to_dmy " + kr_dmmmy(app.vars, t->get("pd_to_yymd")));
      put(r + 2, 113, "tot_due" + transactions::amount_picture(cents_or_zero(*t, "tot_due"), "999,999.99"));
      put(r + 3, 113, "stat           " + t->get("stat").text());
      put(r + 4, 113, "tot_amt" + transactions::amount_picture(cents_or_zero(*t, "tot_amt"), "999,999.99"));
      std::stable_sort(cells.begin(), cells.end(), [](const auto& x, const auto& y) {
        return std::get<0>(x) != std::get<0>(y) ? std::get<0>(x) < std::get<0>(y) : std::get<1>(x) < std::get<1>(y);
      });
      for (const auto& [row, col, text] : cells) run.say(row, col, text);
      // The block counts as five rows even when its lower ones are partly empty, which keeps the
      // spacing even.
      run.row = r + 4;
    }
  }
  if (groups.active()) group_line();
  if (run.row >= run.lns - 10) {
    head();
  }
  int r = run.row + 2;
  run.say(r++, 0, run.dashes);
  for (const std::string& l : trailer_middle(def, "TR", "REP2", name)) run.say(r++, 0, l);
  run.say(r++, 0, "comm1-5 ......... Any/Night/Day-time Fax Email Person Greeting Comments");
  run.say(r++, 0, "stat-date ....... " + app.vars.text("m_sta_dmmy"));
  run.say(r, 0, run.dashes);
  ui::kr_close(app, "Ctry");
  app.tables.select(1);
  output::kr_pr2(app);
}

namespace {

std::string replace_first(std::string text, const std::string& what, const std::string& with) {
  const size_t at = text.find(what);
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

// Numbers get two decimals and then lose closing zeros and a bare point: 12.50 becomes 12.5 and
// 100.00 becomes 100. The zeros before the point stay because the stripping stops at it.
std::string value_text(const ui::App& app, const Value& v) {
  if (v.is_text()) return v.text();
  if (v.is_number()) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v.number());
    std::string t = buf;
    while (!t.empty() && t.back() == '0') t.pop_back();
    if (!t.empty() && t.back() == '.') t.pop_back();
    return t;
  }
  if (v.type() == 'D') return kr_dmmmy(app.vars, v);
  if (v.type() == 'L') return v.logical() ? "T" : "F";
  return "";
}

}  // namespace

// Turns a typed text key into one that prints names: CCODE+CAT becomes tr_cname+"  "+tr_catname. A
// plus at the very end gets no filler. The new names are in lower case, so the later replacements
// do not find them again, and krevrp62 must have set them as variables before the key is
// evaluated.
std::string subtotal_expression(const std::string& typed) {
  std::string k;
  for (size_t i = 0; i < typed.size(); ++i) {
    k += typed[i];
    if (typed[i] == '+' && i + 1 < typed.size()) k += "\"  \"+";
  }
  k = replace_first(k, "CCODE", "tr_cname");
  k = replace_first(k, "CAT", "tr_catname");
  return replace_first(k, "CEN", "tr_cenname");
}

std::string subtotal_heading(const std::string& typed) {
  std::string h = replace_first(typed, "CCODE", "Country");
  h = replace_first(h, "CAT", "CATegory");
  return replace_first(h, "CEN", "CEN-name");
}

// Prints one line per run of neighbouring TRANs with the same key, then the totals. A key value
// that comes back later in the table gets a second line. Without a key the report consists of the
// totals line.
void krevrp62(ui::App& app) {
  const std::string name = "TRANs sub-total report";
  ui::kr_clear(app);
  ui::kr_stit(app, 0, name);
  output::kr_pr1(app, "C", name);
  const ReportDefinition def = krevrp99(app, "SUB");
  table::Table* cf = open_shared(app, "Cf", "krevcf.dbf", names::kCfOpenText);
  app.tables.select(1);
  table::Table* t = app.tables.current();
  const std::string cats = app.vars.text("m_cats");
  // The per-TRAN texts the typed key may name.
  auto offer = [&](const table::Table& tr) {
    app.vars.set("from_dmy", Value(kr_dmmmy(app.vars, tr.get("from_yymd"))));
    app.vars.set("pd_to_dmy", Value(kr_dmmmy(app.vars, tr.get("pd_to_yymd"))));
    const std::string ccode = tr.get("ccode").text();
    const auto c = names::find_country(app, ccode);
    app.vars.set("tr_cname", Value(c ? pad_right(c->first, 16) : ccode + std::string(14, ' ')));
    const std::string cat = tr.get("cat").text();
    app.vars.set("tr_catname", Value(transactions::category_name(cats, cat.empty() ? ' ' : cat[0])));
    const std::string cen = tr.get("cen").text();
    // Used when the centre has no entry or an entry with a blank first line; a three-character
    // code then fills the same 30 columns as a name.
    std::string centre = cen + std::string(27, ' ');
    if (cf && !trim(cen).empty()) {
      // Centre numbers are sought right-aligned in three characters, so 7 is looked up with two
      // blanks before it.
      const std::string key = pad_left(trim(cen), 3);
      if (cf->seek(Value(key)) && cf->get("cen_flg").text() == key && !trim(cf->get("cf_ln1").text()).empty())
        centre = fit(cf->get("cf_ln1").text(), 30);
    }
    app.vars.set("tr_cenname", Value(centre));
  };
  expr::Expr key;
  std::string heading = def.lsub;
  if (t && !trim(def.msub).empty()) {
    key = expr::Expr::compile(def.msub);
    t->go_top();
    if (!t->eof()) {
      // The key may name these variables, so they are set from the first record before the trial
      // evaluation.
      offer(*t);
      // The filler put in by subtotal_expression is text and can be joined to text alone. A date
      // or number key therefore stays as it was compiled, under the heading as typed.
      if (key.eval(*t).is_text()) {
        key = expr::Expr::compile(subtotal_expression(def.lsub));
        heading = subtotal_heading(def.lsub);
      }
    }
  }
  ReportRun run(app);
  auto head = [&]() {
    page_head_first_row(app, run.tmr, def.mtit, ++run.page);
    run.say(run.tmr + 1, 0, run.dashes);
    run.say(run.tmr + 2, 0, " count      tot_due      tot_amt   " + heading);
    run.say(run.tmr + 3, 0, run.dashes);
    run.row = run.tmr + 3;
  };
  auto line = [&](long n, Cents due, Cents paid, const std::string& text) {
    run.row += 1;
    run.say(run.row, 0, pad_left(thousands(n), 6));
    run.say(run.row, 7, transactions::amount_picture(due, "9,999,999.99"));
    run.say(run.row, 19, transactions::amount_picture(paid, "99,999,999.99"));
    run.say(run.row, 35, text);
  };
  long n = 0, gn = 0;
  Cents due = 0, paid = 0, gdue = 0, gpaid = 0;
  Value group;
  bool started = false;
  long progress = 0;
  if (t) {
    for (t->go_top(); !t->eof(); t->skip()) {
      ui::kr_pcnt1(app, progress, 14, 28);
      const Cents d = cents_or_zero(*t, "tot_due"), a = cents_or_zero(*t, "tot_amt");
      n += 1;
      due += d;
      paid += a;
      if (key.empty()) continue;
      // The variables must belong to this record before the key is evaluated, or the name columns
      // would lag one record behind.
      offer(*t);
      const Value v = key.eval(*t);
      if (!started) {
        started = true;
        group = v;
      } else if (!same_group(group, v)) {
        // The finished group is printed from its own sums; the current record joins the new group
        // after the reset.
        if (run.row >= run.lns - 10) head();
        line(gn, gdue, gpaid, value_text(app, group));
        group = v;
        gn = 0;
        gdue = gpaid = 0;
      }
      gn += 1;
      gdue += d;
      gpaid += a;
    }
  }
  // One page test serves the last group line, the totals and the trailer, so they stay together.
  if (run.row >= run.lns - 10) head();
  if (started) line(gn, gdue, gpaid, value_text(app, group));
  run.row += 1;
  line(n, due, paid, "TOTALS");
  int r = run.row + 1;
  run.say(r++, 0, run.dashes);
  for (const std::string& l : trailer_middle(def, "TR", "REP3", name)) run.say(r++, 0, l);
  run.say(r++, 0, "stat-date ....... " + app.vars.text("m_sta_dmmy"));
  run.say(r, 0, run.dashes);
  for (const char* v : {"from_dmy", "pd_to_dmy", "tr_cname", "tr_catname", "tr_cenname"}) app.vars.release(v);
  ui::kr_close(app, "Ctry");
  app.tables.select(1);
  output::kr_pr2(app);
}

void krevrp61(ui::App& app) {
  const std::string name = "TRANs one-line report";
  ui::kr_clear(app);
  ui::kr_stit(app, 0, name);
  output::kr_pr1(app, "C", name);
  const ReportDefinition def = krevrp99(app, "NOR");
  const int area = app.tables.selected();
  table::Table* na = app.tables.find("Na");
  if (!na && std::filesystem::exists(app.cwd / "krevN&A.dbf")) {
    app.tables.select(0);
    ui::kr_use(app, names::kNaOpenText, "");
    na = app.tables.current();
    if (na) na->set_order(1);
  }
  table::Table* pa = app.tables.find("Pa");
  if (!pa && std::filesystem::exists(app.cwd / "krevpa.dbf")) {
    app.tables.select(0);
    ui::kr_use(app, transactions::kPaOpenText, "");
    pa = app.tables.current();
  }
  if (pa) pa->set_hide_deleted(false);
  app.tables.select(area);
  app.tables.select(1);
  const std::string stat_yymd = app.vars.text("m_sta_yymd");
  const std::string homes = app.vars.text("m_homes");
  const std::string cats = app.vars.text("m_cats");
  ReportRun run(app);
  Groups groups(def.msub);
  auto head = [&]() {
    page_head_first_row(app, run.tmr, def.mtit, ++run.page);
    run.say(run.tmr + 1, 0, run.dashes);
    run.say(run.tmr + 2, 0, "mcode aok name, idd, comm1-7, patron, cc_dd");
    run.say(run.tmr + 2, 58, "category");
    run.say(run.tmr + 2, 77, "last_payment  via         rate     tot_due pd_to stat");
    run.say(run.tmr + 3, 0, run.dashes);
    run.row = run.tmr + 3;
  };
  const char* pic = "9999,999.99";
  // MONTHLY adds rates converted to one month, as rates for different periods cannot be summed
  // directly: 120.00 a year and 30.00 a quarter make 20.00 a month.
  struct Sums {
    long n = 0;
    Cents paid = 0, monthly = 0, due = 0;
  } group, total;
  // Writes on the current row without moving it, so the caller has to step down first.
  auto sums_line = [&](const std::string& lead, const Sums& s) {
    run.say(run.row, 8, count_text(lead, s.n, run.dots));
    run.say(run.row, 71, transactions::amount_picture(s.paid, pic));
    run.say(run.row, 95, transactions::amount_picture(s.monthly, pic));
    run.say(run.row, 106, "/m");
    run.say(run.row, 108, transactions::amount_picture(s.due, pic));
  };
  long progress = 0;
  if (table::Table* t = app.tables.current()) {
    for (t->go_top(); !t->eof(); t->skip()) {
      ui::kr_pcnt1(app, progress, 14, 28);
      if (groups.active() && groups.ends_group(*t)) {
        run.row += 1;
        sums_line("sub-total-count = ", group);
        group = Sums{};
        if (run.row >= run.lns - 15) run.row = 999;
        else run.row += 1;
        groups.restart();
      }
      const std::string mcode = t->get("mcode").text();
      const std::string cat = t->get("cat").text();
      const std::optional<LastPayment> last = pa ? last_payment(*pa, mcode, cat, stat_yymd) : std::nullopt;
      const Cents rate = cents_or_zero(*t, "rate");
      const int per = per_of(*t);
      const Cents due = cents_or_zero(*t, "tot_due");
      // Both sums take the record here, after a finished group has been printed and cleared above.
      for (Sums* s : {&group, &total}) {
        s->n += 1;
        s->paid += last ? last->amount : 0;
        s->monthly += monthly_rate(rate, per);
        s->due += due;
      }
      groups.add();
      // Tested once per TRAN, before its first line; rows for further parts of the text use up the
      // same margin.
      if (run.row >= run.lns - 10) head();
      run.row += 1;
      const Member m = member_text(app, na, *t, homes);
      run.say(run.row, 0, mcode);
      if (m.mark) run.say(run.row, 7, "*");
      const std::vector<std::string> parts = text_parts(m.text);
      if (!parts.empty()) run.say(run.row, 8, parts[0]);
      run.say(run.row, 58, transactions::category_name(cats, cat.empty() ? ' ' : cat[0]));
      if (last) {
        run.say(run.row, 71, transactions::amount_picture(last->amount, pic));
        run.say(run.row, 83, kr_dmmmy(app.vars, Value(last->yymd)));
        if (last->via != mcode) run.say(run.row, 91, last->via);
      } else {
        // The three strokes cover the columns of amount, date and via, to show that no payment
        // counts up to the stat date.
        run.say(run.row, 73, lines_of(9) + " " + lines_of(7) + " " + lines_of(6));
      }
      run.say(run.row, 97, rate_column(rate, per));
      run.say(run.row, 108, transactions::amount_picture(due, pic));
      run.say(run.row, 120, kr_dmmmy(app.vars, t->get("pd_to_yymd")));
      run.say(run.row, 128, t->get("stat").text());
      // The row moves with each extra part, so the next TRAN begins below the last of them.
      for (size_t i = 1; i < parts.size(); ++i) run.say(++run.row, 8, parts[i]);
    }
  }
  if (groups.active()) {
    run.row += 1;
    sums_line("sub-total-count = ", group);
  }
  if (run.row >= run.lns - 9) head();
  run.row += 2;
  // The lead is padded to the length of the sub-total lead, so the counts start in the same
  // column.
  sums_line("TOTALs          = ", total);
  int r = run.row + 1;
  run.say(r++, 0, run.dashes);
  for (const std::string& l : trailer_middle(def, "TR", "REP1", name)) run.say(r++, 0, l);
  run.say(r++, 0, kCommLegend);
  run.say(r++, 0, "stat-date ....... " + app.vars.text("m_sta_dmmy"));
  run.say(r, 0, run.dashes);
  ui::kr_close(app, "Ctry");
  app.tables.select(1);
  output::kr_pr2(app);
}

}  // namespace krev::reports
