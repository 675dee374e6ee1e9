/*
 * Builds one print file for the member shown: a menu loop takes one choice at a time and sends the
 * chosen piece to the page at a running row. PrintOne reads the record before the loop, and the
 * notes, report and screen copy work from that copy. The text work sits in functions that take
 * plain values and touch no table or printer. PrintOne's methods ask for room, then write their
 * lines through say(), which moves the shared row_ on. kr_pr1 must come before the first piece and
 * kr_pr2 after the last.
 */
#include "names/print_one_na.h"

#include <cmath>

#include "names/full_name.h"
#include "names/krevna0_na_screen.h"
#include "names/na_table.h"
#include "names/name_tables.h"
#include "output/print_files.h"
#include "platform/keys/keys.h"
#include "platform/table/table.h"
#include "platform/value/date_forms.h"
#include "platform/value/text.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/menu.h"
#include "ui/scopes.h"

namespace krev::names {

using table::Table;

namespace {

constexpr size_t kReportWidth = 128;
constexpr int kDescWidth = 30;

std::string without_at(const std::string& line, const std::string& pcode) {
  std::string out;
  for (char c : line) {
    if (c == '@') out += pcode;
    else out += c;
  }
  return out;
}

// One line of the screen copy, written into by column (from 1).
struct CopyLine {
  std::string text;
  // COL must be at least 1, since 0 would wrap round to a huge offset. A later put overwrites what
  // an earlier one left in the same columns.
  void put(int col, const std::string& s) {
    const size_t at = static_cast<size_t>(col - 1);
    // Filled out with blanks first, because replace() throws when its start lies beyond the end of
    // the text.
    if (text.size() < at + s.size()) text.resize(at + s.size(), ' ');
    text.replace(at, s.size(), s);
  }
};

}  // namespace

std::string report_text(const NaRecord& rec, const std::string& cname, const std::string& idd,
                        const std::string& homes) {
  const bool abroad = !is_home_country(homes, rec.ccode);
  std::string t = rtrim(rec.mcode);
  t += rec.aok == "Y" ? " " : " *";
  t += rtrim(rec.name);
  for (const std::string* line : {&rec.addr1, &rec.addr2, &rec.addr3, &rec.addr4}) {
    if (is_blank(*line)) continue;
    std::string l;
    for (char c : *line)
      if (c != '^') l += c;
    t += ", " + trim(l);
  }
  if (abroad) t += ", " + rtrim(cname);
  t += ", ";
  // The dialling code ends in a blank, not a comma, so that it runs into the comm line: "+64
  // A(4)499-0000".
  if (abroad) t += "+" + trim(idd) + " ";
  // Done before the comm lines are added, so that the @ of a mail address among them survives.
  t = without_at(t, rtrim(rec.pcode));
  for (const std::string& c : rec.comm)
    if (!is_blank(c)) t += rtrim(c) + ", ";
  if (!is_blank(rec.cen)) t += rtrim(rec.cen) + ", ";
  if (!is_blank(rec.flags)) t += rtrim(rec.flags) + ", ";
  for (const char* c = kNaCategories; *c; ++c) {
    const std::string s = rec.status(*c);
    if (!is_blank(s)) t += std::string(1, *c) + fit(s, 2) + ", ";
  }
  return t;
}

std::vector<std::string> report_lines(const std::string& text) {
  std::vector<std::string> pieces;
  // Otherwise the blank behind the last comma would become a piece of its own, and the comma would
  // not be the last character.
  const std::string t = rtrim(text);
  for (size_t at = 0; at < t.size();) {
    size_t comma = t.find(',', at);
    // A piece keeps its comma, and the blank after it opens the next piece; so a follow line shows
    // its 7 blanks plus that one.
    const size_t end = comma == std::string::npos ? t.size() : comma + 1;
    pieces.push_back(t.substr(at, end - at));
    at = end;
  }
  std::vector<std::string> lines;
  size_t next = 0;
  std::string line;
  while (next < pieces.size()) {
    // Every line takes at least one piece.
    line += pieces[next++];
    while (next < pieces.size() && line.size() + pieces[next].size() <= kReportWidth) line += pieces[next++];
    if (next == pieces.size()) {
      if (!line.empty() && line.back() == ',') line.pop_back();
      lines.push_back(line);
    } else {
      lines.push_back(line);
      line = std::string(7, ' ');
    }
  }
  return lines;
}

int label_lines(double depth_mm, double font_pt) {
  if (font_pt <= 0) font_pt = 8;
  // The print layer's page length takes a line of FONT_PT / (72 * 0.93) inches.
  const int n = static_cast<int>(std::floor(depth_mm / 25.4 * 72 * 0.93 / font_pt + 1e-9));
  return std::max(n, 1);
}

// BLOCK is a copy, so the caller keeps its persons. Five rows with two persons lose the lower
// person at depth 4; at depth 2 both go, 3 rows remain and OVER is 1.
LabelLayout label_layout(AddressBlock block, int depth) {
  LabelLayout out;
  while (static_cast<int>(block.rows.size()) > depth && block.persons() > 0) {
    for (size_t i = block.rows.size(); i-- > 0;)
      if (block.rows[i].kind == 'P') {
        block.rows.erase(block.rows.begin() + static_cast<long>(i));
        break;
      }
  }
  for (const AddressRow& r : block.rows) out.rows.push_back(r.text);
  const int n = static_cast<int>(out.rows.size());
  out.over = std::max(0, n - depth);
  out.pad = std::max(0, depth - n);
  return out;
}

// Labels end at column 14 and values start at 18; statuses, the notes flag and the list of codes
// stand from column 70 on. Rows are indexed from 0, so l[4] is the fifth printed line.
std::vector<std::string> screen_copy_lines(const NaRecord& rec, char family, const std::string& cname,
                                           const std::string& sta_dmmy, const std::string& hit_dmy,
                                           const std::function<std::string(const std::string& code)>& describe) {
  std::vector<CopyLine> l(22);
  const bool stats = rec.any_status();
  const bool notes = trim(rec.notes) != "N";
  if (stats) l[0].put(70, "--" + fit(sta_dmmy, 5) + " stat_--");
  if (notes) l[0].put(90, "--notes--");

  l[1].put(1, "mcode alias1-3");
  l[1].put(17, std::string(1, family));
  l[1].put(18, rec.mcode + "    " + rec.alias1 + " " + rec.alias2 + " " + rec.alias3);
  if (stats) l[1].put(70, three_statuses(rec, "ABF"));
  if (notes) l[1].put(94, fit(rec.notes, 1));

  l[2].put(4, rec.aok == "D" ? "Deleted aok" : rec.aok == "N" ? "Not OK  aok" : "        aok");
  l[2].put(18, rec.aok);
  if (stats) l[2].put(70, three_statuses(rec, "LMN"));

  l[3].put(4, rec.per_ent == "E" ? "ENTITY name" : rec.per_ent == "P" ? "PERSON name" : "       name");
  l[3].put(18, rec.name);
  if (stats) l[3].put(70, three_statuses(rec, "PRS"));

  const std::string pcode = rtrim(rec.pcode);
  const std::string* addr[4] = {&rec.addr1, &rec.addr2, &rec.addr3, &rec.addr4};
  const char* addr_labels[4] = {"    addr1", "        2", "        3", "        4"};
  for (int i = 0; i < 4; ++i) {
    l[static_cast<size_t>(4 + i)].put(6, addr_labels[i]);
    l[static_cast<size_t>(4 + i)].put(18, without_at(*addr[i], pcode));
  }
  l[8].put(6, "  country");
  l[8].put(18, rtrim(cname));
  for (int i = 0; i < kCommLines; ++i) {
    // Comm lines start at l[10] and the centre code has l[18], so kCommLines may not exceed 8.
    CopyLine& c = l[static_cast<size_t>(10 + i)];
    c.put(1, i == 0 ? std::string("ANDFEPGC comm1") : std::string(13, ' ') + std::to_string(i + 1));
    c.put(18, rec.comm[static_cast<size_t>(i)]);
  }
  l[18].put(1, std::string(11, ' ') + "cen");
  l[18].put(18, rec.cen);
  l[19].put(1, std::string(9, ' ') + "flags");
  l[19].put(18, rec.flags);
  l[21].put(1, std::string(7, ' ') + "hit_dmy");
  l[21].put(18, hit_dmy);

  // Entry i goes to row l[4 + i], so there is room for 18 entries. Blank ones keep their place,
  // which is how the heading and codes come to stand at the foot.
  const std::vector<std::string> entries = cen_flags_entries(rec.cen, rec.flags);
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string& e = entries[i];
    if (is_blank(e)) continue;
    std::string shown;
    if (e == "-t-") {
      shown = "---------cen & flags---------";
    } else {
      // Codes are looked up right-aligned and three wide: "*P" is sought as " *P". One without a
      // description is shown itself.
      const std::string desc = describe(pad_left(trim(e), 3));
      shown = is_blank(desc) ? fit(e, kDescWidth) : fit(desc, kDescWidth);
    }
    // Written last, so an entry replaces the tail of a left-hand text that reaches column 70.
    l[4 + i].put(70, shown);
  }
  std::vector<std::string> out;
  for (CopyLine& c : l) out.push_back(rtrim(c.text));
  return out;
}

