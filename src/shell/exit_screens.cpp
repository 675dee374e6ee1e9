/*
 * Draws the reminder to make backups and the farewell screens, and then ends the program. Both
 * kr_150 and kr_200 take the day from the working date m_yymd, not from the clock, and compare it
 * as two-character text. The way out runs from exit_screens() through kr_200 to the orderly quit.
 */
#include "shell/exit_screens.h"

#include <random>

#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/menu.h"
#include "ui/quit.h"

namespace krev::shell {

namespace {

// The day of the month of m_yymd: its last two characters.
std::string day_of_month(const ui::App& app) {
  // The variable may hold a date or a text, and both are brought to the form yyyymmdd: 20140315
  // gives "15". A text shorter than two characters comes back whole and so matches none of the
  // days tested.
  const Value& v = app.vars.get("m_yymd");
  std::string ymd = v.is_date() ? v.date().yyyymmdd() : app.vars.text("m_yymd");
  return ymd.size() >= 2 ? ymd.substr(ymd.size() - 2) : ymd;
}

std::string trim_right(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Draws TEXT again over itself, highlighted, where it stands in LINE drawn at (ROW, COL).
void highlight(ui::App& app, int row, int col, const std::string& line, const std::string& text) {
  // Only the first occurrence is drawn again. In the row 5 line BACKUP starts at offset 7, so with
  // COL 10 it lands on column 17. A text that is not in the line draws nothing.
  size_t at = line.find(text);
  if (at != std::string::npos) app.scr.say(row, col + static_cast<int>(at), text, ui::colours::inv(app));
}

// The menu line " <Any key>" waiting at most SECONDS ("0": no limit).
void any_key(ui::App& app, const std::string& seconds) { ui::kr_mnu(app, 24, 0, "", seconds, " <Any key>", 0); }

}  // namespace

const std::vector<std::string>& maxims() {
  static const std::vector<std::string> m = {
      "A kind word to a tired volunteer is worth more than a perfect report.",
      "Records are not put right in a day: patience, one member at a time.",
      "When the computer fails, keep calm, make a cup of tea, then try again.",
      "A backup kept in the same building burns with the same building.",
      "Keep going: every tidy address is one less letter returned to sender.",
      "Be gentle with the new helper; you too once deleted the wrong file.",
      "The machine is never in a hurry, so neither need you be.",
      "Take a copy home tonight: a backup off the premises is a backup indeed.",
      "Slow and steady keeps the membership in order.",
      "A blank screen is no disaster when yesterday's backup is safe elsewhere.",
      "Thank those who pay on time, and be patient with those who do not.",
      "Little by little, week by week, the work gets done.",
  };
  return m;
}

void kr_150(ui::App& app) {
  ui::ModuleScope scope(app, "kr_150");
  const std::string day = day_of_month(app);
  // The leading zero matters, since the comparison is between texts.
  if (day != "02" && day != "15") return;
  const screen::Attr nor = ui::colours::nor(app);
  app.scr.say(3, 9, "      A T    T H E    A B S O L U T E    M I N I M U M       ", ui::colours::inv(app));
  struct Line {
    int row;
    const char* text;
  };
  const Line lines[] = {
      {5, "Please BACKUP each active Krev folder AT LEAST WEEKLY."},
      {7, "Label and cycle 4 or more (sets) of disks/tapes per folder."},
      {9, "eg. If you have an active folder MYCOY and it uses 2 disks"},
      {10, "per backup then you'll need 8 disks (minimum) labelled"},
      {11, "           Krev MYCOY backup 15oct97, 1/2   "},
      {12, "           Krev MYCOY backup 15oct97, 2/2   "},
      {14, "STORE backups in a safe, cool place - some must be OFF-SITE."},
      {16, "It is your responsibility to use, monitor,and police the"},
      {17, "best backup/restore procedures for your site - be warned."},
  };
  for (const Line& l : lines) app.scr.say(l.row, 10, l.text, nor);
  highlight(app, 5, 10, lines[0].text, "BACKUP");
  highlight(app, 5, 10, lines[0].text, "AT LEAST WEEKLY");
  // Index 6 is the row 14 line; adding or removing a line above it in the table means changing
  // this index too.
  highlight(app, 14, 10, lines[6].text, "STORE");
  highlight(app, 14, 10, lines[6].text, "OFF-SITE");
  any_key(app, "0");
}

void draw_maxim(ui::App& app, const std::string& maxim) {
  const std::string m = trim_right(maxim);
  const int len = static_cast<int>(m.size());
  // With 74 characters the text starts at column 3, the clearing spans columns 0 to 79 and the
  // frame 1 to 78. One character more would start the clearing at column -1, hence the limit on
  // the maxims.
  const int col = (80 - len) / 2;
  ui::kr_clrto(app, 8, col - 3, 10, col + len - 1 + 3);
  ui::kr_box(app, 8, col - 2, 10, col + len + 1);
  app.scr.say(9, col, m, ui::colours::nor(app));
}

void kr_200(ui::App& app) {
  ui::ModuleScope scope(app, "kr_200");
  const std::string day = day_of_month(app);
  if (day == "03" || day == "18") {
    ui::kr_clear(app);
    ui::kr_box(app, 7, 35, 16, 44, "", ui::colours::nor(app));
    const char* words[] = {"HAVE", "YOU", "BACKED", "UP", "THIS", "WEEK?"};
    for (int i = 0; i < 6; ++i) app.scr.say(9 + i, 37, words[i], ui::colours::nor(app));
    any_key(app, "10");
  }
  ui::kr_clear(app);
  // Both bounds of the distribution are included, so the upper one is size() - 1, which needs a
  // list that is not empty.
  std::uniform_int_distribution<size_t> pick(0, maxims().size() - 1);
  draw_maxim(app, maxims()[pick(app.rng)]);
  any_key(app, "15");
}

void exit_screens(ui::App& app) {
  kr_200(app);
  ui::kr_qt(app, "");
}

}  // namespace krev::shell
