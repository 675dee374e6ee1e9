/*
 * Walks the current table from its current row, settles each real record's phone lines and stores
 * the records that changed. standardise_record holds the rules and receives the formatter and the
 * question as callbacks, which PhoneRun supplies from kr_comm1 and its own prompt. A row is read
 * into an NaRecord, changed and sorted in that copy, and written back when its walk ends. The
 * shared PhoneCounts carries the ended flag, which is set in the record walk and also stops the
 * table loop.
 */
#include "names/phone_standardise.h"

#include <array>

#include "names/comm_lines.h"
#include "names/krev35a_option_c.h"
#include "names/na_table.h"
#include "names/phone_formats.h"
#include "platform/keys/keys.h"
#include "platform/table/table.h"
#include "platform/value/date_forms.h"
#include "platform/value/text.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/browse.h"
#include "ui/fields.h"
#include "ui/menu.h"
#include "ui/scopes.h"
#include "ui/tables.h"

namespace krev::names {

using table::Table;

bool is_phone_kind(char kind) { return kind == 'A' || kind == 'N' || kind == 'D' || kind == 'F'; }

namespace {

// Filling and cutting to one width lets lines be compared whatever blanks trail them, and gives
// even an empty string a character 0.
std::string padded_line(const std::string& s) { return pad_right(s, kCommWidth).substr(0, kCommWidth); }

// Sorts REC's lines and carries each line's visited mark along to where the sort put it.
void sort_keeping_marks(NaRecord& rec, Vars& vars, std::array<bool, kCommLines>& visited) {
  const std::array<std::string, kCommLines> before = rec.comm;
  kr_sort1(rec, vars, "comm");
  // An old line can be claimed once. Of two identical lines, each therefore takes a different
  // mark, and a pair with one visited and one not stays so.
  std::array<bool, kCommLines> used{};
  std::array<bool, kCommLines> marks{};
  // With Axyz just blanked in front of A55 and D(6), the marks go in as yes, no, no. The sort
  // moves the two up and the marks come out as no, no, yes, so A55 in first place is still due.
  for (int j = 0; j < kCommLines; ++j) {
    marks[j] = true;  // an empty line needs no visit
    if (is_blank(rec.comm[j])) continue;
    for (int i = 0; i < kCommLines; ++i) {
      if (used[i] || padded_line(before[i]) != padded_line(rec.comm[j])) continue;
      used[i] = true;
      marks[j] = visited[i];
      break;
    }
  }
  visited = marks;
}

}  // namespace

bool standardise_record(NaRecord& rec, Vars& vars,
                        const std::function<std::string(const std::string& value)>& format,
                        const std::function<LineDecision(const NaRecord& rec, int line)>& ask,
                        PhoneCounts& counts) {
  bool changed = false;
  std::array<bool, kCommLines> visited{};
  // Each pass starts from the top, since a sort may have moved an unvisited line to a place
  // already passed. The loop ends because a pass marks one more line and the sort never makes a
  // visited line due again.
  for (;;) {
    int i = 0;
    while (i < kCommLines && visited[i]) ++i;
    if (i == kCommLines) break;
    visited[i] = true;
    const std::string line = padded_line(rec.comm[i]);
    if (!is_phone_kind(line[0])) continue;
    const std::string value = line.substr(1);
    std::string formatted = format(value);
    // Brought to the value's own width so that trailing blanks cannot make an equal number look
    // different. An empty answer stays empty, as it is the sign that no format fits.
    if (!formatted.empty()) formatted = pad_right(formatted, kCommValueWidth).substr(0, kCommValueWidth);
    if (formatted == value) {
      ++counts.in_format;
      continue;
    }
    std::string written;
    if (!formatted.empty()) {
      written = line.substr(0, 1) + formatted;
      ++counts.rewritten;
    } else {
      const LineDecision d = ask(rec, i + 1);
      if (d.kind == LineDecision::exit) {
        // Lines written before the exit stay in REC, and the answer still reports them so that the
        // caller stores them. The line in question is added to no count.
        counts.ended = true;
        return changed;
      }
      if (d.kind == LineDecision::skip) {
        ++counts.skipped;
        continue;
      }
      // Blanking takes the kind letter as well as the value. An edited line that is all blanks is
      // counted as blanked too.
      written = d.kind == LineDecision::blank ? std::string(kCommWidth, ' ') : padded_line(d.line);
      if (is_blank(written)) ++counts.blanked;
      else if (is_phone_kind(written[0])) ++counts.rewritten;
      else ++counts.rewritten;  // kept as a comment line: changed all the same
    }
    if (written != line) {
      rec.comm[i] = written;
      changed = true;
    }
    sort_keeping_marks(rec, vars, visited);
  }
  return changed;
}

std::string address_summary(const NaRecord& rec) {
  const std::string pcode = rtrim(rec.pcode);
  std::array<std::string, 4> lines = {rec.addr1, rec.addr2, rec.addr3, rec.addr4};
  for (std::string& l : lines) {
    l = trim(l);
    // The search goes on behind the inserted postcode, so a postcode that itself held an @ could
    // not keep the loop going.
    for (size_t p = l.find('@'); p != std::string::npos; p = l.find('@', p + pcode.size())) l.replace(p, 1, pcode);
  }
  auto joined = [&](size_t from) {
    std::string s;
    for (size_t i = from; i < lines.size(); ++i) s += (i > from ? ", " : "") + lines[i];
    return rtrim(s, " ,");
  };
  std::string out = joined(0);
  // Whole lines are dropped from the front. Lines of 36, 15 and 17 characters join to 72, so the
  // first goes and 34 remain. The fourth line is kept however long it is.
  for (size_t from = 1; out.size() > 50 && from <= 3; ++from) out = joined(from);
  return out;
}

void phone_format_browse(ui::App& app, const std::string& ccode) {
  ui::ModuleScope scope(app, "kr_comms");
  const int area = app.tables.selected();
  Table* ctry = app.tables.find("Ctry");
  const std::string code = fit(ccode, 2);
  bool found = false;
  if (ctry) {
    ctry->set_order(1);
    found = ctry->seek(Value(code)) && trim(ctry->get("ccode").text()) == trim(code);
  }
  if (!found || !std::filesystem::exists(app.home / "kr_comms.dbf")) {
    ui::ring_bell(app);
    app.tables.select(area);
    return;
  }
  // Set up before the table is opened, so that kr_comms is closed and the caller's area selected
  // again whichever way the function is left.
  ui::OnExit back([&] {
    ui::kr_close(app, "Co");
    app.tables.select(area);
  });
  app.tables.select(0);
  ui::kr_use(app, "..\\kr_comms index ..\\kr_comms alias Co", "EX");
  Table* co = app.tables.find("Co");
  // Rows with a blank country code pass along with the country's own. The filter comes before
  // go_top so that the browse starts on a row that passes it.
  co->set_filter("ccode = \"" + code + "\" .or. ccode = \"  \"");
  co->go_top();
  ui::BrowseOptions opt;
  opt.width = 32;
  opt.from_row = 7;
  opt.from_col = 46;
  opt.depth = 17;
  opt.keep_deletions = true;
  // The name must match the one in the column texts below, whose argument arrives as the first of
  // args; a call without one is taken as Record.
  opt.functions["kr_comm2"] = [](ui::App& a, ui::BrowseRow& row, const std::vector<Value>& args) {
    return Value(kr_comm2(a, row, args.empty() ? std::string("Record") : args[0].text()));
  };
  ui::kr_brow1(app, " Phone/Fax " + trim(code) + " ",
               "c_pat :H=[FORMAT] :15 :F :V=kr_comm2(\"c_pat\"), TrunkAcc :H=[TRUNK] :6 :F :V=kr_comm2(\"TrunkAcc\"),"
               " count :H=[count] :R :6, odd :H=[?] :R :2 Valid :F kr_comm2(\"Record\")",
               "Y", "Y", "Y", opt);
}

namespace {

class PhoneRun {
 public:
  PhoneRun(ui::App& app, Table& t) : app_(app), t_(t) {}

