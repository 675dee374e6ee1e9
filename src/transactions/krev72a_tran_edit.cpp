/*
 * Adds, changes and ends TRANs from the TRAN panel, each as a single change handed to
 * TranScreen::commit. All three flows collect input first, work out the final values, and touch
 * the tables only inside the function they pass to commit. The helpers that write there also push
 * an undo step onto the Change, so a write that bypasses them must push its own. Add and modify
 * keep an image of the screen that comes back on every early return; delete redraws the panel
 * instead. Searches move the tables' current records, so the flows note the TRAN's record number
 * at the start and go back to it.
 */
#include "transactions/krev72a_tran_edit.h"

#include <cctype>

#include "names/na_table.h"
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

// A field that holds no text gives an empty string, so callers can compare and concatenate without
// testing the type.
std::string text_of(const Table& t, const std::string& field) {
  Value v = t.get(field);
  return v.is_text() ? v.text() : std::string();
}

// The tables hold amounts as decimal numbers while the code counts whole cents: 4500 becomes
// 45.00.
Value money(Cents c) { return Value(static_cast<double>(c) / 100.0); }

// The N&A fields a TRAN carries a copy of.
constexpr const char* kCopies[] = {"aok", "ccode", "pcode", "pdiv", "flags", "comms", "state", "cen"};

// Category M gives "stat_m". The cast is needed because tolower is undefined for a negative char.
std::string stat_field(char cat) {
  return std::string("stat_") + static_cast<char>(std::tolower(static_cast<unsigned char>(cat)));
}

// The screen as it was, put back unless the change lands.
class ScreenBack {
 public:
  explicit ScreenBack(ui::App& app) : app_(app), image_(app.scr.save_image()) {}
  // Runs on every way out, so an Esc, a refused retry or a failed commit needs no screen code of
  // its own.
  ~ScreenBack() {
    if (!landed_) app_.scr.restore_image(image_);
  }
  void landed() { landed_ = true; }

 private:
  ui::App& app_;
  std::shared_ptr<const screen::Image> image_;
  bool landed_ = false;
};

// Appends a TRAN; its undo blanks the record's key and marks it deleted.
void append_tran(Table& tr, const std::vector<std::pair<std::string, Value>>& values,
                 TranScreen::Change& c) {
  // The append leaves the new record current, which is how its number is known on the next line.
  tr.append(values);
  const long rec = tr.recno();
  // The table is held by reference and the record by number: by the time an undo runs, other steps
  // may have moved the current record.
  c.undo.push_back([&tr, rec] {
    tr.go_to(static_cast<uint32_t>(rec));
    // An undone TRAN stays in the file as a record, so its key is blanked as well; a search for
    // the member and category then cannot land on it.
    tr.replace({{"mcode", Value(std::string(6, ' '))}, {"cat", Value(std::string(" "))}});
    if (!tr.deleted()) tr.delete_record();
  });
}

// Writes VALUES into record REC of T; its undo writes the old values back.
void rewrite(Table& t, long rec, const std::vector<std::pair<std::string, Value>>& values,
             TranScreen::Change& c) {
  t.go_to(static_cast<uint32_t>(rec));
  std::vector<std::pair<std::string, Value>> old;
  // Only the fields about to be written are kept, and they must be read before the replace. If one
  // field is rewritten twice in a change, the second undo holds the first new value, so the
  // original returns only when the undos run last to first.
  for (const auto& [name, v] : values) old.emplace_back(name, t.get(name));
  t.replace(values);
  c.undo.push_back([&t, rec, old] {
    t.go_to(static_cast<uint32_t>(rec));
    t.replace(old);
  });
}

// Both characters must match, so "CC", "DD", "YY" and blank pass while "CD" does not.
bool is_cc_dd(const std::string& s) {
  const std::string t = fit(s, 2);
  return t == "CC" || t == "DD" || t == "YY" || t == "  ";
}

}  // namespace

