/*
 * Carries a P&R line between its stored form and the edit form, and writes such lines to the table
 * so that they can be taken back. EntryTexts holds the six fields as fixed-width texts, the form
 * edits those texts in place under its checks, and to_entry turns them back into an entry.
 * projected_lines gives the dues engine the lines in index order without the marked ones. The two
 * write functions each push an undo step onto the caller's change record.
 */
#include "transactions/entry_fields.h"

#include <algorithm>

#include "platform/table/table.h"
#include "platform/value/date_forms.h"
#include "platform/value/text.h"
#include "ui/picture.h"

namespace krev::transactions {

namespace {

// Columns of the entry fields: those of the P&R line's date, amount (its last ten places),
// effect, kind, text and payer.
constexpr int kDateCol = 39, kAmtCol = 48, kEffCol = 60, kIndCol = 63, kSubCol = 66, kViaCol = 72;

bool is_rate_mark(const std::string& s) { return !s.empty() && (s[0] == '/' || s[0] == '\\'); }

}  // namespace

EntryTexts::EntryTexts(const PrEntry& e)
    : date(fit(e.dmmy, 7)),
      amt(amount_entry(e.amt, 10)),
      eff(fit(e.eff, 1)),
      ind(fit(e.ind, 1)),
      sub(fit(e.sub, 5)),
      via(fit(e.via, 6)) {}

// The amount is parsed before anything is assigned, so a false return leaves E as it was.
bool EntryTexts::to_entry(PrEntry& e) const {
  Cents c = 0;
  if (!parse_amount(amt, c)) return false;
  e.dmmy = date;
  e.amt = c;
  e.eff = fit(eff, 1);
  e.ind = fit(ind, 1);
  e.sub = sub;
  e.via = fit(via, 6);
  return true;
}

// The checks keep references to S, T and the app and run while the form is in use, so all of them
// must outlive it. ADD and TRAN_ADD are copied and fixed when the field is built.
void add_entry_fields(TranScreen& s, ui::Form& form, int row, EntryTexts& t, bool add,
                      bool tran_add, bool date_fixed) {
  ui::App& app = s.app;
  form.text(row, kDateCol, t.date, 7).name("n_dmy").picture("99XXX99").check([&app, &s, &t, add,
                                                                                 tran_add] {
    if (is_blank(t.date)) return ui::kr_valid(app, true);
    // krevyymd yields an empty text for what is not a date. A good date is written back into the
    // field in its standard form, so the user sees how it was read.
    const std::string yymd = krevyymd(app.vars, Value(lower(trim(t.date))));
    bool ok = !yymd.empty();
    if (ok) t.date = fit(kr_dmmmy(app.vars, Value(yymd)), 7);
    if (ok && (add || tran_add)) ok = !s.is_frozen_date(yymd);
    // Dates as yyyymmdd compare correctly as plain text.
    if (ok && tran_add) ok = yymd <= s.working_yymd();
    return ui::kr_valid(app, ok);
  }).when([date_fixed] { return !date_fixed; });
  form.text(row, kAmtCol, t.amt, 10).name("n_amt").picture("@K ##########").check([&app, &t, tran_add] {
    Cents c = 0;
    bool ok = parse_amount(t.amt, c);
    if (ok && tran_add) ok = c >= 0;
    if (ok) t.amt = amount_entry(c, 10);
    return ui::kr_valid(app, ok);
  });
  form.text(row, kEffCol, t.eff, 1).name("n_eff").capitals().check([&app, &t, tran_add] {
    const std::string allowed = tran_add ? "RLN" : "RLN/\\";
    return ui::kr_valid(app, !is_blank(t.eff) && allowed.find(t.eff[0]) != std::string::npos);
  });
  form.text(row, kIndCol, t.ind, 1).name("n_ind").capitals().check([&app, &t, tran_add] {
    // An empty text is read as a blank, which is no letter, so the kind cannot be left out.
    const char c = t.ind.empty() ? ' ' : t.ind[0];
    bool ok = ui::picture::is_letter(c);
    if (!tran_add) ok = ok || c == '/' || c == '\\';
    return ui::kr_valid(app, ok);
  });
  form.text(row, kSubCol, t.sub, 5).name("n_sub").capitals().check([&app, &t] {
    return ui::kr_valid(app, t.sub.find('"') == std::string::npos);
  });
  form.text(row, kViaCol, t.via, 6)
      .name("n_via")
      .capitals()
      .when([&t] { return !is_rate_mark(t.eff) && !is_rate_mark(t.ind); })
      .check([&app, &s, &t] {
        return ui::kr_valid(app, is_blank(t.via) || s.na_has_status(t.via, "YN"));
      });
}

std::vector<DuesLine> projected_lines(std::vector<PaLine> lines) {
  // Each part is padded to its full width, so comparing the joined text compares field by field.
  // "/" sorts before the letters, which puts a rate line ahead of the payments of its date.
  auto key = [](const PaLine& l) {
    return fit(l.yymd, 8) + fit(l.eff, 1) + fit(l.ind, 1) + fit(l.sub, 5) + fit(l.via, 6);
  };
  std::stable_sort(lines.begin(), lines.end(),
                   [&](const PaLine& a, const PaLine& b) { return key(a) < key(b); });
  std::vector<DuesLine> out;
  for (const PaLine& l : lines)
    if (!l.marked) out.push_back(DuesLine{l.yymd, l.eff.empty() ? ' ' : l.eff[0], l.sub, l.amt});
  return out;
}

void append_line(table::Table& pa, const std::vector<std::pair<std::string, Value>>& values,
                 TranScreen::Change& c) {
  pa.append(values);
  const long rec = pa.recno();
  // The record number is kept because the table may stand elsewhere when the undo runs. The undo
  // holds a reference to the table, which must still exist then.
  c.undo.push_back([&pa, rec] {
    pa.go_to(static_cast<uint32_t>(rec));
    pa.replace({{"mcode", Value(std::string(6, ' '))}, {"cat", Value(std::string(" "))}});
    if (!pa.deleted()) pa.delete_record();
  });
}

void rewrite_line(table::Table& pa, long rec, const std::vector<std::pair<std::string, Value>>& values,
                  TranScreen::Change& c) {
  pa.go_to(static_cast<uint32_t>(rec));
  std::vector<std::pair<std::string, Value>> old;
  // The old values are read before the replace, and only for the fields named in VALUES. If a
  // record is rewritten twice, the undo steps must run newest first to end at the original values.
  for (const auto& [name, v] : values) old.emplace_back(name, pa.get(name));
  pa.replace(values);
  c.undo.push_back([&pa, rec, old] {
    pa.go_to(static_cast<uint32_t>(rec));
    pa.replace(old);
  });
}

}  // namespace krev::transactions