namespace {

std::string text_of(const Table& t, const char* field) {
  const Value v = t.get(field);
  return v.is_text() ? v.text() : std::string();
}

class PrintOne {
 public:
  explicit PrintOne(ui::App& app) : app_(app) {}

  void run() {
    Table* na = app_.tables.find("Na");
    if (!na) return;
    rec_ = na->eof() ? NaRecord().fitted() : read_na(*na);
    store_buffer(app_.vars, rec_);
    rec_ = rec_.fitted();
    recno_ = na->recno();
    output::kr_pr1(app_, "C", "N&A data for " + rtrim(rec_.mcode));
    const Value lns = app_.vars.get("m_pr_lns");
    // A page length of 10 or less, or one that is not a number, leaves the default of 60.
    if (lns.is_number() && lns.number() > 10) lines_ = static_cast<int>(lns.number());
    const bool has_notes = rec_.notes == "P" || rec_.notes == "Y" || rec_.notes == "!";
    ui::OnExit finish([&] { app_.tables.select("Na"); });
    for (;;) {
      // The literal is split after \xD9 because the "e" that follows would otherwise be read as a
      // further hex digit.
      std::string msg = std::string("Print-to-file  ^Blank-line  ^Label  ") + (has_notes ? "^" : "") +
                        "Notes  ^Report  ^Screen  `<`\xD9" "e~Xit";
      app_.vars.set("m_prv_msg", std::string());
      ui::krevmsg(app_, msg, NaPlaces::menu_row, 0, NaPlaces::title_width - 1);
      std::string opt = app_.vars.text("m_opt");
      if (app_.kb.last_key() == keys::kEsc || opt.empty() || opt == " ") opt = "X";
      if (opt == "X") break;
      // Moves the counter alone; nothing is sent until the next piece is written at its row.
      if (opt == "B") ++row_;
      else if (opt == "L") label();
      else if (opt == "N" && has_notes) notes();
      else if (opt == "R") report();
      else if (opt == "S") screen_copy();
    }
    output::kr_pr2(app_);
  }