std::vector<std::string> tran_add_errors(TranAddEntry& e) {
  std::vector<std::string> words;
  if (e.duplicate) words.push_back("duplicate mcode+cat");
  const char p = ascii_upper(e.period);
  // The adjustment comes before the checks, so they judge the rate that will be stored. With Y, a
  // rate of 0 and a payment of 60.00 the rate becomes 60.00 and no "rate" error follows; with A, a
  // typed 30.00 becomes 0.
  if (p == 'A') e.rate = 0;
  else if (e.rate == 0 && std::string_view("MQHY").find(p) != std::string_view::npos) e.rate = e.amt;
  // Reached with 0 when the payment was 0 too, so there was nothing to take over.
  if (e.rate < 0 || (e.rate == 0 && p != 'A')) words.push_back("rate");
  if (e.amt == 0 && e.eff != "N") words.push_back("amt");
  // Multiplying out avoids a rounded division. At 1.00 a month the limit is 120 x 100 = 12000: a
  // payment of 120.00 passes and 120.01 is refused. AdHoc never gets that far, its rate being 0.
  const int months = period_months(std::string(1, p));
  // amt / (rate x 12 / months) > 10, in whole cents: amt x months > 10 x rate x 12.
  if (e.rate > 0 && months > 0 && e.eff == "R" && e.amt * months > 120 * e.rate)
    words.push_back("amt>10yrs");
  return words;
}

// ---- Add ------------------------------------------------------------------------------------

