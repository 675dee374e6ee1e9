// The TRAN and P&R screen krev70a (main menu T and its left and right arrows): one TRAN at a
// time, its panel on the left (member, N&A copies, category, arrangement, dues results) and a
// window of up to 15 of its P&R lines on the right, with one line highlighted. The focus is on
// one panel; row 24 offers that panel's keys.
//
// The screen opens krevtr (alias Tr, with the content filter m_par_tr), krevN&A (Na), krevnt (Nt)
// and krevpa (Pa) exclusively through kr_use, so a table another copy holds is reported and
// retried there. It starts on the TRAN of m_lkey (shortened until one is found), and leaves
// m_lkey on the TRAN shown; the key that left it (an arrow hands over to the N&A screen) stays
// the last key read.
//
// Every change to P&R lines or TRANs is made through TranScreen::commit: the dues engine's
// computation is tried first on the lines as they will stand, then the P&R writes and the TRAN's
// recomputed fields are written; when a write fails the P&R writes are undone, so a P&R change
// and the TRAN's new values land together or not at all.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "transactions/records.h"
#include "transactions/tran_table.h"
#include "ui/app.h"

namespace krev::table {
class Table;
}

namespace krev::transactions {

// krev70a: the screen and its menu loop.
void krev70a(ui::App& app);

// The "patron of" note keeping that the dues engine and TRAN modify call: installed in the App's
// slots by the shell (empty hooks keep no note).
void set_patron_note(ui::App& app, PatronNote note);
PatronNote patron_note(const ui::App& app);

// ---- What the screen shows, as texts (pure) -------------------------------------------------

// An amount laid out in a picture of 9s, commas and one point ("99999,999.99", "9,999,999.99"):
// right-aligned, a comma shown only after a digit, a minus sign before the first digit; every
// position "*" when the amount does not fit.
std::string amount_picture(Cents c, std::string_view picture);

// The text beside the paid-to date: "DELETED owing", "DELETED overpaid", "DELETED" for a blank
// status; otherwise, with n the months from the stat-date to the paid-to date rounded to whole
// months, "<|n| as 999,999> MONTHS BEHIND" when the period is not 0 and n is below minus half
// the period, "... MONTHS AHEAD" when it is above the period; "" otherwise.
std::string months_text(std::string_view stat, Cents tot_due, int per, std::string_view stat_yymd,
                        std::string_view pd_to_yymd);

// One P&R line as the window shows it (39 characters): date ddmmmyy, amount "99999,999.99",
// eff, ind, sub, and the payer when it is not the member.
struct PaLine {
  std::string mcode, cat, yymd, eff, ind, sub, via;
  Cents amt = 0;
  bool marked = false;
  long recno = 0;
};
std::string pa_line_text(const Vars& vars, const PaLine& l);

// The legend of a P&R line (krev82c's text, without its placing): effect name, kind name and the
// centre or flag description DESCRIPTION (may be empty) joined by ", ", then " Payment" or
// " Refund " for a payment.
std::string legend_text(const PaLine& l, std::string_view description);

// The group glyph (krev82b) of a line between its neighbours: blank, vertical line, top-left or
// bottom-left corner; SAME_PREV and SAME_NEXT say whether the neighbour has the same mcode + cat +
// yymd.
char group_glyph(bool same_prev, bool same_next);

// An error list of a record check: the words joined by ", " and closed with "."; when the words
// with their trailing ", " pass LIMIT characters, "too many to detail.".
std::string error_list(const std::vector<std::string>& words, size_t limit);

// An amount typed into a "9999999.99" field: digits with at most one point and two decimals, an
// optional leading minus; blank is 0. False for anything else or an amount over the field.
bool parse_amount(std::string_view typed, Cents& out);
// An amount as the entry fields show it: "-1234.50" right-aligned in WIDTH.
std::string amount_entry(Cents c, size_t width = 10);

// ---- The screen's state, shared by its operations --------------------------------------------

class TranScreen {
 public:
  enum class Focus { tran, pa };

