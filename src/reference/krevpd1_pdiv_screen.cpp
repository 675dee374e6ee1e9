/*
 * Looks after a table of postcode ranges, each tied to a country and a division, and copies the
 * division codes from it into the N&A and TRAN tables. krevpd1 opens the tables and runs
 * PdivScreen, whose loop draws the current row, reads one key and acts on it. Edits pass through
 * check_pdiv before they are written. The N&A pass walks names and ranges side by side, and the
 * TRAN pass then looks each member up in the refreshed N&As, so it has to come second. The
 * functions share the position and active order of the open tables, so callers that care about the
 * row save it and go back to it.
 */
#include "reference/krevpd1_pdiv_screen.h"

#include <filesystem>

#include "names/na_table.h"
#include "output/print_files.h"
#include "platform/keys/keys.h"
#include "platform/table/table.h"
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

// A value that is not text reads as an empty string, so callers can compare and join fields
// without testing the type first.
std::string text(const Table& t, const char* field) {
  Value v = t.get(field);
  return v.is_text() ? v.text() : std::string();
}

// Range ends are compared as joined strings, which works because the code takes 2 characters and
// the postcode 8. The comparison is textual, not numeric: "AU1000    " lies between "AU100     "
// and "AU199     ".
std::string start_of(const Table& t) { return text(t, "pd_ccode") + text(t, "pd_pc1"); }
std::string end_of(const Table& t) { return text(t, "pd_ccode") + text(t, "pd_pc2"); }

PdivValues values_of(const Table& t) {
  return {text(t, "pd_ccode"), text(t, "pd_pc1"), text(t, "pd_pc2"), text(t, "pd_pdiv"), text(t, "pd_pdname")};
}

// The record of the range that holds KEY (country code + 8-character postcode), other than
// EXCEPT; 0 when none does. Marked rows count.
long holder(Table& pd, const std::string& key, long except) {
  pd.set_order(1);
  // The walk starts at the country's first range and stops at the first row of another country, so
  // it relies on order 1 keeping a country's rows together.
  for (pd.seek(Value(key.substr(0, 2))); !pd.eof() && text(pd, "pd_ccode") == key.substr(0, 2); pd.skip())
    if (pd.recno() != except && key >= start_of(pd) && key <= end_of(pd)) return pd.recno();
  return 0;
}

}  // namespace

// Normalises each field in V before testing it, so the caller can show and store exactly what was
// checked. The table is only read, but its position moves; order 1 is active on return.
std::string check_pdiv(PdivValues& v, Table& pd, long except, const std::function<bool(const std::string&)>& known_country) {
  std::string errs;
  // Upper case and full width come first because the overlap tests compare whole keys; "  150" has
  // to become "150     " before it can be found inside 100-199.
  v.ccode = fit(upper(v.ccode), 2);
  if (!known_country(v.ccode)) errs += "ccode, ";
  v.pc1 = fit(ltrim(upper(v.pc1)), 8);
  v.pc2 = fit(ltrim(upper(v.pc2)), 8);
  const std::string from = v.ccode + v.pc1, to = v.ccode + v.pc2;
  bool overlap = holder(pd, from, except) || holder(pd, to, except);
  // Testing the two ends misses a new range lying around an old one. With 100-199 on file, 050-450
  // has neither end inside it, but the old start "AU100     " falls between the new ends. A
  // reversed pair can enclose nothing, so it skips this walk.
  if (!overlap && from <= to) {
    // A range that encloses another one of the country overlaps it as well.
    pd.set_order(1);
    for (pd.seek(Value(v.ccode)); !pd.eof() && text(pd, "pd_ccode") == v.ccode; pd.skip())
      if (pd.recno() != except && start_of(pd) >= from && start_of(pd) <= to) overlap = true;
  }
  if (overlap) errs += "duplicate, ";
  // A blank end sorts before any filled start, so it is tested first and gets its own word instead
  // of "range".
  if (is_blank(v.pc2)) errs += "to, ";
  else if (v.pc2 < v.pc1) errs += "range, ";
  v.pdiv = fit(ltrim(upper(v.pdiv)), 4);
  if (is_blank(v.pdiv)) errs += "pdiv, ";
  v.pdname = fit(ltrim(v.pdname), 30);
  // An empty name is filled from a range of the same division. Without a division there is nothing
  // to look up, and both "pdiv" and "name" are reported.
  if (is_blank(v.pdname) && !is_blank(v.pdiv)) {
    pd.set_order(2);
    // Country plus division is the leading part of the order 2 key, so the seek can reach a range
    // of the division without knowing its postcodes.
    if (pd.seek(Value(v.ccode + v.pdiv))) v.pdname = text(pd, "pd_pdname");
    pd.set_order(1);
  }
  if (is_blank(v.pdname)) errs += "name, ";
  // One double quote in any of the four fields is enough; the break keeps the word from being
  // added twice.
  for (const std::string* s : {&v.pc1, &v.pc2, &v.pdiv, &v.pdname})
    if (s->find('"') != std::string::npos) {
      errs += "punctuation, ";
      break;
    }
  return errs;
}