void krev72a(TranScreen& s) {
  ui::App& app = s.app;
  ui::ModuleScope module(app, "krev72a");
  // Must stand before the first clear_rect, or the image would already lack the panel's contents.
  ScreenBack back(app);
  const screen::Attr nor = ui::colours::nor(app), h = ui::colours::hdg(app);

  app.scr.clear_rect(24, 0, 24, 79, nor);
  app.vars.set("m_cmenu", std::string());
  app.scr.say(24, 1, "Adding a transaction", nor);
  app.scr.say(24, 22, std::string(14, '\xC4'), h);
  app.scr.say(24, 36, " and an initial payment", h);
  app.scr.clear_rect(1, 0, 1, 79, nor);
  app.scr.clear_rect(5, 38, 19, 78, nor);
  app.scr.clear_rect(21, 38, 21, 78, nor);
  for (int r : {6, 7, 9, 12, 14, 16, 18, 21}) app.scr.clear_rect(r, 3, r, 34, nor);
  app.scr.clear_rect(13, 3, 13, 16, nor);

  // Padded to seven so that the category position, index 6, can be read even from a short key.
  const std::string lkey = pad_right(app.vars.text("m_lkey"), 7);
  const std::string current = fit(s.mcode(), 6);
  // A key with a member but a blank category comes from a member without a TRAN, and that member
  // becomes the default. With a category in place the highlighted TRAN's member is offered.
  std::string mcode = lkey[6] == ' ' && !is_blank(lkey.substr(0, 6)) ? lkey.substr(0, 6) : current;
  std::string cat = fit(s.cat(), 1);
  Cents current_rate = 0;
  // A rate that cannot be read is no obstacle to adding: the default then stays 0.00.
  try {
    current_rate = s.tr_cents("rate");
  } catch (const table::TableError&) {
  }
  std::string rate = amount_entry(current_rate, 10);
  Value perv = s.tr->get("per");
  std::string period(1, period_letter(perv.is_number() ? static_cast<int>(perv.number()) : 12));
  // The period field accepts only A, M, Q, H and Y, so a "." would be refused as its own default.
  if (period == ".") period = "Y";
  std::string copies = "1";
  const std::string cur_patron = fit(s.tr_text("patron"), 6);
  // The payer is offered only when the new TRAN is for the same member and somebody else pays.
  // Blank stands for a member who pays for himself.
  std::string patron = mcode == current && cur_patron != current ? cur_patron : std::string(6, ' ');
  std::string cc_dd = fit(s.tr_text("cc_dd"), 2);
  PrEntry e;
  e.dmmy = s.working_dmmy();
  e.amt = current_rate;
  e.eff = "R";
  e.ind = fit(app.vars.text("m_prv_ind"), 1);
  e.sub = std::string(5, ' ');
  e.via = patron;

  // Also called from the member field's check, so name and categories follow the code as it is
  // typed.
  auto show_member = [&] {
    s.draw_na_line(mcode);
    s.draw_category_row(mcode, ' ');
  };
  show_member();

  std::vector<std::string> words;
  Cents rate_c = 0;
  TranAddEntry check;
  std::string yymd;
  // The field texts live outside the loop, so a retry shows what was typed instead of the
  // defaults.
  for (;;) {
    EntryTexts t(e);
    {
      ui::Form form(app);
      form.text(6, 3, mcode, 6).name("n_mcode").capitals().check([&] {
        // A deleted member (D) may be given a TRAN, but the patron check below takes only Y and N,
        // so a deleted member cannot be named as payer.
        const bool ok = s.na_has_status(mcode, "YND");
        if (ok) show_member();
        return ui::kr_valid(app, ok);
      });
      form.text(13, 3, cat, 1).name("n_cat").capitals().check([&] {
        // The blank test comes first because the next one reads cat[0]. Any TRAN already found for
        // the pair refuses the category.
        const bool ok = !is_blank(cat) && is_category(cat[0]) && s.find_tran(mcode, cat) == 0;
        if (ok) app.scr.say(13, 5, category_name(app.vars.text("m_cats"), cat[0]).substr(1), nor);
        return ui::kr_valid(app, ok);
      });
      form.text(14, 20, rate, 10).name("n_rate").picture("@K ##########").check([&] {
        Cents c = 0;
        const bool ok = parse_amount(rate, c) && c >= 0;
        if (ok) rate = amount_entry(c, 10);
        return ui::kr_valid(app, ok);
      });
      form.text(16, 3, period, 1).name("n_per").capitals().check([&] {
        return ui::kr_valid(app, !is_blank(period) &&
                                     std::string("AMQHY").find(period[0]) != std::string::npos);
      });
      form.text(12, 16, copies, 1).name("n_copies").picture("9");
      form.text(16, 11, patron, 6).name("n_patron").capitals().check([&] {
        return ui::kr_valid(app, is_blank(patron) || s.na_has_status(patron, "YN"));
      });
      form.text(16, 20, cc_dd, 2).name("n_cc_dd").capitals().check([&] {
        return ui::kr_valid(app, is_cc_dd(cc_dd));
      });
      add_entry_fields(s, form, 5, t, true, true);
      if (ui::kr_read(app, form) == ui::ReadEnd::escape) return;
    }
    // Text that does not convert goes back to the form with a bell, before any record check sees
    // it.
    if (!t.to_entry(e) || !parse_amount(rate, rate_c)) {
      ui::ring_bell(app);
      continue;
    }
    // A blank date means the working date. The date is then written back in its display form, so a
    // retry shows the date that was actually used.
    yymd = is_blank(e.dmmy) ? s.working_yymd() : krevyymd(app.vars, Value(lower(trim(e.dmmy))));
    e.dmmy = fit(kr_dmmmy(app.vars, Value(yymd)), 7);
    e.sub = fit(ltrim(e.sub), 5);
    check = TranAddEntry{};
    // Asked again here because the category's own check used the member code of that moment, and
    // the user may have changed the member afterwards.
    check.duplicate = s.find_tran(mcode, cat) != 0;
    check.rate = rate_c;
    check.period = period.empty() ? 'Y' : period[0];
    check.amt = e.amt;
    check.eff = fit(e.eff, 1);
    // A frozen date joins these words behind the duplicate error and ahead of the rest, for
    // example "duplicate mcode+cat, frozen, rate".
    words = tran_add_errors(check);
    // The freeze date holds for the final date, also one taken from the working date.
    if (yymd.empty() || s.is_frozen_date(yymd))
      words.insert(words.begin() + (check.duplicate ? 1 : 0), "frozen");
    // The adjusted rate goes back into the field, so a retry starts from the value that was
    // checked.
    rate = amount_entry(check.rate, 10);
    if (words.empty()) break;
    const std::string list = error_list(words, 50);
    ui::krevmsg(app, "*Errors: " + list + "   ~Retry   e^Xit");
    if (app.vars.text("m_opt") != "R" || app.kb.last_key() == keys::kEsc) return;
    ui::krevmsg(app, "Retrying " + list);
  }

  // The lines as they will stand.
  std::string rate_yymd = yymd;
  // Days 29 to 31 become 28, a day every month has: a payment of 20131231 gets a rate line of
  // 20131228. Only the rate line moves; the payment keeps its date. The substr is in range because
  // an empty date was refused above.
  if (rate_yymd.substr(6) > "28") rate_yymd = rate_yymd.substr(0, 6) + "28";
  const std::string code = fit(mcode, 6), letter = fit(cat, 1);
  const std::string own_patron = is_blank(patron) ? code : fit(patron, 6);
  // The payment's own payer wins, then the TRAN's patron, then the member.
  const std::string payer = !is_blank(e.via) ? fit(e.via, 6) : own_patron;
  // The "/" in effect and indicator makes this a rate line; its sub text carries the period's name
  // and its payer is the member, whoever pays the TRAN.
  PaLine rl{code, letter, rate_yymd, "/", "/", period_name(period), code, check.rate, false, 0};
  PaLine pl{code, letter, yymd, fit(e.eff, 1), fit(e.ind, 1), e.sub, payer, e.amt, false, 0};
  // Built from the two lines before anything is written, so commit can be given the outcome in
  // advance.
  std::vector<DuesLine> projected = projected_lines({rl, pl});

  std::vector<std::pair<std::string, Value>> tran = {{"mcode", Value(code)},
                                                     {"cat", Value(letter)},
                                                     {"copies", Value(std::atoi(copies.c_str()))},
                                                     {"patron", Value(own_patron)},
                                                     {"cc_dd", Value(fit(cc_dd, 2))}};
  // Without an N&A record the TRAN is simply written without these copies.
  if (long at = s.find_na(code)) {
    s.na->go_to(static_cast<uint32_t>(at));
    for (const char* f : kCopies) tran.emplace_back(f, Value(text_of(*s.na, f)));
  }
  auto line_values = [](const PaLine& l) {
    return std::vector<std::pair<std::string, Value>>{
        {"mcode", Value(l.mcode)}, {"cat", Value(l.cat)}, {"amt", money(l.amt)},
        {"yymd", Value(l.yymd)},   {"eff", Value(l.eff)}, {"ind", Value(l.ind)},
        {"sub", Value(l.sub)},     {"via", Value(l.via)}};
  };

  long new_tran = 0;
  const long old_rec = s.tran_recno();
  // The record passed is 0 because the TRAN has no number until it is appended. For the same
  // reason the engine is run inside the function, after both lines and the TRAN exist.
  const bool ok = s.commit(
      0,
      [&](TranScreen::Change& c) {
        append_line(*s.pa, line_values(rl), c);
        append_line(*s.pa, line_values(pl), c);
        append_tran(*s.tr, tran, c);
        new_tran = s.tr->recno();
        s.run_engine(new_tran);
      },
      &projected, false);
  // Nothing was added, so the TRAN highlighted before is made current again, and the screen image
  // returns with it.
  if (!ok) {
    s.tr->go_to(static_cast<uint32_t>(old_rec));
    return;
  }
  // The next entry offers this indicator. "/" and "X" are left out, since they mark rate lines and
  // calculated payments.
  if (pl.ind != "/" && pl.ind != "X") app.vars.set("m_prv_ind", pl.ind);
  s.tr->go_to(static_cast<uint32_t>(new_tran));
  s.remember();
  // Must be said before returning, or the old image would be put back over the panel drawn next.
  back.landed();
  s.draw(TranScreen::Focus::tran);
}

