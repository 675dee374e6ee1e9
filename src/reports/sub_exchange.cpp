/*
 * Sends the payment lines of the P&R extract out as sheet rows and writes the sub values that come
 * back into the P&R table. The rows carry no record number, so a line is found again by a
 * fixed-width key built from its identifying columns. Applying goes in stages: the table is read
 * into a map from key to record numbers, the changed rows are matched against that map in file
 * order, the user is asked about frozen lines, and then the records are written. Matching works on
 * the map alone, so it can be repeated with the other answer before a record is touched.
 */
#include "reports/sub_exchange.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>

#include "names/na_table.h"
#include "platform/keycodes/key_codes.h"
#include "platform/table/table.h"
#include "platform/value/date_forms.h"
#include "platform/value/text.h"
#include "transactions/records.h"
#include "transactions/tran_table.h"
#include "ui/menu.h"

namespace krev::reports {

namespace {

// Positions in a row; they must stay in step with columns() and with the values sheet_rows() puts
// in a row.
enum Col { kNewSub, kMcode, kCat, kDmy, kAmt, kEff, kInd, kSub, kYymd, kCcode, kPdiv, kPcode };

std::string text_of(const table::Table& t, const char* field) { return t.get(field).text(); }
// An empty value gives a blank, so a key built from it keeps its length.
char first(const std::string& s) { return s.empty() ? ' ' : s[0]; }

std::string amount_text(long long cents) {
  const bool negative = cents < 0;
  // The sign is taken off first because -5 / 100 is 0 and would lose it: -5 cents becomes 0 and
  // "05", then "-0.05" padded to ten characters.
  const unsigned long long a = static_cast<unsigned long long>(negative ? -cents : cents);
  std::string frac = std::to_string(a % 100);
  if (frac.size() < 2) frac = "0" + frac;
  return pad_left((negative ? "-" : "") + std::to_string(a / 100) + "." + frac, 10);
}

}  // namespace

// Sub must stay last and five characters wide: apply() cuts those five off and appends the new sub
// to get a line's new key.
std::string pr_line_key(const std::string& mcode, char cat, const std::string& yymd, long long cents,
                        char eff, char ind, const std::string& sub) {
  return fit(mcode, 6) + cat + fit(yymd, 8) + amount_text(cents) + eff + ind + fit(sub, 5);
}

SheetExchange::Texts SubExchange::texts() const {
  return {"krevrp98", "*Bulk changes to P&Rs SUB info", "krevpax.dbf", "krevsub", "column 1 only", "P&Rs ", ""};
}

std::vector<SheetColumn> SubExchange::columns() const {
  return {{"new_sub", 7}, {"mcode", 6}, {"cat", 13}, {"dmy", 7},   {"amt", 10, true}, {"eff", 3},
          {"ind", 3},     {"sub", 7},   {"yymd", 8}, {"ccode", 5}, {"pdiv", 4},       {"pcode", 8}};
}

std::vector<std::vector<Value>> SubExchange::sheet_rows(ui::App& app) {
  struct Line {
    std::vector<Value> row;
    std::string order;
  };
  std::vector<Line> lines;
  const auto na = open_na_for_exchange(app, false);
  const std::string cats = app.vars.text("m_cats");
  for_each_record(app, "krevpax", "PAX", [&](const table::Table& t) {
    const std::string eff = text_of(t, "eff");
    if (first(eff) == transactions::kRateEffect) return;
    const std::string mcode = fit(text_of(t, "mcode"), 6), cat = text_of(t, "cat"), yymd = fit(text_of(t, "yymd"), 8);
    std::string cat_name = transactions::category_name(cats, first(cat));
    if (is_blank(cat_name)) cat_name = cat;  // a category m_cats does not name keeps its letter
    std::string ccode, pdiv, pcode;
    // The record found must hold this very code; otherwise the three N&A columns stay empty and
    // the payment still gets its row.
    if (na->seek(Value(mcode))) {
      const names::NaRecord rec = names::read_na(*na);
      if (rec.mcode == mcode) ccode = rec.ccode, pdiv = rec.pdiv, pcode = rec.pcode;
    }
    const long long cents = transactions::field_cents(t, "amt");
    const std::string sub = text_of(t, "sub");
    Line l;
    // The sub goes out twice, as new_sub and as sub, so a row the user leaves alone compares equal
    // in changed().
    l.row = {Value(sub), Value(mcode), Value(cat_name), Value(kr_dmmmy(app.vars, Value(yymd))),
             Value(static_cast<double>(cents) / 100.0), Value(eff), Value(text_of(t, "ind")), Value(sub),
             Value(yymd), Value(ccode), Value(pdiv), Value(pcode)};
    // Each part has a fixed width, so comparing the joined strings compares column by column; yymd
    // puts the year first and therefore sorts by date.
    l.order = fit(cat_name, 13) + fit(sub, 7) + yymd + mcode;
    lines.push_back(std::move(l));
  });
  na->close();
  // Stable, so payments equal in all four parts keep their order in the extract.
  std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.order < b.order; });
  std::vector<std::vector<Value>> rows;
  for (Line& l : lines) rows.push_back(std::move(l.row));
  return rows;
}

// Emptying new_sub on a row that had a sub is a change too: it blanks the sub of the line.
bool SubExchange::changed(const SheetRow& row) const { return row.at(kNewSub) != row.at(kSub); }

