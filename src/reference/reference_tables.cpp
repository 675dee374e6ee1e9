/*
 * Builds the program's reference tables in the home folder from text files in the data folder's
 * "reference" directory. Each text is parsed into rows, and build writes them to a new table with
 * its indexes in a scratch folder before renaming the finished files into place. The structures
 * give the field layout and, for the time zone, postal division and postcode tables, also the
 * number and order of the text's columns. Running it again replaces these tables, but an existing
 * summer-period file or country postcode file in the home folder is kept.
 */
#include "reference/reference_tables.h"

#include <random>
#include <stdexcept>

#include "names/name_tables.h"
#include "names/phone_formats.h"
#include "names/text.h"
#include "platform/os/env.h"
#include "platform/os/files.h"
#include "platform/screen/cp437.h"
#include "platform/settings/mem_file.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "reference/snippets.h"

namespace krev::reference {

using names::NoiseWords;
using names::GreetingPatterns;

// Each entry is name, type, width and decimals. The rows of this table are appended by field name,
// so the order here need not follow the columns of the text.
table::Structure krevctry_structure() {
  return {{"CCODE", 'C', 2, 0},    {"CNAME", 'C', 16, 0},   {"CNAME_TL", 'C', 16, 0},
          {"INTACC", 'C', 4, 0},   {"IDD", 'C', 3, 0},      {"TRUNKACC", 'C', 2, 0},
          {"AREACODE", 'C', 3, 0}, {"LOCALNUM", 'C', 4, 0}, {"OLD_CCODE", 'C', 3, 0}};
}

// append_rows pairs fields with text columns by position, so a field added or moved here needs the
// same change in krevtz.txt. TZ_GMT is the one numeric field, with one decimal: the text "9.5" is
// stored as the number 9.5.
table::Structure krevtz_structure() {
  return {{"TZ_CCODE", 'C', 2, 0}, {"TZ_AC1", 'C', 4, 0}, {"TZ_STATE", 'C', 3, 0},
          {"TZ_GMT", 'N', 5, 1},   {"TZ_STC", 'C', 1, 0}, {"TZ_ZONE", 'C', 24, 0}};
}

table::Structure krevpd_structure() {
  return {{"PD_CCODE", 'C', 2, 0}, {"PD_PC1", 'C', 8, 0},     {"PD_PC2", 'C', 8, 0},
          {"PD_PDIV", 'C', 4, 0},  {"PD_PDNAME", 'C', 30, 0}};
}

// The postcode look-up relies on these widths: its find form takes 20 characters for a name and 8
// for a postcode.
table::Structure krevpc_structure() { return {{"PC_NAME", 'C', 20, 0}, {"PC_PCODE", 'C', 8, 0}}; }

// Splits the text into lines and the lines at "|", and throws at the first bad one. Blank lines
// and those starting with "#" are skipped but still counted, so the number in the message is the
// line's place in the file.
std::vector<CountryRow> parse_countries(std::string_view text) {
  std::vector<CountryRow> out;
  int n = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    // A last line without a newline runs to the end of the text; pos then lies past the end and
    // stops the loop.
    if (nl == std::string_view::npos) nl = text.size();
    std::string line(text.substr(pos, nl - pos));
    pos = nl + 1;
    ++n;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (trim(line).empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    size_t a = 0;
    for (;;) {
      size_t b = line.find('|', a);
      // Empty columns are kept, so "a||b" has three, and a "|" at the end of a line adds an empty
      // one. The text is converted before the widths are checked, so a letter that takes two bytes
      // in UTF-8 counts as one.
      f.push_back(cp437::from_utf8(line.substr(a, b == std::string::npos ? std::string::npos : b - a)));
      if (b == std::string::npos) break;
      a = b + 1;
    }
    if (f.size() != 9 || f[0].size() != 2)
      throw std::invalid_argument("countries, line " + std::to_string(n) + ": want nine columns");
    out.push_back({f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]});
  }
  return out;
}

