/*
 * Turns the N&A extract in work area 1 into mailing-house rows and lists the members that need
 * attention on a printed report. krevrp39 leaves the chosen countries, categories and copies
 * option in app.vars, and krevrp38 reads them back from there once the screen has been accepted.
 * For each extract record the TRAN copies decide the number of rows, the address block is built,
 * and a chosen country has its town, state and postcode moved to separate columns. The rows
 * collect in temp1.dbf, which has to be closed before write_files takes it over.
 */
#include "reports/mailing_house.h"

#include <algorithm>
#include <optional>

#include "names/full_name.h"
#include "names/na_table.h"
#include "names/name_tables.h"
#include "names/state_postcode.h"
#include "output/print_files.h"
#include "platform/table/dbf.h"
#include "platform/value/text.h"
#include "reports/report_frame.h"
#include "reports/write_files.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/fields.h"
#include "ui/menu.h"
#include "ui/tables.h"

namespace krev::reports {

// The comparison is exact once blanks are trimmed. A record with country XX that has text in one
// of its four address lines counts as an ordinary member, whatever its name.
bool is_stand_in(const names::NaRecord& rec) {
  if (trim(rec.ccode) != "XX") return false;
  for (const std::string* a : {&rec.addr1, &rec.addr2, &rec.addr3, &rec.addr4})
    if (!trim(*a).empty()) return false;
  const std::string name = trim(rec.name);
  return name == "Deleted N&A record" || name == "No N&A record";
}

int tran_copies(table::Table* tr, const std::string& mcode, char cat) {
  if (!tr || cat == ' ') return 0;
  // The key is the member code fitted to six characters plus the category letter, for example
  // "SMITJ1A", so the table must be in an index order built the same way.
  const std::string key = fit(mcode, 6) + std::string(1, cat);
  // A successful seek is not enough: the key it stopped on must begin with the whole key asked
  // for, otherwise the member has no TRAN of this category.
  if (!tr->seek(Value(key)) || tr->current_key().substr(0, key.size()) != key) return 0;
  if (trim(tr->get("stat").text()).empty()) return 0;
  const Value c = tr->get("copies");
  // A fraction is cut off and a negative number becomes 0, so callers can add or compare the
  // result without checking it.
  return c.is_number() ? std::max(0, static_cast<int>(c.number())) : 0;
}

// With copies 2 and 3, "A" gives 1, "B" gives 1, "C" gives 3 and "D" gives 5. With 0 and 0, "A"
// still gives 1 while the others give 0. A letter other than B, C or D acts as "A".
int copies_rows(char option, int first, int second) {
  switch (option) {
    case 'B': return first + second > 0 ? 1 : 0;
    case 'C': return std::max(first, second);
    case 'D': return first + second;
    default: return 1;
  }
}

bool split_country(const std::string& csp_ccs, const std::string& ccode) {
  const std::string list = trim(csp_ccs);
  // Tested before the code itself, so "**" also splits a record whose country code is blank.
  if (list == "**") return true;
  const std::string code = trim(ccode);
  if (code.empty() || list.empty()) return false;
  // Commas are put round both list and code so that only whole codes match: ",ES," is found in
  // ",US,ES,AU," but ",E," is not. A blank after a comma in the list would hide the code behind
  // it.
  return ("," + list + ",").find("," + code + ",") != std::string::npos;
}

// krevrp38 fills these fields by their lower-case names, so a field renamed here must be renamed
// there too. The widths of CITY and STATE, 16 and 3, are also the lengths to which it cuts the
// split parts.
table::Structure mailshop_layout() {
  table::Structure s{{"NAME_A", 'C', 60, 0}, {"NAME_P", 'C', 90, 0}};
  for (const char* a : {"ADDR1", "ADDR2", "ADDR3", "ADDR4"}) s.push_back({a, 'C', 30, 0});
  s.push_back({"CITY", 'C', 16, 0});
  s.push_back({"STATE", 'C', 3, 0});
  s.push_back({"PCODE", 'C', 20, 0});
  s.push_back({"COUNTRY", 'C', 16, 0});
  s.push_back({"CCODE", 'C', 2, 0});
  for (int i = 1; i <= 7; ++i) s.push_back({"COMM" + std::to_string(i), 'C', 50, 0});
  s.push_back({"MCODE", 'C', 6, 0});
  return s;
}

namespace {

std::string text_setting(const Vars& v, const char* name) {
  return v.get(name).is_text() ? v.text(name) : std::string();
}

// The copies option check: "A" to "D" when a category is given, only "A" without one.
bool copies_option_ok(const std::string& cats, const std::string& option) {
  if (option.empty() || option[0] == ' ') return false;
  // Without a category both copies are 0, and options B, C and D would then give no rows at all.
  if (trim(cats).empty()) return option[0] == 'A';
  return std::string("ABCD").find(option[0]) != std::string::npos;
}

// The problem report of the splits that left the town, state or postcode empty.
class ProblemReport {
 public:
  explicit ProblemReport(ui::App& app) : app_(app) {}