// Moves forward past ranges that end before the key, then back past ranges that start after it.
// For AU 4 with 200-399 and 600-699 on file, it backs off 600 and stops on 200-399, then returns
// false because "AU4" sorts after "AU399". The row reached on a miss is the one the screen shows
// next.
bool seek_range(Table& pd, const std::string& ccode, const std::string& pcode) {
  if (pd.reccount() == 0) return false;
  const std::string key = fit(ccode, 2) + fit(pcode, 8);
  pd.set_order(1);
  pd.seek(Value(key), true);
  // Past the last row there are no fields to compare, so the loops have to begin on a real record.
  if (pd.eof()) pd.go_bottom();
  while (key > end_of(pd)) {
    pd.skip();
    if (pd.eof()) {
      pd.go_bottom();
      break;
    }
  }
  while (key < start_of(pd)) {
    pd.skip(-1);
    if (pd.bof()) {
      pd.go_top();
      break;
    }
  }
  return key >= start_of(pd) && key <= end_of(pd);
}

// A merge of two sorted lists: both tables must run in ascending country and postcode order, and
// the ranges must not overlap, because a range once passed is never revisited. The result counts
// every N&A read, changed or not.
long update_na_pdivs(Table& na, Table& pd, const std::function<void(long)>& on_record) {
  na.set_order(2);
  pd.set_order(1);
  na.go_top();
  pd.go_top();
  long read = 0;
  auto put = [&](const std::string& pdiv) {
    // The field is written only when it differs, but the record is counted and passed over either
    // way. ON_RECORD therefore gets a running count starting at 1.
    if (text(na, "pdiv") != pdiv) na.replace("pdiv", Value(pdiv));
    ++read;
    if (on_record) on_record(read);
    na.skip();
  };
  while (!na.eof()) {
    // Once the ranges run out, every remaining N&A sorts after the last one and gets a blank
    // division.
    if (pd.eof()) {
      put("    ");
      continue;
    }
    const std::string cc = text(na, "ccode"), pc = fit(text(na, "pcode"), 8);
    const std::string rc = text(pd, "pd_ccode");
    if (cc == rc && pc >= text(pd, "pd_pc1") && pc <= text(pd, "pd_pc2")) {
      put(fit(text(pd, "pd_pdiv"), 4));
    } else if (cc > rc || (cc == rc && pc > text(pd, "pd_pc2"))) {
      // Only the range moves on here; the same N&A is tried against the next one. For AU 250, the
      // range 100-199 is skipped and 200-399 then matches.
      pd.skip();
    } else {
      // The N&A lies before the current range, in a gap or in a country without ranges. The range
      // stays put because the next N&A may fall in it.
      put("    ");
    }
  }
  return read;
}

// Walks the TRANs by record number and looks each member up by code. The division starts as blank,
// so a missing member or another status clears whatever the TRAN held before.
void refresh_tran_pdivs(Table& tr, Table& na, const std::function<void(long)>& on_read) {
  na.set_order(1);
  const uint32_t n = tr.reccount();
  for (uint32_t r = 1; r <= n; ++r) {
    tr.go_to(r);
    const std::string code = fit(text(tr, "mcode"), 6);
    std::string pdiv = "    ";
    // The code found is compared again in full, so only an exact member match can supply the
    // division.
    if (na.seek(Value(code)) && text(na, "mcode") == code) {
      const std::string status = text(na, "aok");
      if (status == "Y" || status == "N" || status == "D") pdiv = fit(text(na, "pdiv"), 4);
    }
    if (text(tr, "pdiv") != pdiv) tr.replace("pdiv", Value(pdiv));
    if (on_read) on_read(static_cast<long>(r));
  }
}

