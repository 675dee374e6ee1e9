/*
 * Counts how often each centre and flag code occurs in the current file and keeps the result as
 * described rows in Cf. cf_option opens the work areas, krev35a1 runs cf_tally and then the
 * maintenance screen, and both tally and listing find their tables by alias. The tally clears old
 * counts, gathers new ones in a map, writes them, drops unused rows, and only then fills in centre
 * names and the header. The listing comes last so that it shows all of this.
 */
#include "names/cf_table.h"

#include <optional>
#include <vector>

#include "names/krev35d_cf_screen.h"
#include "names/na_table.h"
#include "names/name_tables.h"
#include "output/catalogue.h"
#include "platform/os/files.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/scopes.h"
#include "ui/tables.h"

namespace krev::names {

using table::Table;

namespace {

// A value that is not text reads as empty, so callers can compare and trim without checking the
// type.
std::string text_of(const Table& t, const char* field) {
  Value v = t.get(field);
  return v.is_text() ? v.text() : std::string();
}

long count_of(const Table& t) {
  Value v = t.get("cf_cnt");
  return v.is_number() ? static_cast<long>(v.number()) : 0;
}

// N (not negative) with a comma between thousands, right-aligned in WIDTH: the form 999,999.
std::string thousands(long n, size_t width) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // The comma goes before a digit when the digits left, itself included, are a multiple of
    // three: in 12345 that is at i = 2, with three left, giving 12,345.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return pad_left(out, width);
}

const char* special_line1(const std::string& code) {
  for (const CfSpecial& s : cf_special_rows())
    if (code == s.code) return s.line1;
  return nullptr;
}

// The rows of Cf holding CODE, the first without a deletion mark preferred; 0 when none.
uint32_t row_of(Table& cf, const std::string& code) {
  // Equal codes stand together in code order, so the walk can stop at the first different one. The
  // caller must have set order 1 and made deleted rows visible, or a marked row would be missed.
  uint32_t marked = 0;
  if (!cf.seek(Value(code))) return 0;
  for (; !cf.eof() && text_of(cf, "cen_flg") == code; cf.skip()) {
    if (!cf.deleted()) return static_cast<uint32_t>(cf.recno());
    if (!marked) marked = static_cast<uint32_t>(cf.recno());
  }
  return marked;
}

// The country's own name of CCODE (cname_tl, else cname), from Ctry when it is open, else from
// the home folder's table; the code itself when the table lacks it.
std::string country_name(ui::App& app, const std::string& ccode) {
  const std::string code = fit(ccode, 2);
  auto read = [&](Table& c) -> std::optional<std::string> {
    // Without an index there is nothing to seek in, and the caller falls back on the code.
    if (c.index_count() == 0) return std::nullopt;
    const int order = c.order();
    c.set_order(1);
    std::optional<std::string> out;
    if (c.seek(Value(code)) && text_of(c, "ccode") == code) {
      const char* field = c.field_index("cname_tl") >= 0 ? "cname_tl" : "cname";
      std::string name = rtrim(text_of(c, field));
      if (!name.empty()) out = name;
    }
    // Ctry may be an area opened by others, so its order is put back here and its record by the
    // caller.
    c.set_order(order);
    return out;
  };
  // A missing or unreadable country table must not stop the tally; a table error ends in the code
  // being shown instead.
  try {
    if (Table* c = app.tables.find("Ctry")) {
      const long rec = c->recno();
      auto out = read(*c);
      c->go_to(static_cast<uint32_t>(rec));
      if (out) return *out;
    } else {
      Table home(app.home / "krevctry.dbf", false, "Ctry_");
      home.open_index({app.home / "krevctry.idx", "ccode", false});
      if (auto out = read(home)) return *out;
    }
  } catch (const table::TableError&) {
  }
  return rtrim(code);
}

// The continuation of a centre's name: its first address line when that line carries on the name.
std::string continuation(ui::App& app, const std::string& name, const std::string& addr1) {
  const std::string n = rtrim(name);
  // Three signs are tried in turn: a caret opening the address line, a joining character ending
  // the name (as in "Smith &"), and a last word whose noise class has J in second place.
  bool carries = !addr1.empty() && addr1[0] == '^';
  if (!carries && !n.empty() && std::string("_&-+").find(n.back()) != std::string::npos) carries = true;
  if (!carries && !n.empty()) {
    const size_t blank = n.find_last_of(' ');
    const std::string last = blank == std::string::npos ? n : n.substr(blank + 1);
    // If the name tables cannot be used, the name counts as complete and the tally goes on.
    try {
      const std::string cls = name_tables(app).noise.lookup(last);
      carries = cls.size() >= 2 && cls[1] == 'J';
    } catch (const std::exception&) {
    }
  }
  if (!carries) return "";
  std::string a = addr1;
  std::erase(a, '^');
  return trim(a);
}

}  // namespace