// ---- Modify ---------------------------------------------------------------------------------

void krev72b(TranScreen& s) {
  ui::App& app = s.app;
  ui::ModuleScope module(app, "krev72b");
  ScreenBack back(app);
  const screen::Attr nor = ui::colours::nor(app);
  ui::krevmsg(app, "Modifying a transaction");
  app.scr.clear_rect(13, 3, 13, 16, nor);

  const long rec = s.tran_recno();
  // The old key and patron are kept apart from the edited fields: the lines, the status and the
  // payer's note are all found by them later.
  const std::string old_code = fit(s.mcode(), 6), old_cat = fit(s.cat(), 1);
  const std::string old_patron = fit(s.tr_text("patron"), 6);
  std::string mcode = old_code, cat = old_cat;
  Value cv = s.tr->get("copies");
  std::string copies = cv.is_number() ? std::to_string(static_cast<int>(cv.number())) : "0";
  // Shown blank when the member pays for himself, so that moving the TRAN to another member makes
  // that one the payer without further typing.
  std::string patron = old_patron == old_code ? std::string(6, ' ') : old_patron;
  std::string cc_dd = fit(s.tr_text("cc_dd"), 2);

  // The TRAN being changed does not count as its own duplicate, so a change of patron or copies
  // alone is accepted.
  auto other_tran = [&](const std::string& code, const std::string& letter) {
    const long at = s.find_tran(code, letter);
    return at != 0 && at != rec;
  };
  for (;;) {
    {
      ui::Form form(app);
      form.text(6, 3, mcode, 6).name("n_mcode").capitals().check([&] {
        const bool ok = s.na_has_status(mcode, "YND");
        if (ok) s.draw_na_line(mcode);
        return ui::kr_valid(app, ok);
      });
      form.text(13, 3, cat, 1).name("n_cat").capitals().check([&] {
        return ui::kr_valid(app, !is_blank(cat) && is_category(cat[0]) && !other_tran(mcode, cat));
      });
      form.text(12, 16, copies, 1).name("n_copies").picture("9");
      form.text(16, 11, patron, 6).name("n_patron").capitals().check([&] {
        return ui::kr_valid(app, is_blank(patron) || s.na_has_status(patron, "YN"));
      });
      form.text(16, 20, cc_dd, 2).name("n_cc_dd").capitals().check([&] {
        return ui::kr_valid(app, is_cc_dd(cc_dd));
      });
      if (ui::kr_read(app, form) == ui::ReadEnd::escape) {
        s.tr->go_to(static_cast<uint32_t>(rec));
        return;
      }
    }
    // Member and category are tested together once more, since each field's check saw only the
    // values of its moment.
    if (!is_category(cat.empty() ? ' ' : cat[0]) || !s.na_has_status(mcode, "YND")) {
      ui::ring_bell(app);
      continue;
    }
    if (!other_tran(mcode, cat)) break;
    const std::string list = error_list({"duplicate mcode+cat"}, 50);
    ui::krevmsg(app, "*Errors: " + list + "   ~Retry   e^Xit");
    if (app.vars.text("m_opt") != "R" || app.kb.last_key() == keys::kEsc) {
      s.tr->go_to(static_cast<uint32_t>(rec));
      return;
    }
    ui::krevmsg(app, "Retrying " + list);
  }
  // The duplicate search may have moved the current record, and the status, rate and period below
  // must come from this TRAN.
  s.tr->go_to(static_cast<uint32_t>(rec));
  const std::string code = fit(mcode, 6), letter = fit(cat, 1);
  const std::string new_patron = is_blank(patron) ? code : fit(patron, 6);
  // Read before the change, because the status is to follow the TRAN into the new member's N&A
  // record.
  const std::string stat = fit(s.tr_text("stat"), 2);
  Cents rate = 0;
  try {
    rate = s.tr_cents("rate");
  } catch (const table::TableError&) {
  }
  Value perv = s.tr->get("per");
  const int per = perv.is_number() ? static_cast<int>(perv.number()) : 12;

  // The P&R lines of the old key, marked or not.
  std::vector<long> pa_recs;
  // The record numbers are collected first. Re-keying a line moves it within the index, so writing
  // during this walk would lose the place and could skip lines.
  s.pa->set_order(1);
  if (s.pa->seek(Value(old_code + old_cat)))
    for (; !s.pa->eof() && text_of(*s.pa, "mcode") + text_of(*s.pa, "cat") == old_code + old_cat;
         s.pa->skip(1))
      pa_recs.push_back(s.pa->recno());
  const bool revive = s.na_status(code) == "D";

  const bool ok = s.commit(
      rec,
      [&](TranScreen::Change& c) {
        // a. The old member's status of the old category blanked; b. the new member's set.
        if (long at = s.find_na(old_code))
          rewrite(*s.na, at, {{stat_field(old_cat[0]), Value(std::string("  "))}}, c);
        // Blanking has to come first. When member and category stay the same both writes go to one
        // field, and the status must be the one that remains. Moving from M to S leaves stat_m
        // blank and puts, say, "+6" into stat_s.
        if (long at = s.find_na(code)) rewrite(*s.na, at, {{stat_field(letter[0]), Value(stat)}}, c);
        // c. Every line re-keyed, its payer too when it was the old member.
        for (long r : pa_recs) {
          s.pa->go_to(static_cast<uint32_t>(r));
          std::vector<std::pair<std::string, Value>> v = {{"mcode", Value(code)},
                                                          {"cat", Value(letter)}};
          // Lines paid by anybody else keep their payer.
          if (fit(text_of(*s.pa, "via"), 6) == old_code) v.emplace_back("via", Value(code));
          rewrite(*s.pa, r, v, c);
        }
        // e. The TRAN with the new member's N&A copies.
        std::vector<std::pair<std::string, Value>> tv = {
            {"mcode", Value(code)},
            {"cat", Value(letter)},
            {"copies", Value(std::atoi(copies.c_str()))},
            {"patron", Value(new_patron)},
            {"cc_dd", Value(fit(cc_dd, 2))}};
        // Looked up again so the copies come from the new member's record, not from the old
        // member's.
        if (long at = s.find_na(code)) {
          s.na->go_to(static_cast<uint32_t>(at));
          for (const char* f : kCopies) tv.emplace_back(f, Value(text_of(*s.na, f)));
        }
        rewrite(*s.tr, rec, tv, c);
      },
      nullptr, revive);
  if (!ok) {
    s.tr->go_to(static_cast<uint32_t>(rec));
    return;
  }
  // d. and g. The payers' notes: the TRAN leaves its old payer's note and joins the new one's.
  const PatronNote note = patron_note(app);
  // Without a revival the note is changed here: out under the old key, in under the new one, even
  // for an unchanged payer, because the entry names member and category. After a revival only the
  // old entry goes, and only if something differs, or the entry just made would be removed. Either
  // callback may be unset, hence the tests.
  if (!revive) {
    if (note.remove) note.remove(old_patron, old_code, old_cat);
    if (note.add) note.add(new_patron, code, letter, rate, per);
  } else if (note.remove && (old_patron != new_patron || old_code != code || old_cat != letter)) {
    // The engine ran and put the TRAN into its new payer's note; the old entry goes.
    note.remove(old_patron, old_code, old_cat);
  }
  s.tr->go_to(static_cast<uint32_t>(rec));
  // f. A content filter that no longer leaves any TRAN is dropped.
  s.drop_empty_filter();
  s.remember();
  back.landed();
  s.draw(TranScreen::Focus::tran);
}

