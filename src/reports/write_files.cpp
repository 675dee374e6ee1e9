/*
 * Writes a finished work table out as .dbf, .xls and .txt files of one name, and builds the two
 * mail-merge tables from the N&A extract in work area 1. krevrp30 (N&A with TRANs) and krevrp37
 * (N&A with COMMs) ask their options, create temp1.dbf from a layout function, append one row per
 * extract record and hand the table to write_files, which copies it, may offer editing, writes the
 * other two forms and deletes it. Both take names and address lines from mail_merge_block and pass
 * them through windows_letters. Rows are appended by column name, so the names in a layout and in
 * the code that fills its rows must change together.
 */
#include "reports/write_files.h"

#include "names/full_name.h"
#include "names/greeting.h"
#include "names/na_table.h"
#include "names/name_tables.h"
#include "output/catalogue.h"
#include "reports/report_frame.h"
#include "reports/tran_reports.h"
#include "platform/value/date_forms.h"
#include "transactions/records.h"
#include "transactions/tran_table.h"
#include "ui/fields.h"
#include "platform/sheet/biff2.h"
#include "platform/table/dbf.h"
#include "platform/table/transfer.h"
#include "platform/value/text.h"
#include "ui/browse.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/menu.h"
#include "ui/tables.h"

namespace krev::reports {

// Leaves T at its top with its own deleted-row setting back in place. The text file and the
// restoring come before the worksheet, because write_biff2 can throw a SheetError: by then the
// .txt is written and T is as the caller had it.
void write_sheet_and_text(table::Table& t, const fs::path& dir, const std::string& name) {
  const bool hid = t.hide_deleted();
  t.set_hide_deleted(true);
  table::Rows rows = table::collect(t);
  sheet::Sheet s;
  for (const table::Field& f : rows.fields) {
    s.header.push_back(f.name);
    // A column is as wide as its field or its heading, whichever is longer: PER1, a field of 2,
    // gets 4.
    s.widths.push_back(std::max<int>(f.len, static_cast<int>(f.name.size())));
  }
  s.rows = std::move(rows.rows);
  table::copy_to_text(t, dir / (name + ".txt"), table::TextFormat::Delimited);
  t.set_hide_deleted(hid);
  t.go_top();
  sheet::write_biff2(dir / (name + ".xls"), s);
}

// m_sc_dos and m_sc_win are parallel lists: a letter found at position n of the first becomes the
// letter at position n of the second. A letter that is not listed, or whose place lies past the
// end of m_sc_win, stays as it is. Each letter is looked up once, so a replacement is not
// translated again.
std::string windows_letters(const Vars& vars, const std::string& text) {
  const std::string dos = vars.text("m_sc_dos"), win = vars.text("m_sc_win");
  std::string out = text;
  for (char& c : out) {
    const size_t at = dos.find(c);
    if (at != std::string::npos && at < win.size()) c = win[at];
  }
  return out;
}

namespace {

void show_screen(ui::App& app, const WriteFile& wf, const WriteScreenLayout& layout) {
  ui::kr_clear(app);
  const screen::Attr hdg = ui::colours::hdg(app);
  const int c = layout.column;
  app.scr.say(7, c, wf.first_line, hdg);
  app.scr.say(9, c, "     " + wf.name + ".xls, MS Excel file", hdg);
  app.scr.say(10, c, "     " + wf.name + ".dbf, database file (DBF)", hdg);
  app.scr.say(11, c, "     " + wf.name + ".txt, comma-delimited text file", hdg);
  app.scr.say(13, c, layout.fields_heading, hdg);
  const std::string indent(static_cast<size_t>(std::max(0, layout.field_indent)), ' ');
  // Field lines go on rows 15 to 22, so at most eight are shown; row 24 is left for the message.
  for (size_t i = 0; i < wf.field_lines.size() && 15 + i < 23; ++i)
    app.scr.say(15 + static_cast<int>(i), c, indent + wf.field_lines[i], hdg);
}

}  // namespace

void write_files(ui::App& app, const fs::path& result, const WriteFile& wf) {
  write_files(app, result, wf, WriteScreenLayout{});
}

// RESULT must be closed, and must not be the working folder's own copy of the named .dbf: that
// file is deleted before the copy is made, and RESULT itself is deleted at the end.
void write_files(ui::App& app, const fs::path& result, const WriteFile& wf, const WriteScreenLayout& layout) {
  const fs::path dir = app.cwd;
  // A table left open under the alias Mm by an earlier run is closed before its files are deleted
  // and the alias is taken again.
  ui::kr_close(app, "Mm");
  ui::kr_fdel(app, wf.name + ".dbf," + wf.name + ".xls," + wf.name + ".txt");
  {
    // The block closes RESULT before it is deleted further down. Rows marked deleted are not
    // copied.
    table::Table from(result, false, "Wf~");
    from.set_hide_deleted(true);
    table::copy_to(from, dir / (wf.name + ".dbf"));
  }
  app.tables.select(0);
  ui::open_direct(app, wf.name + " alias Mm", true);
  for (;;) {
    show_screen(app, wf, layout);
    // An empty browse list means that the rows are not offered for viewing or editing, and one key
    // press goes on to the writing.
    if (wf.browse.empty()) {
      ui::krevmsg(app, " <Any key> to continue.  ^K^E^Y", 24, layout.menu_column);
      break;
    }
    ui::krevmsg(app, "<^E>dit-MailMerge-file   e~Xit", 24, layout.menu_column);
    // Any answer but E leaves the loop; after an edit the screen is drawn again and the question
    // repeated. The worksheet and the text are written only after the loop, from Mm, so they hold
    // the edits made here.
    if (app.vars.text("m_opt") != "E") break;
    app.tables.select("Mm");
    ui::kr_brow1(app, wf.name, wf.browse, "N", "Y", "Y");
  }
  app.tables.select("Mm");
  table::Table* t = app.tables.current();
  try {
    write_sheet_and_text(*t, dir, wf.name);
  } catch (const sheet::SheetError& e) {
    // The table and the text are written; only the worksheet cannot hold the rows.
    ui::kr_pop_e(app, wf.name + ".xls not written: " + e.what());
  }
  // The catalogue row is for the .txt, and is written even when the worksheet failed.
  output::kr_fb2(app, wf.name + ".txt", wf.description);
  ui::kr_close(app, "Mm");
  // A work table in the working folder is deleted by its stem through kr_fdel; one elsewhere is
  // removed by its full path.
  if (result.parent_path() == dir)
    ui::kr_fdel(app, result.stem().string());
  else
    fs::remove(result);
}

// Builds the persons line, the name, the address lines and the country of one N&A. Letters are
// left as stored; the callers translate them with windows_letters when they fill a row. Without a
// CNAME the country stays empty.
MailMergeBlock mail_merge_block(const names::NaRecord& rec, const names::NoiseWords& noise,
                                const std::optional<std::string>& cname) {
  MailMergeBlock b;
  // Only the first five comm lines are searched for persons, and a blank line does not end the
  // search, unlike in comms_row.
  for (int i = 0; i < 5; ++i) {
    const std::string& line = rec.comm[static_cast<size_t>(i)];
    if (line.empty() || line[0] != 'P') continue;
    const std::string person = rtrim(line.substr(1));
    // Each person is added with a separator in front, so the text grows to 90 at most: 88 once the
    // leading separator is taken off, and 89 when the last one becomes an ampersand, which fits
    // the 90 of NAME_P. A person who does not fit is passed over, but a shorter one after it can
    // still go in.
    if (b.persons.size() + person.size() <= 88) b.persons += ", " + person;
  }
  if (b.persons.rfind(", ", 0) == 0) b.persons.erase(0, 2);
  // Ann, Bob and Cy give "Ann, Bob & Cy". When a person line already holds an ampersand, as in
  // "Ann & Bob" followed by Cy, the commas stay: "Ann & Bob, Cy".
  if (b.persons.find('&') == std::string::npos && b.persons.size() < 90) {
    const size_t last = b.persons.rfind(", ");
    if (last != std::string::npos) b.persons.replace(last, 2, " & ");
  }
  b.name = names::kr_grt2(noise, rec.mcode, rec.name, rec.addr1);
  const std::array<const std::string*, 4> lines{&rec.addr1, &rec.addr2, &rec.addr3, &rec.addr4};
  // A name that ends in a blank marks addr1 as used in the name. The address then starts at addr2
  // and moves up one row, leaving the last row empty, so the blank must not be trimmed before this
  // test.
  const size_t from = !b.name.empty() && b.name.back() == ' ' ? 1 : 0;
  const std::string pcode = rtrim(rec.pcode);
  // The "@" stands for the postcode: "Carlton VIC @" with 3053 gives "Carlton VIC 3053". A "^" is
  // dropped, and the trim removes the blank that an empty postcode leaves at the end.
  for (size_t i = from, row = 0; i < lines.size(); ++i, ++row) {
    std::string l;
    for (char c : *lines[i]) {
      if (c == '@') l += pcode;
      else if (c != '^') l += c;
    }
    b.addr[row] = trim(l);
  }
  if (cname) b.country = rtrim(*cname);
  return b;
}

// Puts the block into the variable gn_a as 15 rows of a tag and a text: P persons, N name, four A
// address lines, C country. Every cell is first set to an empty string, so rows 8 to 15 hold text
// values too.
void store_mail_merge_block(Vars& vars, const MailMergeBlock& block) {
  Array a = Array::two(15, 2);
  for (Value& v : a.items) v = std::string();
  const char* tags = "PNAAAAC";
  for (int r = 1; r <= 7; ++r) a.at(r, 1) = std::string(1, tags[r - 1]);
  a.at(1, 2) = block.persons;
  a.at(2, 2) = block.name;
  for (int i = 0; i < 4; ++i) a.at(3 + i, 2) = block.addr[static_cast<size_t>(i)];
  a.at(7, 2) = block.country;
  vars.set("gn_a", a);
}

table::Structure comms_layout() {
  table::Structure s{{"MCODE", 'C', 6, 0}, {"GREETING", 'C', 75, 0}, {"NAME_A", 'C', 60, 0}};
  for (const char* a : {"ADDR1", "ADDR2", "ADDR3", "ADDR4"}) s.push_back({a, 'C', 30, 0});
  s.push_back({"COUNTRY", 'C', 16, 0});
  // The width of 49 is that of a COMM column in trans_layout, 50, less the leading letter, which
  // comms_row takes off.
  for (const char* c : {"PHONE1", "PHONE2", "FAX1", "FAX2", "PERSON1", "PERSON2", "PERSON3",
                        "EMAIL1", "EMAIL2"})
    s.push_back({c, 'C', 49, 0});
  s.push_back({"CCODE", 'C', 2, 0});
  s.push_back({"PCODE", 'C', 8, 0});
  return s;
}

// Sorts the comm lines into numbered columns by their first letter, keeping their order. Letters
// A, N and D share the two phone columns; further lines of a full group are dropped. It reads
// m_homes from the variables, so the caller must store the chosen countries first.
std::vector<std::pair<std::string, Value>> comms_row(const Vars& vars, const names::NaRecord& rec,
                                                     const MailMergeBlock& block,
                                                     const std::string& greeting) {
  auto win = [&](const std::string& t) { return Value(windows_letters(vars, t)); };
  std::vector<std::pair<std::string, Value>> row{
      {"mcode", Value(rec.mcode)}, {"greeting", win(greeting)}, {"name_a", win(block.name)}};
  for (size_t i = 0; i < 4; ++i) row.emplace_back("addr" + std::to_string(i + 1), win(block.addr[i]));
  row.emplace_back("country", names::is_home_country(vars.text("m_homes"), rec.ccode) ? Value("") : win(block.country));
  std::vector<std::string> phones, faxes, persons, emails;
  for (const std::string& line : rec.comm) {
    // The first blank line ends the list, and lines after it are not read. The test also
    // guarantees that the line has a first letter for the switch.
    if (trim(line).empty()) break;
    const std::string text = rtrim(line.substr(1));
    switch (line[0]) {
      case 'A': case 'N': case 'D': if (phones.size() < 2) phones.push_back(text); break;
      case 'F': if (faxes.size() < 2) faxes.push_back(text); break;
      case 'P': if (persons.size() < 3) persons.push_back(windows_letters(vars, text)); break;
      case 'E': if (emails.size() < 2) emails.push_back(text); break;
      default: break;
    }
  }
  // Writes all N columns of a group, with empty text where there are fewer lines: one fax gives
  // fax1 its number and fax2 an empty string.
  auto put = [&](const char* base, const std::vector<std::string>& v, size_t n) {
    for (size_t i = 0; i < n; ++i)
      row.emplace_back(std::string(base) + std::to_string(i + 1), Value(i < v.size() ? v[i] : std::string()));
  };
  put("phone", phones, 2);
  put("fax", faxes, 2);
  put("person", persons, 3);
  put("email", emails, 2);
  row.emplace_back("ccode", Value(rec.ccode));
  row.emplace_back("pcode", Value(rec.pcode));
  return row;
}

// Pairs each line with the amount at the same position; whatever the longer list has beyond the
// shorter is ignored. When last_payment_of finds nothing, the default LastPaymentOfDate is
// returned.
LastPaymentOfDate last_payment_of_lines(const std::vector<std::pair<std::string, char>>& lines,
                         const std::vector<std::int64_t>& amounts, const std::string& stat_yymd) {
  std::vector<PaymentLine> of;
  for (size_t i = 0; i < lines.size() && i < amounts.size(); ++i)
    of.push_back({lines[i].first, lines[i].second, amounts[i], "", false});
  const std::optional<LastPayment> last = last_payment_of(of, stat_yymd);
  return last ? LastPaymentOfDate{last->yymd, last->amount} : LastPaymentOfDate{};
}

// Turns the seven characters from kr_dmmmy into the nine of the date columns: "01mar14" gives
// "01-Mar-14". A blank date, or a result of any other length, gives empty text.
std::string dash_dmy(const Vars& vars, const std::string& yymd) {
  if (trim(yymd).empty()) return "";
  const std::string d = kr_dmmmy(vars, Value(yymd));
  if (d.size() != 7) return "";
  return d.substr(0, 2) + "-" + std::string(1, ascii_upper(d[2])) + d.substr(3, 2) + "-" + d.substr(5, 2);
}

table::Structure trans_layout() {
  table::Structure s{{"GREETING", 'C', 75, 0}, {"NAME_A", 'C', 60, 0}, {"NAME_P", 'C', 90, 0}};
  for (const char* a : {"ADDR1", "ADDR2", "ADDR3", "ADDR4"}) s.push_back({a, 'C', 30, 0});
  s.push_back({"COUNTRY", 'C', 16, 0});
  // Two equal sets of seven columns, numbered 1 and 2, one for each category that m_txt_sta can
  // hold.
  for (const char* n : {"1", "2"}) {
    const std::string k(n);
    s.push_back({"CATNAME" + k, 'C', 13, 0});
    s.push_back({"RATE" + k, 'N', 7, 2});
    s.push_back({"PER" + k, 'N', 2, 0});
    s.push_back({"TOT_DUE" + k, 'N', 8, 2});
    s.push_back({"PD_TO_DMY" + k, 'C', 9, 0});
    s.push_back({"PMNT_DMY" + k, 'C', 9, 0});
    s.push_back({"PMNT_AMT" + k, 'N', 9, 2});
  }
  s.push_back({"AOK", 'C', 1, 0});
  s.push_back({"MCODE", 'C', 6, 0});
  s.push_back({"CCODE", 'C', 2, 0});
  s.push_back({"PDIV", 'C', 4, 0});
  s.push_back({"PCODE", 'C', 8, 0});
  for (int i = 1; i <= 7; ++i) s.push_back({"COMM" + std::to_string(i), 'C', 50, 0});
  s.push_back({"PER_ENT", 'C', 1, 0});
  return s;
}

// Squeezes out blanks, so " M" becomes "M ", and refuses an unknown category or the same one
// twice, leaving the field as typed. Two blanks are accepted and mean no TRAN columns. An accepted
// value is padded to two characters, which krevrp30 relies on when it indexes both; an exempt
// check passes the field unchanged.
ui::Verdict vet_stas(ui::App& app, std::string& field) {
  if (ui::check_exempt(app)) return ui::kr_pg(app, true);
  std::string out;
  for (char c : field.substr(0, 2)) {
    if (c == ' ') continue;
    if (!transactions::is_category(c) || out.find(c) != std::string::npos) return ui::kr_pg(app, false);
    out += c;
  }
  field = pad_right(out, 2);
  return ui::kr_pg(app, true);
}

namespace {

// Amounts are kept in whole cents until they are stored: 1250 becomes 12.50.
Value money(std::int64_t cents) { return Value(static_cast<double>(cents) / 100.0); }

}  // namespace

// Asks for the home countries and up to two categories, then writes one row per extract record
// with its N&A data and a set of TRAN columns for each category. Without a table in work area 1
// the files are written with no rows.
void krevrp30(ui::App& app) {
  Vars& v = app.vars;
  const std::string before = v.get("m_homes").is_text() ? v.text("m_homes") : std::string();
  const std::string sta_before = v.get("m_txt_sta").is_text() ? v.text("m_txt_sta") : std::string();
  // The entry field is at least 8 wide, and wider when the stored list is longer, so that no
  // stored code is cut off.
  std::string homes = pad_right(before, 8).substr(0, std::max<size_t>(8, before.size()));
  std::string stas = pad_right(sta_before, 2).substr(0, 2);
  ui::kr_clear(app);
  ui::kr_stit(app, 0, "Write N&A+TRANs for MailMerge");
  const screen::Attr hdg = ui::colours::hdg(app);
  app.scr.say(10, 5, "Country names NOT to show ..................           AU,DE,US", hdg);
  app.scr.say(13, 5, "CATs for the MailMerge file ................           ABFLMNPRS", hdg);
  ui::Form form(app);
  form.text(10, 50, homes, static_cast<int>(homes.size())).name("m_homes").capitals().check([&] {
    return kr_vet(app, "CCs", homes);
  });
  form.text(13, 50, stas, 2).name("m_txt_sta").capitals().check([&] { return vet_stas(app, stas); });
  // Escape puts both variables back to their earlier text and writes no file.
  if (ui::kr_read(app, form) == ui::ReadEnd::escape) {
    v.set("m_homes", before);
    v.set("m_txt_sta", sta_before);
    return;
  }
  // The countries must be stored before the loop, which reads m_homes back for each record.
  v.set("m_homes", rtrim(homes).empty() ? std::string(8, ' ') : pad_right(rtrim(homes), 8));
  v.set("m_txt_sta", stas);
  names::NameTables names_ = names::load_name_tables(app.home);
  const std::string stat = v.text("m_sta_yymd");
  const fs::path work = app.cwd / "temp1.dbf";
  ui::kr_fdel(app, "temp1");
  table::DbfFile::create(work, trans_layout());
  std::optional<table::Table> tr, pa;
  // The TRAN and payment tables are opened together or not at all, so the later test of tr also
  // covers the use of pa.
  if (fs::exists(app.cwd / "krevtr.dbf") && fs::exists(app.cwd / "krevpa.dbf")) {
    tr.emplace(app.cwd / "krevtr.dbf", false, "Tr~");
    tr->open_index({app.cwd / "krevtr.idx", ""});
    pa.emplace(app.cwd / "krevpa.dbf", false, "Pa~");
    pa->open_index({app.cwd / "krevpa.idx", ""});
  }
  {
    table::Table out(work, true, "Wk~");
    app.tables.select(1);
    table::Table* ex = app.tables.current();
    long progress = 0;
    if (ex) {
      for (ex->go_top(); !ex->eof(); ex->skip()) {
        ui::kr_pcnt1(app, progress, 14, 28);
        const names::NaRecord rec = names::read_na(*ex);
        std::optional<std::string> cname;
        if (auto row = names::find_country(app, rec.ccode)) cname = row->first;
        const MailMergeBlock block = mail_merge_block(rec, names_.noise, cname);
        store_mail_merge_block(v, block);
        auto win = [&](const std::string& t) { return Value(windows_letters(v, t)); };
        std::vector<std::pair<std::string, Value>> row{
            {"greeting", win(names::kr_grt1(names_, rec))}, {"name_a", win(block.name)},
            {"name_p", win(block.persons)}};
        for (size_t i = 0; i < 4; ++i) row.emplace_back("addr" + std::to_string(i + 1), win(block.addr[i]));
        row.emplace_back("country", names::is_home_country(v.text("m_homes"), rec.ccode) ? Value("") : win(block.country));
        // The set number follows the position in the choice, not what the member has: with "MB", a
        // member who has only a B TRAN gets set 2 filled and set 1 left out of the row.
        for (size_t k = 0; k < 2; ++k) {
          const char cat = stas[k];
          const std::string n = std::to_string(k + 1);
          if (cat == ' ' || !tr) continue;
          const std::string key = pad_right(rec.mcode, 6) + cat;
          // The key is the member code padded to 6 and the category, such as "CHENL1M". The key
          // found is compared over those 7 characters, so a TRAN of another member or category is
          // not taken.
          if (!tr->seek(Value(key)) || tr->current_key().substr(0, 7) != key) continue;
          const std::optional<LastPayment> paid = last_payment(*pa, pad_right(rec.mcode, 6), std::string(1, cat), stat);
          const LastPaymentOfDate last = paid ? LastPaymentOfDate{paid->yymd, paid->amount} : LastPaymentOfDate{};
          row.emplace_back("catname" + n, win(transactions::category_name(v.text("m_cats"), cat)));
          row.emplace_back("rate" + n, money(transactions::field_cents(*tr, "rate")));
          row.emplace_back("per" + n, tr->get("per"));
          row.emplace_back("tot_due" + n, money(transactions::field_cents(*tr, "tot_due")));
          row.emplace_back("pd_to_dmy" + n, Value(dash_dmy(v, tr->get("pd_to_yymd").text())));
          row.emplace_back("pmnt_dmy" + n, Value(dash_dmy(v, last.yymd)));
          row.emplace_back("pmnt_amt" + n, money(last.cents));
        }
        for (const char* f : {"aok", "mcode", "ccode", "pdiv", "pcode", "per_ent"})
          row.emplace_back(f, Value(rec.field(f)));
        // The comm lines go in whole, with their leading letters, unlike the sorted columns of
        // comms_row.
        for (size_t i = 0; i < rec.comm.size(); ++i)
          row.emplace_back("comm" + std::to_string(i + 1), win(rec.comm[i]));
        out.append(row);
      }
      ex->go_top();
    }
  }
  // The work table was closed at the end of the block above, which write_files needs in order to
  // copy and delete it.
  tr.reset();
  pa.reset();
  write_files(app, work,
              {"krevnmm", "Three files written suitable for MailMerge or SpreadSheet...",
               {"greeting, name_a, name_p, addr1-addr4, country,",
                "catname1, rate1, per1, tot_due1, pd_to_dmy1, pmnt_dmy1, pmnt_amt1,",
                "catname2, rate2, per2, tot_due2, pd_to_dmy2, pmnt_dmy2, pmnt_amt2,",
                "aok, mcode, ccode, pdiv, pcode, comm1-comm7, per_ent"},
               "greeting :H=[GREETING] :33, name_a :H=[NAME_A] :33, mcode :H=[mcode] :R :6, "
               "name_p :H=[NAME_P] :60",
               "N&A text file"});
}

// Works like krevrp30 but asks only for the home countries, and fills its rows through comms_row.
// It writes under the same name, krevnmm, so in one folder each of the two reports replaces the
// files of the other.
void krevrp37(ui::App& app) {
  Vars& v = app.vars;
  const std::string before = v.get("m_homes").is_text() ? v.text("m_homes") : std::string();
  std::string homes = pad_right(before, 8).substr(0, std::max<size_t>(8, before.size()));
  ui::kr_clear(app);
  ui::kr_stit(app, 0, "Write N&A+COMMs for MailMerge");
  const screen::Attr hdg = ui::colours::hdg(app);
  app.scr.say(10, 5, "Country names NOT to show ..................           AU,US,UK", hdg);
  ui::Form form(app);
  form.text(10, 50, homes, static_cast<int>(homes.size())).name("m_homes").capitals().check([&] {
    return kr_vet(app, "CCs", homes);
  });
  if (ui::kr_read(app, form) == ui::ReadEnd::escape) {
    v.set("m_homes", before);
    return;
  }
  // Stored before the loop because comms_row takes the home countries from this variable.
  v.set("m_homes", rtrim(homes).empty() ? std::string(8, ' ') : pad_right(rtrim(homes), 8));
  names::NameTables names_ = names::load_name_tables(app.home);
  const fs::path work = app.cwd / "temp1.dbf";
  ui::kr_fdel(app, "temp1");
  table::DbfFile::create(work, comms_layout());
  {
    table::Table out(work, true, "Wk~");
    app.tables.select(1);
    table::Table* ex = app.tables.current();
    long progress = 0;
    if (ex) {
      for (ex->go_top(); !ex->eof(); ex->skip()) {
        ui::kr_pcnt1(app, progress, 14, 28);
        const names::NaRecord rec = names::read_na(*ex);
        std::optional<std::string> cname;
        if (auto row = names::find_country(app, rec.ccode)) cname = row->first;
        const MailMergeBlock block = mail_merge_block(rec, names_.noise, cname);
        store_mail_merge_block(v, block);
        out.append(comms_row(v, rec, block, names::kr_grt1(names_, rec)));
      }
      ex->go_top();
    }
  }
  write_files(app, work,
              {"krevnmm", "Three files written suitable for MailMerge or SpreadSheet...",
               {"mcode, greeting, name_a, addr1-addr4, country,",
                "phone1, phone2, fax1, fax2, person1, person2, person3,",
                "email1, email2, ccode, pcode"},
               "greeting :H=[GREETING] :33, name_a :H=[NAME_A] :33, mcode :H=[mcode] :R :6",
               "N&A text file"});
}

}  // namespace krev::reports