table::Structure krevcf_structure() {
  return {{"CEN_FLG", 'C', 3, 0, 0}, {"CF_LN1", 'C', 30, 0, 0}, {"CF_LN2", 'C', 20, 0, 0},
          {"CF_CNT", 'N', 6, 0, 0}};
}

const std::vector<CfSpecial>& cf_special_rows() {
  static const std::vector<CfSpecial> kRows = {{"--D", "N&A records with AOK=\"D\""},
                                               {"--N", "N&A records with AOK=\"N\""},
                                               {"--C", "No entry in CEN"},
                                               {"--F", "No entry in FLAGS"},
                                               {"  ?", "mcode,greeting,state/pcode ?"}};
  return kRows;
}

std::string cf_code(std::string_view code) { return pad_left(code.substr(0, 3), 3); }

std::vector<std::string> cf_codes_of(std::string_view cen, std::string_view flags,
                                     std::map<std::string, std::string>* long_codes) {
  std::string s;
  // The centre code is put in front as one more colon-delimited code: centre "A" with flags
  // ":X:*PQ:" gives ":A:X:*PQ:", and so "  A", "  X", " *P" and " *Q". The flags must open with a
  // colon, or their first code would run into the centre code.
  if (!is_blank(cen)) s = ":" + rtrim(cen);
  s += rtrim(flags);
  if (s.empty()) return {};
  if (s.back() != ':') s += ':';
  std::vector<std::string> out;
  size_t at = s.find(':');
  while (at != std::string::npos) {
    const size_t next = s.find(':', at + 1);
    if (next == std::string::npos) break;
    const std::string code = s.substr(at + 1, next - at - 1);
    if (!code.empty() && code[0] == '*') {
      for (size_t i = 1; i < code.size(); ++i) out.push_back(std::string(" *") + code[i]);
    } else if (!code.empty()) {
      out.push_back(cf_code(code));
      if (code.size() > 3 && long_codes) (*long_codes)[code] = out.back();
    }
    // The colon that closes one code also opens the next.
    at = next;
  }
  return out;
}

std::string cf_centre_line2(std::string_view cont, std::string_view country, std::string_view ccode) {
  const std::string c(cont), n(country), code = rtrim(ccode);
  if (c.empty()) return n.substr(0, 20);
  // The limits leave room for the separator within 20: 18 + 2 for ", ", or 19 + 1 for a lone
  // blank. "New Zealand" (11) thus follows a continuation of 7 with a comma and one of 8 with a
  // blank; from 9 on the country code is tried.
  if (c.size() + n.size() <= 18) return c + ", " + n;
  if (c.size() + n.size() <= 19) return c + " " + n;
  if (c.size() + code.size() <= 18) return c + ", " + code;
  // The continuation is cut so that it, a blank and the code make exactly 20: with "NZ", 17 + 1 +
  // 2. The test for 19 keeps the unsigned subtraction from wrapping.
  const size_t room = code.size() < 19 ? 19 - code.size() : 0;
  return fit(c.substr(0, room), room) + " " + code;
}