  void line(const names::NaRecord& rec, const std::string& city, const std::string& state,
            const std::string& pcode) {
    // The print run starts with the first listed member, so a run without problems prints nothing
    // and finish() has nothing to do.
    if (!started_) {
      ui::kr_mnu(app_, 24, 0, "", "", " Please wait", 0);
      output::kr_pr1(app_, "N", "N&A - City/State/Pcode problem report");
      started_ = true;
    }
    const int lns = app_.vars.get("m_pr_lns").is_number() ? static_cast<int>(app_.vars.get("m_pr_lns").number()) : 66;
    // With the default of 66 lines and no top margin, the headings take rows 0 to 4 and members
    // rows 5 to 56, which makes 52 members a page.
    if (row_ >= lns - 10) head();
    ++row_;
    // A star before the name marks a member whose aok is not "Y", as the "*name" heading hints.
    output::pr_say(app_, row_, 0,
                   fit(rec.mcode, 6) + (trim(rec.aok) == "Y" ? "  " : " *") + fit(rec.name, 30) +
                       fit(rec.ccode, 2) + "    " + fit(city, 16) + " " + fit(state, 3) + "   " +
                       fit(pcode, 11));
  }

  // Previews and prints the report when it has a page.
  void finish() {
    if (started_) output::kr_pr2(app_);
  }

 private:
  void head() {
    const int tmr = app_.vars.get("m_pr_tmr").is_number() ? static_cast<int>(app_.vars.get("m_pr_tmr").number()) : 0;
    ++page_;
    const std::string dashes(79, '-');
    output::pr_say(app_, tmr, 0, dashes);
    std::string title = pad_right(" N&A - City/State/Pcode problem report", 64);
    title += trim(app_.vars.text("m_dmmy")) + " Page" + pad_left(std::to_string(page_), 3);
    output::pr_say(app_, tmr + 1, 0, title);
    output::pr_say(app_, tmr + 2, 0, dashes);
    output::pr_say(app_, tmr + 3, 0,
                   " mcode *name                          ccode city             state pcode");
    output::pr_say(app_, tmr + 4, 0, dashes);
    // This is the row of the last heading line; line() adds one before it prints, so the first
    // member comes directly below.
    row_ = tmr + 4;
  }