ExchangeOutcome SubExchange::apply(ui::App& app, const std::vector<SheetRow>& rows) {
  ExchangeOutcome out;
  // Opened exclusively: no other user can alter a line between the matching and the write, and a
  // busy table throws before anything is changed.
  const auto pa_table = open_folder_table(app, transactions::kPaTableName, {transactions::kPaTableName}, true);
  table::Table& pa = *pa_table;
  pa.set_hide_deleted(false);

  // Every line by its key, lines of one key in index order.
  std::map<std::string, std::deque<uint32_t>> start;
  std::map<uint32_t, std::string> yymd_of;
  for (pa.go_top(); !pa.eof(); pa.skip()) {
    const std::string key = pr_line_key(text_of(pa, "mcode"), first(text_of(pa, "cat")), text_of(pa, "yymd"),
                                        transactions::field_cents(pa, "amt"), first(text_of(pa, "eff")),
                                        first(text_of(pa, "ind")), text_of(pa, "sub"));
    start[key].push_back(static_cast<uint32_t>(pa.recno()));
    yymd_of[static_cast<uint32_t>(pa.recno())] = fit(text_of(pa, "yymd"), 8);
  }
  const std::string prf = trim(app.vars.text("m_prf_yymd"));

  // What each row changes: the line found, or why it finds none. The lines move to their new key
  // as the rows are taken in file order; with CHANGE_FROZEN false a frozen line stays where it is.
  struct Step {
    // recno stays 0 when the row finds no line, and reason then tells why.
    const SheetRow* row = nullptr;
    uint32_t recno = 0;
    std::string sub;
    bool frozen = false;
    std::string reason;
  };
  auto plan = [&](bool change_frozen) {
    // A fresh copy for each call, since matching uses up the queues and plan() may run twice.
    std::map<std::string, std::deque<uint32_t>> lines = start;
    std::vector<Step> steps;
    for (const SheetRow& row : rows) {
      if (!changed(row)) continue;
      Step s;
      s.row = &row;
      long long cents = 0;
      if (!parse_amount_cents(row.at(kAmt), cents)) {
        s.reason = "the amount \"" + trim(row.typed.at(kAmt)) + "\" is no amount";
        steps.push_back(s);
        continue;
      }
      // The amount goes through cents, so "45" and "45.00" give the same key; of the category name
      // "MMember" only the M counts.
      const std::string key = pr_line_key(row.at(kMcode), first(row.at(kCat)), row.at(kYymd), cents,
                                          first(row.at(kEff)), first(row.at(kInd)), row.at(kSub).substr(0, 5));
      auto it = lines.find(key);
      // An empty queue means earlier rows took all lines of this key: a third changed row for two
      // identical lines ends here.
      if (it == lines.end() || it->second.empty()) {
        s.reason = "no P&R line of this member, category, date, amount, effect, kind and sub (changed or "
                   "deleted after the sheet was written, or changed in the sheet)";
        steps.push_back(s);
        continue;
      }
      s.recno = it->second.front();
      s.sub = fit(row.at(kNewSub), 5);
      s.frozen = transactions::is_frozen(yymd_of[s.recno], prf);
      if (!s.frozen || change_frozen) {
        it->second.pop_front();
        // The line joins the back of its new key's queue. If one row turns A into B and a later
        // one B into C, the later row takes a line that was B from the start before the one just
        // moved.
        lines[key.substr(0, key.size() - 5) + s.sub].push_back(s.recno);
      }
      steps.push_back(s);
    }
    return steps;
  };

  // Planned first as if the answer were yes, to learn how many frozen lines there are to ask
  // about.
  std::vector<Step> steps = plan(true);
  const long frozen = std::count_if(steps.begin(), steps.end(), [](const Step& s) { return s.recno && s.frozen; });
  bool change_frozen = false;
  if (frozen > 0) {
    ui::krevmsg(app, "*" + std::to_string(frozen) + (frozen == 1 ? " P&R is" : " P&Rs are") +
                         " frozen!  Do you want to proceed anyway?  ^Yes?  ~No?");
    // Esc refuses whatever m_opt holds. After a refusal the rows are matched again, because a
    // frozen line that keeps its old sub must not be found under the new one.
    change_frozen = app.vars.text("m_opt") == "Y" && app.kb.last_key() != keys::kEsc;
    if (!change_frozen) steps = plan(false);
  }
  // Together with the loop below this puts each row in exactly one of the three results: applied,
  // unchanged or passed over.
  for (const SheetRow& row : rows)
    if (!changed(row)) ++out.unchanged;
  for (const Step& s : steps) {
    const std::string what = rtrim(s.row->at(kMcode)) + " " + first(s.row->at(kCat)) + " " + s.row->at(kDmy) + " " +
                             trim(s.row->at(kAmt));
    if (!s.recno) {
      out.passed_over.push_back({s.row->line, what, s.reason});
      continue;
    }
    if (s.frozen && !change_frozen) {
      out.passed_over.push_back({s.row->line, what, "dated on or before the P&R-freeze date " +
                                                        trim(app.vars.text("m_prf_dmmy"))});
      continue;
    }
    // Goes by record number, as a new sub moves the line within the index.
    pa.go_to(s.recno);
    // Reached when the edit lies beyond the fifth character: "ABCDEFG" against a stored "ABCDE"
    // differs in the sheet but leaves nothing to write.
    if (text_of(pa, "sub") == s.sub) {
      ++out.unchanged;
      continue;
    }
    pa.replace("sub", Value(s.sub));
    ++out.applied;
  }
  pa.close();
  return out;
}

void krevrp98(ui::App& app) {
  SubExchange x;
  run_sheet_exchange(app, x);
}

}  // namespace krev::reports
