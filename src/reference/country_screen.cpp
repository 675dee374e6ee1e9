/*
 * Shows one country row at a time and lets the user move, search, edit, mark, pack and print the
 * table. krevctry opens the optional Co table and runs CountryScreen, whose loop draws the current
 * row, takes a menu letter and passes it to act. The table's own position and order are the
 * screen's state, so helpers that move it for a check must put both back. Edits go through
 * check_country before anything is written, and the printed list walks the same open table in its
 * current order.
 */
#include "reference/country_screen.h"

#include <filesystem>

#include "names/text.h"
#include "platform/keys/keys.h"
#include "platform/table/table.h"
#include "platform/table/workareas.h"
#include "reference/country_checks.h"
#include "ui/browse.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/fields.h"
#include "ui/menu.h"
#include "output/print_files.h"
#include "ui/tables.h"

namespace krev::reference {

using names::fit;
using names::rtrim;
using names::trim;
using names::upper;
using table::Table;

namespace {

constexpr const char* kWait = "\",\" means \"wait\"";
const std::string kDeletedMark = "<" + std::string(15, '\xC4') + " Deleted";

// A field that does not hold text reads as empty, so callers can compare and pad without checking
// the type.
std::string text(const Table& t, const char* field) {
  Value v = t.get(field);
  return v.is_text() ? v.text() : std::string();
}

// The order must follow the members of CountryValues. All eight are strings, so two swapped
// entries would still compile.
CountryValues values_of(const Table& t) {
  return {text(t, "ccode"), text(t, "cname"), text(t, "cname_tl"), text(t, "intacc"),
          text(t, "idd"),   text(t, "trunkacc"), text(t, "areacode"), text(t, "localnum")};
}

// Keeps a borrowed pointer to the open table between commands. Commands work on the row the table
// stands on and leave it on the row to show next.
class CountryScreen {
 public:
  // The m_test flag is read once here, so changing it while the screen is open has no effect.
  explicit CountryScreen(ui::App& app) : app_(app), test_(app.vars.logical("m_test")) {}

  // Redraws after every command, so the commands themselves need not repaint the row. An empty
  // answer counts as X, and L leaves the screen once the list is printed.
  void run() {
    ui::kr_use(app_, kCountryOpenText, "");
    t_ = app_.tables.current();
    t_->set_order(1);
    t_->go_top();
    for (;;) {
      show();
      ui::krevmsg(app_, hot_keys());
      std::string opt = app_.vars.text("m_opt");
      char k = opt.empty() ? 'X' : opt[0];
      if (k == 'X') return;
      if (k == 'L') {
        print_country_list(app_);
        return;
      }
      act(k);
    }
  }

 private:
  // The m_test flag decides whether the letters that change the table are offered. act does not
  // look at the flag itself.
  std::string hot_keys() const {
    std::string arrows = std::string("^") + ui::glyph::kDown + "^" + ui::glyph::kUp + "^" + ui::glyph::kLeft + "^" + ui::glyph::kRight;
    return arrows + (test_ ? "   ^Find   ^Add^Mod^Del   ^List   ^Phone/Fax formats   ^Trim   e~Xit"
                           : "   ^Find   ^List   ^Phone/Fax formats   e~Xit");
  }

  // Guards every read of the current row: an empty table or a position past the end has no values
  // to show or edit.
  bool on_row() const { return t_ && !t_->eof() && t_->reccount() > 0; }

  void draw_labels() {
    ui::kr_clear(app_);
    ui::kr_stit(app_, 0, test_ ? "Maintain COUNTRY file" : "View COUNTRY file");
    screen::Attr h = ui::colours::hdg(app_);
    struct Label {
      int row;
      const char* text;
      const char* note;
    } labels[] = {
        {CountryRows::ccode, "country code", ""},
        {CountryRows::cname, "Our country name", ""},
        {CountryRows::cname_tl, "Their country name", ""},
        {CountryRows::intacc, "International Access", kWait},
        {CountryRows::idd, "International Direct Dial", "IDD"},
        {CountryRows::trunkacc, "Trunk Access", ""},
        {CountryRows::areacode, "Area Code size", "digits"},
        {CountryRows::localnum, "Local Number size", "digits"},
    };
    for (const auto& l : labels) {
      app_.scr.say(l.row, kCountryLabelCol, l.text, h);
      // Six columns to the right clears the widest value, which takes four. An empty note draws
      // nothing.
      if (*l.note) app_.scr.say(l.row, kCountryValueCol + 6, l.note, h);
    }
  }

