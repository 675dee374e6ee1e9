/*
 * Turns the P&R extract in work area 1 into a work table, which write_files then takes as the
 * source of the output files. krevrp95 writes one record per row and a total, krevrp96 one receipt
 * per sub-total group, and krevrp97 the payments of 52 weeks. Each writer creates the work table
 * afresh and fills it inside an inner block, so that the table object is gone before write_files
 * gets the path. For receipts, receipt_row reads a row, ReceiptGroup gathers the rows of a group
 * and add_receipt turns the group into a record.
 */
#include "reports/pr_write_files.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>

#include "names/full_name.h"
#include "names/greeting.h"
#include "names/na_record.h"
#include "names/na_table.h"
#include "names/name_tables.h"
#include "platform/table/dbf.h"
#include "platform/table/table.h"
#include "platform/value/date_forms.h"
#include "platform/value/text.h"
#include "reports/pr_reports.h"
#include "reports/report_frame.h"
#include "reports/write_files.h"
#include "transactions/tran_table.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/fields.h"
#include "ui/tables.h"

namespace krev::reports {

using transactions::Cents;
namespace fs = std::filesystem;

namespace {

// All three writers share this name, so each run replaces the work table of the one before.
constexpr const char* kWorkTable = "temp1";
constexpr size_t kMergedWidth = 100;

// Sums are kept in whole cents and divided by 100 only here, on their way into a table: 5900
// becomes 59.00.
Value money(Cents c) { return Value(static_cast<double>(c) / 100.0); }

Cents amount_of(const table::Table& t) {
  try {
    return transactions::field_cents(t, "amt");
  } catch (const table::TableError&) {
    return 0;
  }
}

void working_box(ui::App& app) {
  const screen::Attr hdg = ui::colours::hdg(app);
  ui::kr_box(app, 7, 17, 14, 66, "", hdg);
  app.scr.say(10, 30, "Working.   ", hdg);
  app.scr.say(11, 30, "Please wait", hdg);
}

// The table of ALIAS opened shared from TEXT when it is not open and FILE exists in the current
// folder; nullptr when it does not. The selected work area is kept.
table::Table* open_beside(ui::App& app, const std::string& alias, const std::string& file, const std::string& text) {
  table::Table* t = app.tables.find(alias);
  if (!t && fs::exists(app.cwd / file)) {
    const int area = app.tables.selected();
    app.tables.select(0);
    ui::kr_use(app, text, "");
    t = app.tables.current();
    app.tables.select(area);
  }
  return t;
}

table::Table* open_na(ui::App& app) {
  table::Table* na = open_beside(app, "Na", "krevN&A.dbf", names::kNaOpenText);
  if (na) na->set_order(1);
  return na;
}

// The first N&A record of CODE (its own record, or an alias record), or nullopt.
std::optional<names::NaRecord> first_na(table::Table* na, const std::string& code) {
  const std::string c = fit(code, 6);
  if (!na || trim(c).empty() || !na->seek(Value(c), true) || na->eof() || na->get("mcode").text() != c)
    return std::nullopt;
  return names::read_na(*na);
}

std::string category_of(const ui::App& app, const std::string& cat) {
  return transactions::category_name(app.vars.text("m_cats"), cat.empty() ? ' ' : cat[0]);
}

// A new, empty work table of LAYOUT in the current folder.
fs::path fresh_work_table(ui::App& app, const table::Structure& layout) {
  ui::kr_fdel(app, kWorkTable);
  const fs::path work = app.cwd / (std::string(kWorkTable) + ".dbf");
  table::DbfFile::create(work, layout);
  return work;
}

// The row's fields as the receipts take them.
ReceiptRow receipt_row(table::Table& t, table::Table* tr) {
  ReceiptRow r;
  for (auto [field, to] : std::array<std::pair<const char*, std::string*>, 7>{
           {{"mcode", &r.mcode}, {"cat", &r.cat}, {"eff", &r.eff}, {"ind", &r.ind}, {"sub", &r.sub},
            {"via", &r.via}, {"yymd", &r.yymd}}})
    *to = t.get(field).text();
  // Taken before krevrp96 zeroes a struck-out row, so the caller must clear the payment of such a
  // row itself.
  r.payment = payment_cents(t);
  if (tr) {
    // The TRAN is sought by member and category, seven characters such as SMITJ1A. The key found
    // must begin with the same seven characters, otherwise the paid-to date stays empty.
    const std::string key = fit(r.mcode, 6) + fit(r.cat, 1);
    if (tr->seek(Value(key)) && tr->current_key().substr(0, 7) == key) r.pd_to_yymd = tr->get("pd_to_yymd").text();
  }
  return r;
}

// The payer's or the member's block of a receipt (PREFIX "v_" or "m_") from the first N&A record
// of CODE when its status is Y, N or D; blank otherwise.
std::vector<std::pair<std::string, Value>> person_block(ui::App& app, table::Table* na, const std::string& code,
                                                        const std::string& prefix) {
  std::vector<std::pair<std::string, Value>> out;
  // A code with "?" comes from a group that merged several people, so no record is sought. The
  // result is then an empty list, and the receipt is appended without these fields.
  const std::optional<names::NaRecord> rec = code.find('?') == std::string::npos ? first_na(na, code) : std::nullopt;
  if (!rec || (rec->aok != "Y" && rec->aok != "N" && rec->aok != "D")) return out;
  Vars& v = app.vars;
  names::NameTables& nt = names::name_tables(app);
  std::optional<std::string> cname;
  if (auto row = names::find_country(app, rec->ccode)) cname = row->first;
  const MailMergeBlock block = mail_merge_block(*rec, nt.noise, cname);
  store_mail_merge_block(v, block);
  auto win = [&](const std::string& t) { return Value(windows_letters(v, t)); };
  out.emplace_back(prefix + "greeting", win(names::kr_grt1(nt, *rec)));
  out.emplace_back(prefix + "name_a", win(block.name));
  out.emplace_back(prefix + "name_p", win(block.persons));
  for (size_t i = 0; i < 4; ++i) out.emplace_back(prefix + "addr" + std::to_string(i + 1), win(block.addr[i]));
  // The country is left blank for the codes in m_homes, which krevrp96 sets before any receipt is
  // built.
  out.emplace_back(prefix + "ctry",
                   names::is_home_country(v.text("m_homes"), rec->ccode) ? Value("") : win(block.country));
  out.emplace_back(prefix + "ccode", Value(rec->ccode));
  out.emplace_back(prefix + "pcode", Value(rec->pcode));
  return out;
}

// add_p1_rec: the record of group G.
void add_receipt(ui::App& app, table::Table& out, table::Table* na, const ReceiptGroup& g) {
  // The field names used here and in person_block must match those of pr_receipts_layout, apart
  // from upper and lower case.
  std::vector<std::pair<std::string, Value>> row{{"mcode", Value(g.mcode())}};
  for (auto& f : person_block(app, na, g.mcode(), "m_")) row.push_back(std::move(f));
  const std::string cat = g.cat();
  row.emplace_back("cat", Value(cat));
  row.emplace_back("catname", Value(cat.find('?') != std::string::npos ? std::string(13, ' ') : category_of(app, cat)));
  row.emplace_back("pd_to_dmy", Value(dash_dmy(app.vars, g.pd_to_yymd())));
  row.emplace_back("dmy", Value(dash_dmy(app.vars, g.ymd())));
  row.emplace_back("ymd", Value(g.ymd()));
  row.emplace_back("amt", money(g.amount()));
  row.emplace_back("eff", Value(g.eff()));
  row.emplace_back("ind", Value(g.ind()));
  row.emplace_back("sub", Value(g.sub()));
  row.emplace_back("via", Value(g.via()));
  for (auto& f : person_block(app, na, g.via(), "v_")) row.push_back(std::move(f));
  row.emplace_back("merged", Value(g.merged(kMergedWidth)));
  out.append(row);
}

// The text of a typed ddmmmyy date as the field check reads it: "" when it is no possible date.
std::string possible_date(const Vars& vars, const std::string& typed) { return kr_dmmmy(vars, Value(typed)); }

}  // namespace

table::Structure pr_details_layout() {
  return {{"MCODE", 'C', 6, 0}, {"NAME_A", 'C', 60, 0}, {"CAT", 'C', 1, 0}, {"CATNAME", 'C', 13, 0},
          {"AMT", 'N', 10, 2},  {"YYMD", 'C', 8, 0},    {"DMY", 'C', 9, 0}, {"EFF", 'C', 1, 0},
          {"IND", 'C', 1, 0},   {"SUB", 'C', 5, 0},     {"VIA", 'C', 6, 0}};
}

// The loop builds the payer's block and then the member's, alike but for the first field: VIA
// leads the V fields and MCODE the M fields. These two codes therefore do not appear again in the
// list that follows.
table::Structure pr_receipts_layout() {
  table::Structure s;
  for (const char* p : {"V", "M"}) {
    const std::string k(p);
    s.push_back({k == "V" ? "VIA" : "MCODE", 'C', 6, 0});
    s.push_back({k + "_GREETING", 'C', 75, 0});
    s.push_back({k + "_NAME_A", 'C', 60, 0});
    s.push_back({k + "_NAME_P", 'C', 90, 0});
    for (int i = 1; i <= 4; ++i) s.push_back({k + "_ADDR" + std::to_string(i), 'C', 30, 0});
    s.push_back({k + "_CTRY", 'C', 16, 0});
    s.push_back({k + "_CCODE", 'C', 2, 0});
    s.push_back({k + "_PCODE", 'C', 8, 0});
  }
  for (const table::Field& f : std::vector<table::Field>{{"CAT", 'C', 1, 0},
                                                         {"CATNAME", 'C', 13, 0},
                                                         {"PD_TO_DMY", 'C', 9, 0},
                                                         {"DMY", 'C', 9, 0},
                                                         {"YMD", 'C', 8, 0},
                                                         {"AMT", 'N', 10, 2},
                                                         {"EFF", 'C', 1, 0},
                                                         {"IND", 'C', 1, 0},
                                                         {"SUB", 'C', 5, 0},
                                                         {"MERGED", 'C', static_cast<int>(kMergedWidth), 0}})
    s.push_back(f);
  return s;
}

table::Structure pr_weekly_layout() { return {{"AMT", 'N', 11, 2}, {"WE_DMY", 'C', 7, 0}}; }

// ---- Receipts groups --------------------------------------------------------------------------

void ReceiptGroup::add(const ReceiptRow& r) {
  auto merge = [&](std::string& into, const std::string& value) {
    // The row count, not an empty INTO, marks the first row, because a blank first value is a
    // value too and must be compared with the next.
    if (rows_ == 0) into = value;
    else if (into != value) into = std::string(value.size(), '?');
  };
  merge(mcode_, r.mcode);
  merge(cat_, r.cat);
  merge(eff_, r.eff);
  merge(ind_, r.ind);
  merge(sub_, r.sub);
  merge(via_, r.via);
  // Dates written as yyyymmdd sort as text, so the larger text is the later date; an empty one
  // never replaces a date.
  if (trim(r.yymd) > trim(ymd_)) ymd_ = r.yymd;
  if (trim(r.pd_to_yymd) > trim(pd_to_)) pd_to_ = r.pd_to_yymd;
  amount_ += r.payment;
  for (auto [code, seen] : {std::pair{trim(r.mcode), &members_}, std::pair{trim(r.via), &payers_}})
    if (std::find(seen->begin(), seen->end(), code) == seen->end()) seen->push_back(code);
  // Counted last, since merge asks whether this is the first row.
  ++rows_;
}

// Names the codes behind the question marks, such as "members ADAMR1 BROWN1; payers GONEX1
// SMITJ1". A list of one code is left out, so a group with one member and one payer gives an empty
// text.
std::string ReceiptGroup::merged(size_t width) const {
  std::string out;
  for (auto [word, codes] : {std::pair{"members", &members_}, std::pair{"payers", &payers_}}) {
    if (codes->size() < 2) continue;
    if (!out.empty()) out += "; ";
    out += word;
    for (const std::string& c : *codes) out += " " + (c.empty() ? std::string("(blank)") : c);
  }
  // With a width of 100, a longer text keeps its first 97 characters and ends in three dots; WIDTH
  // must be at least 3.
  if (out.size() > width) out = out.substr(0, width - 3) + "...";
  return out;
}

// ---- Weekly totals ----------------------------------------------------------------------------

Date week_end(const Date& e, int n) { return e - 357 + 7 * static_cast<int64_t>(n - 1); }

// Week 1 ends 357 days (51 weeks) before E and week 52 on E itself; a week includes its ending
// day. With E at 31dec13 week 1 ends on 08jan13, so 09jan13 gives (1 + 6) / 7 + 1 = 2, as does
// 15jan13 with (7 + 6) / 7 + 1, and 16jan13 gives 3. Earlier dates count in week 1 and dates after
// E in week 52, so no date is dropped.
int week_of(const Date& e, const Date& d) {
  const Date first = week_end(e, 1);
  if (d <= first) return 1;
  if (d >= e) return 52;
  return static_cast<int>((d - first + 6) / 7) + 1;
}

// ---- The three writers ------------------------------------------------------------------------

void krevrp95(ui::App& app) {
  ui::kr_clear(app);
  ui::kr_stit(app, 0, "Write P&R details");
  working_box(app);
  table::Table* na = open_na(app);
  names::NameTables& nt = names::name_tables(app);
  const fs::path work = fresh_work_table(app, pr_details_layout());
  {
    table::Table out(work, true, "Wk~");
    app.tables.select(1);
    Cents total = 0;
    long progress = 0;
    if (table::Table* t = app.tables.current()) {
      for (t->go_top(); !t->eof(); t->skip()) {
        ui::kr_pcnt1(app, progress, 14, 28);
        const std::string mcode = t->get("mcode").text();
        const std::string cat = t->get("cat").text();
        std::string name_a;
        // A code without an N&A record leaves the name blank; the row is still written.
        if (const auto rec = first_na(na, mcode)) name_a = trim(names::kr_grt2(nt.noise, rec->mcode, rec->name, rec->addr1));
        const std::string yymd = t->get("yymd").text();
        out.append({{"mcode", Value(mcode)},
                    {"name_a", Value(name_a)},
                    {"cat", Value(cat)},
                    {"catname", Value(category_of(app, cat))},
                    {"amt", money(t->deleted() ? 0 : amount_of(*t))},
                    {"yymd", Value(yymd)},
                    {"dmy", Value(dash_dmy(app.vars, yymd))},
                    {"eff", t->get("eff")},
                    {"ind", t->get("ind")},
                    {"sub", t->get("sub")},
                    {"via", t->get("via")}});
        // Only payments enter the total, while the amt column also shows rates and No-Effect
        // amounts: a rate of 60.00 and a payment of 10.00 give two amounts but a total of 10.00.
        if (!t->deleted()) total += payment_cents(*t);
      }
      t->go_top();
    }
    out.append({{"mcode", Value("Total")}, {"amt", money(total)}});
  }
  write_files(app, work,
              {"krevpmm", "Three files written suitable for MailMerge or SpreadSheet...",
               {"mcode, name_a, cat, catname, amt, yymd, dmy, eff, ind, sub, via"},
               "name_a :H=[NAME_A] :60, mcode :H=[mcode] :R :6", "P&R text file"});
}

void krevrp96(ui::App& app) {
  Vars& v = app.vars;
  const std::string before = v.get("m_homes").is_text() ? v.text("m_homes") : std::string();
  // The field is at least eight characters wide, and a longer stored list keeps its full length so
  // that it is not cut before editing.
  std::string homes = pad_right(before, 8).substr(0, std::max<size_t>(8, before.size()));
  ui::kr_clear(app);
  ui::kr_stit(app, 0, "Write P&R receipts/sub-tots");
  app.scr.say(10, 5, "Country names NOT to show ..................           AU,US,UK", ui::colours::hdg(app));
  ui::Form form(app);
  form.text(10, 50, homes, static_cast<int>(homes.size())).name("m_homes").capitals().check([&] {
    return kr_vet(app, "CCs", homes);
  });
  if (ui::kr_read(app, form) == ui::ReadEnd::escape) {
    // Escape puts the earlier list back and ends before a work table is made.
    v.set("m_homes", before);
    return;
  }
  v.set("m_homes", rtrim(homes).empty() ? std::string(8, ' ') : pad_right(rtrim(homes), 8));
  const ReportDefinition def = krevrp99(app, "SUB");
  open_beside(app, "Ctry", "../krevctry.dbf", "..\\krevctry index ..\\krevctry, ..\\krevcn alias Ctry");
  table::Table* na = open_na(app);
  table::Table* tr = open_beside(app, "Tr", "krevtr.dbf", transactions::kTranOpenText);
  if (tr) tr->set_order(1);
  working_box(app);
  const fs::path work = fresh_work_table(app, pr_receipts_layout());
  long merging = 0;
  {
    table::Table out(work, true, "Wk~");
    app.tables.select(1);
    // Groups tells where the key changes and ReceiptGroup gathers the contents, so both must be
    // started anew together. Without an active key no group ends before the last row, and the
    // whole extract becomes one receipt.
    Groups groups(def.msub);
    ReceiptGroup group;
    auto write = [&]() {
      add_receipt(app, out, na, group);
      if (group.merges_persons()) ++merging;
    };
    long progress = 0;
    if (table::Table* t = app.tables.current()) {
      for (long recno : rows_in_order(*t)) {
        t->go_to(static_cast<uint32_t>(recno));
        ui::kr_pcnt1(app, progress, 14, 28);
        const ReceiptRow row = receipt_row(*t, tr);
        if (t->deleted() && amount_of(*t) != 0) t->replace("amt", Value(0.0));
        // ROW was read before the amount was zeroed, so a struck-out row's payment is cleared
        // here; its codes and dates still join the group.
        ReceiptRow counted = row;
        if (t->deleted()) counted.payment = 0;
        if (groups.active() && groups.ends_group(*t)) {
          write();
          group = ReceiptGroup{};
          groups.restart();
        }
        groups.add();
        group.add(counted);
      }
      t->go_top();
    }
    // The last group has no following row to end it; with an empty extract nothing is written.
    if (!group.empty()) write();
  }
  std::vector<std::string> lines{"  via,   v_greeting, v_name_a, v_name_p, v_addr1-4, v_ctry, v_ccode, v_pcode",
                                 "  mcode, m_greeting, m_name_a, m_name_p, m_addr1-4, m_ctry, m_ccode, m_pcode",
                                 "  cat, catname, pd_to_dmy, dmy, ymd, amt, eff, ind, sub, merged"};
  if (merging > 0)
    lines.push_back("  " + std::to_string(merging) + (merging == 1 ? " receipt merges" : " receipts merge") +
                    " several members or payers: see the field merged");
  write_files(app, work,
              {"krevpmm", "Three files written suitable for MailMerged receipts...", lines,
               "v_greeting :H=[V_GREETING] :33, v_name_a :H=[V_NAME] :33, via :H=[via] :R :6", "P&R text file"},
              WriteScreenLayout{2, 0, "Each file contains the following fields ...", 2});
}

void krevrp97(ui::App& app) {
  Vars& v = app.vars;
  ui::kr_clear(app);
  ui::kr_stit(app, 0, "Write P&Rs over 52 weeks");
  app.scr.say(10, 13, "Ending date of 52nd week ........... ", ui::colours::hdg(app));
  std::string typed = fit(v.text("m_dmmy"), 7);
  ui::Form form(app);
  form.text(10, 50, typed, 7).picture("99XXX99").check([&] {
    if (ui::check_exempt(app)) return ui::kr_pg(app, true);
    const std::string d = possible_date(v, typed);
    if (!d.empty()) typed = d;
    return ui::kr_valid(app, !d.empty());
  });
  if (ui::kr_read(app, form) == ui::ReadEnd::escape) return;
  // The date is worked out again because the check returns early in the exempt case; without a
  // date the writer ends before making a work table.
  const Value ev = krevdnum(v, Value(possible_date(v, typed)));
  if (!ev.is_date()) return;
  const Date e = ev.date();
  working_box(app);
  std::array<Cents, 52> weeks{};
  app.tables.select(1);
  long progress = 0;
  if (table::Table* t = app.tables.current()) {
    const int order = t->order();
    // The weekly sums do not depend on the row order, so the order is set to 0 for the pass and
    // put back afterwards.
    t->set_order(0);
    for (t->go_top(); !t->eof(); t->skip()) {
      ui::kr_pcnt1(app, progress, 14, 28);
      // Struck-out rows are passed over here, and their amounts in the extract stay as they are.
      if (t->deleted()) continue;
      const Cents pay = payment_cents(*t);
      if (pay == 0) continue;
      const Value d = krevdnum(v, t->get("yymd"));
      // A payment whose yymd is no date has no week and is left out of the sums.
      if (!d.is_date()) continue;
      // week_of gives 1 to 52, while the array runs from 0 to 51.
      weeks[static_cast<size_t>(week_of(e, d.date()) - 1)] += pay;
    }
    t->set_order(order);
    t->go_top();
  }
  const fs::path work = fresh_work_table(app, pr_weekly_layout());
  {
    table::Table out(work, true, "Wk~");
    // Each of the 52 weeks gets a record, those without payments with 0.00, to agree with the
    // count named on the screen; the last date is E itself.
    for (int n = 1; n <= 52; ++n)
      out.append({{"amt", money(weeks[static_cast<size_t>(n - 1)])}, {"we_dmy", Value(kr_dmmmy(v, Value(week_end(e, n))))}});
  }
  write_files(app, work,
              {"krevpmm", "Three files written suitable for MailMerge or SpreadSheet...",
               {"amt, we_dmy  (total payments & week-ending date)"}, "", "P&R text file"},
              WriteScreenLayout{7, 5, "Each file contains 52 records with the following fields ...", 1});
}

}  // namespace krev::reports