namespace {

const std::string kMenu = std::string("<\x19\x18>   <F>ind   <A>dd<M>od<D>el   <L>ist   <T>rim   <U>pdate-N&A-file   e<X>it");

// Holds the current row as the position of the pd table rather than as a copy, so each command has
// to leave that table in order 1 on the row to be shown next.
class PdivScreen {
 public:
  explicit PdivScreen(ui::App& app) : app_(app) {}

  void run() {
    pd_ = app_.tables.find("pd");
    pd_->set_order(1);
    pd_->go_top();
    for (;;) {
      show();
      ui::kr_mnu(app_, 24, 0, "", "", kMenu, 79);
      const std::string keys = std::string{static_cast<char>(keys::kDown), static_cast<char>(keys::kUp)} +
                               "FAMDLTUX" + ui::glyph::kF2;
      const std::string k = ui::kr_ink(app_, keys, "0");
      const char c = k.empty() ? 'X' : k[0];
      if (c == 'X' || c == keys::kEnter || c == keys::kEsc) break;
      act(c);
    }
    // The TRANs are refreshed once on leaving, however often the update pass ran, and not at all
    // when it did not run.
    if (updated_) refresh_trans();
  }

 private:
  // False for an empty table as well as past the end; the commands use it before they read or
  // remember a row.
  bool on_row() const { return pd_ && !pd_->eof() && pd_->reccount() > 0; }

  // Looks the code up in the shared country table and puts that table's order and record back
  // afterwards. A blank code, a missing table and a failed seek all give the same 16-character
  // text.
  std::string country_name(const std::string& code) {
    Table* ctry = app_.tables.find("Ctry");
    if (!ctry || is_blank(code)) return "unknown country ";
    const long at = ctry->recno();
    const int order = ctry->order();
    ctry->set_order(1);
    std::string name = "unknown country ";
    if (ctry->seek(Value(fit(code, 2))) && text(*ctry, "ccode") == fit(code, 2)) name = text(*ctry, "cname");
    ctry->set_order(order);
    ctry->go_to(static_cast<uint32_t>(at));
    return name;
  }

  // Depends on the exact fallback text of country_name, trailing blank included; changing one
  // without the other would make every code count as known.
  bool known(const std::string& code) { return country_name(code) != "unknown country "; }

  void draw_labels() {
    ui::kr_clear(app_);
    ui::kr_stit(app_, 0, "Maintain PDIV file");
    const screen::Attr h = ui::colours::hdg(app_);
    app_.scr.say(PdivRows::ccode, kPdivLabelCol, "country code", h);
    app_.scr.say(PdivRows::pc1, kPdivLabelCol, "pcode from", h);
    app_.scr.say(PdivRows::pc2, kPdivLabelCol, "to", h);
    app_.scr.say(PdivRows::pdiv, kPdivLabelCol, "pdiv", h);
    app_.scr.say(PdivRows::pdname, kPdivLabelCol, "pdiv name", h);
  }

  void show_values(const PdivValues& v, bool deleted) {
    const screen::Attr n = ui::colours::nor(app_);
    app_.scr.say(PdivRows::ccode, kPdivValueCol - 2, deleted ? "*" : " ", ui::colours::fls(app_));
    app_.scr.say(PdivRows::ccode, kPdivValueCol, fit(v.ccode, 2), n);
    app_.scr.say(PdivRows::ccode, kPdivValueCol + 4, fit(country_name(v.ccode), 16), ui::colours::hdg(app_));
    app_.scr.say(PdivRows::pc1, kPdivValueCol, fit(v.pc1, 8), n);
    app_.scr.say(PdivRows::pc2, kPdivValueCol, fit(v.pc2, 8), n);
    app_.scr.say(PdivRows::pdiv, kPdivValueCol, fit(v.pdiv, 4), n);
    app_.scr.say(PdivRows::pdname, kPdivValueCol, fit(v.pdname, 30), n);
  }

  void show() {
    draw_labels();
    show_values(on_row() ? values_of(*pd_) : PdivValues{}, on_row() && pd_->deleted());
  }

  void act(char c) {
    switch (c) {
      case keys::kDown:
        pd_->skip(1);
        // Stepping wraps round: down from the last range goes to the first, and up from the first
        // goes to the last.
        if (pd_->eof()) pd_->go_top();
        break;
      case keys::kUp:
        pd_->skip(-1);
        if (pd_->bof() || pd_->eof()) pd_->go_bottom();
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
      case 'U': update(); break;
      default: break;  // F2 does nothing here
    }
  }