  // The current row (blanks past the end), the key of the current order highlighted.
  void show() {
    // The labels clear the whole screen, so they must be drawn before the values.
    draw_labels();
    app_.vars.set("m_prv_msg", std::string());
    CountryValues v = on_row() ? values_of(*t_) : CountryValues{};
    screen::Attr n = ui::colours::nor(app_), inv = ui::colours::inv(app_);
    int order = t_->order();
    auto put = [&](int row, const std::string& s, size_t w, bool key) {
      app_.scr.say(row, kCountryValueCol, fit(s, w), key ? inv : n);
    };
    put(CountryRows::ccode, v.ccode, 2, order == 1);
    if (on_row() && t_->deleted()) app_.scr.say(CountryRows::ccode, kCountryValueCol + 3, kDeletedMark, ui::colours::fls(app_));
    put(CountryRows::cname, v.cname, 16, order == 2);
    // When the two names agree, the second is left blank beside its label, so a visible name there
    // means a real difference.
    if (rtrim(v.cname_tl) != rtrim(v.cname)) put(CountryRows::cname_tl, v.cname_tl, 16, false);
    put(CountryRows::intacc, v.intacc, 4, false);
    put(CountryRows::idd, v.idd, 3, false);
    put(CountryRows::trunkacc, v.trunkacc, 2, false);
    put(CountryRows::areacode, v.areacode, 3, false);
    put(CountryRows::localnum, v.localnum, 4, false);
  }

  void act(char k) {
    switch (k) {
      case ui::glyph::kDown:
        t_->skip(1);
        // Moving down past the last row wraps round to the first.
        if (t_->eof()) t_->go_top();
        break;
      case ui::glyph::kUp:
        t_->skip(-1);
        // Moving up from the first row wraps to the last. The end-of-file test also covers a move
        // that finds no row.
        if (t_->bof() || t_->eof()) t_->go_bottom();
        break;
      case ui::glyph::kLeft:
      case ui::glyph::kRight:
        // With only two orders, left and right do the same thing.
        t_->set_order(t_->order() == 1 ? 2 : 1);
        break;
      case 'F': find(); break;
      case 'A': edit(true); break;
      case 'M':
        // A row marked as deleted cannot be modified until D has taken the mark off.
        if (!on_row() || t_->deleted()) ui::ring_bell(app_);
        else edit(false);
        break;
      case 'D': toggle_deleted(); break;
      case 'T': trim_table(); break;
      case 'P': phone_formats(); break;
      default: break;
    }
  }

  // A one-line prompt on row 24 with a field after it; false after Esc.
  bool prompt(const std::string& text, std::string& value, int width) {
    // The whole line is cleared first, because a shorter prompt would leave the end of the menu
    // visible.
    app_.scr.clear_rect(24, 0, 24, 79, ui::colours::nor(app_));
    app_.scr.say(24, 1, text, ui::colours::hdg(app_));
    app_.vars.set("m_cmenu", std::string());
    app_.vars.set("m_prv_msg", std::string());
    // The value starts as blanks of the full width and replaces whatever the caller passed in.
    value = std::string(static_cast<size_t>(width), ' ');
    ui::Form f(app_);
    // The text starts at column 1, so this leaves one blank before the field: a 33-character
    // prompt ends at column 33 and the field starts at 35.
    f.text(24, 2 + static_cast<int>(text.size()), value, width).capitals();
    // Esc is tested both as the way the read ended and as the last key, and either one cancels.
    return ui::kr_read(app_, f) != ui::ReadEnd::escape && app_.kb.last_key() != keys::kEsc;
  }

  void find() {
    // The current order decides what is asked for and how wide the field is, since the search runs
    // on that order's key.
    bool by_code = t_->order() == 1;
    std::string key;
    if (!prompt(by_code ? "Please enter country CODE to find" : "Please enter country NAME to find", key,
                by_code ? 2 : 16))
      return;
    key = upper(key);
    ui::kr_fnd(app_, "*", key);
  }

