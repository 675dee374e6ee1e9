/*
 * Makes address labels for the members of the N&A extract in work area 1. krevrp11 asks for the
 * form and the options and leaves them in the settings; krevrp10 turns each member into rows of
 * kr_lab01, between an alignment row and a trailer row, and then prints that table through the
 * chosen form. The rows go through a table on disk, so it must be closed before printing reads it
 * back. install_label_forms supplies the form files and the sheet list kr_lbxs from which the
 * option screen shows sheet sizes.
 */
#include "reports/labels.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "names/na_table.h"
#include "output/catalogue.h"
#include "output/print_files.h"
#include "platform/os/env.h"
#include "platform/os/files.h"
#include "platform/print/printers.h"
#include "platform/table/dbf.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "reports/mailing_house.h"
#include "reports/report_frame.h"
#include "reports/write_files.h"
#include "transactions/records.h"
#include "transactions/tran_table.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/fields.h"
#include "ui/menu.h"
#include "ui/tables.h"
#include "ui/viewer.h"

namespace krev::reports {

// The widths match what fills them: 16 is the cut made in bill_line, 22 holds a ten-character
// amount, " due " and a seven-character date, and 30 is an address line with the PDIV in its last
// four places.
table::Structure label_rows_structure() {
  table::Structure s{{"B1_LFT", 'C', 16, 0}, {"B1_RGT", 'C', 22, 0}, {"B2_LFT", 'C', 16, 0}, {"B2_RGT", 'C', 22, 0}};
  for (int i = 1; i <= 7; ++i) s.push_back({"NADDR" + std::to_string(i), 'C', 30, 0});
  return s;
}

table::Structure label_sheets_structure() {
  return {{"ID", 'C', 8, 0},      {"DESC", 'C', 28, 0},    {"MATRIX", 'C', 6, 0}, {"WIDE_MM", 'N', 6, 1},
          {"DEEP_MM", 'N', 6, 1}, {"WIDE_IN", 'N', 6, 2}, {"DEEP_IN", 'N', 6, 2}};
}

// Fills the fields with sample text so that the print position can be judged on the first label.
// The "9999" of the last line stands in columns 27 to 30, where label_lines puts the PDIV.
LabelRow alignment_row() {
  LabelRow r;
  r.b1_lft = r.b2_lft = "9x xxxxxxxxxxxxx";
  r.b1_rgt = r.b2_rgt = "$99999.99 due ddmmmyy";
  for (int i = 0; i < 6; ++i) r.naddr[static_cast<size_t>(i)] = "1...5....0....5....0....5....0";
  r.naddr[6] = "1...5....0.....6          9999";
  return r;
}

std::string bill_text(std::int64_t cents, const std::string& sta_dmmy) {
  const bool negative = cents < 0;
  const std::int64_t a = negative ? -cents : cents;
  // Works on whole cents, so no rounding can creep in. For 123450 cents the whole part is "1234",
  // the comma makes it "1,234", and the result begins " $1,234.50 due ".
  std::string whole = std::to_string(a / 100);
  for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3) whole.insert(static_cast<size_t>(at), ",");
  // Adding 100 and dropping the first digit keeps the leading zero: 5 cents give 105 and so "05".
  const std::string frac = std::to_string(100 + a % 100).substr(1);
  const std::string amount = std::string(negative ? "-" : "") + "$" + whole + "." + frac;
  return pad_left(amount, 10) + " due " + trim(sta_dmmy);
}

std::pair<std::string, std::string> bill_line(const LabelCategory& c, long min_bill, const std::string& sta_dmmy) {
  if (!c.noted) return {};
  // Clamping the copies to 0-9 keeps the count to one digit, which leaves 13 of the 16 characters
  // for the category name.
  const std::string left = std::to_string(std::clamp(c.copies, 0, 9)) + "x " + rtrim(c.name);
  // The minimum is in dollars and the amount due in cents. With a minimum of 20, 2000 cents are
  // billed and 1999 are not. A zero or negative amount gets no bill text even when the minimum is
  // 0, though the left half of the line is still shown.
  const bool billed = c.due > 0 && c.due >= static_cast<std::int64_t>(min_bill) * 100;
  return {left.substr(0, 16), billed ? bill_text(c.due, sta_dmmy) : std::string()};
}