// ---- Delete ---------------------------------------------------------------------------------

void krev73a_tran(TranScreen& s) {
  ui::App& app = s.app;
  ui::ModuleScope module(app, "krev73a");
  const long rec = s.tran_recno();
  const std::string code = fit(s.mcode(), 6), letter = fit(s.cat(), 1);
  Value perv = s.tr->get("per");
  // A period of 0 is AdHoc; an unreadable one counts as a year.
  const int per = perv.is_number() ? static_cast<int>(perv.number()) : 12;
  const std::string pd_to = trim(s.tr_text("pd_to_yymd"));
  std::string yymd = s.working_yymd();
  // The question is put only when the answer matters. An AdHoc TRAN, or one paid exactly to the
  // working date, is ended as at the working date.
  if (per != 0 && pd_to != yymd) {
    std::string m = "Delete transaction as at   ^Pd_to_dmy " + kr_dmmmy(app.vars, Value(pd_to)) +
                    "   ^Today " + s.working_dmmy() + "   " + ui::glyph::kEnter + "e~Xit";
    ui::krevmsg(app, m);
    const std::string opt = app.vars.text("m_opt");
    if (app.kb.last_key() == keys::kEsc || (opt != "P" && opt != "T")) return;
    if (opt == "P") yymd = pd_to;
  }
  // Catches a TRAN without a paid-to date for which P was chosen.
  if (yymd.size() != 8) {
    ui::ring_bell(app);
    return;
  }
  // Writing into the frozen period needs the user's word.
  if (s.is_frozen_date(yymd) && !s.frozen_prompt()) return;
  // The rate line of that date, which the deletion line overwrites: named, and asked for.
  const PaLine* over = nullptr;
  // The first rate line on that date is taken, marked deleted or not; payments on the same date
  // are left alone.
  for (const PaLine& l : s.lines)
    if (l.yymd == yymd && fit(l.eff, 1) == "/") {
      over = &l;
      break;
    }
  if (over) {
    const std::string what = kr_dmmmy(app.vars, Value(over->yymd)) + " " +
                             trim(amount_picture(over->amt, "99999,999.99")) + "/" +
                             trim(over->sub) + (over->marked ? " (marked deleted)" : "");
    ui::krevmsg(app, "*Overwrite the rate line " + what + "?  ^Yes?  ~No?");
    if (app.vars.text("m_opt") != "Y" || app.kb.last_key() == keys::kEsc) return;
  }
  // Deletion is a rate line of 0.00 a year from this date on; the TRAN and its earlier lines stay.
  PaLine del{code, letter, yymd, "/", "/", period_name(12), code, 0, false, 0};
  std::vector<PaLine> after;
  // The lines as they will stand: the overwritten one is left out by record number, as another
  // line may share its date, and the new one takes its place.
  for (const PaLine& l : s.lines)
    if (!over || l.recno != over->recno) after.push_back(l);
  after.push_back(del);
  std::vector<DuesLine> projected = projected_lines(after);
  // Copied out because over points into s.lines; the write below then does not depend on that list
  // staying as it is.
  const long over_rec = over ? over->recno : 0;
  const bool over_marked = over && over->marked;
  const std::vector<std::pair<std::string, Value>> values = {
      {"mcode", Value(code)}, {"cat", Value(letter)}, {"amt", money(0)},
      {"yymd", Value(yymd)},  {"eff", Value("/")},     {"ind", Value("/")},
      {"sub", Value(period_name(12))}, {"via", Value(code)}};
  s.commit(
      rec,
      [&](TranScreen::Change& c) {
        if (over_rec) {
          // Overwriting keeps the number of lines the same; without a rate line on the date, one
          // is appended.
          rewrite_line(*s.pa, over_rec, values, c);
          if (over_marked) {
            // The deletion line counts: a marked line overwritten loses its mark.
            s.pa->go_to(static_cast<uint32_t>(over_rec));
            s.pa->recall();
            // Removing the mark is a separate write from the field values, so it gets its own
            // undo.
            c.undo.push_back([&s, over_rec] {
              s.pa->go_to(static_cast<uint32_t>(over_rec));
              s.pa->delete_record();
            });
          }
        } else {
          append_line(*s.pa, values, c);
        }
      },
      &projected);
  // Done whether or not the commit went through: the TRAN is made current again and the panel
  // shows what the tables now hold.
  s.tr->go_to(static_cast<uint32_t>(rec));
  s.draw(TranScreen::Focus::tran);
}

}  // namespace krev::transactions