  void toggle_deleted() {
    if (!on_row()) {
      ui::ring_bell(app_);
      return;
    }
    std::string code;
    if (!prompt(" Please enter country CODE to confirm delete/undelete", code, 2)) return;
    // The code must be typed again and match the row on show, so a stray D cannot change the mark.
    if (fit(code, 2) != text(*t_, "ccode")) {
      ui::ring_bell(app_);
      return;
    }
    // This only sets or clears the mark. The row stays in the table, and its code still counts as
    // taken, until T packs it.
    if (t_->deleted()) t_->recall();
    else t_->delete_record();
  }

  // The key of the current row in the current order: the code or the upper-cased name.
  std::string current_key() const {
    // Names are upper-cased here just as find does with its key, so both look up the name order in
    // the same form.
    return t_->order() == 2 ? upper(text(*t_, "cname")) : text(*t_, "ccode");
  }

  void trim_table() {
    // The key is remembered instead of the record number, because packing removes rows and
    // renumbers those after them.
    std::string key = on_row() ? current_key() : std::string();
    int order = t_->order();
    ui::krevmsg(app_, "Please wait");
    ui::kr_pack(app_);
    // The pointer is fetched again after packing and the order set anew, so nothing relies on the
    // state from before.
    t_ = app_.tables.current();
    t_->set_order(order);
    // A row that was itself marked is gone now, so the exact seek fails and the general find
    // chooses where to land.
    if (key.empty() || !t_->seek(Value(key))) ui::kr_fnd(app_, "*", key);
  }

  // Whether a row other than EXCEPT (a record number, 0 for none) has the code CODE.
  bool code_taken(const std::string& code, long except) {
    // Position and order are saved because the caller is in the middle of an edit and still needs
    // its own row.
    long at = t_->recno();
    int order = t_->order();
    t_->set_order(1);
    bool taken = false;
    if (t_->seek(Value(code)))
      for (; !t_->eof() && text(*t_, "ccode") == code; t_->skip())
        if (t_->recno() != except) taken = true;
    // The order goes back first and the record after it, so the table ends on the saved row in the
    // saved order.
    t_->set_order(order);
    t_->go_to(static_cast<uint32_t>(at));
    return taken;
  }

  void edit(bool add) {
    int order = t_->order();
    // Editing runs in code order. The name order is put back at the very end, whichever way the
    // loop finishes.
    if (order == 2) t_->set_order(1);
    // Record numbers start at 1, so 0 can stand for no row.
    long rec = on_row() ? t_->recno() : 0;
    // Adding also starts from the current row's values, which the user then types over. An empty
    // table gives blank fields.
    CountryValues v = on_row() ? values_of(*t_) : CountryValues{};
    // The values live outside the loop, so a retry shows what was typed, as check_country has
    // rewritten it.
    for (;;) {
      ui::Form f(app_);
      f.text(CountryRows::ccode, kCountryValueCol, v.ccode, 2).picture("!!");
      f.text(CountryRows::cname, kCountryValueCol, v.cname, 16).first_capital();
      f.text(CountryRows::cname_tl, kCountryValueCol, v.cname_tl, 16).first_capital();
      f.text(CountryRows::intacc, kCountryValueCol, v.intacc, 4).picture("####");
      f.text(CountryRows::idd, kCountryValueCol, v.idd, 3).picture("###");
      f.text(CountryRows::trunkacc, kCountryValueCol, v.trunkacc, 2);
      f.text(CountryRows::areacode, kCountryValueCol, v.areacode, 3).picture("#-#");
      f.text(CountryRows::localnum, kCountryValueCol, v.localnum, 4).picture("#-##");
      app_.vars.set("m_prv_msg", std::string());
      // Esc leaves before the checks, so nothing is written.
      if (ui::kr_read(app_, f) == ui::ReadEnd::escape) break;
      // A modified row may keep its own code. A new row excludes none, so leaving the copied code
      // as it was is reported as a duplicate.
      long except = add ? 0 : rec;
      std::string errs = check_country(v, [&](const std::string& c) { return code_taken(c, except); });
      if (errs.empty()) {
        std::vector<std::pair<std::string, Value>> fields = {
            {"ccode", Value(v.ccode)},    {"cname", Value(v.cname)},       {"cname_tl", Value(v.cname_tl)},
            {"intacc", Value(v.intacc)},  {"idd", Value(v.idd)},           {"trunkacc", Value(v.trunkacc)},
            {"areacode", Value(v.areacode)}, {"localnum", Value(v.localnum)}};
        if (add) {
          t_->append(fields);
        } else {
          // Returns to the edited row explicitly, so the replace does not depend on where the
          // duplicate check left the table.
          t_->go_to(static_cast<uint32_t>(rec));
          t_->replace(fields);
        }
        break;
      }
      ui::krevmsg(app_, country_errors_message(errs));
      // Anything but R drops the entry, and the table keeps its old values.
      if (app_.vars.text("m_opt") != "R" || app_.kb.last_key() == keys::kEsc) break;
    }
    // Goes back to the row the edit began on, but not for an add, which stays where the table now
    // stands.
    if (rec > 0 && (t_->eof() || t_->recno() != rec) && !add) t_->go_to(static_cast<uint32_t>(rec));
    if (order == 2) t_->set_order(2);
  }