// Builds the seven printed lines from an address block. The block is passed by value, so the rows
// can be changed here without touching the caller's copy.
std::array<std::string, 7> label_lines(names::AddressBlock block, const std::string& pdiv,
                                       const std::string& ccode, bool show_pdiv) {
  auto& rows = block.rows;
  const std::string div = trim(pdiv);
  if (show_pdiv && !div.empty() && div != trim(ccode) && !rows.empty()) {
    // The PDIV shares the last row when that row is of kind 'C' or has at most 23 characters.
    // Otherwise it gets a row of its own, because cutting a longer line to 26 characters could
    // lose part of the address.
    if (rows.back().kind != 'C' && rows.back().text.size() > 23) rows.push_back({'C', ""});
    std::string& t = rows.back().text;
    // Padding and cutting to 26 puts the PDIV in columns 27 to 30 whatever the length of the text
    // before it.
    t = pad_right(t, 26).substr(0, 26) + fit(pdiv, 4);
  }
  // Too long a block loses its 'P' rows first, the last one before the others. When none is left
  // the loop must stop, and the copy below simply keeps the first seven rows.
  while (rows.size() > 7) {
    auto last_person = std::find_if(rows.rbegin(), rows.rend(), [](const names::AddressRow& r) { return r.kind == 'P'; });
    if (last_person == rows.rend()) break;
    // A reverse iterator's base() is the element after the one it refers to; stepping on by one
    // first makes base() the found row itself.
    rows.erase(std::next(last_person).base());
  }
  std::array<std::string, 7> out;
  for (size_t i = 0; i < rows.size() && i < 7; ++i) out[i] = rtrim(rows[i].text);
  return out;
}

// Describes the run on the last label, so a printed batch shows which definition and options it
// came from. run.labels must already be the final count.
LabelRow trailer_row(const LabelRun& run) {
  LabelRow r;
  r.naddr[0] = "NA/" + run.mtid + "/LAB1 - N&A labels";
  r.naddr[1] = run.mtit;
  r.naddr[2] = "Labels used " + trim(run.dmmy) + "   " + thousands(run.labels);
  r.naddr[3] = "Ctry names not shown  " + run.homes;
  r.naddr[4] = "Categories            " + trim(run.cats);
  r.naddr[5] = "Minimum bill          $" + thousands(run.min_bill);
  r.naddr[6] = "Labels per N&A option " + run.option;
  return r;
}

std::optional<fs::path> label_form_file(const fs::path& home, const std::string& id) {
  const std::string name = trim(id);
  // A plain name only: letters, digits, "_" and "-".
  if (name.empty() || name.size() > 8) return std::nullopt;
  // Refusing dots and path separators means that the typed id can only name a file directly in the
  // home folder.
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return std::nullopt;
  return os::find_nocase(home, name + ".lbx");
}