  void run() {
    ui::kr_stit(app_, 0, "Phone/Fax - standardize format");
    ui::kr_box(app_, 3, 10, 6, 69, "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA");
    ui::kr_clrto(app_, 4, 11, 5, 68);
    app_.scr.say(4, 12, "Press <Z> to reset Phone/Fax Format Counts to Zero.", ui::colours::hdg(app_));
    app_.scr.say(5, 12, "Press any other key to leave them as is.", ui::colours::hdg(app_));
    if (ui::kr_ink(app_, "", "0") == "Z") reset_counts();
    ui::kr_clrto(app_, 3, 0, 6, 79);
    ui::kr_clrto(app_, 9, 0, 24, 79);
    bool any = false;
    // A record left by exit is still stored below before ended is tested, so its earlier changes
    // are not lost.
    for (; !t_.eof() && !counts_.ended; t_.skip()) {
      NaRecord rec = read_na(t_);
      if (!is_real_status(rec.aok)) continue;
      ++counts_.records;
      show_at_record(app_, 7, 20, counts_.records);
      app_.vars.set("mccode", rec.ccode);
      const auto country = find_country(app_, rec.ccode);
      country_ = country ? trim(country->first) : "Unknown";
      const bool changed = standardise_record(
          rec, app_.vars, [&](const std::string& v) { return kr_comm1(app_, rec.ccode, v); },
          [&](const NaRecord& r, int line) { return ask(r, line); }, counts_);
      // All the lines are written, since the sort after one change can move any of them, and comms
      // goes in the same replace so that it agrees with them.
      if (changed) {
        std::vector<std::pair<std::string, Value>> values;
        for (int i = 0; i < kCommLines; ++i) values.push_back({"comm" + std::to_string(i + 1), Value(rec.comm[i])});
        values.push_back({"comms", Value(rec.comms)});
        t_.replace(values);
        any = true;
      }
    }
    t_.flush();
    if (any && trim(app_.vars.text("m_file", kNaFile)) == kNaFile) refresh_tran_copies(app_);
    ui::kr_clrto(app_, 9, 0, 24, 79);
    const screen::Attr nor = ui::colours::nor(app_);
    app_.scr.say(10, 2, "Phone/Fax lines already in format ... " + form_999999(counts_.in_format), nor);
    app_.scr.say(11, 2, "Phone/Fax lines reformatted ......... " + form_999999(counts_.rewritten), nor);
    app_.scr.say(12, 2, "Phone/Fax lines blanked out ......... " + form_999999(counts_.blanked), nor);
    app_.scr.say(13, 2, "Phone/Fax lines left as they were ... " + form_999999(counts_.skipped), nor);
    ui::krevmsg(app_, "Any ^k^e^y");
  }

