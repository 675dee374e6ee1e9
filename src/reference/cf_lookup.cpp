// The centre-and-flag look-up lu_cf1 (see krevlu.h).
#include "names/flags.h"
#include "platform/keycodes/key_codes.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "reference/krevlu.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/lookup_list.h"
#include "ui/menu.h"
#include "ui/scopes.h"
#include "ui/tables.h"

namespace krev::reference {

using table::Table;

namespace {

// Set by the calling field: centre chooses a code for mcen, flags edits the list in mflags, and
// sub hands one code back through a function key.
enum class Mode { centre, flags, sub };

// Every occurrence of FIND in TEXT replaced by REPL.
std::string replace_all(std::string text, const std::string& find, const std::string& repl) {
  // An empty FIND would match at every position and the loop would never end.
  if (find.empty()) return text;
  // The search goes on behind the inserted text. Replacing ":B:" by ":" in ":A:B:C:" gives
  // ":A:C:", so the neighbours keep one colon between them.
  for (size_t at = text.find(find); at != std::string::npos; at = text.find(find, at + repl.size()))
    text.replace(at, find.size(), repl);
  return text;
}

// The flags text padded to 30, blank when nothing but a colon is left.
std::string flags_field(const std::string& text) {
  std::string t = rtrim(text);
  // Taking the only code out of ":A:" leaves ":", which stands for no flags.
  if (t == ":") t.clear();
  return lookup::fill(t, names::kFlagsWidth);
}

// The letters of the selection's starred group (between the first ":*" and the next ":").
std::string starred_letters(const std::string& sel) {
  // In ":A:*BC:" the group starts at 2, its letters at 4 and the next colon is at 6, giving "BC";
  // without a closing colon the rest of the text is taken.
  size_t at = sel.find(":*");
  if (at == std::string::npos) return "";
  size_t end = sel.find(':', at + 2);
  return sel.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2);
}

// The codes of a flags text, the starred ones as "*" and the letter.
std::vector<std::string> codes_of(const std::string& flags) {
  // ":A:12:*BC:" gives A, 12, *B and *C. Empty codes, as between the colons of "::", are passed
  // over.
  std::vector<std::string> out;
  std::string cur;
  bool star = false;
  for (char ch : flags) {
    if (ch == ':' || ch == ' ') {
      if (!cur.empty() && !star) out.push_back(cur);
      cur.clear();
      star = false;
    } else if (ch == '*' && cur.empty()) {
      // A star counts only at the start of a code and holds until the next colon or blank, so each
      // character after it is a code of its own.
      star = true;
    } else if (star) {
      out.push_back(std::string("*") + ch);
    } else {
      cur += ch;
    }
  }
  if (!cur.empty() && !star) out.push_back(cur);
  return out;
}

// Whether FLAGS holds the code C (a starred code "*B" by its letter in the starred group).
bool holds_code(const std::string& flags, const std::string& c) {
  if (c.size() == 2 && c[0] == '*') return starred_letters(flags).find(c[1]) != std::string::npos;
  // The colons on both sides keep A from being found inside ":AB:".
  return flags.find(":" + c + ":") != std::string::npos;
}

}  // namespace