  ui::App& app_;
  bool started_ = false;
  // Starting far beyond the page end makes the first call of line() print the headings.
  int row_ = 999;
  int page_ = 0;
};

}  // namespace

bool krevrp39(ui::App& app) {
  Vars& v = app.vars;
  // Kept for Esc. A setting that was not text is read as an empty string and is put back as one.
  const std::string old_ccs = text_setting(v, "m_csp_ccs"), old_sta = text_setting(v, "m_lab_sta"),
                    old_cop = text_setting(v, "m_lab_cop");
  // The form edits these local copies, cut or padded to the field widths 16, 2 and 1. The option
  // starts as "A" when none is stored.
  std::string ccs = pad_right(old_ccs, 16).substr(0, 16), cats = pad_right(old_sta, 2).substr(0, 2),
              option = pad_right(old_cop.empty() ? "A" : old_cop, 1).substr(0, 1);
  ui::kr_clear(app);
  ui::kr_stit(app, 0, "Write N&A+City for MailShops");
  const screen::Attr hdg = ui::colours::hdg(app);
  const char* explain[] = {"For some/all countries you can choose ", "to blank out the ADDR line containing ",
                           "City/State/Pcode (eg Soquel CA @) and ",
                           "have it \"split\" across three separate ", "fields.  Some mailshops prefer this.  "};
  for (int i = 0; i < 5; ++i) app.scr.say(3 + i, 20, explain[i], hdg);
  app.scr.say(10, 5, "Enter country codes to be split,      ", hdg);
  app.scr.say(11, 5, "or ** for all countries,              ", hdg);
  app.scr.say(12, 5, "or blank for none ..........................                  US,ES,AU", hdg);
  app.scr.say(15, 5, "Calculate COPIES using CATs ................                  ABFLMNPRS", hdg);
  app.scr.say(17, 5, "Labels/COPIES/N&A option ? .................                  A-D", hdg);
  ui::Form form(app);
  form.text(12, 50, ccs, 16).name("m_csp_ccs").capitals().check([&] {
    if (ui::check_exempt(app)) return ui::kr_pg(app, true);
    const std::string t = trim(ccs);
    if (t == "*" || t == "**") {
      ccs = pad_right("**", 16);
      return ui::kr_pg(app, true);
    }
    const ui::Verdict verdict = kr_vet(app, "CCs", ccs);
    ccs = pad_right(ccs, 16).substr(0, 16);
    return verdict;
  });
  form.text(15, 50, cats, 2).name("m_lab_sta").capitals().check([&] { return vet_stas(app, cats); });
  // cats is captured by reference, so the option is judged against the categories just typed, not
  // the stored ones.
  form.text(17, 50, option, 1).name("m_lab_cop").capitals().check([&] {
    return ui::kr_valid(app, copies_option_ok(cats, option));
  });
  if (ui::kr_read(app, form) == ui::ReadEnd::escape) {
    v.set("m_csp_ccs", old_ccs);
    v.set("m_lab_sta", old_sta);
    v.set("m_lab_cop", old_cop);
    return false;
  }
  v.set("m_csp_ccs", ccs);
  v.set("m_lab_sta", cats);
  v.set("m_lab_cop", option);
  return true;
}

void krevrp38(ui::App& app) {
  if (!krevrp39(app)) return;
  Vars& v = app.vars;
  // Padded to two characters because cats[0] and cats[1] are both read below; a blank one counts
  // as 0 copies.
  const std::string ccs = v.text("m_csp_ccs"), cats = pad_right(v.text("m_lab_sta"), 2);
  const char option = v.text("m_lab_cop").empty() ? 'A' : v.text("m_lab_cop")[0];
  ui::kr_clear(app);
  ui::kr_box(app, 10, 28, 14, 52);
  app.scr.say(11, 30, "Working.", ui::colours::hdg(app));
  app.scr.say(12, 30, "Please wait", ui::colours::hdg(app));

  names::NameTables names_ = names::load_name_tables(app.home);
  const fs::path work = app.cwd / "temp1.dbf";
  ui::kr_fdel(app, "temp1");
  table::DbfFile::create(work, mailshop_layout());
  // Stays empty when there is no krevtr.dbf. tran_copies then gets null and returns 0, so option A
  // still writes one row per member while B, C and D write none.
  std::optional<table::Table> tr;
  if (fs::exists(app.cwd / "krevtr.dbf")) {
    tr.emplace(app.cwd / "krevtr.dbf", false, "Tr~");
    tr->open_index({app.cwd / "krevtr.idx", ""});
  }
  ProblemReport problems(app);
  {
    // The enclosing block ends the life of this table before write_files is handed the same path.
    table::Table out(work, true, "Wk~");
    app.tables.select(1);
    table::Table* ex = app.tables.current();
    long progress = 0;
    if (ex) {
      for (ex->go_top(); !ex->eof(); ex->skip()) {
        ui::kr_pcnt1(app, progress, 14, 28);
        const names::NaRecord rec = names::read_na(*ex);
        if (is_stand_in(rec)) {
          problems.line(rec, "", "", "");
          continue;
        }
        const int rows = copies_rows(option, tran_copies(tr ? &*tr : nullptr, rec.mcode, cats[0]),
                                     tran_copies(tr ? &*tr : nullptr, rec.mcode, cats[1]));
        // These members are left out silently, without a line on the problem report.
        if (rows <= 0 || trim(rec.aok) == "D") continue;
        std::optional<std::string> cname;
        if (auto c = names::find_country(app, rec.ccode)) cname = c->first;
        const MailMergeBlock block = mail_merge_block(rec, names_.noise, cname);
        store_mail_merge_block(v, block);
        auto win = [&](const std::string& t) { return windows_letters(v, t); };
        std::array<std::string, 4> addr;
        for (size_t i = 0; i < 4; ++i) addr[i] = win(block.addr[i]);
        std::string city, state, pcode = rec.pcode;
        const bool split = split_country(ccs, rec.ccode);
        if (split) {
          // kr_csp is given only app; its results are picked up from w_c, w_s, w_pcode and w_addr,
          // which must be read before the next record replaces them.
          names::kr_csp(app);
          city = win(v.text("w_c")).substr(0, 16);
          state = win(v.text("w_s")).substr(0, 3);
          pcode = v.text("w_pcode");
          // The parsed line's column: addr1 .. addr4 move up one when addr1 joined the name.
          const int line = v.text("w_addr").back() - '0';
          // A name ending in a blank is the sign that addr1 joined it. If w_addr ends in 3, the
          // parsed line then stands in column 2 and addr[1] is cleared; without the join it is
          // addr[2].
          const bool joined = !block.name.empty() && block.name.back() == ' ';
          const int column = joined ? line - 1 : line;
          if (column >= 1 && column <= 4) addr[static_cast<size_t>(column - 1)].clear();
        }
        std::vector<std::pair<std::string, Value>> row{{"name_a", Value(win(block.name))},
                                                       {"name_p", Value(win(block.persons))}};
        for (size_t i = 0; i < 4; ++i) row.emplace_back("addr" + std::to_string(i + 1), Value(addr[i]));
        row.emplace_back("city", Value(city));
        row.emplace_back("state", Value(state));
        row.emplace_back("pcode", Value(pcode));
        row.emplace_back("country", Value(win(block.country)));
        row.emplace_back("ccode", Value(rec.ccode));
        for (size_t i = 0; i < rec.comm.size(); ++i)
          row.emplace_back("comm" + std::to_string(i + 1), Value(rec.comm[i]));
        row.emplace_back("mcode", Value(rec.mcode));
        for (int n = 0; n < rows; ++n) out.append(row);
        // The row has already been written; the report line is an addition to it, not a
        // replacement.
        if (split && (trim(city).empty() || trim(state).empty() || trim(pcode).empty()))
          problems.line(rec, city, state, pcode);
      }
      ex->go_top();
    }
  }
  // Closes the TRAN table before the report is finished and the files are written.
  tr.reset();
  problems.finish();
  write_files(app, work,
              {"krevnmm", "Three files written suitable for MailMerge or MailShops...",
               {"name_a, name_p, addr1-addr4,", "city, state, pcode, country, ccode, comm1-7, mcode"},
               "name_a :H=[NAME_A] :33, name_p :H=[NAME_P] :33, mcode :H=[mcode] :R :6",
               "N&A text file"});
}

}  // namespace krev::reports
