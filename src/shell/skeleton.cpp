/*
 * Turns hand-written text into a working set of tables and packs them into an archive. Small
 * readers make each text into rows of strings, and build_skeleton then derives values in a fixed
 * order, because each stage feeds the next: the N&As, the dues of each TRAN from its P&R lines,
 * the "patron of" notes from those dues, the flags and statuses from notes and dues, and then the
 * tables. The readers and converters throw std::invalid_argument with the file name in it.
 * install_skeleton runs the build in a scratch folder, so a failed build stops before the archive
 * is written.
 */
#include "shell/skeleton.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <stdexcept>

#include "names/cf_table.h"
#include "names/na_record.h"
#include "names/na_table.h"
#include "platform/archive/archive.h"
#include "platform/os/files.h"
#include "platform/table/dbf.h"
#include "platform/table/table.h"
#include "platform/settings/mem_file.h"
#include "platform/value/text.h"
#include "shell/folder_ops.h"
#include "query/condition.h"
#include "reports/extract_defs.h"
#include "platform/value/date_forms.h"
#include "transactions/dues.h"
#include "transactions/tran_table.h"

namespace krev::shell {

namespace {

using Row = std::map<std::string, std::string>;  // field name (lower case) to text

// What follows the last newline counts as a line too: "a\n" gives "a" and "", and an empty file
// gives one empty line. No line is dropped here, so an index plus one is the line number that the
// readers put in their messages.
std::vector<std::string> lines_of(const fs::path& file) {
  std::string text = os::read_file(file);
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Lets text with CR LF endings read the same; a CR left in place would become part of the last
    // cell or value on its line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

[[noreturn]] void bad(const fs::path& file, size_t line, const std::string& what) {
  throw std::invalid_argument(file.filename().string() + " line " + std::to_string(line) + ": " + what);
}

// A "|" table: a header line of field names, then one row per line; "#" lines are comments.
std::vector<Row> read_pipe_table(const fs::path& file) {
  std::vector<Row> rows;
  std::vector<std::string> header;
  std::vector<std::string> lines = lines_of(file);
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string& l = lines[n];
    if (l.empty() || l[0] == '#') continue;
    std::vector<std::string> cells;
    size_t start = 0;
    // A line with N bars gives N + 1 cells, empty ones included: "A|M||45" gives four, the third
    // empty. Blanks around a cell are kept as typed.
    for (;;) {
      size_t bar = l.find('|', start);
      cells.push_back(l.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
    // The first line that is neither empty nor a comment becomes the header. Names go to lower
    // case because get looks them up that way.
    if (header.empty()) {
      for (auto& c : cells) header.push_back(ascii_lower(c));
      continue;
    }
    // Must come before the row is filled: a longer line would index past the end of header, and a
    // shorter one would leave fields out, which get would then return as blank.
    if (cells.size() != header.size())
      bad(file, n + 1, std::to_string(cells.size()) + " columns where the header has " + std::to_string(header.size()));
    Row r;
    for (size_t i = 0; i < cells.size(); ++i) r[header[i]] = cells[i];
    rows.push_back(std::move(r));
  }
  return rows;
}

// Blocks of "field: value" lines separated by blank lines.
std::vector<Row> read_blocks(const fs::path& file) {
  std::vector<Row> rows;
  Row cur;
  std::vector<std::string> lines = lines_of(file);
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string& l = lines[n];
    if (!l.empty() && l[0] == '#') continue;
    // A line of blanks alone also ends a block, while a comment line above was skipped and leaves
    // the block open.
    if (l.find_first_not_of(' ') == std::string::npos) {
      // The emptiness test lets leading or repeated blank lines pass without making empty rows.
      // The clear is needed because a moved-from map has no promised content.
      if (!cur.empty()) rows.push_back(std::move(cur));
      cur.clear();
      continue;
    }
    // Splits at the first colon and blank, so a value may itself contain ": ". A field name with a
    // bare colon and nothing after it is refused.
    size_t colon = l.find(": ");
    if (colon == std::string::npos) bad(file, n + 1, "a line without \": \"");
    std::string name = ascii_lower(l.substr(0, colon));
    if (cur.count(name)) bad(file, n + 1, "the field " + name + " twice in one block");
    cur[name] = l.substr(colon + 2);
  }
  if (!cur.empty()) rows.push_back(std::move(cur));
  return rows;
}

// An absent field reads the same as an empty one, so an optional column can be left out of a text
// altogether.
std::string get(const Row& r, const std::string& name) {
  auto it = r.find(name);
  return it == r.end() ? std::string() : it->second;
}

double number(const fs::path& file, const std::string& text) {
  try {
    size_t used = 0;
    double d = std::stod(text, &used);
    // std::stod stops quietly at the first character it cannot use, so "12x" would pass as 12
    // without this comparison.
    if (used != text.size()) throw std::invalid_argument(text);
    return d;
  } catch (const std::exception&) {
    throw std::invalid_argument(file.filename().string() + ": \"" + text + "\" is not a number");
  }
}

// Makes "20jan14" from "20140120". A text that is not eight characters long, or a month outside 1
// to 12, gives an empty string instead of an error.
std::string dmy_of(const std::string& yymd) {
  static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
  if (yymd.size() != 8) return "";
  int m = std::stoi(yymd.substr(4, 2));
  if (m < 1 || m > 12) return "";
  return yymd.substr(6, 2) + kMonths[m - 1] + yymd.substr(2, 2);
}

// Creates DIR/NAME.dbf with FIELDS, appends ROWS (values by field name; numbers for N fields) and
// builds the index files INDEXES (names without ".idx", keys by their standard names).
void write_table(const fs::path& dir, const std::string& name, const table::Structure& fields,
                 const std::vector<std::vector<std::pair<std::string, Value>>>& rows,
                 const std::vector<std::string>& indexes) {
  table::DbfFile::create(dir / (name + ".dbf"), fields);
  table::Table t(dir / (name + ".dbf"), true, "Sk");
  for (const auto& r : rows) t.append(r);
  // The indexes are built after the rows are in, so each one covers the whole table. A name
  // without a standard key is a mistake in the calling code, not in the text, hence logic_error.
  for (const std::string& ix : indexes) {
    auto desc = table::standard_index_key(ix + ".idx");
    if (!desc) throw std::logic_error("no index key for " + ix);
    t.index_on(desc->key, dir / (ix + ".idx"));
  }
  t.close();
}

// One line of krevtr.txt together with its computed dues. Later stages take codes from text, and
// rate, period, status and totals from dues.
struct Tran {
  Row text;
  transactions::DuesResult dues;
};

// TEXT cut to WIDTH or padded with blanks, as a key field holds it.
std::string padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

// An amount written with at most two decimals ("45", "22.5", "-3.00"), exactly in cents.
transactions::Cents cents(const fs::path& file, const std::string& text) {
  auto fail = [&]() -> transactions::Cents {
    throw std::invalid_argument(file.filename().string() + ": \"" + text + "\" is not an amount");
  };
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  transactions::Cents whole = 0;
  size_t digits = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, ++digits) {
    // Tested before each digit is added, so whole can reach 999999999999 at most and the later
    // multiplication by 100 stays below 10^14.
    if (whole > 99999999999LL) return fail();
    whole = whole * 10 + (text[i] - '0');
  }
  transactions::Cents frac = 0;
  size_t places = 0;
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, ++places)
      frac = frac * 10 + (text[i] - '0');
  }
  // Refuses left-over characters, a text without a digit and a third decimal place. Both "5." and
  // ".5" pass, as 500 and 50 cents.
  if (i != text.size() || digits + places == 0 || places > 2) return fail();
  // A single place means tenths: "22.5" leaves whole 22 and frac 5, which becomes 50, and the
  // result is 2250 cents.
  if (places == 1) frac *= 10;
  const transactions::Cents c = whole * 100 + frac;
  return negative ? -c : c;
}