void lu_cf1(ui::App& app) {
  const std::string f = lookup::field(app);
  const Mode mode = f == "MCEN" ? Mode::centre : f == "MFLAGS" ? Mode::flags : Mode::sub;
  const screen::Attr nor = ui::colours::nor(app), inv = ui::colours::inv(app), hdg = ui::colours::hdg(app);

  auto image = app.scr.save_image();
  // Puts the screen back on the early returns and on exceptions, until image is reset further
  // down.
  ui::OnExit put_back([&] {
    if (image) app.scr.restore_image(image);
  });
  std::string centre, selection;
  if (mode != Mode::sub) {
    // The trimmed and padded values are stored before the user chooses, so they stay even after
    // Esc.
    centre = lookup::fill(ltrim(app.vars.text("mcen")), 3);
    app.vars.set("mcen", centre);
    app.vars.set("mflags", lookup::fill(ltrim(app.vars.text("mflags")), names::kFlagsWidth));
    app.scr.clear_rect(2, 15, 22, app.scr.cols() - 1, nor);
    app.scr.clear_rect(22, 50, 29, app.scr.cols() - 1, nor);
    if (mode == Mode::flags) ui::show_field(app, "mcen", nor);
    else ui::show_field(app, "mflags", nor);
    selection = app.vars.text(mode == Mode::flags ? "mflags" : "mcen");
  } else {
    app.scr.clear_rect(2, 14, 19, 80, nor);
  }
  const std::string centre_code = trim(centre);

  // Noted before the open, which may select another area; the failure path and the exit handler
  // both return to it.
  const int area = app.tables.selected();
  try {
    lookup::use_shared(app, "Cf", "krevcf index krevcf alias Cf");
  } catch (const std::exception&) {
    app.tables.select(area);
    ui::kr_pop_m(app, "The centre and flag codes (krevcf) cannot be opened in this folder.");
    return;
  }
  Table& t = *app.tables.current();
  // Cf is found again by its alias, so nothing is touched if it is no longer open. The filter has
  // to go, or a later user of Cf would see only part of the table.
  ui::OnExit back([&] {
    if (Table* c = app.tables.find("Cf")) c->set_filter("");
    app.tables.select(area);
  });
  // Rows with an empty code or one starting with "--" are left out; centre mode also leaves out
  // starred codes.
  std::string filter = "!EMPTY(cen_flg) .and. LEFT(cen_flg, 2) # \"--\"";
  if (mode == Mode::centre) filter += " .and. !(\"*\" $ cen_flg)";
  t.set_order(1);
  t.set_filter(filter);

  // The first position.
  std::string key;
  // Search keys are three characters with the code at the right. In flags mode the first code of
  // the selection is used: ":12:A:" gives " 12" and ":*BC:" gives " *B".
  if (mode == Mode::centre) {
    key = pad_left(centre_code, 3);
  } else if (mode == Mode::flags) {
    const std::string sel = trim(selection);
    if (sel.size() > 1 && sel[1] == '*') {
      if (sel.size() > 2 && sel[2] != ':') key = std::string(" *") + sel[2];
    } else if (sel.size() > 1) {
      size_t end = sel.find(':', 1);
      key = pad_left(sel.substr(1, end == std::string::npos ? std::string::npos : end - 1), 3);
    }
  }
  if (key.empty()) t.go_top();
  else ui::krevseek(app, key);
  // A search can end past the last row; the list then starts at the top.
  if (t.eof()) t.go_top();

  const ui::LookupShape shape = mode == Mode::sub ? ui::LookupShape{1, 16, 19, 70, 17, 1, true}
                                                  : ui::LookupShape{2, 16, 20, 70, 17, 1, true};
  auto description = [&] {
    std::string d = rtrim(t.get("cf_ln1").text());
    const std::string l2 = rtrim(t.get("cf_ln2").text());
    if (!trim(l2).empty()) d += ", " + l2;
    return d;
  };
  // The last row is filled with underscores instead of blanks. The three pieces cover columns 17
  // to 69, since 23 + 47 - 1 = 69, and ghll takes the screen row of the highlight.
  auto draw = [&](int row, bool hl, bool last) {
    const char fill = last ? '_' : ' ';
    const screen::Attr a = hl ? inv : nor;
    app.scr.say(row, 17, std::string(1, fill), a);
    app.scr.say(row, 18, lookup::fill(t.get("cen_flg").text(), 5, fill), a);
    app.scr.say(row, 23, lookup::fill(description(), 47, fill), a);
    if (hl) app.vars.set("ghll", static_cast<double>(row));
  };
  ui::LookupList list(app, t, shape, draw);
  ui::draw_lookup_box(app, shape, {{18, mode == Mode::centre ? "cen" : "flag"}, {23, "Description"}});
  list.redraw();

  const int message_row = shape.bottom + 1;
  std::string k;
  for (;;) {
    // What the highlighted code offers.
    list.go_current();
    // An empty list has no row to read, so the code is empty as well.
    const std::string stored = list.empty() ? std::string() : lookup::fill(t.get("cen_flg").text(), 3);
    const std::string code = trim(stored);
    const std::string between = ":" + code + ":";
    const bool starred = code.size() == 2 && code[0] == '*';
    char extra = 0;
    // At most one of U and S is offered, and only that one enters the keyset, so neither key comes
    // back outside flags mode. A starred code needs the look into its group, because ":*C:" is not
    // found in ":*BC:". A code equal to the centre code is not offered for selection.
    if (mode == Mode::flags && !list.empty()) {
      const std::string letters = starred_letters(selection);
      if (selection.find(between) != std::string::npos ||
          (starred && letters.find(code[1]) != std::string::npos))
        extra = 'U';
      else if (code != centre_code)
        extra = 'S';
    }
    std::string menu = ui::lookup_updown_menu() + " " + ui::lookup_page_menu();
    if (extra == 'U') menu += " <U>nselect";
    if (extra == 'S') menu += " <S>elect";
    menu += " e<X>it";
    ui::draw_lookup_menu(app, shape, menu);
    std::string keyset = ui::lookup_move_keys() + "X" + ui::glyph::kF2;
    if (extra) keyset += extra;
    k = ui::kr_ink(app, keyset, "0");
    // A message about missing room stays until the next key, then goes.
    app.scr.clear_rect(message_row, 17, message_row, 69, nor);
    // Read through unsigned char, so codes above 127 do not turn negative where char is signed.
    const int c = static_cast<unsigned char>(k[0]);
    if (k[0] == ui::glyph::kF2) continue;
    // k keeps the key that ended the loop; below it decides between accepting and dropping.
    if (c == keys::kEnter || c == keys::kEsc || k == "X") break;
    if (list.move(c)) continue;
    if (k == "S") {
      // ":A:" and ":B:" join to ":A::B:"; krevfl05 turns this into the text that selection keeps.
      const std::string before = rtrim(selection) + between;
      std::string next = names::krevfl05(before, centre_code);
      // The normaliser leaves out what finds no room in 30 characters: say what, instead of
      // doing nothing silently.
      std::string left_out;
      for (const std::string& c : codes_of(before))
        if (!holds_code(next, c)) left_out += ":" + c + ":";
      if (!left_out.empty()) {
        ui::ring_bell(app);
        app.scr.say(message_row, 17, lookup::fill("No room in the flags (30 characters): " + left_out + " left out.", 53),
                    ui::colours::fls(app));
      }
      selection = next;
    } else if (k == "U") {
      if (!starred) {
        selection = flags_field(replace_all(selection, between, ":"));
      } else {
        // The letter is taken out of its group and the group put at the end. For *B in
        // ":A:*BC:12:", rest is ":A:12:" and letters becomes "C", so krevfl05 gets ":A:12::*C:".
        // When no letter is left, the group goes altogether.
        std::string letters = starred_letters(selection);
        size_t at = selection.find(":*");
        size_t end = selection.find(':', at + 2);
        std::string rest = selection.substr(0, at + 1) +
                           (end == std::string::npos ? std::string() : selection.substr(end + 1));
        letters.erase(letters.find(code[1]), 1);
        std::string text = rtrim(rest);
        if (text == ":") text.clear();
        if (!letters.empty()) text += ":*" + letters + ":";
        selection = names::krevfl05(text, centre_code);
      }
    }
    // Shows the working copy; mflags is set only after the loop, so Esc drops these choices.
    if (k == "S" || k == "U") ui::show_field_text(app, "mflags", selection, inv);
  }

  list.go_current();
  const bool accepted = k != std::string(1, static_cast<char>(keys::kEsc)) && !list.empty();
  const std::string chosen = list.empty() ? std::string() : trim(t.get("cen_flg").text());
  app.scr.restore_image(image);
  // Without the reset, put_back would restore the image again on return and wipe out the fields
  // shown below.
  image.reset();
  if (!accepted) {
    // Not accepted means Esc or an empty list. With an empty list sub has no code to hand back and
    // returns, while the other two modes go on.
    if (mode != Mode::sub && k != std::string(1, static_cast<char>(keys::kEsc))) {
      // Nothing to choose from: the flags still lose the centre code, as on any other accept.
    } else {
      return;
    }
  }
  switch (mode) {
    case Mode::centre:
      // An empty list gets here without a code; mcen then keeps its value.
      if (accepted) app.vars.set("mcen", lookup::fill(chosen, 3));
      break;
    case Mode::flags: {
      // The centre code is not kept among the flags: ":A:B:" with centre B becomes ":A:".
      std::string s = replace_all(selection, ":" + centre_code + ":", ":");
      // An empty centre code would make the search text "::", so the selection is taken unchanged.
      if (centre_code.empty()) s = selection;
      app.vars.set("mflags", flags_field(s));
      break;
    }
    case Mode::sub:
      // The code goes back as text on function key 3 with a colon before it, such as ":A". No
      // variable is set for it and no field needs showing, hence the return.
      app.kb.program_function_key(3, ":" + chosen);
      return;
  }
  ui::show_field(app, "mcen", inv);
  ui::show_field(app, "mflags", inv);
  (void)hdg;
}

}  // namespace krev::reference