CfTally cf_tally(ui::App& app) {
  ui::ModuleScope scope(app, "krev35a1");
  CfTally out;
  Table* file = app.tables.find("Nxi");
  Table* cf = app.tables.find("Cf");
  // Checked before any count is cleared, so a missing table leaves the old tally as it was.
  if (!file || !cf) throw table::TableError("The tally needs the current file (Nxi) and krevcf (Cf) open.");
  const std::string m_file = trim(app.vars.text("m_file", "KREVN&A"));

  ui::kr_clear(app);
  ui::kr_stit(app, 0, "Cen-&-Flags - tally");
  // Marked rows must be visible, or a code in use whose row is marked would not be found and would
  // get a second row.
  cf->set_hide_deleted(false);
  cf->set_order(1);
  for (cf->go_top(); !cf->eof(); cf->skip())
    if (count_of(*cf) != 0) cf->replace("cf_cnt", Value(0));

  // The uses, gathered first and written row by row afterwards.
  std::map<std::string, long> uses;
  const screen::Attr nor = ui::colours::nor(app);
  for (; !file->eof(); file->skip()) {
    const std::string aok = text_of(*file, "aok");
    // Records with a lower-case status are passed over entirely and are not in the record count
    // either.
    if (!aok.empty() && is_lower(static_cast<unsigned char>(aok[0]))) continue;
    ++out.records;
    // Progress shows at records 1, 101, 201 and so on; the final figure is written after the loop.
    if (out.records % 100 == 1) {
      app.scr.say(12, 20, "At record number ........" + thousands(out.records, 7), nor);
      app.scr.refresh();
    }
    // A record with status D counts only under "--D", and its codes are not uses. One with status
    // N counts under "--N" and for its codes as well.
    if (aok == "D") {
      ++uses["--D"];
      continue;
    }
    if (aok == "N") ++uses["--N"];
    const std::string cen = text_of(*file, "cen"), flags = text_of(*file, "flags");
    if (is_blank(cen)) ++uses["--C"];
    if (is_blank(flags.substr(0, 4))) ++uses["--F"];
    // The flag ":?:" comes out as "  ?", so that special row is counted here without a test of its
    // own.
    for (const std::string& code : cf_codes_of(cen, flags, &out.cut_codes)) ++uses[code];
  }
  app.scr.say(12, 20, "At record number ........" + thousands(out.records, 7), nor);
  app.scr.refresh();

  for (const auto& [code, n] : uses) {
    if (uint32_t r = row_of(*cf, code)) {
      cf->go_to(r);
      if (cf->deleted()) cf->recall();  // a code in use keeps its row
      cf->replace("cf_cnt", Value(static_cast<double>(n)));
    } else {
      // An ordinary code new to the table starts with an empty description; only the special codes
      // bring their own.
      const char* line1 = special_line1(code);
      cf->append({{"cen_flg", Value(code)},
                  {"cf_ln1", Value(std::string(line1 ? line1 : ""))},
                  {"cf_cnt", Value(static_cast<double>(n))}});
    }
  }

  // Rows with neither description nor use go; so do rows still marked for removal.
  for (cf->go_top(); !cf->eof(); cf->skip())
    if (!cf->deleted() && count_of(*cf) == 0 && is_blank(text_of(*cf, "cf_ln1")) && is_blank(text_of(*cf, "cf_ln2")))
      cf->delete_record();
  app.tables.select(std::string("Cf"));
  ui::kr_pack(app);
  // Pointer, visibility and order are all set up again, so nothing below relies on their
  // outlasting the pack.
  cf = app.tables.find("Cf");
  cf->set_hide_deleted(false);
  cf->set_order(1);

  if (uint32_t r = row_of(*cf, "  ?")) cf->go_to(r);
  else cf->append({{"cen_flg", Value("  ?")}});
  cf->replace("cf_ln1", Value("mcode,greeting,state/pcode ?"));

  // Centre names are sought only in the main file; for another file the descriptions already in Cf
  // stay.
  if (m_file.empty() || m_file == "KREVN&A") {
    Table& na = *file;
    const int order = na.order();
    if (na.index_count() > 0) {
      na.set_order(1);
      for (cf->go_top(); !cf->eof(); cf->skip()) {
        const std::string code = text_of(*cf, "cen_flg");
        // The key holds the code as stored, padding included: "ACM" seeks ".ACM.1" and " AB" seeks
        // ". AB.1".
        if (!na.seek(Value("." + code + ".1"))) continue;
        const NaRecord rec = read_na(na);
        // The record found must match the key exactly, be undeleted and have status Y, N or D;
        // otherwise the row keeps its old description.
        if (rec.mcode != "." + code + ".1" || na.deleted() || (rec.aok != "Y" && rec.aok != "N" && rec.aok != "D"))
          continue;
        const std::string line2 =
            cf_centre_line2(continuation(app, rec.name, rec.addr1), country_name(app, rec.ccode), rec.ccode);
        cf->replace({{"cf_ln1", Value(rtrim(rec.name))}, {"cf_ln2", Value(line2)}});
      }
      na.set_order(order);
      // The seeks moved the file, so it is put back past its end, where the counting loop left it.
      na.go_past_end();
    }
  }

  // The header row and the empty separator at the top of the code order.
  cf->go_top();
  // Blank codes sort first, so a top row with a code means there is no header yet.
  if (cf->eof() || !is_blank(text_of(*cf, "cen_flg"))) cf->append({{"cen_flg", Value("   ")}});
  const uint32_t header = static_cast<uint32_t>(cf->recno());
  cf->replace({{"cf_ln1", Value("Cen-&-Flags usage on " + m_file)},
               {"cf_ln2", Value(output::now_dmmmy(app) + " at " + output::now_hhmm())},
               {"cf_cnt", Value(0)}});
  // From the header, the next row in code order must be blank too; if it has a code or the table
  // ends, the separator is added.
  cf->go_to(header);
  cf->skip();
  if (cf->eof() || !is_blank(text_of(*cf, "cen_flg"))) cf->append({{"cen_flg", Value("   ")}});
  cf->go_top();

  write_cf_listing(app, &out);
  return out;
}