  // The country's dialling facts and its phone and fax formats.
  void phone_formats() {
    if (!on_row()) {
      ui::ring_bell(app_);
      return;
    }
    // The values are copied first, because the browse below selects another work area and runs
    // with its own table.
    CountryValues v = values_of(*t_);
    screen::WindowSpec desc;
    desc.top = 2;
    desc.left = 46;
    desc.bottom = 8;
    desc.right = 78;
    desc.border = screen::Border::single;
    desc.attr = ui::colours::hdg(app_);
    int w = app_.scr.open_window(desc);
    std::string name = trim(v.cname);
    // Centres the name in 29 characters of dashes. A six-letter name leaves 23, split as 11 before
    // and 12 after, so the odd one goes to the right.
    int pad = std::max(0, 29 - static_cast<int>(name.size()));
    std::string head = std::string(static_cast<size_t>(pad / 2), '-') + name +
                       std::string(static_cast<size_t>(pad - pad / 2), '-');
    screen::Attr h = ui::colours::hdg(app_);
    // Rows and columns now count from inside the window just opened, not from the screen corner.
    app_.scr.say(0, 1, head, h);
    app_.scr.say(1, 1, "               IDD  " + v.idd, h);
    app_.scr.say(2, 1, "      Trunk Access  " + v.trunkacc, h);
    app_.scr.say(3, 1, "    Area Code size  " + v.areacode + "  digits", h);
    app_.scr.say(4, 1, " Local Number size  " + v.localnum + " digits", h);
    // Co is missing when krevctry did not find its file. The facts are then shown alone until a
    // key is pressed.
    Table* co = app_.tables.find("Co");
    if (co) {
      int area = app_.tables.selected();
      app_.tables.select(std::string("Co"));
      // The old filter is kept so that the narrowing lasts only for this browse.
      std::string old = co->filter();
      // Rows with a blank country code are let through as well as the country's own.
      co->set_filter("ccode = \"" + v.ccode + "\" .or. ccode = \"  \"");
      co->go_top();
      ui::BrowseOptions opt;
      opt.width = 32;
      opt.from_row = 7;
      opt.from_col = 46;
      opt.depth = 17;
      opt.keep_deletions = true;
      ui::kr_brow1(app_, " Phone/Fax ",
               "c_pat :H=[FORMAT] :15, TrunkAcc :H=[TRUNK] :6, count :H=[count] :R :6, odd :H=[?] :R :2", "Y", "Y",
               "Y", opt);
      // Looked up again by alias, so the pointer from before the browse is not relied on.
      if (Table* again = app_.tables.find("Co")) again->set_filter(old);
      app_.tables.select(area);
    } else {
      ui::krevmsg(app_, "Any ^k^e^y");
    }
    // Both branches end here, so the window closes with or without the browse.
    app_.scr.close_window(w);
  }

