/*
 * Keeps the catalogue kr_texts, a table in the home folder with one row for each registered text
 * or data file. A row names its folder in the form "\krev02\" or "\krev02\parvane\";
 * catalogue_folder writes that form and folder_of turns it back into a path. register_file adds or
 * refreshes rows through a CatalogueScope, which borrows the table when it is open and otherwise
 * opens and closes it. The tests on names and descriptions sort rows into kinds, and
 * files_of_removed_row lists what goes with a row. install_catalogue fills a new home folder.
 */
#include "output/catalogue.h"

#include <ctime>
#include <fstream>
#include <sstream>

#include "platform/os/env.h"
#include "platform/os/files.h"
#include "platform/os/inside.h"
#include "platform/screen/cp437.h"
#include "platform/table/dbf.h"
#include "platform/table/table.h"
#include "platform/table/workareas.h"
#include "platform/value/date_forms.h"
#include "platform/value/text.h"
#include "ui/tables.h"

namespace krev::output {

namespace {

bool begins_with(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

// The home-row test as an expression: fewer than three backslashes in FDIR.
const char* kHomeTest = "LEN(TRIM(fdir)) - LEN(STRTRAN(TRIM(fdir), \"\\\", \"\")) < 3";

}  // namespace

table::Structure catalogue_structure() {
  return table::checked_structure({{"FDIR", 'C', 30},
                                   {"FNAME", 'C', kNameWidth},
                                   {"FEXT", 'C', kExtWidth},
                                   {"FDESC", 'C', kDescWidth},
                                   {"FDMMMY", 'C', 7},
                                   {"FHHMM", 'C', 5},
                                   {"FFONT", 'C', 1},
                                   {"FHOLD", 'C', 1}},
                                  "kr_texts");
}

// Rows of the home folder get "Z" and all others "A", so a data folder's own files sort ahead of
// the shared ones. The backslash count in this expression and the one in is_home_row must stay the
// same rule.
std::string catalogue_description_key() {
  return std::string("IIF(") + kHomeTest + ", \"Z\", \"A\") + UPPER(fdesc)";
}

// For a data folder's row dated 22jan14 at 09:00 the key is "A" and "2014012209:00", padded to 50
// characters. The month comes from its position: "jan" is found at 1 and (1 + 2) / 3 gives 1,
// "dec" at 34 gives 12. Home rows stay in description order under "Z" here too.
std::string catalogue_date_key() {
  // yyyymmdd from ddmmmyy: the century by a fixed window (70 to 99 the 1900s), the month by its
  // place in the list of month letters.
  const std::string ymd =
      "IIF(VAL(SUBSTR(fdmmmy, 6, 2)) >= 70, \"19\", \"20\") + SUBSTR(fdmmmy, 6, 2) + "
      "STRTRAN(STR(INT((AT(LOWER(SUBSTR(fdmmmy, 3, 3)), "
      "\"janfebmaraprmayjunjulaugsepoctnovdec\") + 2) / 3), 2), \" \", \"0\") + LEFT(fdmmmy, 2)";
  return std::string("IIF(") + kHomeTest + ", \"Z\" + UPPER(fdesc), \"A\" + PADR(" + ymd +
         " + fhhmm, 50))";
}

// Tells the two orders apart by the date field, which the description key does not use. The key is
// upper-cased first because catalogue_date_key writes its field names in small letters.
bool is_date_order_key(const std::string& key) {
  return ascii_upper(key).find("FDMMMY") != std::string::npos;
}

fs::path catalogue_path(const fs::path& home) {
  if (auto f = os::find_nocase(home, "kr_texts.dbf")) return *f;
  return home / "kr_texts.dbf";
}

fs::path catalogue_index_path(const fs::path& home) {
  if (auto f = os::find_nocase(home, "kr_texts.idx")) return *f;
  return home / "kr_texts.idx";
}

void ensure_catalogue(const fs::path& home) {
  const fs::path dbf = catalogue_path(home);
  const fs::path idx = catalogue_index_path(home);
  std::error_code ec;
  if (!fs::exists(dbf, ec)) table::DbfFile::create(dbf, catalogue_structure());
  // An index whose header can be read is kept whichever order it has, so a date order chosen
  // earlier survives. A missing one is rebuilt in description order.
  if (table::Index::read_header(idx)) return;
  table::Table t(dbf, true, "Tx");
  t.index_on(catalogue_description_key(), idx);
  t.close();
}

std::string catalogue_folder(const ui::App& app) {
  std::error_code ec;
  // Both paths are brought to one form first, so that a different spelling of the home folder
  // still compares equal. Below home just the last part of the path is used, in small letters:
  // Parvane gives "\krev02\parvane\".
  fs::path home = fs::weakly_canonical(app.home, ec);
  fs::path cwd = fs::weakly_canonical(app.cwd, ec);
  if (cwd == home) return "\\krev02\\";
  return "\\krev02\\" + ascii_lower(cwd.filename().string()) + "\\";
}

std::optional<fs::path> folder_of(const ui::App& app, const std::string& fdir) {
  std::string d = ascii_lower(trim(fdir, " \r\n"));
  if (!begins_with(d, "\\krev02\\")) return std::nullopt;
  // 8 is the length of "\krev02\". What remains is empty for the home folder, or else must be a
  // single folder name: a further separator, "." or ".." gives no path.
  std::string rest = d.substr(8);
  while (!rest.empty() && rest.back() == '\\') rest.pop_back();
  if (rest.empty()) return app.home;
  if (rest.find_first_of("\\/") != std::string::npos || rest == "." || rest == "..")
    return std::nullopt;
  try {
    return os::place_inside(app.home, rest);
  } catch (const os::NameRefused&) {
    return std::nullopt;
  }
}

// Returns "" for a row without fault, else a sentence for the user. The checks run from the
// outside in and the first fault is the one told: the \krev02 prefix, then the folder name, then
// the file name with its extension.
std::string row_fault(const std::string& fdir, const std::string& fname, const std::string& fext) {
  const std::string name = trim(fname), ext = trim(fext);
  const std::string file = ext.empty() ? name : name + "." + ext;
  const std::string d = ascii_lower(trim(fdir));
  std::string why;
  if (!begins_with(d, "\\krev02\\")) {
    why = "its folder " + trim(fdir) + " is not in \\krev02";
  } else {
    std::string rest = d.substr(8);
    while (!rest.empty() && rest.back() == '\\') rest.pop_back();
    if (!rest.empty() && !os::is_plain_name(rest)) why = "its folder " + trim(fdir) + " " + os::plain_name_fault(rest);
    else if (std::string f = os::plain_name_fault(file); !f.empty()) why = "its name " + f;
  }
  if (why.empty()) return "";
  return "The catalogue row for " + file + " is left alone: it names a file outside its folder (" + why + ").";
}

// "\krev02\" holds two backslashes and "\krev02\parvane\" three.
bool is_home_row(const std::string& fdir) {
  int n = 0;
  for (char c : fdir) n += c == '\\';
  return n < 3;
}

bool is_protected_name(const std::string& fname) {
  const std::string n = ascii_lower(trim(fname, " \r\n"));
  return begins_with(n, "kr_doc") || begins_with(n, "kr_usr") || begins_with(n, "kr_err") ||
         n.find('!') != std::string::npos;
}

// The mark is "8", a small letter from a to f and three blanks, as in "8a   ". The length is
// tested first so that the fixed positions can be read.
bool is_user_document(const std::string& fdesc) {
  return fdesc.size() >= 5 && fdesc[0] == '8' && fdesc[1] >= 'a' && fdesc[1] <= 'f' &&
         fdesc.compare(2, 3, "   ") == 0;
}

bool is_divider(const std::string& fdesc) {
  return fdesc.find(std::string(40, '\xC4')) != std::string::npos;
}

bool is_document_name(const std::string& file_name) {
  const std::string n = ascii_lower(trim(file_name, " \r\n"));
  return begins_with(n, "kr_doc") || begins_with(n, "kr_usr") || begins_with(n, "kr_err") ||
         n == "krev-na2.txt" || n == "krev-na2";
}

std::string now_dmmmy(const ui::App& app) { return kr_dmmmy(app.vars, Value(Date::today())); }

std::string now_hhmm() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", tm.tm_hour, tm.tm_min);
  return buf;
}

// Minutes are left out, so 09:59 counts as hour 9. A row of 22jan14 at 09:00 seen on the next day
// at hour 10 is 24 + 10 - 9 = 25 hours old. A time without two leading digits counts as hour 0,
// and a row dated ahead of the clock gives a negative age.
int64_t row_age_hours(const Vars& vars, const std::string& fdmmmy, const std::string& fhhmm,
                      const Date& today, int hour) {
  int row_hour = 0;
  if (fhhmm.size() >= 2 && std::isdigit(static_cast<unsigned char>(fhhmm[0])) &&
      std::isdigit(static_cast<unsigned char>(fhhmm[1])))
    row_hour = (fhhmm[0] - '0') * 10 + (fhhmm[1] - '0');
  // The row's date was written by this program from the clock: never read through the working
  // date's window. A date that is none counts as 1 January 1900, as the day numbers do.
  const Date written = written_date(vars, fdmmmy, today);
  const int64_t row_day = written.blank() ? julian_day(1900, 1, 1) : kr_dayno(vars, Value(written));
  return (kr_dayno(vars, Value(today)) * 24 + hour) - (row_day * 24 + row_hour);
}

std::vector<std::string> files_of_removed_row(const std::string& fname, const std::string& fext,
                                              bool same_file_still_named,
                                              bool same_name_still_named) {
  std::vector<std::string> out;
  const std::string name = trim(fname, " \r\n");
  const std::string ext = trim(fext, " \r\n");
  if (name.empty()) return out;
  // The row's own file stays off the list while another row names it. The companion files below
  // depend on the name alone, so any other row with that name keeps them.
  if (!same_file_still_named) out.push_back(ext.empty() ? name : name + "." + ext);
  if (same_name_still_named) return out;
  const std::string n = ascii_lower(name);
  const bool write_file = n == "krevnmm" || n == "krevtmm" || n == "krevpmm" || n == "krevntmm" ||
                          n == "krevk2w1" || n == "krevk2w2";
  // The subscribers file holds card and bank account numbers: its worksheet goes with it too.
  const bool secret = n == "krevk2w1";
  const bool exchange = n == "krevtel" || n == "krevntx" || n == "krevsub";
  const std::string e = ascii_lower(ext);
  // Comparing with the row's own extension keeps a file from being listed twice: krevk2w1 with txt
  // gives the txt, dbf, csv and xls files, and with dbf gives dbf, csv and xls.
  if (write_file && e != "dbf") out.push_back(name + ".dbf");
  if ((write_file || exchange) && e != "csv") out.push_back(name + ".csv");
  if (secret && e != "xls") out.push_back(name + ".xls");
  return out;
}

CatalogueScope::CatalogueScope(ui::App& app) : app_(app), area_(app.tables.selected()) {
  if (!app_.tables.find(kCatalogueAlias)) {
    ensure_catalogue(app_.home);
    ui::kr_use(app_, kCatalogueOpenText, "Shr");
    opened_here_ = true;
  }
}

CatalogueScope::~CatalogueScope() {
  // Closes the table only if this scope opened it, so nested scopes and callers with their own
  // catalogue keep theirs. The caller's area is selected last, after the close.
  if (opened_here_) app_.tables.close(kCatalogueAlias);
  app_.tables.select(area_);
}

table::Table& CatalogueScope::table() {
  table::Table* t = app_.tables.find(kCatalogueAlias);
  if (!t) throw table::TableMissing("The catalogue kr_texts is not open.");
  return *t;
}

void register_file(ui::App& app, const std::string& name, const std::string& ext,
                   const std::string& desc, const std::string& font, bool hold) {
  CatalogueScope scope(app);
  table::Table& t = scope.table();
  const long was = t.recno();
  const bool was_eof = t.eof();
  const std::string dir = catalogue_folder(app);
  const std::string lname = trim(name, " \r\n"), lext = trim(ext, " \r\n");
  long found = 0;
  // Goes through record numbers, not the index order, and so also meets rows marked as deleted. A
  // match there is recalled and reused, which keeps one row for each folder, name and extension.
  for (uint32_t r = 1; r <= t.reccount() && !found; ++r) {
    t.go_to(r);
    if (ascii_lower(trim(t.get("fdir").text(), " \r\n")) == dir &&
        ascii_lower(trim(t.get("fname").text(), " \r\n")) == ascii_lower(lname) &&
        ascii_lower(trim(t.get("fext").text(), " \r\n")) == ascii_lower(lext))
      found = static_cast<long>(r);
  }
  if (found) {
    t.go_to(static_cast<uint32_t>(found));
    if (t.deleted()) t.recall();
  } else {
    t.append_blank();
  }
  t.replace({{"fdir", Value(dir)},
             {"fname", Value(lname)},
             {"fext", Value(lext)},
             {"fdesc", Value(desc)},
             {"fdmmmy", Value(now_dmmmy(app))},
             {"fhhmm", Value(now_hhmm())},
             {"ffont", Value(font)},
             {"fhold", Value(std::string(hold ? "H" : " "))}});
  // A table that was already open goes back to where its owner had it. The end of the table is no
  // record to go to, so it is restored by its own call.
  if (!scope.opened_here()) {
    if (was_eof) t.go_past_end();
    else t.go_to(static_cast<uint32_t>(was));
  }
}

void kr_fb2(ui::App& app, const std::string& file, const std::string& title) {
  const std::string f = trim(file, " \r\n");
  // Splits at the first dot: "KREVNMM.CSV" gives krevnmm and csv, while "a.b.txt" gives a and
  // b.txt. Without a dot the whole text is the name and the extension is empty.
  const size_t dot = f.find('.');
  const std::string name = ascii_lower(f.substr(0, dot));
  const std::string ext = dot == std::string::npos ? "" : ascii_lower(f.substr(dot + 1));
  register_file(app, name, ext, title, "N", begins_with(title, "OLDs"));
}

void install_catalogue(const fs::path& home, const fs::path& data_dir) {
  const fs::path docs = data_dir / "documents";
  std::error_code ec;
  // The documents, in code page 437, never over a file the home folder already has.
  for (fs::directory_iterator it(docs, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string n = it->path().filename().string();
    if (ascii_lower(it->path().extension().string()) != ".txt") continue;
    if (equals_ascii_nocase(n, "catalogue.txt")) continue;  // the rows below, not a document
    if (os::find_nocase(home, n)) continue;
    std::string text = cp437::from_utf8(os::read_file(it->path()));
    // DOS line ends, as the system's own text files have them.
    std::string out;
    // Carriage returns are dropped and each line feed becomes a pair, so a source with either kind
    // of line end comes out the same.
    for (char c : text) {
      if (c == '\n') out += "\r\n";
      else if (c != '\r') out += c;
    }
    os::write_atomic(home / n, out);
  }
  // A catalogue already there keeps its rows; at most its index is rebuilt.
  if (fs::exists(catalogue_path(home), ec)) {
    ensure_catalogue(home);
    return;
  }
  // The rows: name|ext|description|font, one a line; "#" lines are comments.
  const fs::path rows = docs / "catalogue.txt";
  const fs::path dbf = home / "kr_texts.dbf";
  // Filled under another name and renamed once complete. A bad row throws before the rename, so no
  // half-filled kr_texts.dbf is left for the next run to take as finished.
  const fs::path tmp = home / "kr_texts.new";
  table::DbfFile::create(tmp, catalogue_structure());
  {
    table::Table t(tmp, true, "Tx");
    std::istringstream in(cp437::from_utf8(os::read_file(rows)));
    std::string line;
    while (std::getline(in, line)) {
      line = rtrim(line, " \r\n");
      if (line.empty() || line[0] == '#') continue;
      std::vector<std::string> part;
      std::string cur;
      for (char c : line) {
        if (c == '|') { part.push_back(cur); cur.clear(); }
        else cur += c;
      }
      // The last part has no "|" after it and is added here; an empty font after the third "|"
      // therefore still makes four parts.
      part.push_back(cur);
      if (part.size() != 4) throw table::TableError("Bad catalogue row in " + rows.string() + ": " + line);
      t.append({{"fdir", Value("\\krev02\\")},
                {"fname", Value(part[0])},
                {"fext", Value(part[1])},
                {"fdesc", Value(part[2])},
                {"fdmmmy", Value("22jan14")},
                {"fhhmm", Value("09:00")},
                {"ffont", Value(part[3])},
                {"fhold", Value(" ")}});
    }
    t.close();
  }
  os::rename_durably(tmp, dbf);
  // An index left from an earlier catalogue would not match the new rows, and ensure_catalogue
  // would keep it because its header can be read.
  fs::remove(catalogue_index_path(home), ec);
  ensure_catalogue(home);
}

}  // namespace krev::output