Value money(transactions::Cents c) { return Value(static_cast<double>(c) / 100.0); }

}  // namespace

// install_skeleton packs exactly these names, so a table or index added to build_skeleton must be
// added here as well or it stays out of the archive.
const std::vector<std::string>& skeleton_files() {
  static const std::vector<std::string> kFiles = {
      "krevN&A.dbf", "krevN&A1.idx", "krevN&A2.idx", "krevN&A3.idx", "krevtr.dbf", "krevtr.idx",
      "krevpa.dbf",  "krevpa.idx",   "krevnt.dbf",   "krevnt.idx",   "krevcf.dbf", "krevcf.idx",
      "krevrp.dbf",  "krevrp.idx",   "krev70a.mem"};
  return kFiles;
}

table::Structure krevrp_structure() { return reports::krevrp_structure(); }

void build_skeleton(const fs::path& source, const fs::path& out) {
  // The folder settings, for the dates.
  Vars settings;
  mem_restore(source / "krev70a.mem", settings);
  const std::string sta = settings.text("m_sta_yymd");
  const std::string today = settings.text("m_yymd");
  if (sta.size() != 8 || today.size() != 8)
    throw std::invalid_argument("krev70a.mem: m_sta_yymd and m_yymd must be dates as yyyymmdd");

  std::vector<Row> nas = read_blocks(source / "krevN&A.txt");
  std::vector<Row> trs = read_pipe_table(source / "krevtr.txt");
  std::vector<Row> pas = read_pipe_table(source / "krevpa.txt");
  std::vector<Row> nts = read_pipe_table(source / "krevnt.txt");
  std::vector<Row> cfs = read_pipe_table(source / "krevcf.txt");
  std::vector<Row> rps = read_pipe_table(source / "krevrp.txt");

  // The records list keeps each N&A in text order, aliases included, and is what goes into the
  // table. The map holds only the real ones by trimmed code, for the TRAN copies and the krevcf
  // counts.
  std::map<std::string, names::NaRecord> na_by_code;
  std::vector<names::NaRecord> records;
  for (const Row& r : nas) {
    names::NaRecord rec;
    for (const auto& [name, value] : r) {
      try {
        rec.set(name, value);
      } catch (const std::out_of_range&) {
        throw std::invalid_argument("krevN&A.txt: no N&A field " + name);
      }
    }
    rec = rec.fitted();
    // A lower-case first letter in aok marks an alias. An alias gets no derived comms, notes flag
    // or statuses, and no TRAN can refer to it.
    const bool alias = !rec.aok.empty() && std::islower(static_cast<unsigned char>(rec.aok[0]));
    std::string comms;
    // One character per comm entry, with a blank for an empty one, so a letter's position still
    // tells which entry it came from.
    for (const auto& c : rec.comm) comms += c.empty() ? ' ' : c[0];
    if (!alias) rec.set("comms", comms);
    records.push_back(rec);
    if (!alias) na_by_code[trim(rec.mcode)] = rec;
  }

  // TRANs computed by the dues engine from their P&R lines (in the P&R index order: date,
  // effect, kind, text, payer) as at the stat-date.
  const fs::path pa_file = source / "krevpa.txt";
  std::vector<Tran> trans;
  for (const Row& r : trs) {
    Tran t;
    t.text = r;
    std::vector<std::pair<std::string, transactions::DuesLine>> keyed;
    for (const Row& p : pas) {
      if (get(p, "mcode") != get(r, "mcode") || get(p, "cat") != get(r, "cat")) continue;
      transactions::DuesLine line;
      line.yymd = get(p, "yymd");
      const std::string eff = get(p, "eff");
      line.eff = eff.empty() ? ' ' : eff[0];
      line.sub = get(p, "sub");
      line.amt = cents(pa_file, get(p, "amt"));
      // With each part at a fixed width, comparing the joined text compares date, effect, kind,
      // text and payer in turn. Without the padding a short value would let the next part slide
      // into its place.
      keyed.push_back({padded(line.yymd, 8) + padded(eff, 1) + padded(get(p, "ind"), 1) +
                           padded(line.sub, 5) + padded(get(p, "via"), 6),
                       line});
    }
    // Lines with equal keys keep their order in the text, so the dues engine sees the same
    // sequence on each build.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<transactions::DuesLine> lines;
    for (auto& k : keyed) lines.push_back(std::move(k.second));
    try {
      t.dues = transactions::compute_dues(lines, sta);
    } catch (const transactions::DuesError& e) {
      throw std::invalid_argument("krevpa.txt: the TRAN " + get(r, "mcode") + "/" + get(r, "cat") +
                                  ": " + e.what());
    }
    trans.push_back(std::move(t));
  }

  // Notes, with the "patron of" lines of payers.
  struct Note {
    std::string mcode, dmy, yymd, note;
  };
  std::vector<Note> notes;
  for (const Row& r : nts) notes.push_back({get(r, "mcode"), dmy_of(get(r, "yymd")), get(r, "yymd"), get(r, "note")});
  std::map<std::string, std::vector<std::string>> patron_of;
  // Has to follow the dues, since the rate and period help decide whether a payer's note lists the
  // TRAN.
  for (const Tran& t : trans) {
    const std::string payer = get(t.text, "patron"), member = get(t.text, "mcode");
    if (payer.empty() || !transactions::patron_lists_tran(payer, member, t.dues.rate, t.dues.per))
      continue;
    patron_of[payer].push_back(member + "/" + get(t.text, "cat"));
  }
  for (const auto& [payer, entries] : patron_of) {
    std::string line = "patron of";
    for (const std::string& e : entries) {
      // The length is tested before an entry is added, so a line can pass 61 by one entry. With
      // entries of eight characters such as "QUINM1/N", it grows from 9 by 9 each time, reaches 63
      // after six, and the seventh starts a new line. A fresh line is short, so no line is stored
      // without an entry.
      if (line.size() >= 61) {
        notes.push_back({payer, "", "11111111", line});
        line = "patron of";
      }
      line += " " + e;
    }
    notes.push_back({payer, "", "11111111", line});
  }

  // The N&As take their notes flags and statuses.
  for (names::NaRecord& rec : records) {
    if (std::islower(static_cast<unsigned char>(rec.aok[0]))) continue;
    const std::string code = trim(rec.mcode);
    // The flag only climbs, from N to Y to "!" to P, so the order of the notes does not matter: a
    // plain note after one with an exclamation mark leaves "!", and a "patron of" line wins over
    // both.
    std::string flag = "N";
    for (const Note& n : notes) {
      if (n.mcode != code) continue;
      if (n.note.rfind("patron of ", 0) == 0) flag = "P";
      else if (flag != "P" && n.note.find('!') != std::string::npos) flag = "!";
      else if (flag == "N") flag = "Y";
    }
    rec.set("notes", flag);
    // The status goes into the field named after the category, so a TRAN of category M fills
    // stat_m. An N&A whose aok is not Y, N or D keeps what its text gave.
    for (const Tran& t : trans)
      if (get(t.text, "mcode") == code && (rec.aok == "Y" || rec.aok == "N" || rec.aok == "D"))
        rec.set("stat_" + ascii_lower(get(t.text, "cat")), t.dues.stat);
  }

  // The tables.
  names::create_na_table(out);
  {
    table::Table t(out / "krevN&A.dbf", true, "Na");
    // Unlike write_table, this opens all three indexes before the rows are appended, in the order
    // of their numbers.
    for (const char* ix : {"krevN&A1", "krevN&A2", "krevN&A3"})
      t.open_index(table::IndexSpec{out / (std::string(ix) + ".idx"), ""});
    for (const names::NaRecord& rec : records) names::append_na(t, rec);
    t.close();
  }

  std::vector<std::vector<std::pair<std::string, Value>>> rows;
  for (const Tran& t : trans) {
    const std::string code = get(t.text, "mcode");
    // The map holds no aliases, so a TRAN under an alias code is refused just like one under an
    // unknown code.
    auto na = na_by_code.find(code);
    if (na == na_by_code.end()) throw std::invalid_argument("krevtr.txt: no N&A " + code);
    const names::NaRecord& n = na->second;
    const std::string copies = get(t.text, "copies");
    rows.push_back({{"mcode", code},
                    {"cat", get(t.text, "cat")},
                    {"copies", number(source / "krevtr.txt", copies.empty() ? "1" : copies)},
                    {"patron", get(t.text, "patron")},
                    {"rate", money(t.dues.rate)},
                    {"per", Value(t.dues.per)},
                    {"from_yymd", t.dues.from_yymd},
                    {"pd_to_yymd", t.dues.pd_to_yymd},
                    {"tot_due", money(t.dues.tot_due)},
                    {"stat", t.dues.stat},
                    {"tot_amt", money(t.dues.tot_amt)},
                    {"cc_dd", get(t.text, "cc_dd")},
                    {"aok", n.aok},
                    {"ccode", n.ccode},
                    {"state", n.state},
                    {"pcode", n.pcode},
                    {"pdiv", n.pdiv},
                    {"comms", n.comms},
                    {"flags", n.flags},
                    {"cen", n.cen}});
  }
  write_table(out, "krevtr", query::table_structure(query::TableKind::tran), rows, {"krevtr"});

  rows.clear();
  for (const Row& p : pas)
    rows.push_back({{"mcode", get(p, "mcode")}, {"cat", get(p, "cat")},
                    {"amt", money(cents(pa_file, get(p, "amt")))}, {"yymd", get(p, "yymd")},
                    {"eff", get(p, "eff")}, {"ind", get(p, "ind")}, {"sub", get(p, "sub")},
                    {"via", get(p, "via")}});
  write_table(out, "krevpa", query::table_structure(query::TableKind::pr), rows, {"krevpa"});

  rows.clear();
  for (const Note& n : notes)
    rows.push_back({{"mcode", n.mcode}, {"dmy", n.dmy}, {"yymd", n.yymd}, {"note", n.note}});
  write_table(out, "krevnt", query::table_structure(query::TableKind::notes), rows, {"krevnt"});

  // Centre and flag codes with their counts over the real N&As.
  rows.clear();
  for (const Row& c : cfs) {
    std::string code = get(c, "cen_flg");
    // Right-aligns the code in three places: "V" becomes two blanks and V, "*C" gets one blank,
    // and "GEE" stays as it is. The comparison with "  ?" below depends on this form.
    code.insert(0, code.size() < 3 ? 3 - code.size() : 0, ' ');
    const std::string plain = trim(code);
    int count = 0;
    // Walks the real N&As, so an alias is not counted a second time. The branches exclude each
    // other, and one N&A adds at most one to a code, even when both its centre and its flags
    // match.
    for (const auto& [mcode, n] : na_by_code) {
      const bool gone = n.aok == "D";
      const std::string flags = trim(n.flags);
      if (code == "--D") count += gone;
      else if (code == "--N") count += n.aok == "N";
      else if (code == "--C") count += !gone && trim(n.cen).empty();
      else if (code == "--F") count += !gone && flags.empty();
      else if (code == "  ?") count += !gone && flags.find(":?:") != std::string::npos;
      else if (plain.size() == 2 && plain[0] == '*') {
        // A starred code looks for its letter after the star. In ":V:*CX:" the pair ":*" is at 2,
        // the search starts at 4, and both "*C" and "*X" match.
        size_t star = flags.find(":*");
        count += star != std::string::npos && flags.find(plain[1], star + 2) != std::string::npos;
      } else if (trim(n.cen) == plain) count += 1;
      else count += flags.find(":" + plain + ":") != std::string::npos;
    }
    rows.push_back({{"cen_flg", code}, {"cf_ln1", get(c, "cf_ln1")}, {"cf_ln2", get(c, "cf_ln2")},
                    {"cf_cnt", static_cast<double>(count)}});
  }
  write_table(out, "krevcf", names::krevcf_structure(), rows, {"krevcf"});

  // Definitions with their rewritten forms, as a user's save would store them.
  rows.clear();
  // The folder settings go along because krevyymd needs them to turn a typed date into its stored
  // form. A date that cannot be converted stops the build rather than leaving a half-rewritten
  // condition in the table.
  const auto rewritten = [&](const std::string& typed) {
    const query::RewrittenCondition r = query::rewrite_date_names(
        typed, [&settings](const std::string& dmy) { return krevyymd(settings, Value(dmy)); });
    if (r.dates_fault) throw std::invalid_argument("krevrp.txt: a date that cannot be rewritten in " + typed);
    return trim(r.text);
  };
  for (const Row& r : rps)
    rows.push_back({{"reptyp", get(r, "reptyp")}, {"reptid", get(r, "reptid")},
                    {"reptit", get(r, "reptit")}, {"repinc", get(r, "repinc")},
                    {"repseq", get(r, "repseq")}, {"repinc_fix", rewritten(get(r, "repinc"))},
                    {"repseq_fix", rewritten(get(r, "repseq"))}, {"repcnt", 0.0},
                    {"repdmmy", settings.text("m_dmmy")}});
  write_table(out, "krevrp", krevrp_structure(), rows, {"krevrp"});

  mem_save(out / "krev70a.mem", settings);
}

void install_skeleton(const fs::path& home, const fs::path& source) {
  // The process number keeps two installs running at once out of each other's folder. What an
  // earlier process with the same number left behind is removed first, since the build expects an
  // empty folder.
  fs::path scratch = home / (".krev-skeleton-" + std::to_string(::getpid()));
  std::error_code ec;
  fs::remove_all(scratch, ec);
  fs::create_directories(scratch);
  try {
    build_skeleton(source, scratch);
    std::vector<archive::ZipItem> items;
    for (const std::string& f : skeleton_files()) items.push_back({scratch / f, f});
    archive::write_zip(home / "kr_skel.zip", items);
  } catch (...) {
    // The error_code form does not throw on a failed removal, so the exception that stopped the
    // build is the one the caller gets.
    fs::remove_all(scratch, ec);
    throw;
  }
  fs::remove_all(scratch, ec);
}

}  // namespace krev::shell