  ui::App& app_;
  bool test_;
  // Not owned: the table belongs to the app's work areas. It is null until run opens it, and is
  // fetched again after a pack.
  Table* t_ = nullptr;
};

}  // namespace

void krevctry(ui::App& app) {
  ui::ModuleScope scope(app, "krevctry");
  // Closes both tables even when the screen ends by exception. Being declared after the scope, it
  // is destroyed first, so the tables close while the module scope still stands.
  struct Close {
    ui::App& app;
    ~Close() { ui::kr_close(app, "Ctry, Co"); }
  } close{app};
  // The Co table is optional, and the rest of the screen works without it.
  if (std::filesystem::exists(app.home / "kr_comms.dbf")) ui::kr_use(app, "..\\kr_comms index ..\\kr_comms alias Co", "");
  CountryScreen(app).run();
}

// Prints every row in the table's current order, then restores the record and work area. It needs
// Ctry to be open already and returns without printing otherwise.
void print_country_list(ui::App& app) {
  Table* t = app.tables.find("Ctry");
  if (!t) return;
  const int area = app.tables.selected();
  app.tables.select(std::string("Ctry"));
  const long at = t->recno();
  // Any order except the name order, including none, gives the code layout.
  const bool by_code = t->order() != 2;
  ui::kr_stit(app, 0, "List COUNTRY file");
  output::kr_pr1(app, "C", "COUNTRY report");
  const std::string dashes = app.vars.text("m_dashes");
  // The page length falls back to 66 lines when the variable is not set.
  const int lines = static_cast<int>(app.vars.number("m_pr_lns", 66));
  int page = 0, row = 0;
  // Numbers the page, prints the title and column heads on rows 0 to 3, and moves the row counter
  // to the first free line.
  auto head = [&]() {
    ++page;
    output::pr_say(app, 0, 0, app.vars.text("m_coy"));
    output::pr_say(app, 0, 27, std::string("KREV country file in ") + (by_code ? "Country-code" : "Our-country-name") + " sequence.");
    output::pr_say(app, 0, 93, trim(app.vars.text("m_dow")) + " " + app.vars.text("m_dmmy"));
    output::pr_say(app, 0, 122, "Page " + std::to_string(page));
    output::pr_say(app, 1, 0, dashes);
    output::pr_say(app, 2, 0, by_code ? "Ccode Our-country-name IntAcc IDD  TrunkAcc AreaCode LocalNum Their-ctry-name  Old-Ccode"
                              : "Our-country-name Ccode IntAcc IDD  TrunkAcc AreaCode LocalNum Their-ctry-name  Old-Ccode");
    output::pr_say(app, 3, 0, dashes);
    row = 4;
  };
  head();
  for (t->go_top(); !t->eof(); t->skip()) {
    if (row >= lines - 9) {
      output::pr_say(app, row + 1, 29, kWait);
      head();
    }
    std::string code = text(*t, "ccode"), name = text(*t, "cname");
    // The column being sorted on comes first. Both layouts end before column 23, so the columns
    // after that are shared.
    if (by_code) {
      output::pr_say(app, row, 0, code);
      output::pr_say(app, row, 6, name);
    } else {
      output::pr_say(app, row, 0, name);
      output::pr_say(app, row, 19, code);
    }
    output::pr_say(app, row, 23, text(*t, "intacc"));
    output::pr_say(app, row, 30, text(*t, "idd"));
    output::pr_say(app, row, 35, text(*t, "trunkacc"));
    output::pr_say(app, row, 44, text(*t, "areacode"));
    output::pr_say(app, row, 53, text(*t, "localnum"));
    // Printed only when it differs from our name, as on the screen.
    if (rtrim(text(*t, "cname_tl")) != rtrim(name)) output::pr_say(app, row, 62, text(*t, "cname_tl"));
    // The table may lack this field, so its presence is tested before it is read.
    std::string old = t->field_index("old_ccode") >= 0 ? text(*t, "old_ccode") : std::string();
    if (rtrim(old) != rtrim(code)) output::pr_say(app, row, 79, fit(old, 3));
    // Starts right after the three characters kept for the old code at columns 79 to 81.
    if (t->deleted()) output::pr_say(app, row, 82, "<" + std::string(8, '\xC4') + "Deleted");
    ++row;
  }
  // The last page gets the same note as the full ones, and a closing rule below it.
  output::pr_say(app, row + 1, 29, kWait);
  output::pr_say(app, row + 2, 0, dashes);
  // The record is restored while Ctry is still the selected area; the caller's area follows once
  // printing has ended.
  t->go_to(static_cast<uint32_t>(at));
  output::kr_pr2(app);
  app.tables.select(area);
}

}  // namespace krev::reference