  void find() {
    const std::string prompt = "       Please enter country code & pcode to find";
    app_.scr.clear_rect(24, 0, 24, 79, ui::colours::nor(app_));
    app_.scr.say(24, 1, prompt, ui::colours::hdg(app_));
    app_.vars.set("m_cmenu", std::string());
    // The entry is one 10-character field: two for the country, eight for the postcode. "nz6500"
    // becomes "NZ6500    " and splits into "NZ" and "6500    ".
    std::string key(10, ' ');
    ui::Form f(app_);
    f.text(24, 2 + static_cast<int>(prompt.size()), key, 10).capitals();
    if (ui::kr_read(app_, f) == ui::ReadEnd::escape) return;
    key = fit(upper(key), 10);
    if (!seek_range(*pd_, key.substr(0, 2), key.substr(2))) ui::ring_bell(app_);
  }

  // A marked row is simply unmarked. Marking needs at least one other unmarked row, so a later
  // trim cannot empty the table.
  void toggle_deleted() {
    if (!on_row()) {
      ui::ring_bell(app_);
      return;
    }
    if (pd_->deleted()) {
      pd_->recall();
      return;
    }
    const long at = pd_->recno();
    long live = 0;
    // Two unmarked rows settle the question, so the count stops there. The scan moves the table,
    // hence the return to the saved record.
    for (uint32_t r = 1; r <= pd_->reccount() && live < 2; ++r) {
      pd_->go_to(r);
      if (!pd_->deleted()) ++live;
    }
    pd_->go_to(static_cast<uint32_t>(at));
    if (live > 1) {
      pd_->delete_record();
    } else {
      ui::krevmsg(app_, "*Can't delete the only record on file.  Any ^k^e^y");
    }
  }

  void trim_table() {
    // The row is remembered by key because removing marked rows renumbers the records that follow
    // them.
    const std::string key = on_row() ? start_of(*pd_) : std::string();
    ui::krevmsg(app_, "Please wait");
    app_.tables.select(std::string("pd"));
    ui::kr_pack(app_);
    // The pointer is fetched again after the pack, and the order set again, before the table is
    // used. If the remembered key leads nowhere, the first range is shown.
    pd_ = app_.tables.find("pd");
    pd_->set_order(1);
    if (key.empty() || !pd_->seek(Value(key), true) || pd_->eof()) pd_->go_top();
  }

  // Add and Modify share this form, and both start from the current row's values, or blanks on an
  // empty table. The values survive a refused attempt, so a retry continues from what was typed.
  void edit(bool add) {
    const long rec = on_row() ? pd_->recno() : 0;
    PdivValues v = on_row() ? values_of(*pd_) : PdivValues{};
    for (;;) {
      v.ccode = fit(v.ccode, 2);
      v.pc1 = fit(v.pc1, 8);
      v.pc2 = fit(v.pc2, 8);
      v.pdiv = fit(v.pdiv, 4);
      v.pdname = fit(v.pdname, 30);
      ui::Form f(app_);
      f.text(PdivRows::ccode, kPdivValueCol, v.ccode, 2).capitals();
      f.text(PdivRows::pc1, kPdivValueCol, v.pc1, 8).capitals();
      f.text(PdivRows::pc2, kPdivValueCol, v.pc2, 8).capitals();
      f.text(PdivRows::pdiv, kPdivValueCol, v.pdiv, 4).capitals();
      f.text(PdivRows::pdname, kPdivValueCol, v.pdname, 30).first_capital();
      app_.vars.set("m_prv_msg", std::string());
      if (ui::kr_read(app_, f) == ui::ReadEnd::escape) break;
      // Modify passes its own record number, otherwise the range would be refused as a duplicate
      // of itself.
      std::string errs = check_pdiv(v, *pd_, add ? 0 : rec, [&](const std::string& c) { return known(c); });
      show_values(v, false);
      if (errs.empty()) {
        const std::vector<std::pair<std::string, Value>> fields = {{"pd_ccode", Value(v.ccode)}, {"pd_pc1", Value(v.pc1)},
                                                                   {"pd_pc2", Value(v.pc2)},     {"pd_pdiv", Value(v.pdiv)},
                                                                   {"pd_pdname", Value(v.pdname)}};
        if (add) {
          pd_->append(fields);
        } else {
          // The checks have moved the table, so the record being modified has to be found again
          // before writing.
          pd_->go_to(static_cast<uint32_t>(rec));
          pd_->replace(fields);
        }
        // Renaming the division moves the table too; the written record is noted first so the
        // screen can return to it.
        const long written = pd_->recno();
        rename_division(v);
        pd_->set_order(1);
        pd_->go_to(static_cast<uint32_t>(written));
        return;
      }
      // Every error word ends in a comma and a blank, so the last two characters turn into a full
      // stop: "to, name, " becomes "to, name.".
      errs.replace(errs.size() - 2, 2, ".");
      ui::krevmsg(app_, "*Errors: " + errs + "   ~Retry   e^Xit");
      if (app_.vars.text("m_opt") != "R" || app_.kb.last_key() == keys::kEsc) break;
      app_.scr.clear_rect(24, 0, 24, 79, ui::colours::nor(app_));
      app_.vars.set("m_cmenu", std::string());
    }
    pd_->set_order(1);
    if (rec > 0) pd_->go_to(static_cast<uint32_t>(rec));
  }

