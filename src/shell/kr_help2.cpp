/*
 * Gives help for the entry field the user is in, and hands the result back mostly by typing it
 * into the keyboard buffer, as if the user had entered it. kr_help2 takes the field name, the
 * calling module and the field's value, lets f2_group shorten the name to a group, and picks a
 * label list, code lookup, calendar, calculator, format browse or pop-up from it. Scope guards put
 * back the screen, key bindings, tables and current folder on the way out, early returns included.
 * The order of the group tests matters, because the pop-up takes what the earlier ones leave.
 */
#include "shell/kr_help2.h"

#include "names/phone_formats.h"

#include <cstdio>
#include <filesystem>

#include "platform/keycodes/key_codes.h"
#include "platform/os/files.h"
#include "platform/table/table.h"
#include "platform/value/date_forms.h"
#include "platform/value/text.h"
#include "reference/krevlu.h"
#include "transactions/records.h"
#include "ui/browse.h"
#include "ui/calculator.h"
#include "ui/calendar.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/menu.h"
#include "ui/scopes.h"
#include "ui/stacks.h"
#include "ui/tables.h"

namespace krev::shell {

using table::Table;

namespace {

bool in(const std::string& g, std::initializer_list<const char*> set) {
  for (const char* s : set)
    if (g == s) return true;
  return false;
}

std::string trimmed_upper(const std::string& s) { return ascii_upper(trim(s)); }

// The innermost routine that is not one of the key-reading and dispatching ones.
std::string calling_module(const ui::App& app) {
  // Searches from the innermost routine outwards. kr_help2 enters itself in this list before it
  // asks, so it has to be passed over: with krevna8, kr_read, kr_help2 on the stack the answer is
  // krevna8. Empty when only passed-over names are there.
  for (auto it = app.modules.rbegin(); it != app.modules.rend(); ++it) {
    const std::string m = ascii_lower(*it);
    if (m == "kr_read" || m == "kr_help2" || m == "kr_ink" || m == "kr_err" || m == "kr_mnu") continue;
    return m;
  }
  return "";
}

void type_text(ui::App& app, const std::string& text) { app.kb.type(text); }

// Whether TEXT fits the field whose value is OLD (a text field is as wide as its value); a
// result that does not fit is not typed, so that nothing spills into the next field, and the
// user is told why.
bool fits(ui::App& app, const Value& old, const std::string& text) {
  // The untrimmed value gives the width, so a field holding "AB   " takes up to 5 characters. A
  // value that is not text, or is empty, gives no width to test against, and the text is let
  // through.
  if (!old.is_text() || old.text().empty() || text.size() <= old.text().size()) return true;
  ui::kr_pop_m(app, "\"" + text + "\" is longer than the field (" + std::to_string(old.text().size()) +
                        " characters): nothing was typed.");
  return false;
}

// The label sheet list.
void label_list(ui::App& app, const std::string& var, const std::string& old) {
  const fs::path folder = app.cwd;
  const int area = app.tables.selected();
  // The guard is set up before the folder and the work area change, so the early returns below
  // also close Lbx and go back to the caller's folder and area.
  ui::OnExit back([&] {
    app.tables.close("Lbx");
    app.cwd = folder;
    app.tables.select(area);
  });
  app.cwd = app.home;
  if (!os::find_nocase(app.home, "kr_lbxs.dbf")) {
    ui::kr_pop_m(app, "The label sheet formats (kr_lbxs) are missing from the home folder.");
    // The old value is typed back, without trailing blanks, so the field ends up with what it held
    // before.
    type_text(app, rtrim(old));
    return;
  }
  app.tables.select(0);
  try {
    ui::open_direct(app, "kr_lbxs alias Lbx", false);
  } catch (const table::TableError& e) {
    ui::kr_pop_m(app, "The label sheet formats cannot be opened: " + std::string(e.what()));
    type_text(app, rtrim(old));
    return;
  }
  ui::BrowseOptions opt;
  opt.width = 80;
  opt.from_row = 3;
  opt.from_col = 0;
  opt.depth = 18;
  ui::kr_brow1(app, "Highlight an ID then e<X>it, or simply ESCape",
               "id :H=[ID] :R, desc :R, matrix :R, wide_mm :R, deep_mm :R, wide_in :R, deep_in :R", "N", "N", "N", opt);
  std::string result = rtrim(old);
  // Escape keeps the old ID; any other way out of the browse takes the row the table stands on.
  if (app.kb.last_key() != keys::kEsc) {
    if (Table* t = app.tables.find("Lbx")) result = rtrim(t->get("id").text());
  }
  // An ID is of use only with its .lbx file in the home folder. Without one, kr_lab01 is typed
  // instead, and that goes for an old value kept by Escape too.
  if (!os::find_nocase(app.home, trim(result) + ".lbx")) result = "kr_lab01";
  (void)var;
  if (fits(app, Value(old), result)) type_text(app, result);
}

// The country's dialling facts and its phone and fax formats.
void phone_formats(ui::App& app) {
  const std::string ccode = reference::lookup::fill(app.vars.text("mccode"), 2);
  std::string cname, idd, trunk, area, local;
  // The country table stays on the country while its formats are browsed: the format checks
  // read its dialling facts. It is put back (or closed, when opened here) afterwards.
  bool ctry_opened = false;
  long ctry_at = 0;
  int ctry_order = 0;
  // When the caller already had Ctry open, its order is set back before its record, and the table
  // stays open; closing it would take it away from the caller.
  ui::OnExit ctry_back([&] {
    Table* t = app.tables.find("Ctry");
    if (!t) return;
    if (ctry_opened) {
      app.tables.close("Ctry");
    } else {
      t->set_order(ctry_order);
      t->go_to(static_cast<uint32_t>(ctry_at));
    }
  });
  {
    const int was = app.tables.selected();
    bool& opened = ctry_opened;
    // If the country table cannot be used, the facts stay blank in the window and the formats can
    // still be browsed.
    try {
      opened = reference::lookup::use_shared(app, "Ctry", "..\\krevctry index ..\\krevctry, ..\\krevcn alias Ctry");
      Table* t = app.tables.current();
      // Record and order are noted before the seek moves the table, because the guard above needs
      // the caller's position and not the country's.
      const long at = t->recno();
      const int order = t->order();
      t->set_order(1);
      std::string key = ccode;
      ui::krevseek(app, key);
      // The code found is compared with the one asked for, so a seek that ends on another country
      // does not show that country's facts.
      if (!t->eof() && t->get("ccode").text() == ccode) {
        cname = trim(t->get("cname").text());
        idd = t->get("idd").text();
        trunk = t->get("trunkacc").text();
        area = t->get("areacode").text();
        local = t->get("localnum").text();
      }
      ctry_at = at;
      ctry_order = order;
    } catch (const std::exception&) {
    }
    app.tables.select(was);
  }
  // Keeps the window inside narrow screens: 80 columns give min(55.1, 46) = 46, and the right edge
  // falls at 78.5. From 90 columns on it stays at 55.1.
  const double left = std::min(55.1, app.scr.cols() - 34.0);
  const screen::Attr hdg = ui::colours::hdg(app);
  ui::WindowScope facts(app, screen::WindowSpec::at(2, left, 8, left + 32.5).with_border(screen::Border::single).with_attr(hdg));
  // Centres the country name in 29 characters of dashes, with an odd one on the right: a name of
  // 12 leaves 17, split into 8 and 9. A name of 29 or more gets no dashes.
  const int pad = std::max(0, 29 - static_cast<int>(cname.size()));
  app.scr.say(0, 1, std::string(static_cast<size_t>(pad / 2), '-') + cname + std::string(static_cast<size_t>(pad - pad / 2), '-'), hdg);
  app.scr.say(1, 1, "               IDD  " + idd, hdg);
  app.scr.say(2, 1, "      Trunk Access  " + trunk, hdg);
  app.scr.say(3, 1, "    Area Code size  " + area + "  digits", hdg);
  app.scr.say(4, 1, " Local Number size  " + local + " digits", hdg);

  if (!os::find_nocase(app.home, "kr_comms.dbf")) {
    ui::kr_pop_m(app, "The phone and fax formats (kr_comms) are missing from the home folder.");
    return;
  }
  const int was = app.tables.selected();
  bool opened = false;
  try {
    // Shared: another copy's F2 on the same table never waits; each row is written under the
    // table's write lock.
    opened = reference::lookup::use_shared(app, "Co", "..\\kr_comms index ..\\kr_comms alias Co");
  } catch (const std::exception& e) {
    app.tables.select(was);
    ui::kr_pop_m(app, std::string("The phone and fax formats cannot be opened: ") + e.what());
    return;
  }
  Table* co = app.tables.current();
  // Co may have been open before with a filter of its own. The guard puts that filter back, and
  // closes the table only if it was opened here.
  const std::string old_filter = co->filter();
  ui::OnExit back([&] {
    if (Table* c = app.tables.find("Co")) {
      c->set_filter(old_filter);
      if (opened) app.tables.close("Co");
    }
    app.tables.select(was);
  });
  // Shows the country's own formats together with the rows whose country is blank.
  co->set_filter("ccode = \"" + ccode + "\" .or. ccode = \"  \"");
  co->go_top();
  // With no matching row there would be nothing to edit. The appended row has a blank country, so
  // it passes the filter just set.
  if (co->eof()) co->append_blank();
  ui::BrowseOptions opt;
  opt.width = 32;
  opt.from_row = 7;
  opt.from_col = std::min(55, app.scr.cols() - 33);
  opt.depth = 17;
  opt.keep_deletions = true;
  // Each format is checked against the country's dialling facts as its cells and its row are left.
  opt.functions["kr_comm2"] = [](ui::App& a, ui::BrowseRow& row, const std::vector<Value>& args) {
    // A call without an argument is taken as the check of the whole row.
    return Value(names::kr_comm2(a, row, args.empty() ? std::string("Record") : args[0].text()));
  };
  try {
    ui::kr_brow1(app, " Phone/Fax ",
                 "c_pat :H=[FORMAT] :V=kr_comm2(\"c_pat\") :F :15, TrunkAcc :H=[TRUNK] :V=kr_comm2(\"TrunkAcc\") :6, "
                 "count :H=[count] :R :6, odd :H=[?] :R :2 Valid :F kr_comm2(\"Record\")",
                 "Y", "Y", "Y", opt);
  } catch (const table::TableBusy&) {
    // Another copy has the formats open: the rows marked for deletion go at the next trim.
  }
}

// The import browses of the pop-up.
void import_browse(ui::App& app, const std::string& entry) {
  // The pop-up entries are padded with blanks, so they are told apart by how they begin; what
  // matches none of the first three counts as payments and rates.
  const char* alias = entry.rfind("Import N&As", 0) == 0     ? "Nai"
                      : entry.rfind("Import Notes", 0) == 0  ? "Nti"
                      : entry.rfind("Import TRANs", 0) == 0  ? "Tri"
                                                             : "Pai";
  // The import table must already be open under its alias. If it is not, the bell rings and
  // nothing is shown.
  if (!app.tables.select(std::string(alias))) {
    ui::ring_bell(app);
    return;
  }
  ui::BrowseOptions opt;
  // The field lists below call krevper and krevdmy by name in their computed columns, so both are
  // registered before a browse starts.
  opt.functions["krevper"] = [](ui::App&, ui::BrowseRow&, const std::vector<Value>& a) {
    return Value(transactions::period_name(a.empty() ? 0 : static_cast<int>(a[0].number())));
  };
  opt.functions["krevdmy"] = [](ui::App& ap, ui::BrowseRow&, const std::vector<Value>& a) {
    return Value(a.empty() ? std::string() : kr_dmmmy(ap.vars, a[0]));
  };
  try {
    if (std::string(alias) == "Nai") {
      ui::kr_brow1(app, " Names & Addresses (N&As) ", "mcode, name, addr1, addr2, addr3, pcode, ccode, cen, flags", "N",
                   "Y", "N", opt);
    } else if (std::string(alias) == "Tri") {
      opt.width = 55;
      ui::kr_brow1(app, " Transactions (TRANs) ",
                   "cat :R, mcode :R, rate :H=[      rate] :R, pername = krevper(per) :H=[per] :5, copies :R, "
                   "payer = IIF(patron == mcode, SPACE(6), patron) :H=[patron]",
                   "N", "N", "N", opt);
    } else if (std::string(alias) == "Pai") {
      opt.width = 65;
      ui::kr_brow1(app, " Payments-&-Rates (P&Rs) ",
                   "cat :R, mcode :R, shown = krevdmy(yymd) :H=[  dmy] :7, amt :H=[       amt] :R, eff :R, ind :R, sub :R, "
                   "through = IIF(via == mcode, SPACE(6), via) :H=[via]",
                   "N", "N", "N", opt);
    } else {
      ui::kr_brow1(app, " Notes ", "mcode :R, dmy :H=[  dmy] :R, note :R", "N", "N", "N", opt);
    }
  } catch (const table::TableBusy&) {
  }
}

}  // namespace

// The result steers kr_help2: a name containing one of the listed parts gives MCD, wherever the
// part stands, and this comes before the last-three-letters rule. MPATRON gives MCD, M_DATE gives
// ATE, and M1B stays as it is. With no field name, the context COMMS leads to the phone formats
// through MMB.
std::string f2_group(const std::string& field, const std::string& context) {
  const std::string f = trimmed_upper(field);
  if (f.empty()) return trimmed_upper(context) == "COMMS" ? "MMB" : "";
  for (const char* m : {"PATRON", "VIA", "MCODE", "ALIAS", "M_SENDER"})
    if (f.find(m) != std::string::npos) return "MCD";
  return f.size() <= 3 ? f : f.substr(f.size() - 3);
}

std::vector<std::string> f2_popup_entries(ui::App& app, const std::string& field, const std::string& context) {
  const std::string f = trimmed_upper(field);
  // Content and Sub-tot entries need a context, because kr_help2 passes it on to krevlu when one
  // of them is chosen.
  const bool word = !trim(context).empty();
  std::vector<std::string> e;
  if (word && (f == "LPAR" || f == "MINC")) e.push_back("Content      ");
  if (word && f == "MSEQ") e.push_back("Sub-tot & Seq");
  if (f.rfind("M_IM_", 0) == 0 && f != "M_IM_EX") {
    const std::pair<const char*, const char*> imports[] = {{"krevnai.idx", "Import N&As  "},
                                                           {"krevnti.idx", "Import Notes "},
                                                           {"krevtri.idx", "Import TRANs "},
                                                           {"krevpai.idx", "Import P&Rs  "}};
    // An import is offered only when its index file is in the current folder, so the entries shown
    // depend on what has been prepared there.
    for (const auto& [file, entry] : imports)
      if (os::find_nocase(app.cwd, file)) e.push_back(entry);
  }
  // These two are added whatever the field, so the list is not empty and a choice can be made.
  e.push_back("Calendar     ");
  e.push_back("Calculator   ");
  return e;
}

// Works out the keys that bring the cursor back to where it stood: Home, then one Right for each
// character before it. MINC starts at row 6, column 15 and is 60 wide, so row 7, column 20 gives 5
// + 60 = 65 steps. A position outside the field gives Home and End, and a field not listed gives
// no keys.
std::string cursor_back_keys(const std::string& field, int row, int col) {
  const std::string f = trimmed_upper(field);
  int n = -1;
  bool known = true;
  if (f == "LPAR") n = col >= 1 && col <= 60 ? col - 1 : -1;
  else if (f == "MINC") n = col >= 15 && col <= 74 ? (col - 15) + (row - 6) * 60 : -1;
  else if (f == "MSEQ") n = col >= 15 && col <= 74 ? (col - 15) + (row - 10) * 60 : -1;
  else if (f == "MTIT") n = col >= 15 && col <= 74 ? col - 15 : -1;
  else known = false;
  if (!known) return "";
  std::string keys(1, static_cast<char>(keys::kHome));
  if (n < 0) keys += static_cast<char>(keys::kEnd);
  else keys += std::string(static_cast<size_t>(n), static_cast<char>(keys::kRight));
  return keys;
}

void kr_help2(ui::App& app, const std::string& lpara) {
  ui::ModuleScope scope(app, "kr_help2");
  app.vars.set("m_cmenu", std::string());
  const std::string context = trimmed_upper(lpara);
  const std::string field = trimmed_upper(app.field_name);
  const std::string module = calling_module(app);

  // These fields have a lookup of their own, which is called before the screen is saved or keys
  // are rebound, and nothing is typed from here.
  if ((module == "krevna8" && in(field, {"MCCODE", "MPCODE", "MCEN", "MFLAGS"})) ||
      (module == "krevnaa" && field == "LCCODE") || (module == "krevpd1" && field == "MCCODE")) {
    reference::krevlu(app);
    return;
  }

  ui::kr_esave(app, "S");
  ui::OnExit restore([&app] { ui::kr_esave(app, "R"); });
  keys::EscapeOff escape_off(app.kb);
  ui::BindingsScope bindings(app);
  // F2 only rings while help is showing, so help cannot be opened on top of itself; the bindings
  // scope brings the former key back.
  app.kb.bind(keys::kF2, [&app] { ui::ring_bell(app); });
  // The position is read before any window moves the cursor; cursor_back_keys needs it after the
  // pop-up.
  const int row = app.scr.cursor_row(), col = app.scr.cursor_col();
  const std::string var = ascii_lower(field);
  const Value old = app.vars.get(var);
  const std::string group = f2_group(field, context);
  // Cleared so that an Escape left from an earlier lookup is not mistaken for one in kr_lu1, which
  // is tested below.
  app.vars.set("gink", std::string());

  if (group == "LBX") {
    label_list(app, var, old.is_text() ? old.text() : std::string());
  } else if (group == "MCD") {
    std::string value = old.is_text() ? old.text() : std::string();
    reference::kr_lu1(app, value);
    // Escape in the lookup leaves the field and its variable alone, and so does a code wider than
    // the field.
    if (app.vars.text("gink") != std::string(1, static_cast<char>(keys::kEsc)) && fits(app, old, value)) {
      if (app.vars.has(var)) app.vars.set(var, value);
      type_text(app, value);
    }
  } else if (in(group, {"MMY", "YMD", "DMY", "MDD", "YYY", "MYY"})) {
    const std::string value = old.is_text() ? old.text() : std::string();
    std::string answer = ui::kr_caldr(app, value);
    if (fits(app, old, answer)) {
      app.kb.type(' ');
      // Home returns the cursor to the start of the field after the blank, so the date is typed
      // from the first position.
      app.kb.type(keys::kHome);
      type_text(app, answer);
    }
  } else if (in(group, {"AMO", "AMT", "_PD", "ATE"}) && old.is_number()) {
    double value = old.number();
    ui::kr_calcr(app, value);
    app.vars.set(var, value);
    char buf[64];
    // The field gets two decimals, so 12.5 is typed as 12.50, while the variable keeps the
    // unrounded result.
    std::snprintf(buf, sizeof buf, "%.2f", value);
    type_text(app, buf);
  } else if (group == "SUB") {
    reference::krevlu(app);
  } else if (in(group, {"M1B", "M2B", "M3B", "M4B", "M5B", "M6B", "M7B", "MMB"})) {
    // The kind stands in the neighbouring variable ending in a: for m1b it is m1a. Without such a
    // variable, or with no field at all, the kind counts as A.
    std::string kind_var = var.empty() ? std::string() : var.substr(0, var.size() - 1) + "a";
    std::string kind = !var.empty() && app.vars.has(kind_var) ? trim(app.vars.text(kind_var)) : std::string("A");
    // Only a single A, N, D or F, in either case, opens the formats; a blank or any other kind
    // does nothing.
    if (kind.size() == 1 && std::string("ANDF").find(ascii_upper(kind[0])) != std::string::npos) phone_formats(app);
  } else if (ui::f2::popup_allowed(app) && app.scr.rows() >= 24) {
    const std::vector<std::string> entries = f2_popup_entries(app, field, context);
    const int chosen = ui::f2::popup_choose(app, entries);
    // The choice counts from 1, and 0 or less means that nothing was chosen, which leaves the
    // entry empty and skips both branches below.
    const std::string entry = chosen > 0 ? entries[static_cast<size_t>(chosen - 1)] : std::string();
    if (entry.rfind("Content", 0) == 0 || entry.rfind("Sub-tot", 0) == 0) {
      reference::krevlu(app, context);
    } else if (entry.rfind("Import", 0) == 0) {
      import_browse(app, entry);
    }
    ui::f2::popup_result(app, entry.rfind("Calendar", 0) == 0 || entry.rfind("Calculator", 0) == 0 ? entry : "");
    // The cursor keys are typed after an abandoned pop-up as well, so the user goes on typing at
    // the same place in the text.
    app.kb.type(cursor_back_keys(field, row, col));
  } else {
    ui::ring_bell(app);
    if (!var.empty() && app.vars.has(var)) app.vars.set(var, old);
  }
}

}  // namespace krev::shell
