/*
 * Prints an entry for each record of the table in work area 1, wrapped to a narrow column and
 * placed on numbered half pages. krevrp23 asks HalfPages for the next row, prints the rule it may
 * return, then prints the text built by phone_entry_text and split by phone_entry_lines.
 * next_entry must run before row is read and advance after printing, because both move the same
 * row counter.
 */
#include "reports/phone_list.h"

#include "names/na_table.h"
#include "output/print_files.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "reports/na_detail_report.h"
#include "ui/draw.h"
#include "ui/tables.h"

namespace krev::reports {

std::string surname_first(const std::string& mcode, const std::string& name_in) {
  const std::string code = fit(mcode, 6);
  // The third character is tested first: "LI.W1 " gives 2 and searches for LI, "KIM.J1" gives 3
  // and searches for KIM.
  size_t len = 4;
  if (code[2] == ' ' || code[2] == '.') len = 2;
  else if (code[3] == ' ' || code[3] == '.') len = 3;
  const std::string name = rtrim(name_in);
  const std::string sur = upper(code.substr(0, len));
  // Case is ignored on both sides. In "Jo MacSmith Jr" SMIT is found at 6, so "Jo Mac" moves
  // behind the word; a code not found leaves the first word in front.
  size_t start = upper(name).find(sur);
  if (start == std::string::npos) start = 0;
  const size_t end = name.find(' ', start);
  const std::string word = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
  std::string out = upper(word);
  if (start > 0) out += " " + rtrim(name.substr(0, start));
  if (end != std::string::npos && !trim(name.substr(end + 1)).empty()) out += " " + rtrim(name.substr(end + 1));
  return out;
}

std::string phone_entry_text(const names::NaRecord& r, const std::optional<std::string>& idd) {
  std::string t = std::string(r.field("aok") == "Y" ? " " : "*") + surname_first(r.field("mcode"), r.field("name"));
  t += " (" + rtrim(r.field("ccode")) + "+" + rtrim(idd.value_or("")) + ") ";
  for (const std::string& c : r.comm)
    if (!c.empty() && std::string("ANDFEP").find(c[0]) != std::string::npos && !trim(c).empty()) t += rtrim(c) + ",";
  // Drops the comma after the last line, or the blank after the bracket when no line was kept.
  if (!t.empty() && (t.back() == ' ' || t.back() == ',')) t.pop_back();
  return t;
}

std::vector<std::pair<int, std::string>> phone_entry_lines(const std::string& text) {
  std::vector<std::pair<int, std::string>> out;
  if (text.size() <= 55) {
    out.emplace_back(0, text);
    return out;
  }
  // Position 54 is the 55th character. A comma is dropped at the cut, a bracket stays, and with
  // neither the text is split at 55.
  const size_t cut = text.find_last_of(",)", 54);
  std::string rest;
  if (cut == std::string::npos) {
    out.emplace_back(0, text.substr(0, 55));
    rest = text.substr(55);
  } else if (text[cut] == ',') {
    out.emplace_back(0, text.substr(0, cut));
    rest = text.substr(cut + 1);
  } else {
    out.emplace_back(0, text.substr(0, cut + 1));
    rest = text.substr(cut + 1);
  }
  rest = trim(rest);
  while (rest.size() > 51) {
    const size_t comma = rest.rfind(',', 50);
    if (comma == std::string::npos) {
      out.emplace_back(5, rest.substr(0, 51));
      rest = rtrim(rest.substr(51));
    } else {
      out.emplace_back(5, rest.substr(0, comma));
      rest = rtrim(rest.substr(comma + 1));
    }
  }
  if (!rest.empty()) out.emplace_back(5, rest);
  return out;
}

std::string half_page_rule(int n) {
  std::string rule(55, '\xC4');
  if (n <= 0) return rule;
  const std::string mid = " " + std::to_string(n) + " ";
  // Replaces as many characters as it puts in, so the width stays 55: " 12 " takes 4 from position
  // 25.
  rule.replace((55 - mid.size()) / 2, mid.size(), mid);
  return rule;
}

std::optional<std::pair<int, int>> HalfPages::next_entry() {
  std::optional<std::pair<int, int>> rule;
  // The starting 999 forces a page start on the first call, which returns no rule for it because
  // krevrp23 has already printed rule 1. With 66 lines and no margin, row 57 is the last to start
  // an entry.
  if (row_ >= lns_ - 9) {
    if (!first_) {
      ++half_;
      rule = std::make_pair(tmr_, half_);
    }
    row_ = tmr_;
    split_ = false;
  }
  first_ = false;
  ++row_;
  // The second half begins once a page, past the middle of the page counted from the top
  // margin, on pages of fewer than 80 lines.
  if (!split_ && lns_ < 80 && row_ - tmr_ > (lns_ - 18) / 2) {
    split_ = true;
    row_ = (lns_ - 2) / 2 + tmr_;
    ++half_;
    rule = std::make_pair(row_, half_);
    ++row_;
  }
  return rule;
}

void krevrp23(ui::App& app) {
  ui::kr_clear(app);
  ui::kr_stit(app, 0, "*N&A phone list");
  output::kr_pr1(app, "C", "N&A phone list");
  open_countries(app);
  app.tables.select(1);
  table::Table* t = app.tables.current();
  const int tmr = static_cast<int>(app.vars.number("m_pr_tmr", 0));
  const int lns = static_cast<int>(app.vars.number("m_pr_lns", 66));
  HalfPages pages(tmr, lns);
  output::pr_say(app, tmr, 0, half_page_rule(1));
  long progress = 0;
  if (t) {
    for (t->go_top(); !t->eof(); t->skip()) {
      ui::kr_pcnt1(app, progress, 14, 28);
      const names::NaRecord r = names::read_na(*t);
      if (const auto rule = pages.next_entry()) output::pr_say(app, rule->first, 0, half_page_rule(rule->second));
      const auto lines = phone_entry_lines(phone_entry_text(r, calling_code(app, r.field("ccode"))));
      for (size_t i = 0; i < lines.size(); ++i)
        output::pr_say(app, pages.row() + static_cast<int>(i), lines[i].first, lines[i].second);
      // next_entry has already counted the first line, so only the further ones are added.
      pages.advance(static_cast<int>(lines.size()) - 1);
    }
  }
  // 999 means that no entry was placed; the closing rule then goes right below the first.
  output::pr_say(app, pages.row() == 999 ? tmr + 1 : pages.row() + 1, 0, half_page_rule(0));
  ui::kr_close(app, "Ctry");
  app.tables.select(1);
  output::kr_pr2(app);
}

}  // namespace krev::reports