  // Every range of the division gets the name just written.
  void rename_division(const PdivValues& v) {
    pd_->set_order(2);
    // Record numbers are collected before anything is written, so the walk along order 2 is
    // finished when the replacements start.
    std::vector<uint32_t> rows;
    const std::string key = v.ccode + v.pdiv;
    if (pd_->seek(Value(key)))
      for (; !pd_->eof() && text(*pd_, "pd_ccode") + text(*pd_, "pd_pdiv") == key; pd_->skip())
        rows.push_back(static_cast<uint32_t>(pd_->recno()));
    for (uint32_t r : rows) {
      pd_->go_to(r);
      if (text(*pd_, "pd_pdname") != v.pdname) pd_->replace("pd_pdname", Value(v.pdname));
    }
  }

  void list() {
    app_.vars.set("m_prv_msg", std::string());
    ui::krevmsg(app_, "Sequence on  p^Code  p^Div  e~Xit");
    const std::string opt = app_.vars.text("m_opt");
    if (opt != "C" && opt != "D") return;
    const long at = on_row() ? pd_->recno() : 0;
    // The order has to be set here, since print_pdiv_list prints in whichever order is active and
    // uses its flag only for headings and columns.
    pd_->set_order(opt == "D" ? 2 : 1);
    print_pdiv_list(app_, opt == "D");
    pd_ = app_.tables.find("pd");
    pd_->set_order(1);
    if (at) pd_->go_to(static_cast<uint32_t>(at));
  }

  void update() {
    Table* na = app_.tables.find("Na");
    if (!na) {
      ui::ring_bell(app_);
      return;
    }
    const long at = on_row() ? pd_->recno() : 0;
    ui::kr_mnu(app_, 24, 0, "", "", "Updating PDIVs on N&A file.  Currently at record number .....", 79);
    update_na_pdivs(*na, *pd_, [&](long n) {
      app_.scr.say(24, 61, ui::number_pattern(n, "99999"), ui::colours::hdg(app_));
      // Redraws at counts 1, 101, 201 and so on, not for each record.
      if (n % 100 == 1) app_.scr.refresh();
    });
    updated_ = true;
    pd_->set_order(1);
    if (at) pd_->go_to(static_cast<uint32_t>(at));
    else pd_->go_top();
  }

  void refresh_trans() {
    Table* tr = app_.tables.find("tr");
    Table* na = app_.tables.find("Na");
    if (!tr || !na) return;
    ui::krevmsg(app_, "Please wait");
    // Spaces the progress dots so that at most nine appear. With 95 TRANs the step is 10, giving
    // dots at 10 to 90; with 5 it is 1, giving five dots.
    const long k = static_cast<long>(tr->reccount()) / 10 + 1;
    int dots = 0;
    refresh_tran_pdivs(*tr, *na, [&](long n) {
      if (n % k == 0) app_.scr.say(24, 13 + dots++, ".", ui::colours::hdg(app_));
    });
  }

  ui::App& app_;
  // Borrowed from the app's tables: set when run starts and fetched again after a trim or a list.
  Table* pd_ = nullptr;
  bool updated_ = false;
};

// Opens FILE of FOLDER directly and exclusively under ALIAS with INDEXES when it exists.
void open_if_there(ui::App& app, const fs::path& folder, const std::string& file, const std::string& alias,
                   const std::vector<std::string>& indexes) {
  if (!std::filesystem::exists(folder / (file + ".dbf"))) return;
  std::vector<table::IndexSpec> specs;
  for (const std::string& stem : indexes) {
    const fs::path p = folder / (stem + ".idx");
    // An index without a standard key is described by its path alone.
    specs.push_back(table::standard_index_key(p.string()).value_or(table::IndexSpec{p}));
  }
  app.tables.select(0);
  app.tables.open(folder / (file + ".dbf"), specs, alias, true);
}

}  // namespace