void write_cf_listing(ui::App& app, const CfTally* tally) {
  Table* cf = app.tables.find("Cf");
  if (!cf) cf = app.tables.current();
  if (!cf) return;
  // Zero stands for a table past its end, in which case no position is restored.
  const uint32_t was = cf->eof() ? 0 : static_cast<uint32_t>(cf->recno());
  std::string text;
  for (cf->go_top(); !cf->eof(); cf->skip()) {
    const long n = count_of(*cf);
    // The columns are 3, 30, 20 and 6 wide with single blanks between, 62 characters before
    // trimming; a count of zero prints as blanks.
    text += rtrim(fit(text_of(*cf, "cen_flg"), 3) + " " + fit(text_of(*cf, "cf_ln1"), 30) + " " +
                  fit(text_of(*cf, "cf_ln2"), 20) + " " + (n ? pad_left(std::to_string(n), 6) : std::string(6, ' '))) +
            "\r\n";
  }
  if (tally && !tally->cut_codes.empty()) {
    text += "\r\nCodes longer than 3 characters are counted under their first three:\r\n";
    for (const auto& [code, row] : tally->cut_codes) text += "  " + code + " counted as " + trim(row) + "\r\n";
  }
  if (was) cf->go_to(was);
  os::write_atomic(app.cwd / kCfListing, text);
  output::kr_fb2(app, kCfListing, kCfListingTitle);
}

void krev35a1(ui::App& app) {
  CfTally tally = cf_tally(app);
  app.tables.select(std::string("Cf"));
  // The tally is passed by address and lives in this function, so it lasts just until the screen
  // returns.
  krev35d(app, &tally);
}

void cf_option(ui::App& app, const std::string& file) {
  const int area = app.tables.selected();
  // Set up before the first open, so that a failing open also closes the areas and selects the
  // caller's area again.
  ui::OnExit back([&] {
    ui::kr_close(app, "Nxi Cf Ctry");
    app.tables.select(area);
  });
  app.vars.set("m_file", file);
  app.tables.select(0);
  try {
    ui::open_direct(app, "..\\krevctry index ..\\krevctry, ..\\krevcn alias Ctry", false);
  } catch (const table::TableError&) {
    app.tables.select(0);  // centres then show their country codes
  }
  app.tables.select(0);
  ui::open_direct(app, kCfOpenText, true);
  app.tables.select(0);
  // Only this file gets an index, which the tally needs for seeking centre names; the others are
  // just walked through.
  if (file == "KREVN&A") {
    ui::open_direct(app, "krevN&A index krevN&A1 alias Nxi", true);
  } else {
    ui::open_direct(app, ascii_lower(file) + " alias Nxi", true);
  }
  // The tally starts at the current record, so the file must stand at its first one or earlier
  // records go uncounted.
  app.tables.find("Nxi")->go_top();
  krev35a1(app);
}

}  // namespace krev::names
