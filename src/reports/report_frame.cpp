/*
 * Turns the current extract definition into the variables, groups and trailer lines that the
 * printed outputs share, and checks typed lists of country codes. krevrp99 reads the definition
 * row, splits the sub-total key off its sequence with subtotal_key, and both returns the result
 * and sets it in app.vars. The key in msub then goes to Groups, which tells the printing loop
 * where a group of rows ends, while the definition itself goes to the trailer functions. kr_vet
 * stands apart from this path as the field check built on check_country_list.
 */
#include "reports/report_frame.h"

#include <filesystem>

#include "output/print_files.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "reports/extract_defs.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/menu.h"
#include "ui/tables.h"

namespace krev::reports {

std::string subtotal_key(const std::string& sequence, KeyMode mode) {
  const size_t amp = sequence.find('&');
  std::string key;
  if (amp != std::string::npos && amp == 0) key = mode == KeyMode::sub ? sequence : std::string();
  else if (amp == std::string::npos) key = sequence.empty() && mode == KeyMode::nor ? std::string() : sequence;
  else key = sequence.substr(0, amp);
  if (!key.empty() && (key[0] == '&' || key[0] == '+')) key.erase(0, 1);
  return key;
}

namespace {

std::string field_text(const table::Table& t, const char* name) {
  const Value v = t.get(name);
  return v.is_text() ? v.text() : std::string();
}

}  // namespace

ReportDefinition krevrp99(ui::App& app, const std::string& mode) {
  const KeyMode m = ascii_upper(trim(mode)) == "SUB" ? KeyMode::sub : KeyMode::nor;
  table::Table* rp = app.tables.find("Rp");
  if (!rp) rp = app.tables.area(2);
  ReportDefinition d;
  // With no row to read, D keeps its empty defaults, and these are still set in app.vars below, so
  // nothing of an earlier definition stays there.
  if (rp && !rp->eof()) {
    d.mtid = field_text(*rp, "reptid");
    d.mtit = field_text(*rp, "reptit");
    d.linc = field_text(*rp, "repinc");
    d.lseq = field_text(*rp, "repseq");
    d.mcnt = static_cast<long>(rp->get("repcnt").is_number() ? rp->get("repcnt").number() : 0);
    d.minc = rtrim(field_text(*rp, "repinc_fix"));
    d.mseq = rtrim(field_text(*rp, "repseq_fix"));
  }
  d.lsub = trim(subtotal_key(rtrim(d.lseq), m));
  d.msub = trim(subtotal_key(d.mseq, m));
  // An N&A extract of another kind's extract names the source definition as well.
  const std::string inc = ascii_upper(trim(d.minc));
  if (rp && (inc == "NTX" || inc == "TRX" || inc == "PAX")) {
    const Kind k = inc == "NTX" ? Kind::notes : inc == "TRX" ? Kind::tran : Kind::pr;
    const long at = rp->recno();
    const bool hid = rp->hide_deleted();
    // Deleted rows are made visible so that a source definition is found even after it was
    // deleted. The flag and the row are put back below, since the caller goes on from the same
    // row.
    rp->set_hide_deleted(false);
    const std::string key = kind_info(k).code + current_id(app.vars, k);
    if (current_id(app.vars, k) != kNoExtract && rp->seek(Value(key)) && rp->current_key() == key) {
      d.mtid = field_text(*rp, "reptid") + " - " + d.mtid;
      d.linc = field_text(*rp, "repinc");
    }
    rp->set_hide_deleted(hid);
    rp->go_to(static_cast<uint32_t>(at));
  }
  Vars& v = app.vars;
  v.set("mtid", d.mtid);
  v.set("mtit", d.mtit);
  v.set("linc", d.linc);
  v.set("lseq", d.lseq);
  v.set("lsub", d.lsub);
  v.set("minc", d.minc);
  v.set("mseq", d.mseq);
  v.set("msub", d.msub);
  v.set("mcnt", Value(d.mcnt));
  return d;
}

// The test is one-sided: the group AB takes in ABC, but the group ABC does not take in AB. An
// empty text as the group takes in every text.
bool same_group(const Value& group, const Value& value) {
  if (group.is_text() && value.is_text()) {
    const std::string& g = group.text();
    return value.text().compare(0, g.size(), g) == 0 && value.text().size() >= g.size();
  }
  if (group.is_number() && value.is_number()) return group.number() == value.number();
  if (group.type() != value.type()) return false;
  return group == value;
}

Groups::Groups(const std::string& key) {
  if (!trim(key).empty()) key_ = expr::Expr::compile(key);
}

// LAST_ moves on with each row while VALUE_ stays at the opening value, so after a true the caller
// can still print the ended group's value and count. Until restart() is called, later rows are
// compared with the old group.
bool Groups::ends_group(const expr::Env& row) {
  if (key_.empty()) return false;
  last_ = key_.eval(row);
  if (!started_) {
    started_ = true;
    value_ = last_;
    return false;
  }
  return !same_group(value_, last_);
}

// Sets the count to 0 without counting the row that began the group, so that row needs its own
// add() after this call.
void Groups::restart() {
  value_ = last_;
  count_ = 0;
}

std::string thousands(long n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when the number of digits from there on is a multiple of three:
    // in 1234 that holds at i = 1, where 3 remain, giving 1,234.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return n < 0 ? "-" + out : out;
}

namespace {

std::vector<std::string> broken(const std::string& text, size_t most) {
  std::vector<std::string> lines = ui::wrap_text(trim(text), 60);
  // Blank text still yields one empty line, which is why the trailer functions can take element 0
  // without a check.
  if (lines.empty()) lines.emplace_back();
  if (lines.size() > most) lines.resize(most);
  return lines;
}

}  // namespace

std::vector<std::string> content_lines(const std::string& linc) { return broken(linc, 3); }
std::vector<std::string> sequence_lines(const std::string& lseq) { return broken(lseq, 2); }

std::vector<std::string> trailer_id_and_content(const ReportDefinition& def, const std::string& kind,
                                                const std::string& code, const std::string& name) {
  std::vector<std::string> out;
  out.push_back("report-id ....... " + kind + "/" + def.mtid + "/" + code + " - " + name);
  const auto inc = content_lines(def.linc);
  out.push_back("content ......... " + inc[0]);
  for (size_t i = 1; i < inc.size(); ++i)
    if (!inc[i].empty()) out.push_back("        ......... " + inc[i]);
  return out;
}

std::vector<std::string> trailer_middle(const ReportDefinition& def, const std::string& kind,
                                        const std::string& code, const std::string& name) {
  std::vector<std::string> out = trailer_id_and_content(def, kind, code, name);
  const auto seq = sequence_lines(def.lseq);
  out.push_back("sub-tot & seq ... " + seq[0]);
  if (seq.size() > 1 && !seq[1].empty()) out.push_back("              ... " + seq[1]);
  out.push_back("count ........... " + (def.mcnt == 0 ? std::string() : thousands(def.mcnt)));
  return out;
}

void page_head_first_row(ui::App& app, int row, const std::string& title, int page) {
  output::pr_say(app, row, 0, app.vars.text("m_coy"));
  output::pr_say(app, row, 27, title);
  output::pr_say(app, row, 93, rtrim(app.vars.text("m_dow")) + " " + app.vars.text("m_dmmy"));
  output::pr_say(app, row, 122, "Page " + std::to_string(page));
}

ReportRun::ReportRun(ui::App& a) : app(a) {
  tmr = static_cast<int>(app.vars.number("m_pr_tmr", 0));
  lns = static_cast<int>(app.vars.number("m_pr_lns", 66));
  dashes = app.vars.get("m_dashes").is_text() ? app.vars.text("m_dashes") : std::string(130, '-');
  dots = app.vars.get("m_dots").is_text() ? app.vars.text("m_dots") : std::string(130, '.');
}

void ReportRun::say(int r, int c, const std::string& text) { output::pr_say(app, r, c, text); }

CountryListCheck check_country_list(const std::string& typed, const std::function<bool(const std::string&)>& known,
                                    size_t width) {
  CountryListCheck r;
  std::string v;
  for (char c : typed)
    if (c != ' ') v += c;
  if (v.size() > width) {
    r.value = pad_right(typed, std::max(width, typed.size()));
    r.message = "At most three country codes fit, separated by commas: " + v + " is too long";
    return r;
  }
  r.value = pad_right(v, width);
  const std::string f = r.value;
  // Each code takes two columns and a separator, so in a width of 8 the codes start at 0, 3 and 6;
  // the last has no column for a separator and counts as ended.
  for (size_t pos = 0; pos + 1 < width; pos += 3) {
    const std::string code = f.substr(pos, 2);
    const char sep = pos + 2 < width ? f[pos + 2] : ' ';
    // An empty place ends the list, so a blank field passes, and so does a list that has a comma
    // after its last code.
    if (code == "  " && sep == ' ') {
      r.ok = true;
      return r;
    }
    if (sep != ',' && sep != ' ') {
      r.message = "Separate the country codes by commas";
      return r;
    }
    if (!known(code)) {
      r.message = "Country code " + trim(code) + " is not in the country table";
      return r;
    }
    // The first place where the code occurs must be its own: in AU,AU the second AU is found at 0,
    // not at 3. Case makes no difference.
    if (ascii_upper(f).find(ascii_upper(code)) != pos) {
      r.message = "Country code " + trim(code) + " is given twice";
      return r;
    }
  }
  r.ok = true;
  return r;
}

ui::Verdict kr_vet(ui::App& app, const std::string& kind, std::string& field) {
  if (ui::check_exempt(app)) return ui::kr_pg(app, true);
  if (kind != "CCs") return ui::kr_pg(app, false);
  const int area = app.tables.selected();
  table::Table* ctry = app.tables.find("Ctry");
  if (!ctry && std::filesystem::exists(app.home / "krevctry.dbf")) {
    app.tables.select(0);
    ui::kr_use(app, "..\\krevctry index ..\\krevctry, ..\\krevcn alias Ctry", "");
    ctry = app.tables.find("Ctry");
  }
  app.tables.select(area);
  // The lookup borrows the table and puts its order and row back, so others using the alias Ctry
  // see no move. Without a table every code is unknown, and only an empty list can pass.
  auto known = [&](const std::string& code) {
    if (!ctry) return false;
    const long at = ctry->recno();
    const int order = ctry->order();
    ctry->set_order(1);
    const std::string key = ascii_upper(code);
    const bool found = ctry->seek(Value(key)) && rtrim(ctry->current_key()) == rtrim(key);
    ctry->set_order(order);
    ctry->go_to(static_cast<uint32_t>(at));
    return found;
  };
  const CountryListCheck c = check_country_list(field, known, std::max<size_t>(8, 8));
  // Only an accepted list is written back; a refused one leaves FIELD as typed for the user to
  // correct.
  if (c.ok) field = c.value;
  else ui::kr_mnu(app, 24, 0, "", "", " " + c.message, 0);
  return ui::kr_pg(app, c.ok);
}

}  // namespace krev::reports