namespace {

// A setting that is absent or of another type reads as empty here, and as 0 in number_setting, so
// the screens also work before the settings have first been saved.
std::string text_setting(const Vars& v, const char* name) {
  return v.get(name).is_text() ? v.text(name) : std::string();
}

double number_setting(const Vars& v, const char* name) {
  return v.get(name).is_number() ? v.get(name).number() : 0.0;
}

std::string one_decimal(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

// The sheet text beside the form id: "2 x 8 labels/sheet," and "each 99.1 x 33.9mm".
void show_sheet(ui::App& app) {
  const screen::Attr hdg = ui::colours::hdg(app);
  // Padding to 20 columns wipes out the remains of a longer text when the sheet is shown again
  // after another form was chosen.
  app.scr.say(3, 60, pad_right(trim(text_setting(app.vars, "m_lbl_ax")) + " labels/sheet,", 20), hdg);
  app.scr.say(4, 60,
              pad_right("each " + one_decimal(number_setting(app.vars, "m_lbl_wd")) + " x " +
                            one_decimal(number_setting(app.vars, "m_lbl_dp")) + "mm",
                        20),
              hdg);
}

// The sheet of form ID in kr_lbxs: its matrix, width and depth into m_lbl_ax, m_lbl_wd and
// m_lbl_dp (empty and zero when the table has no row of that id).
void take_sheet(ui::App& app, const std::string& id) {
  std::string matrix;
  double wd = 0, dp = 0;
  if (auto p = os::find_nocase(app.home, "kr_lbxs.dbf")) {
    try {
      table::Table t(*p, false, "Lbx~");
      for (t.go_top(); !t.eof(); t.skip()) {
        // The comparison ignores case and padding, as the search for the form file ignores case;
        // the first matching row is taken.
        if (!equals_ascii_nocase(trim(t.get("id").text()), trim(id))) continue;
        matrix = t.get("matrix").text();
        wd = t.get("wide_mm").is_number() ? t.get("wide_mm").number() : 0;
        dp = t.get("deep_mm").is_number() ? t.get("deep_mm").number() : 0;
        break;
      }
    } catch (const table::TableError&) {
      // An unreadable sheet list leaves the sheet unknown; the form still prints.
    }
  }
  // Set even when nothing was found, so that the size of a previously chosen form does not stay on
  // the screen.
  app.vars.set("m_lbl_ax", matrix);
  app.vars.set("m_lbl_wd", wd);
  app.vars.set("m_lbl_dp", dp);
}

// Without categories there are no copies to go by, so only option A is accepted; with at least one
// category A to D are. A blank option is refused in both cases.
bool copies_option_ok(const std::string& cats, const std::string& option) {
  if (option.empty() || option[0] == ' ') return false;
  if (trim(cats).empty()) return option[0] == 'A';
  return std::string("ABCD").find(option[0]) != std::string::npos;
}

// The category CAT of MCODE's TRAN in TR.
LabelCategory category_of(table::Table* tr, const Vars& v, const std::string& mcode, char cat) {
  LabelCategory c;
  if (!tr || cat == ' ') return c;
  // The index key is the code padded to six characters followed by the category letter, so a short
  // code must be padded for the letter to fall in the seventh place.
  const std::string key = fit(mcode, 6) + std::string(1, cat);
  // The prefix is checked as well as the seek result, so a row of another member or category is
  // never taken. A row with a blank stat also counts as not noted, and bill_line then leaves both
  // halves empty.
  if (!tr->seek(Value(key)) || tr->current_key().substr(0, key.size()) != key) return c;
  if (trim(tr->get("stat").text()).empty()) return c;
  c.noted = true;
  c.name = transactions::category_name(v.text("m_cats"), cat);
  c.due = transactions::field_cents(*tr, "tot_due");
  const Value n = tr->get("copies");
  // A count that is not a number, or is negative, becomes 0.
  c.copies = n.is_number() ? std::max(0, static_cast<int>(n.number())) : 0;
  return c;
}

// The names must agree with label_rows_structure; index 0 of the address lines goes to naddr1.
std::vector<std::pair<std::string, Value>> row_values(const LabelRow& r) {
  std::vector<std::pair<std::string, Value>> v{{"b1_lft", Value(r.b1_lft)}, {"b1_rgt", Value(r.b1_rgt)},
                                               {"b2_lft", Value(r.b2_lft)}, {"b2_rgt", Value(r.b2_rgt)}};
  for (size_t i = 0; i < 7; ++i) v.emplace_back("naddr" + std::to_string(i + 1), Value(r.naddr[i]));
  return v;
}

// Opens HOME/kr_lab01.dbf exclusive, made anew when missing or of another layout, and empties it.
std::unique_ptr<table::Table> open_label_rows(const fs::path& home) {
  fs::path p = home / "kr_lab01.dbf";
  if (auto found = os::find_nocase(home, "kr_lab01.dbf")) p = *found;
  bool make = !fs::exists(p);
  if (!make) {
    // The table only ever holds the last run's rows: one that is damaged or of another layout
    // is made anew; one that another user holds is not touched.
    try {
      // The probe is opened exclusive inside the try block, so it is closed again before the table
      // is replaced or reopened below.
      table::Table probe(p, true, "lab");
      const table::Structure want = label_rows_structure();
      const table::Structure& have = probe.fields();
      make = have.size() != want.size();
      // Columns wider than needed are accepted, since the rows still fit. A different number of
      // columns, another name, a narrower column or a type other than 'C' means a new table.
      for (size_t i = 0; !make && i < want.size(); ++i)
        make = !equals_ascii_nocase(have[i].name, want[i].name) || have[i].len < want[i].len || have[i].type != 'C';
    } catch (const table::TableError& e) {
      // Only damage leads to a new table. Other errors, such as the table being held by someone
      // else, go up to krevrp10, which reports them and makes no labels.
      if (e.kind() != ErrorKind::damaged) throw;
      make = true;
    }
  }
  if (make) {
    // The new table is built under another name and renamed when complete, so an interrupted run
    // does not leave a half-made kr_lab01. A leftover from an earlier attempt is removed first.
    const fs::path tmp = home / "kr_lab01~new.dbf";
    std::error_code ec;
    fs::remove(tmp, ec);
    table::DbfFile::create(tmp, label_rows_structure());
    os::rename_durably(tmp, p);
  }
  auto t = std::make_unique<table::Table>(p, true, "lab");
  t->zap();
  return t;
}

// The font of the labels: the normal print font (m_font 4 to 6).
std::string label_face(const ui::App& app) {
  const Value& face = app.vars.elem("m_font", 4);
  return face.is_text() ? trim(face.text()) : std::string();
}

// Prints the rows of kr_lab01 through the form FORM_FILE on PRINTER. Returns the message that
// says where they went; throws print::PrintError, os::FileError or table::TableError when they
// were not printed.
std::string print_label_rows(ui::App& app, const fs::path& form_file, const std::string& printer,
                             const std::string& title) {
  // The form is parsed before anything else, so an unusable one stops the run before a PDF is made
  // or registered.
  const print::LabelForm form = print::parse_label_form(os::read_file(form_file));
  std::vector<print::LabelValues> labels;
  {
    table::Table t(app.home / "kr_lab01.dbf", false, "lab~");
    for (t.go_top(); !t.eof(); t.skip()) {
      print::LabelValues v;
      // Field names become lower-case keys, "naddr1" for NADDR1; the form's values are looked up
      // by these names.
      for (const table::Field& f : t.fields()) v[ascii_lower(f.name)] = t.get(f.name).text();
      labels.push_back(std::move(v));
    }
  }
  const std::string n = thousands(static_cast<long>(labels.size()));
  // For the PDF printer the file is the product: it stays in the current folder and is registered.
  // For a real printer the PDF is only a carrier and is deleted afterwards.
  if (printer == output::kPdfPrinter) {
    const std::string name = "kr_lab01.pdf";
    print::render_labels_pdf(form, labels, app.cwd / name, label_face(app), title);
    output::register_file(app, "kr_lab01", "pdf", title, "N", false);
    return n + " labels printed to the PDF file " + name + " in this folder.";
  }
  const fs::path tmp = app.cwd / "kr_lab01.tmp.pdf";
  // The destructor deletes the temporary PDF on every way out, including an exception from
  // rendering or printing. Errors of the deletion itself are ignored.
  struct Remove {
    fs::path p;
    ~Remove() {
      std::error_code ec;
      fs::remove(p, ec);
    }
  } remove{tmp};
  print::render_labels_pdf(form, labels, tmp, label_face(app), title);
  print::print_pdf(printer, tmp, title);
  return n + " labels sent to the printer " + printer + ".";
}

}  // namespace

bool krevrp11(ui::App& app) {
  Vars& v = app.vars;
  ui::kr_clear(app);
  ui::kr_stit(app, 0, "N&A labels");
  const screen::Attr hdg = ui::colours::hdg(app);
  app.scr.say(3, 5, "Current label template .....................", hdg);
  app.scr.say(6, 5, "Country names NOT to show ..................           AU,US,UK", hdg);
  app.scr.say(8, 5, "Show PDIVs at foot of labels ? .............           Yes/No", hdg);
  app.scr.say(10, 5, "Calculate COPIES & Bill Lines as at " + trim(text_setting(v, "m_sta_dmmy")), hdg);
  app.scr.say(11, 5, "using CATs .................................           ABFLMNPRS", hdg);
  app.scr.say(13, 5, "Minimum Bill Amount ........................ ", hdg);
  app.scr.say(15, 5, "Labels/COPIES/N&A option ?..................           A-D", hdg);
  show_sheet(app);

  // The five options of the second read, shown while the form is chosen on the first.
  const std::string old_homes = text_setting(v, "m_homes"), old_pdiv = text_setting(v, "m_lab_pdiv"),
                    old_sta = text_setting(v, "m_lab_sta"), old_cop = text_setting(v, "m_lab_cop");
  const Value old_bill = v.get("m_min_bill");
  std::string homes = pad_right(old_homes, 8).substr(0, 8);
  std::string pdiv = old_pdiv.empty() ? "N" : old_pdiv.substr(0, 1);
  std::string cats = pad_right(old_sta, 2).substr(0, 2);
  std::string option = old_cop.empty() ? "A" : old_cop.substr(0, 1);
  double bill = old_bill.is_number() ? old_bill.number() : 0;
  ui::Form form(app);
  form.text(6, 50, homes, 8).name("m_homes").capitals().check([&] { return kr_vet(app, "CCs", homes); });
  form.text(8, 50, pdiv, 1).name("m_lab_pdiv").capitals().check([&] {
    return ui::kr_valid(app, pdiv == "Y" || pdiv == "N");
  });
  form.text(11, 50, cats, 2).name("m_lab_sta").capitals().check([&] { return vet_stas(app, cats); });
  // A minimum bill makes sense only with a category to bill, so with blank categories nothing but
  // 0 is accepted.
  form.number(13, 50, bill, "99999").name("m_min_bill").check([&] {
    return ui::kr_valid(app, bill >= 0 && (!trim(cats).empty() || bill == 0));
  });
  form.text(15, 50, option, 1).name("m_lab_cop").capitals().check([&] {
    return ui::kr_valid(app, copies_option_ok(cats, option));
  });
  // First read: the label form.
  std::string id = text_setting(v, "m_lab_lbx");
  if (trim(id).empty()) id = "kr_lab01";
  // The field is at least eight characters wide, the longest id label_form_file accepts; a longer
  // stored id keeps its length so that it is seen whole and can be corrected.
  id = pad_right(rtrim(id), std::max<size_t>(8, rtrim(id).size()));
  form.show();
  {
    ui::Form first(app);
    first.text(3, 50, id, static_cast<int>(id.size())).name("m_lab_lbx").picture("@K").check([&] {
      // When the check is exempt, the form file is not looked for and the field is left without a
      // message.
      if (ui::check_exempt(app)) return ui::kr_pg(app, true);
      const bool ok = label_form_file(app.home, id).has_value();
      if (!ok) ui::kr_mnu(app, 24, 0, "", "", " No label form " + trim(id) + ".lbx in the home folder.", 0);
      return ui::kr_pg(app, ok);
    });
    if (ui::kr_read(app, first) == ui::ReadEnd::escape) return false;
  }

  // Stored before the second read because the sheet size shown beside it belongs to this form. Esc
  // in the second read restores the five options but leaves the new form chosen.
  v.set("m_lab_lbx", trim(id));
  take_sheet(app, trim(id));
  show_sheet(app);

  // Second read: the five options.
  if (ui::kr_read(app, form) == ui::ReadEnd::escape) {
    v.set("m_homes", old_homes);
    v.set("m_lab_pdiv", old_pdiv);
    v.set("m_lab_sta", old_sta);
    v.set("m_min_bill", old_bill);
    v.set("m_lab_cop", old_cop);
    return false;
  }
  v.set("m_homes", homes);
  v.set("m_lab_pdiv", pdiv);
  v.set("m_lab_sta", cats);
  // Rounded down to whole dollars, the unit in which bill_line compares and the trailer prints it.
  v.set("m_min_bill", std::floor(bill));
  v.set("m_lab_cop", option);
  ui::kr_clear(app);
  return true;
}

void krevrp10(ui::App& app) {
  Vars& v = app.vars;
  // Padding to two characters guarantees that both category letters can be read by position later;
  // a blank letter means no category.
  v.set("m_lab_sta", pad_right(text_setting(v, "m_lab_sta"), 2).substr(0, 2));
  v.set("m_homes", pad_right(text_setting(v, "m_homes"), 8));
  // The definition is read first: its id and title are needed for the trailer and the print title,
  // after the option screen and the pass through the extract.
  const ReportDefinition def = krevrp99(app);
  if (!krevrp11(app)) return;

  const std::string cats = v.text("m_lab_sta");
  const char option = v.text("m_lab_cop").empty() ? 'A' : v.text("m_lab_cop")[0];
  const long min_bill = static_cast<long>(number_setting(v, "m_min_bill"));
  const bool show_pdiv = v.text("m_lab_pdiv") == "Y";
  const std::string sta_dmmy = text_setting(v, "m_sta_dmmy");

  std::unique_ptr<table::Table> lab;
  try {
    lab = open_label_rows(app.home);
  } catch (const std::exception& e) {
    ui::kr_pop_e(app, std::string("The label rows kr_lab01 cannot be written: ") + e.what() + "  No labels were made.");
    return;
  }
  lab->append(row_values(alignment_row()));
  // Starts at 2 for the alignment and trailer rows, which use up labels too. Two members with
  // three rows each give a count of 8.
  long count = 2;

  std::optional<table::Table> tr;
  // The TRAN table is optional. Without it category_of returns an empty category for each member,
  // so the labels carry addresses but no bill lines.
  if (fs::exists(app.cwd / "krevtr.dbf")) {
    tr.emplace(app.cwd / "krevtr.dbf", false, "Tr~");
    tr->open_index({app.cwd / "krevtr.idx", ""});
  }
  std::vector<std::string> no_label;
  app.tables.select(1);
  if (table::Table* ex = app.tables.current()) {
    long progress = 0;
    for (ex->go_top(); !ex->eof(); ex->skip()) {
      ui::kr_pcnt1(app, progress, 14, 28);
      const names::NaRecord rec = names::read_na(*ex);
      // A member without a real N&A record has no address to print; it is collected here and
      // listed for the user once the rows are finished.
      if (is_stand_in(rec)) {
        no_label.push_back(rec.mcode + "  " + rtrim(rec.name));
        continue;
      }
      const LabelCategory c1 = category_of(tr ? &*tr : nullptr, v, rec.mcode, cats[0]);
      const LabelCategory c2 = category_of(tr ? &*tr : nullptr, v, rec.mcode, cats[1]);
      LabelRow row;
      std::tie(row.b1_lft, row.b1_rgt) = bill_line(c1, min_bill, sta_dmmy);
      std::tie(row.b2_lft, row.b2_rgt) = bill_line(c2, min_bill, sta_dmmy);
      // kr_n_a1 gets no table as an argument, so the extract's work area is selected again right
      // before the call.
      app.tables.select(1);
      const names::AddressBlock block = names::kr_n_a1(app);
      row.naddr = label_lines(block, rec.pdiv, rec.ccode, show_pdiv);
      // The same row is appended n times. The count is added up from the same n, so the trailer
      // agrees with the table.
      const int n = copies_rows(option, c1.copies, c2.copies);
      count += n;
      const auto values = row_values(row);
      for (int i = 0; i < n; ++i) lab->append(values);
    }
    ex->go_top();
  }
  tr.reset();
  LabelRun run{def.mtid, def.mtit, v.text("m_dmmy"), v.text("m_homes"), cats, std::string(1, option), min_bill, count};
  // The trailer can be written only after the loop, when the count is final.
  lab->append(row_values(trailer_row(run)));
  // The table is open exclusive, so it must be released before print_label_rows opens it again for
  // reading.
  lab->close();
  lab.reset();

  if (!no_label.empty()) {
    std::vector<std::string> lines{"These members of the extract have no N&A record (it is deleted or missing),",
                                   "so they get no label:", ""};
    lines.insert(lines.end(), no_label.begin(), no_label.end());
    ui::ViewerOptions opt;
    opt.title = "  No label for " + thousands(static_cast<long>(no_label.size())) + " members    e<X>it";
    opt.close_letters = "X";
    opt.close_on_ctrl_x = true;
    ui::view_text(app, lines, opt);
  }

  // A missing form is not reported yet: the printer is chosen first, and the try block below turns
  // the absence into the same kind of message as any other print failure.
  const auto form_file = label_form_file(app.home, v.text("m_lab_lbx"));
  const std::optional<std::string> printer = output::choose_printer(app);
  if (!printer) {
    ui::kr_mnu(app, 24, 0, "", "0", " Nothing printed: the labels of this run stay in kr_lab01.  <Any key>", 0);
    return;
  }
  const std::string title = "N&A labels NA/" + rtrim(def.mtid) + "/LAB1";
  // Stays false until printing has returned without an exception, so a cancelled or failed print
  // is not taken for a finished one; a cancelled choice of printer leaves the flag untouched.
  app.vars.set("gprinted", false);
  std::string done;
  try {
    if (!form_file) throw print::PrintError("the label form " + v.text("m_lab_lbx") + ".lbx is missing from the home folder.");
    done = print_label_rows(app, *form_file, *printer, title);
  } catch (const std::exception& e) {
    ui::kr_pop_e(app, std::string("The labels were NOT printed: ") + e.what());
    return;
  }
  app.vars.set("gprinted", true);
  ui::kr_pop_m(app, done);
}

void install_label_forms(const fs::path& home, const fs::path& data_dir) {
  const fs::path dir = data_dir / "labels";
  std::vector<fs::path> forms;
  std::error_code ec;
  // Errors of the directory end the loop instead of throwing. A missing labels folder therefore
  // gives no forms, and the sheet list is still made, with no rows.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (ascii_lower(it->path().extension().string()) == ".lbx") forms.push_back(it->path());
  // A directory is listed in no particular order; sorting gives the sheet list the same row order
  // each time.
  std::sort(forms.begin(), forms.end());
  const fs::path tmp = home / "kr_lbxs~new.dbf";
  fs::remove(tmp, ec);
  table::DbfFile::create(tmp, label_sheets_structure());
  {
    table::Table t(tmp, true, "Lbx");
    for (const fs::path& p : forms) {
      const std::string text = os::read_file(p);
      print::LabelForm f;
      try {
        f = print::parse_label_form(text);
      } catch (const print::PrintError& e) {
        // The parser sees only the text, so the file name is added here. The exception leaves the
        // existing kr_lbxs in place, although forms that came earlier in the order are already
        // copied.
        throw print::PrintError(p.filename().string() + ": " + e.what());
      }
      const std::string id = p.stem().string();
      // The id is the file name without its extension, which is what label_form_file and
      // take_sheet look for. Inches are rounded to two decimals: 99.1 mm / 25.4 gives 3.90.
      t.append({{"id", Value(id)},
                {"desc", Value(f.description)},
                {"matrix", Value(f.matrix_text())},
                {"wide_mm", Value(f.label_w)},
                {"deep_mm", Value(f.label_h)},
                {"wide_in", Value(std::round(f.label_w / 25.4 * 100) / 100)},
                {"deep_in", Value(std::round(f.label_h / 25.4 * 100) / 100)}});
      os::write_atomic(home / p.filename(), text);
    }
  }
  // Done after the inner block has closed the table, and last of all, so the old list stays in use
  // until the new one is complete.
  os::rename_durably(tmp, home / "kr_lbxs.dbf");
}

}  // namespace krev::reports