 private:
  ui::App& app_;
  NaRecord rec_;
  long recno_ = 0;
  int row_ = 0, lines_ = 60;

  // A piece of N lines that would pass the page's foot starts a new page.
  void room_for(int n) {
    // Two lines at the foot stay free: with 60 lines, 8 more from row 50 fit and 9 do not. At row
    // 0 no page is started, since a new one would give a long piece no more room.
    if (row_ > 0 && row_ + n > lines_ - 2) {
      output::pr_say(app_, 0, 0, "");
      row_ = 0;
    }
  }

  void say(int col, const std::string& text) { output::pr_say(app_, row_++, col - 1, text); }

  void label() {
    app_.tables.select("Na");
    const AddressBlock block = kr_n_a1(app_);
    const Value mm = app_.vars.get("m_lbl_dp");
    double depth_mm = mm.is_number() ? mm.number() : 0;
    if (mm.is_text()) {
      try {
        depth_mm = std::stod(trim(mm.text()));
      } catch (...) {
        depth_mm = 0;
      }
    }
    const Value pt = app_.vars.elem("m_font", 9);
    // Without a depth the block's own size is used, so no person is dropped, nothing is padded and
    // no warning comes.
    const int depth = depth_mm > 0 ? label_lines(depth_mm, pt.is_number() ? pt.number() : 8)
                                   : static_cast<int>(block.rows.size());
    const LabelLayout lay = label_layout(block, depth);
    // The blank tail is asked for as well, so that the label's whole depth stays on one page where
    // it can.
    room_for(static_cast<int>(lay.rows.size()) + lay.pad);
    for (const std::string& r : lay.rows) say(2, r);
    row_ += lay.pad;
    if (lay.over > 0)
      ui::krevmsg(app_,
                  "*The address has " + std::to_string(lay.over) + " row" + (lay.over == 1 ? "" : "s") +
                      " more than the label's " + std::to_string(depth) + " lines.  Any ^k^e^y",
                  NaPlaces::menu_row, 1, NaPlaces::title_width - 1);
  }