  const PhoneCounts& counts() const { return counts_; }

 private:
  // Z: every format's count goes to 0, with kr_comms held only meanwhile.
  void reset_counts() {
    const int area = app_.tables.selected();
    app_.tables.select(0);
    ui::kr_use(app_, "..\\kr_comms index ..\\kr_comms alias Co", "EX");
    Table* co = app_.tables.find("Co");
    for (co->go_top(); !co->eof(); co->skip()) {
      const Value n = co->get("count");
      if (!n.is_number() || n.number() != 0) co->replace("count", Value(0.0));
    }
    ui::kr_close(app_, "Co");
    app_.tables.select(area);
  }

  void show_question(const NaRecord& r, int line) {
    const screen::Attr hdg = ui::colours::hdg(app_);
    ui::kr_clrto(app_, 9, 0, 24, 79);
    const std::string l = padded_line(r.comm[line - 1]);
    app_.scr.say(9, 2, "Country .... " + country_, hdg);
    app_.scr.say(10, 2, "Name ....... " + rtrim(r.name), hdg);
    app_.scr.say(11, 2, "Address .... " + address_summary(r), hdg);
    app_.scr.say(12, 2, "Comm" + std::to_string(line) + " ...... ", hdg);
    // Kind and value stand in columns 15 and 16 of row 12, where modify puts its two fields, so
    // the editing happens right over this text.
    app_.scr.say(12, 15, l.substr(0, 1), hdg);
    app_.scr.say(12, 16, l.substr(1), hdg);
    app_.scr.say(13, 2, "Last Hit ... " + kr_dmmmy(app_.vars, Value(r.hit_yymd)), hdg);
    const screen::Attr nor = ui::colours::nor(app_);
    app_.scr.say(16, 2, "Krev's phone/fax rule:- Enter what you'd dial from abroad after the IDD.", nor);
    app_.scr.say(17, 2, "e.g. Enter +11 (22) 333 4444 as 223334444 which Krev will reformat.", nor);
    app_.scr.say(18, 2, "For the full story on Phone/Fax numbers, <F1> in Housekeeping | Country.", nor);
  }

