#include "reports/write_files.h"

#include "names/full_name.h"
#include "names/greeting.h"
#include "names/na_table.h"
#include "names/name_tables.h"
#include "output/catalogue.h"
#include "reports/report_frame.h"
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

void write_sheet_and_text(table::Table& t, const fs::path& dir, const std::string& name) {
  const bool hid = t.hide_deleted();
  t.set_hide_deleted(true);
  table::Rows rows = table::collect(t);
  sheet::Sheet s;
  for (const table::Field& f : rows.fields) {
    s.header.push_back(f.name);
    s.widths.push_back(std::max<int>(f.len, static_cast<int>(f.name.size())));
  }
  s.rows = std::move(rows.rows);
  sheet::write_biff2(dir / (name + ".xls"), s);
  table::copy_to_text(t, dir / (name + ".txt"), table::TextFormat::Delimited);
  t.set_hide_deleted(hid);
  t.go_top();
}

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

void show_screen(ui::App& app, const WriteFile& wf) {
  ui::kr_clear(app);
  const screen::Attr hdg = ui::colours::hdg(app);
  app.scr.say(7, 7, wf.first_line, hdg);
  app.scr.say(9, 7, "     " + wf.name + ".xls, MS Excel file", hdg);
  app.scr.say(10, 7, "     " + wf.name + ".dbf, database file (DBF)", hdg);
  app.scr.say(11, 7, "     " + wf.name + ".txt, comma-delimited text file", hdg);
  app.scr.say(13, 7, "Each file contains the following fields ...", hdg);
  for (size_t i = 0; i < wf.field_lines.size() && 15 + i < 23; ++i)
    app.scr.say(15 + static_cast<int>(i), 7, "     " + wf.field_lines[i], hdg);
}

}  // namespace

void write_files(ui::App& app, const fs::path& result, const WriteFile& wf) {
  const fs::path dir = app.cwd;
  ui::kr_close(app, "Mm");
  ui::kr_fdel(app, wf.name + ".dbf," + wf.name + ".xls," + wf.name + ".txt");
  {
    table::Table from(result, false, "Wf~");
    from.set_hide_deleted(true);
    table::copy_to(from, dir / (wf.name + ".dbf"));
  }
  app.tables.select(0);
  ui::open_direct(app, wf.name + " alias Mm", true);
  for (;;) {
    show_screen(app, wf);
    if (wf.browse.empty()) {
      ui::krevmsg(app, " <Any key> to continue.  ^K^E^Y");
      break;
    }
    ui::krevmsg(app, "<^E>dit-MailMerge-file   e~Xit");
    if (app.vars.text("m_opt") != "E") break;
    app.tables.select("Mm");
    ui::kr_brow1(app, wf.name, wf.browse, "N", "Y", "Y");
  }
  app.tables.select("Mm");
  table::Table* t = app.tables.current();
  write_sheet_and_text(*t, dir, wf.name);
  output::kr_fb2(app, wf.name + ".txt", wf.description);
  ui::kr_close(app, "Mm");
  if (result.parent_path() == dir)
    ui::kr_fdel(app, result.stem().string());
  else
    fs::remove(result);
}

MailMergeBlock mail_merge_block(const names::NaRecord& rec, const names::NoiseWords& noise,
                                const std::optional<std::string>& cname) {
  MailMergeBlock b;
  for (int i = 0; i < 5; ++i) {
    const std::string& line = rec.comm[static_cast<size_t>(i)];
    if (line.empty() || line[0] != 'P') continue;
    const std::string person = rtrim(line.substr(1));
    if (b.persons.size() + person.size() <= 88) b.persons += ", " + person;
  }
  if (b.persons.rfind(", ", 0) == 0) b.persons.erase(0, 2);
  if (b.persons.find('&') == std::string::npos && b.persons.size() < 90) {
    const size_t last = b.persons.rfind(", ");
    if (last != std::string::npos) b.persons.replace(last, 2, " & ");
  }
  b.name = names::kr_grt2(noise, rec.mcode, rec.name, rec.addr1);
  const std::array<const std::string*, 4> lines{&rec.addr1, &rec.addr2, &rec.addr3, &rec.addr4};
  const size_t from = !b.name.empty() && b.name.back() == ' ' ? 1 : 0;
  const std::string pcode = rtrim(rec.pcode);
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

bool is_home_country(std::string_view homes, std::string_view ccode) {
  const std::string code = trim(ccode);
  if (code.empty()) return false;
  return ("," + trim(homes) + ",").find("," + code + ",") != std::string::npos;
}

table::Structure comms_layout() {
  table::Structure s{{"MCODE", 'C', 6, 0}, {"GREETING", 'C', 75, 0}, {"NAME_A", 'C', 60, 0}};
  for (const char* a : {"ADDR1", "ADDR2", "ADDR3", "ADDR4"}) s.push_back({a, 'C', 30, 0});
  s.push_back({"COUNTRY", 'C', 16, 0});
  for (const char* c : {"PHONE1", "PHONE2", "FAX1", "FAX2", "PERSON1", "PERSON2", "PERSON3",
                        "EMAIL1", "EMAIL2"})
    s.push_back({c, 'C', 49, 0});
  s.push_back({"CCODE", 'C', 2, 0});
  s.push_back({"PCODE", 'C', 8, 0});
  return s;
}

std::vector<std::pair<std::string, Value>> comms_row(const Vars& vars, const names::NaRecord& rec,
                                                     const MailMergeBlock& block,
                                                     const std::string& greeting) {
  auto win = [&](const std::string& t) { return Value(windows_letters(vars, t)); };
  std::vector<std::pair<std::string, Value>> row{
      {"mcode", Value(rec.mcode)}, {"greeting", win(greeting)}, {"name_a", win(block.name)}};
  for (size_t i = 0; i < 4; ++i) row.emplace_back("addr" + std::to_string(i + 1), win(block.addr[i]));
  row.emplace_back("country", is_home_country(vars.text("m_homes"), rec.ccode) ? Value("") : win(block.country));
  std::vector<std::string> phones, faxes, persons, emails;
  for (const std::string& line : rec.comm) {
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