namespace {

// A scratch folder of HOME, removed when done.
class Scratch {
 public:
  // The folder lies inside HOME so that the finished files can be moved by a plain rename within
  // one file system. The random number keeps two runs apart.
  explicit Scratch(const fs::path& home) {
    std::random_device rd;
    path_ = home / (".krev-ref-" + std::to_string(rd()));
    fs::create_directories(path_);
  }
  ~Scratch() {
    // With an error code the removal reports failure quietly; an exception leaving a destructor
    // would end the program.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Builds NAME.dbf in a scratch folder with ROWS and the index files INDEXES (file stem, key),
// then renames all of them into HOME.
template <class Fill>
void build(const fs::path& home, const std::string& name, const table::Structure& fields,
           const std::vector<std::pair<std::string, std::string>>& indexes, Fill fill) {
  // Nothing in HOME is touched until the renames, so an exception while filling or indexing leaves
  // the old files as they were and the scratch folder is removed. The inner block closes the table
  // before its files are moved.
  Scratch scratch(home);
  fs::path dbf = scratch.path() / (name + ".dbf");
  table::DbfFile::create(dbf, fields);
  {
    table::Table t(dbf, true, name);
    fill(t);
    for (const auto& [stem, key] : indexes) t.index_on(key, scratch.path() / (stem + ".idx"));
    t.close();
  }
  for (const auto& [stem, key] : indexes) os::rename_durably(scratch.path() / (stem + ".idx"), home / (stem + ".idx"));
  os::rename_durably(dbf, home / (name + ".dbf"));
}

// The rows of a "|"-separated text in code page 437, "#" lines and blank lines skipped; each row
// must have WIDTH columns. An absent file has no rows.
std::vector<std::vector<std::string>> pipe_rows(const fs::path& file, size_t width) {
  std::vector<std::vector<std::string>> out;
  std::error_code ec;
  // An absent text therefore still leads to a table, with its indexes but no records.
  if (!fs::exists(file, ec)) return out;
  const std::string text = os::read_file(file);
  int n = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(pos, nl - pos);
    pos = nl + 1;
    ++n;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (trim(line).empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    size_t a = 0;
    for (;;) {
      size_t b = line.find('|', a);
      f.push_back(cp437::from_utf8(line.substr(a, b == std::string::npos ? std::string::npos : b - a)));
      if (b == std::string::npos) break;
      a = b + 1;
    }
    // append_rows indexes a row by field number without checking its length, so this test is what
    // keeps it within bounds.
    if (f.size() != width)
      throw std::invalid_argument(file.filename().string() + ", line " + std::to_string(n) + ": want " +
                                  std::to_string(width) + " columns");
    out.push_back(std::move(f));
  }
  return out;
}

// Appends ROWS to T, each column to the field of the same position; numeric fields take the text
// as a decimal number.
void append_rows(table::Table& t, const table::Structure& fields, const std::vector<std::vector<std::string>>& rows) {
  for (const auto& r : rows) {
    std::vector<std::pair<std::string, Value>> rec;
    for (size_t i = 0; i < fields.size(); ++i) {
      const std::string name = ascii_lower(fields[i].name);
      if (fields[i].type == 'N') {
        const std::string v = trim(r[i]);
        // An empty numeric column becomes 0, since stod throws when it finds no number.
        rec.push_back({name, Value(v.empty() ? 0.0 : std::stod(v))});
      } else {
        rec.push_back({name, Value(r[i])});
      }
    }
    t.append(rec);
  }
}

}  // namespace

// Writes the periods from the first line that is neither empty nor a "#" line, and ignores the
// rest. An existing krevtz.mem, in whatever letter case, is kept.
void install_summer_periods(const fs::path& home, const fs::path& periods_file) {
  std::error_code ec;
  if (!fs::exists(periods_file, ec) || os::find_nocase(home, "krevtz.mem")) return;
  const std::string text = os::read_file(periods_file);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(pos, nl - pos);
    pos = nl + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line.size() > 84 || line.find_first_not_of("0123456789 ") != std::string::npos)
      throw std::invalid_argument(periods_file.string() + ": the periods are 84 digits or blanks");
    Vars v;
    // The variable is stored at its full 84 characters: a line of 80 digits gets four blanks at
    // the end.
    v.set("tz_stcs", pad_right(line, 84));
    mem_save(home / "krevtz.mem", v);
    return;
  }
}