  void notes() {
    NameTables& names = name_tables(app_);
    // Heading, blank row and a first note, so that the heading does not stand alone at the foot.
    room_for(3);
    say(2, "NOTES.. " + kr_grt2(names.noise, rec_.mcode, rec_.name, rec_.addr1));
    ++row_;
    Table* nt = app_.tables.find("nt");
    if (nt) {
      const long at = nt->recno();
      const std::string code = fit(rec_.mcode, 6);
      // The loop relies on the index keeping a member's notes together and ends at the first row
      // with another code. Room is asked for line by line, so long notes may run over pages.
      if (nt->seek(Value(code)))
        for (; !nt->eof() && text_of(*nt, "mcode") == code; nt->skip()) {
          if (nt->deleted()) continue;
          room_for(1);
          say(2, rtrim(text_of(*nt, "dmy") + " " + text_of(*nt, "note")));
        }
      nt->go_to(static_cast<uint32_t>(at));
    }
    ++row_;
  }

  void report() {
    const std::string homes = app_.vars.text("m_homes");
    const std::string text = report_text(rec_, app_.vars.text("mcname"), app_.vars.text("midd"), homes);
    const std::vector<std::string> lines = report_lines(text);
    room_for(static_cast<int>(lines.size()) + 1);
    for (const std::string& l : lines) say(2, l);
    ++row_;
  }

  void screen_copy() {
    Table* na = app_.tables.find("Na");
    char family = ' ';
    if (na && !na->eof()) family = family_indicator(*na, rec_.mcode, recno_);
    Table* cf = app_.tables.find("Cf");
    // Gives "" when Cf is not open, has no index to seek by or lacks the exact code. Cf is put
    // back on its former row after a lookup.
    auto describe = [&](const std::string& code) -> std::string {
      if (!cf || cf->index_count() == 0) return "";
      const long at = cf->recno();
      std::string d;
      if (cf->seek(Value(code)) && text_of(*cf, "cen_flg") == code) d = text_of(*cf, "cf_ln1");
      cf->go_to(static_cast<uint32_t>(at));
      return d;
    };
    const Value hit = krevdnum(app_.vars, Value(rec_.hit_yymd));
    const std::string hit_dmy = hit.is_date() ? kr_dmmmy(app_.vars, hit) : std::string();
    const std::vector<std::string> lines =
        screen_copy_lines(rec_, family, app_.vars.text("mcname"), app_.vars.text("m_sta_dmmy"), hit_dmy, describe);
    room_for(static_cast<int>(lines.size()));
    for (const std::string& l : lines) {
      if (l.empty()) ++row_;
      else say(1, l);
    }
  }
};

}  // namespace

void kr_prna(ui::App& app) {
  ui::ModuleScope scope(app, "kr_prna");
  PrintOne(app).run();
  app.tables.select("Na");
}

}  // namespace krev::names