void krevpd1(ui::App& app) {
  ui::ModuleScope scope(app, "krevpd1");
  // Registered before the first open, so the tables are closed however the function is left.
  ui::OnExit close([&] { ui::kr_close(app, "tr, Na, pc, pd, Ctry"); });
  open_if_there(app, app.cwd, "krevtr", "tr", {});
  open_if_there(app, app.cwd, "krevN&A", "Na", {"krevN&A1", "krevN&A2"});
  open_if_there(app, app.home, "krevpc", "pc", {"krevpcn"});
  app.tables.select(0);
  // The sequence of the index files fixes the order numbers used throughout: krevpd1 is order 1,
  // krevpd2 is order 2.
  app.tables.open(app.home / "krevpd.dbf",
                  {*table::standard_index_key((app.home / "krevpd1.idx").string()),
                   *table::standard_index_key((app.home / "krevpd2.idx").string())},
                  "pd", true);
  app.tables.select(0);
  ui::kr_use(app, "..\\krevctry index ..\\krevctry, ..\\krevcn alias Ctry", "");
  PdivScreen(app).run();
}

// Prints from the first row of the active order, then selects the caller's work area again. The
// table is left at its end, so the caller has to restore its position.
void print_pdiv_list(ui::App& app, bool by_pdiv) {
  Table* t = app.tables.find("pd");
  if (!t) return;
  const int area = app.tables.selected();
  app.tables.select(std::string("pd"));
  Table* ctry = app.tables.find("Ctry");
  auto name_of = [&](const std::string& code) {
    if (!ctry) return std::string("unknown country ");
    ctry->set_order(1);
    if (ctry->seek(Value(code)) && text(*ctry, "ccode") == code) return text(*ctry, "cname");
    return std::string("unknown country ");
  };
  ui::kr_stit(app, 0, "List PDIV file");
  output::kr_pr1(app, "C", "PDIV report");
  const std::string dashes = app.vars.text("m_dashes");
  const int lines = static_cast<int>(app.vars.number("m_pr_lns", 66));
  int page = 0, row = 0;
  auto head = [&]() {
    ++page;
    output::pr_say(app, 0, 0, app.vars.text("m_coy"));
    output::pr_say(app, 0, 27, std::string("KREV PDIV file in ") + (by_pdiv ? "country-code/pdiv" : "country-code/pcode") + " sequence.");
    output::pr_say(app, 0, 93, trim(app.vars.text("m_dow")) + " " + app.vars.text("m_dmmy"));
    output::pr_say(app, 0, 122, "Page " + std::to_string(page));
    output::pr_say(app, 1, 0, dashes);
    output::pr_say(app, 2, 0, by_pdiv ? "country-code-and-name   pdiv-code-and-name                  pcode-from-to"
                                      : "country-code-and-name   pcode-from-to     pdiv-code-and-name");
    output::pr_say(app, 3, 0, dashes);
    row = 4;
  };
  // The heading comes before the loop, so an empty table still prints one headed page.
  head();
  for (t->go_top(); !t->eof(); t->skip()) {
    // Leaves eight lines free at the foot. With 66 lines, rows 4 to 57 are filled, 54 ranges to a
    // page.
    if (row >= lines - 8) head();
    const std::string code = text(*t, "pd_ccode");
    output::pr_say(app, row, 0, code);
    output::pr_say(app, row, 3, name_of(code));
    if (by_pdiv) {
      output::pr_say(app, row, 24, text(*t, "pd_pdiv"));
      output::pr_say(app, row, 29, text(*t, "pd_pdname"));
      output::pr_say(app, row, 60, text(*t, "pd_pc1"));
      output::pr_say(app, row, 69, text(*t, "pd_pc2"));
    } else {
      output::pr_say(app, row, 24, text(*t, "pd_pc1"));
      output::pr_say(app, row, 33, text(*t, "pd_pc2"));
      output::pr_say(app, row, 42, text(*t, "pd_pdiv"));
      output::pr_say(app, row, 47, text(*t, "pd_pdname"));
    }
    ++row;
  }
  output::pr_say(app, row, 0, dashes);
  output::kr_pr2(app);
  app.tables.select(area);
}

}  // namespace krev::reference