  explicit TranScreen(ui::App& app);

  ui::App& app;
  table::Table* tr = nullptr;
  table::Table* pa = nullptr;
  table::Table* na = nullptr;
  table::Table* nt = nullptr;
  Focus focus = Focus::pa;

  // The current TRAN's P&R lines in index order, marked lines included, and the window: the
  // index of the highlighted line and of the window's top line.
  std::vector<PaLine> lines;
  int hl = -1;
  int top = 0;

  // Opens the tables and finds the TRAN of m_lkey (entry steps 1 to 3); false when the TRAN
  // table is empty.
  bool open();
  void run();

  // krev79a: the whole screen for the current TRAN with FOCUS; SHOW_REC the P&R record to
  // highlight (0: the last line drawn).
  void draw(Focus f, long show_rec = 0);
  // krev79b: the N&A line and the TRAN's values.
  void draw_values();
  void draw_tran_numbers();  // copies to tot_amt
  void draw_window();
  void draw_legend();
  // The N&A line of member CODE under the member code (and its status letter in the aok place
  // when it is not "Y"); the category row of CODE with CURRENT in the normal colour.
  void draw_na_line(const std::string& code);
  void draw_category_row(const std::string& code, char current);

  // The current TRAN's fields.
  std::string tr_text(const std::string& field) const;
  Cents tr_cents(const std::string& field) const;
  std::string mcode() const { return tr_text("mcode"); }
  std::string cat() const { return tr_text("cat"); }
  long tran_recno() const;

  // Reads the current TRAN's lines into LINES.
  void load_lines();
  const PaLine* highlighted() const;

  // The member's own N&A record number (0 when none) and its status letter.
  long find_na(const std::string& mcode) const;
  std::string na_status(const std::string& mcode) const;
  // Whether MCODE names an N&A with one of the status letters in STATUSES ("YN", "YND").
  bool na_has_status(const std::string& mcode, std::string_view statuses) const;
  // The categories in which MCODE has TRANs (filter set aside), in the order A B F L M N P R S.
  std::string member_categories(const std::string& mcode) const;
  // The TRAN of MCODE + CAT (filter set aside), 0 when none.
  long find_tran(const std::string& mcode, const std::string& cat) const;

  // The P&R writes of one change, each with its undo, and what the engine then recomputes.
  struct Change {
    std::vector<std::function<void()>> undo;  // run in reverse order when a later write fails
  };
  // Runs WRITES (which record their undos in the Change), then the dues engine for the TRAN at
  // TRAN_RECNO; on any failure undoes the writes and shows the error in a pop-up. PROJECTED, when
  // given, are the TRAN's live lines as they will stand: the engine's computation is tried on
  // them before anything is written. Returns whether the change landed.
  // With ENGINE false the engine does not run (the writes alone make the change).
  bool commit(long tran_recno, const std::function<void(Change&)>& writes,
              const std::vector<DuesLine>* projected = nullptr, bool engine = true);
  // The engine for the TRAN at TRAN_RECNO, then the TRAN's aok refreshed when the engine revived
  // its member. Throws as run_dues does.
  void run_engine(long tran_recno);
  DuesSettings dues_settings() const;

  // The frozen prompt; true to go on. Only for lines dated on or before the freeze date.
  bool frozen_prompt();
  bool is_frozen_date(const std::string& yymd) const;

  // The stat-date that the engine works with (m_sta_yymd) and its ddmmmyy form.
  std::string stat_yymd() const;
  // The working date as yyyymmdd and ddmmmyy.
  std::string working_yymd() const;
  std::string working_dmmy() const;

  // Drops a content filter that leaves no TRAN.
  void drop_empty_filter();

  // Sets m_lkey to the current TRAN.
  void remember();

 private:
  bool handle_pa(char k);
  bool handle_tran(char k);
  void move_highlight(char k);
  void next_tran(bool down);
  void find();
  void switch_panels();
  void pr_delete();
  std::string pa_menu() const;
  std::string tran_menu() const;
};

}  // namespace krev::transactions
