/*
 * Turns the stored string of category names into nine editable parts and back, and runs the
 * settings screen as three forms in a row: user name, categories, look-up option. The category
 * form repeats until its texts pass the check or Esc at the message restores the earlier value.
 */
#include "reference/organisation.h"
#include "platform/value/text.h"

#include "platform/keys/keys.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/fields.h"
#include "ui/menu.h"

namespace krev::reference {

namespace {

}  // namespace

std::array<std::string, 9> category_rests(const std::string& m_cats) {
  std::array<std::string, 9> rests;
  size_t pos = 1;
  for (std::string& rest : rests) {
    if (pos >= m_cats.size()) {
      rest = std::string(13, ' ');
      continue;
    }
    // For "*Aassociate*B*" the first part starts at 1 and its star is at offset 10, so the rest is
    // "associate" and the next slot starts at 12, on the B.
    std::string part = m_cats.substr(pos, 14);
    size_t star = part.find('*');
    size_t end = star == std::string::npos ? part.size() : star;
    // A slot holding only its letter has its star at offset 1 and gives an empty rest; the test
    // also keeps end - 1 from wrapping round when the star comes first.
    rest = fit(end > 1 ? part.substr(1, end - 1) : "", 13);
    pos += star == std::string::npos ? part.size() : star + 1;
  }
  return rests;
}

bool category_rest_valid(const std::string& rest) {
  // Trailing blanks go first, so a field of blanks counts as empty and not as one with a leading
  // blank.
  std::string t = rtrim(rest);
  if (t.empty()) return true;
  return t[0] != ' ' && t.find('*') == std::string::npos && t.find('"') == std::string::npos;
}

std::string build_categories(const std::array<std::string, 9>& rests) {
  std::string s = "*";
  for (size_t i = 0; i < rests.size(); ++i) s += kCategoryLetters[i] + rtrim(rests[i]) + "*";
  return s;
}

std::string category_name(const std::string& m_cats, char letter) {
  // The letter counts only straight after a star, so the same letter inside a name is not taken
  // for a category.
  for (size_t i = 0; i + 1 < m_cats.size(); ++i) {
    if (m_cats[i] != '*' || m_cats[i + 1] != letter) continue;
    size_t end = m_cats.find('*', i + 1);
    return fit(m_cats.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1), 13);
  }
  return std::string(13, ' ');
}

void krev92a(ui::App& app) {
  ui::ModuleScope scope(app, "krev92a");
  const screen::Attr nor = ui::colours::nor(app);
  ui::kr_clear(app);
  ui::kr_stit(app, 0, "User name, CATegory names and Options");

  // The organisation name.
  std::string coy = fit(app.vars.text("m_coy"), 18);
  app.scr.say(3, 5, "Your user name (shown on titles & reports)", nor);
  {
    ui::Form form(app);
    form.text(3, 49, coy, 18).name("m_coy").stays_when_full();
    ui::kr_read(app, form);
  }
  app.vars.set("m_coy", rtrim(coy));

  // The category names.
  app.scr.say(11, 5, "Modify your KREV CATegory names.", nor);
  app.scr.say(12, 5, "Note that their 1st letter is fixed.", nor);
  // Kept as a Value, so that a setting that was undefined can be released again instead of
  // becoming an empty text.
  const Value cats_before = app.vars.get("m_cats");
  std::array<std::string, 9> rests = category_rests(app.vars.text("m_cats"));
  // Twelve characters with the letter and the star make 14, just what category_rests reads for a
  // slot.
  for (std::string& r : rests) r = fit(r, 12);
  for (int n = 0; n < 9; ++n) app.scr.say(11 + n, 45, std::string(1, kCategoryLetters[n]), nor);
  for (;;) {
    ui::Form form(app);
    for (int n = 0; n < 9; ++n) form.text(11 + n, 46, rests[static_cast<size_t>(n)], 12).name("m_cat" + std::to_string(n + 1));
    ui::kr_read(app, form);
    bool wrong = false;
    for (const std::string& r : rests) wrong = wrong || !category_rest_valid(r);
    // Stored before the outcome is acted on, so Esc below has to put the old value back. Another
    // key opens the form again with the texts as typed.
    app.vars.set("m_cats", build_categories(rests));
    if (!wrong) break;
    ui::krevmsg(app, "*Any ^k^e^y to correct errors");
    if (app.kb.last_key() == keys::kEsc) {
      if (cats_before.defined()) app.vars.set("m_cats", cats_before);
      else app.vars.release("m_cats");
      // The screen shows the names kept, not the refused texts, and the message goes.
      rests = category_rests(app.vars.text("m_cats"));
      for (std::string& r : rests) r = fit(r, 12);
      ui::Form kept(app);
      for (int n = 0; n < 9; ++n) kept.text(11 + n, 46, rests[static_cast<size_t>(n)], 12);
      kept.show();
      app.scr.clear_rect(24, 0, 24, app.scr.cols() - 1, nor);
      app.vars.set("m_cmenu", std::string());
      break;
    }
  }

  // The automatic postcode look-up.
  app.scr.say(20, 5, "Should Krev automatically LookUp", nor);
  app.scr.say(21, 5, "town/pcode on add/modify of N&A ?            (Yes/No)", nor);
  std::string lu = app.vars.text("m_pc_lu", "Y");
  lu = fit(lu.empty() ? "Y" : lu, 1);
  {
    ui::Form form(app);
    form.text(21, 45, lu, 1).name("m_pc_lu").capitals().check([&] { return ui::kr_valid(app, lu == "Y" || lu == "N"); });
    ui::kr_read(app, form);
  }
  // Esc can leave the form with another letter in the field; the setting then keeps its earlier
  // value.
  if (lu == "Y" || lu == "N") app.vars.set("m_pc_lu", lu);
  app.field_name.clear();
  ui::kr_clear(app);
}

}  // namespace krev::reference