  LineDecision ask(const NaRecord& r, int line) {
    // The question is drawn again on each round, because the form or the browse has used the
    // screen in between.
    for (;;) {
      show_question(r, line);
      ui::ring_bell(app_);
      ui::krevmsg(app_, std::string("^Skip   ") + ui::glyph::kEnter + "~Mod   ^Phone/Fax formats   ^Blank out   e^Xit", 23);
      // Enter chooses Mod, the default; Esc, like X, ends the run.
      const std::string a = app_.kb.last_key() == keys::kEsc ? "X" : app_.vars.text("m_opt");
      if (a == "S") return {LineDecision::skip, ""};
      if (a == "B") return {LineDecision::blank, ""};
      if (a == "X") return {LineDecision::exit, ""};
      if (a == "P") {
        phone_format_browse(app_, r.ccode);
        app_.tables.select("Nxi");
        ui::kr_clrto(app_, 9, 0, 24, 79);
        // The browse may have changed the formats, so the line is tried once more. A fit is
        // written without another question; otherwise the user is asked again.
        const std::string again = kr_comm1(app_, r.ccode, padded_line(r.comm[line - 1]).substr(1));
        if (!again.empty())
          return {LineDecision::write, padded_line(r.comm[line - 1]).substr(0, 1) + again};
        continue;
      }
      if (std::optional<LineDecision> d = modify(r, line)) return *d;
    }
  }

  // Mod: the kind letter and the value edited in place; nullopt after Esc.
  std::optional<LineDecision> modify(const NaRecord& r, int line) {
    const std::string l = padded_line(r.comm[line - 1]);
    std::string kind = l.substr(0, 1), value = l.substr(1);
    ui::BindingsScope bindings(app_);
    app_.kb.bind(keys::kF2, [this, &r] {
      if (app_.field_name != "value") return;
      phone_format_browse(app_, r.ccode);
      app_.tables.select("Nxi");
    });
    // The form reads its error texts when a check refuses: they live as long as the form.
    const std::string kind_error = "Must be ANDF or C";
    const std::string value_error = "Either modify/delete/<Esc> or <F2> to review Phone/Fax formats";
    ui::Form f(app_);
    // A blank kind is let through here, because it is acceptable when the value is emptied as
    // well; the value's check deals with the rest.
    f.text(12, 15, kind, 1).name("kind").capitals().error(kind_error).check([&]() -> ui::Verdict {
      if (ui::check_exempt(app_)) return true;
      return kind == " " || (kind.size() == 1 && std::string("ANDFC").find(kind[0]) != std::string::npos);
    });
    f.text(12, 16, value, static_cast<int>(kCommValueWidth))
        .name("value")
        .error(value_error)
        .check([&]() -> ui::Verdict {
          if (ui::check_exempt(app_)) return true;
          // Comments and emptied values need no format; they just lose their leading blanks.
          if (is_blank(value) || kind == "C") {
            value = pad_right(ltrim(value), kCommValueWidth);
            return true;
          }
          // For a phone kind the formatted text replaces what was typed. This is the last check of
          // the format, as the walk does not visit a written line again.
          const std::string formatted = kr_comm1(app_, r.ccode, value);
          if (!formatted.empty() && is_phone_kind(kind[0])) {
            value = formatted;
            return true;
          }
          if (kind == " ") {
            ui::ring_bell(app_);
            return ui::Verdict::move(-1);
          }
          return false;
        });
    if (ui::kr_read(app_, f) == ui::ReadEnd::escape) return std::nullopt;
    // An emptied value gives up the whole line, whatever the kind letter says.
    if (is_blank(value)) return LineDecision{LineDecision::blank, ""};
    return LineDecision{LineDecision::write, fit(kind, 1) + pad_right(value, kCommValueWidth)};
  }

  ui::App& app_;
  Table& t_;
  PhoneCounts counts_;
  std::string country_;
};

}  // namespace

void krev35ap(ui::App& app) {
  ui::ModuleScope scope(app, "krev35ap");
  Table* t = app.tables.find("Nxi");
  if (!t) return;
  PhoneRun run(app, *t);
  run.run();
  // Leaves Nxi selected for the caller, whatever area the calls above ended in.
  app.tables.select("Nxi");
}

}  // namespace krev::names