// The first three texts are parsed before any table is built, so an error in one of them leaves
// HOME unchanged. The remaining texts are read later, when some tables have already been replaced.
void install_reference_tables(const fs::path& home, const fs::path& data_dir) {
  const fs::path ref = data_dir / "reference";
  NoiseWords noise = NoiseWords::parse(os::read_file(ref / "kr_nse.txt"));
  GreetingPatterns patterns = GreetingPatterns::parse(os::read_file(ref / "kr_attrs.txt"));
  std::vector<CountryRow> countries = parse_countries(os::read_file(ref / "krevctry.txt"));

  build(home, "kr_nse", names::kr_nse_structure(),
        {{"kr_nse_w", "word"}, {"kr_nse_p", "per_ent + attr + word"}, {"kr_nse_a", "attr + per_ent + word"},
         {"kr_nse_u", "upper(word)"}},
        [&](table::Table& t) {
          for (const auto& w : noise.rows())
            t.append({{"word", Value(w.word)}, {"per_ent", Value(std::string(1, w.per_ent))},
                      {"attr", Value(std::string(1, w.attr))}});
        });
  build(home, "kr_attrs", names::kr_attrs_structure(), {{"kr_attrs", "attr"}}, [&](table::Table& t) {
    for (const auto& p : patterns.rows())
      t.append({{"attr", Value(p.attr)}, {"patt", Value(p.patt)}, {"count", Value(p.count)}});
  });
  build(home, "krevctry", krevctry_structure(), {{"krevctry", "ccode"}, {"krevcn", "upper(cname)"}},
        [&](table::Table& t) {
          for (const auto& c : countries)
            t.append({{"ccode", Value(c.ccode)}, {"cname", Value(c.cname)}, {"cname_tl", Value(c.cname_tl)},
                      {"intacc", Value(c.intacc)}, {"idd", Value(c.idd)}, {"trunkacc", Value(c.trunkacc)},
                      {"areacode", Value(c.areacode)}, {"localnum", Value(c.localnum)},
                      {"old_ccode", Value(c.old_ccode)}});
        });
  const table::Structure tz = krevtz_structure(), pd = krevpd_structure(), pc = krevpc_structure();
  const auto tz_rows = pipe_rows(ref / "krevtz.txt", tz.size());
  const auto pd_rows = pipe_rows(ref / "krevpd.txt", pd.size());
  const auto pc_rows = pipe_rows(ref / "krevpc.txt", pc.size());
  build(home, "krevtz", tz, {{"krevtz", "tz_ccode + tz_ac1"}}, [&](table::Table& t) { append_rows(t, tz, tz_rows); });
  install_summer_periods(home, ref / "krevtz_periods.txt");
  build(home, "krevpd", pd, {{"krevpd1", "pd_ccode + pd_pc1"}, {"krevpd2", "pd_ccode + pd_pdiv + pd_pc1"}},
        [&](table::Table& t) { append_rows(t, pd, pd_rows); });
  // The look-up opens these as orders 1 and 2 and puts its keys in upper case to match. With the
  // name behind the postcode in the second key, places that share a postcode are listed by name.
  build(home, "krevpc", pc, {{"krevpca", "upper(pc_name)"}, {"krevpcn", "upper(pc_pcode + pc_name)"}},
        [&](table::Table& t) { append_rows(t, pc, pc_rows); });
  // The text has five columns but the table also gets a count, which starts at 0 in each row.
  const auto co_rows = pipe_rows(ref / "kr_comms.txt", 5);
  build(home, "kr_comms", names::kr_comms_structure(), {{"kr_comms", "ccode + c_key"}}, [&](table::Table& t) {
    for (const auto& r : co_rows)
      t.append({{"ccode", Value(r[0])}, {"c_key", Value(r[1])}, {"c_pat", Value(r[2])}, {"trunkacc", Value(r[3])},
                {"count", Value(0.0)}, {"odd", Value(r[4])}});
  });
  // The countries' postcode files; one the home folder has already (a user's export) is kept.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(ref, ec)) {
    const std::string name = entry.path().filename().string();
    // Accepts names such as kr_pc_au.txt: six characters of prefix, two of country code and four
    // of extension make the 12. If the folder cannot be opened, the error code leaves the loop
    // with nothing to visit.
    if (name.size() == 12 && name.rfind("kr_pc_", 0) == 0 && name.substr(8) == ".txt" && !fs::exists(home / name))
      os::write_atomic(home / name, os::read_file(entry.path()));
  }
  if (fs::exists(ref / "krevext.txt")) write_krevext(home, parse_snippets(os::read_file(ref / "krevext.txt")));
}

}  // namespace krev::reference
