// The postcode and address look-up lu_pc1 (see krevlu.h): two look-up lists over the N&A
// editor's postcode field, the home country's postcode table and the live N&As as a postcode
// directory of every country.
#include <algorithm>
#include <memory>

#include "names/na_table.h"
#include "platform/keycodes/key_codes.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "reference/krevlu.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/fields.h"
#include "ui/lookup_list.h"
#include "ui/menu.h"
#include "ui/scopes.h"
#include "ui/tables.h"

namespace krev::reference {

using table::Table;

namespace lookup {

// Each line is padded to 30 and joined with addr4 first, so trimming the left end drops the blank
// lines and leaves the highest-numbered filled line in front. With addr4 blank and addr3 "PERTH
// WA", the 30 leading blanks go and "PERTH WA" comes back filled to 30.
std::string locality_line(std::string_view addr1, std::string_view addr2, std::string_view addr3,
                          std::string_view addr4) {
  std::string joined = fill(addr4, 30) + fill(addr3, 30) + fill(addr2, 30) + fill(addr1, 30);
  joined = ltrim(joined);
  return fill(joined.substr(0, std::min<size_t>(30, joined.size())), 30);
}

// Tests the lines in the same order as locality_line, so it names the field that line came from.
// The answer 0 means all four are blank; the <M>od branch then has no field to write to.
int locality_line_number(std::string_view addr1, std::string_view addr2, std::string_view addr3,
                         std::string_view addr4) {
  if (!trim(std::string(addr4)).empty()) return 4;
  if (!trim(std::string(addr3)).empty()) return 3;
  if (!trim(std::string(addr2)).empty()) return 2;
  if (!trim(std::string(addr1)).empty()) return 1;
  return 0;
}

// Splits the name into town and state at its last separator and places the "@" by LAYOUT. "Perth
// WA" with a postcode gives "Perth WA @" for 2, "@ Perth WA" for 3 and "Perth @ WA" otherwise. A
// name without a separator is all town, and a blank or empty postcode leaves the "@" out.
std::string postcode_locality(std::string_view pc_name, std::string_view pc_pcode, int layout) {
  const std::string name = rtrim(std::string(pc_name));
  const bool present = !pc_pcode.empty() && pc_pcode[0] != ' ';
  std::string town = name, state;
  // The last separator, looking from the second-last character back to the second.
  for (int i = static_cast<int>(name.size()) - 2; i >= 1; --i) {
    // The unsigned casts matter: letters in the upper half of the code page would be negative as a
    // signed char and fail the test for lower case.
    const unsigned char c = static_cast<unsigned char>(name[static_cast<size_t>(i)]);
    const unsigned char next = static_cast<unsigned char>(name[static_cast<size_t>(i) + 1]);
    // A character above 96 followed by one below 96 also counts as a separator, which catches a
    // state run on to the town: "PerthWA" splits after the "h" into "Perth" and "WA". The
    // separator itself stays with the town, where rtrim removes it if it is a blank.
    if (c == ' ' || c == ',' || c == '.' || (c > 96 && next < 96)) {
      town = rtrim(name.substr(0, static_cast<size_t>(i) + 1));
      state = rtrim(name.substr(static_cast<size_t>(i) + 1));
      break;
    }
  }
  std::string out;
  switch (layout) {
    case 2:
      out = town + (state.empty() ? "" : " " + state) + (present ? " @" : "");
      break;
    case 3:
      out = (present ? "@ " : "") + town + " " + state;
      break;
    default:
      out = town + (present ? " @ " : " ") + state;
      break;
  }
  return rtrim(out);
}

// Takes the area code, with its closing mark, from the start of a phone line. A "-" within the
// first seven characters wins over a ")", and the first character is skipped: "(09) 123" has its
// ")" at 3 and gives "09)". With no mark, or a mark in first place, the answer is empty.
std::string phone_stub(std::string_view comm1) {
  const std::string first(comm1.substr(0, std::min<size_t>(7, comm1.size())));
  size_t at = first.find('-');
  if (at == std::string::npos) at = first.find(')');
  if (at == std::string::npos || at < 1) return "";
  return std::string(comm1.substr(1, at));
}

}  // namespace lookup

namespace {

// The sequence of the index files fixes the order numbers used below: 1 is krevpca, by name, and 2
// is krevpcn, by postcode. Swapping them here would swap the two columns of the postcode list.
constexpr const char* kPcOpen = "..\\krevpc index ..\\krevpca, ..\\krevpcn alias Pc";
constexpr const char* kPdOpen = "..\\krevpd index ..\\krevpd1, ..\\krevpd2 alias Pd";

// The shrinking seek on T's controlling order: KEY loses its last character until a record is
// found; at one character without a match the table goes to its top. Answers the key's length
// when found (0 when nothing was).
size_t shrink_seek(Table& t, std::string key) {
  // The length returned is a measure of how well the key fits, and lu_pc1 compares two of them to
  // choose an order. An empty key skips the loop and goes to the top like a failed one.
  while (!key.empty()) {
    if (t.seek(Value(key))) return key.size();
    key.pop_back();
  }
  t.go_top();
  return 0;
}

std::string na_locality(const Table& na) {
  return lookup::locality_line(na.get("addr1").text(), na.get("addr2").text(), na.get("addr3").text(),
                               na.get("addr4").text());
}

// The locality key of an N&A as its third index holds it.
std::string locality_key(const Table& na) {
  // The country code is not part of this key, because it is sought in the postcode table's name
  // index, which has no country either. "Perth @ WA" loses its "@" but keeps both blanks around
  // it.
  std::string joined = na.get("addr4").text() + na.get("addr3").text() + na.get("addr2").text() + na.get("addr1").text();
  std::string no_at;
  for (char c : joined)
    if (c != '@') no_at += c;
  no_at = ltrim(no_at);
  return upper(no_at.substr(0, std::min<size_t>(20, no_at.size())));
}

// Closes just the tables this look-up opened itself; those that were open before are not listed
// and stay open. It is declared ahead of the OnExit guards in lu_pc1, so it is destroyed after
// them and the filters are put back while the tables are still open.
struct Opened {
  ui::App& app;
  std::vector<std::string> aliases;
  ~Opened() {
    for (const std::string& a : aliases) app.tables.close(a);
  }
};

}  // namespace

void lu_pc1(ui::App& app) {
  const screen::Attr nor = ui::colours::nor(app), inv = ui::colours::inv(app), hdg = ui::colours::hdg(app),
                     fls = ui::colours::fls(app);
  const int area = app.tables.selected();
  Opened opened{app, {}};
  // Hands back an open table or tries to open it, noting the alias once the opening has succeeded.
  // A failure gives a null pointer instead of ending the look-up: without Pc the N&A list still
  // works.
  auto need = [&](const std::string& alias, const std::string& text) -> Table* {
    if (Table* t = app.tables.find(alias)) return t;
    try {
      app.tables.select(0);
      ui::open_direct(app, text, false);
      opened.aliases.push_back(alias);
      return app.tables.find(alias);
    } catch (const std::exception&) {
      return nullptr;
    }
  };
  Table* na = app.tables.find("Na");
  if (!na) {
    try {
      app.tables.select(0);
      na = &names::open_na_table(app, false);
      opened.aliases.push_back("Na");
    } catch (const std::exception&) {
      // The guard that reselects the caller's area is not set up yet at this point, so this early
      // way out must do it by hand.
      app.tables.select(area);
      ui::kr_pop_m(app, "The N&A table cannot be opened for the postcode look-up.");
      return;
    }
  }
  Table* pc = need("Pc", kPcOpen);
  need("Pd", kPdOpen);
  ui::OnExit select_back([&] { app.tables.select(area); });

  const std::string home = lookup::fill(app.vars.text("m_cpcode"), 2);
  // The setting may be held as a number or as text. Blank text becomes 0, which postcode_locality
  // treats as its default layout.
  const int layout = app.vars.get("m_pclayout").is_number() ? static_cast<int>(app.vars.number("m_pclayout"))
                                                           : std::atoi(trim(app.vars.text("m_pclayout")).c_str());
  // The widths 2, 8 and 6 are those of the parts in the index keys, so the pieces line up when
  // joined. This copy of the country follows <A>ddrs and the final choice, whereas mpcode and
  // mmcode keep their values from entry.
  std::string mccode = lookup::fill(app.vars.text("mccode"), 2);
  const std::string mpcode = lookup::fill(app.vars.text("mpcode"), 8);
  const std::string mmcode = lookup::fill(app.vars.text("mmcode"), 6);

  // 1. Filters, put back however the look-up ends.
  const std::string na_filter = na->filter(), pc_filter = pc ? pc->filter() : std::string();
  const int na_order = na->order();
  const int pc_order = pc ? pc->order() : 0;
  // The tables are looked up again by alias, not through the pointers, so a table no longer open
  // is passed over.
  ui::OnExit filters_back([&] {
    if (Table* t = app.tables.find("Na")) {
      t->set_filter(na_filter);
      t->set_order(na_order);
    }
    if (Table* t = app.tables.find("Pc")) {
      t->set_filter(pc_filter);
      t->set_order(pc_order);
    }
  });
  na->set_filter("aok = \"Y\"");
  if (pc) pc->set_filter("!EMPTY(pc_name)");

  // 2.-4. The N&A list's first position: letters typed into the postcode field find the N&As
  // whose locality begins with them.
  na->set_order(3);
  // The third index has the locality where the second has the postcode: 8 typed characters and 12
  // blanks make up its 20 characters, after which the member code follows. "AU" and "PERTH" may
  // match 7 characters here but just 2 by postcode, so the locality order wins.
  const size_t loc_len = shrink_seek(*na, rtrim(mccode + mpcode + std::string(12, ' ') + mmcode));
  // The record number must be saved now, since the next seek moves the same table.
  const long loc_rec = loc_len > 0 ? na->recno() : 0;
  na->set_order(2);
  const size_t pc_len = shrink_seek(*na, rtrim(mccode + mpcode + mmcode));
  const long pc_rec = pc_len > 0 ? na->recno() : 0;
  // A tie goes to the postcode order, which is already set; the locality order has to match
  // strictly more of its key.
  if (loc_len > pc_len) {
    na->set_order(3);
    na->go_to(static_cast<uint32_t>(loc_rec));
  } else if (pc_rec > 0) {
    na->go_to(static_cast<uint32_t>(pc_rec));
  } else {
    na->go_top();
  }
  // 5. The home country's postcode list first, unless a live N&A has the postcode.
  bool on_pc = false;
  // The N&A must have the whole postcode, filled to 8, to keep its list in front; a partial match
  // such as "600" against "6000" brings up the postcode list.
  if (pc && mccode == home && (na->eof() || lookup::fill(na->get("pcode").text(), 8) != mpcode)) {
    // The postcode table holds the home country alone, so its key has no country code. It is upper
    // case because both of its indexes are. As with the N&As, the longer match picks the order and
    // a tie goes to the postcode.
    const std::string key = upper(rtrim(mpcode));
    pc->set_order(1);
    const size_t name_len = shrink_seek(*pc, key);
    const long name_rec = name_len > 0 ? pc->recno() : 0;
    pc->set_order(2);
    const size_t code_len = shrink_seek(*pc, key);
    const long code_rec = code_len > 0 ? pc->recno() : 0;
    if (name_len > code_len) {
      pc->set_order(1);
      pc->go_to(static_cast<uint32_t>(name_rec));
    } else if (code_rec > 0) {
      pc->go_to(static_cast<uint32_t>(code_rec));
    } else {
      pc->go_top();
    }
    on_pc = true;
  }
  // Settled once from the country at entry, so copying an address from another country does not
  // change what the arrows do. It also covers a missing postcode table: while it is true, nothing
  // below turns to pc_list, which may be null.
  const bool foreign = mccode != home || !pc;
  long stub_rec = na->eof() ? 0 : na->recno();  // the N&A the list stands on, for the phone stub

  auto image = app.scr.save_image();
  ui::OnExit put_back([&] {
    if (image) app.scr.restore_image(image);
  });
  app.scr.clear_rect(0, 0, 0, app.scr.cols() - 1, nor);
  app.scr.clear_rect(0, 55, 8, app.scr.cols() - 1, nor);

  const ui::LookupShape na_shape{0, 38, 6, 79, 5, 1, true};
  const ui::LookupShape pc_shape{0, 38, 6, 72, 5, 1, true};
  // The inverse column shows which order is in force: pcode for order 2, locality for order 3. The
  // highlighted row is also left in ghll.
  auto draw_na = [&](int row, bool hl, bool last) {
    const char f = last ? '_' : ' ';
    const bool by_loc = na->order() == 3;
    app.scr.say(row, 39, std::string(1, f), nor);
    app.scr.say(row, 40, lookup::fill(na->get("ccode").text(), 3, f), hl ? inv : nor);
    app.scr.say(row, 43, lookup::fill(na->get("pcode").text(), 9, f), hl && !by_loc ? inv : nor);
    app.scr.say(row, 52, lookup::fill(na->get("mcode").text(), 7, f), nor);
    app.scr.say(row, 59, lookup::fill(na_locality(*na).substr(0, 20), 20, f), hl && by_loc ? inv : nor);
    if (hl) app.vars.set("ghll", static_cast<double>(row));
  };
  auto draw_pc = [&](int row, bool hl, bool last) {
    const char f = last ? '_' : ' ';
    const bool by_name = pc->order() == 1;
    app.scr.say(row, 39, std::string(1, f), nor);
    app.scr.say(row, 40, lookup::fill(home, 3, f), nor);
    app.scr.say(row, 43, lookup::fill(pc->get("pc_pcode").text(), 9, f), hl && !by_name ? inv : nor);
    app.scr.say(row, 52, lookup::fill(pc->get("pc_name").text(), 20, f), hl && by_name ? inv : nor);
    if (hl) app.vars.set("ghll", static_cast<double>(row));
  };
  // The lists and this function share each table's one record position, so go_current is called
  // before fields of the highlighted record are read.
  ui::LookupList na_list(app, *na, na_shape, draw_na);
  std::unique_ptr<ui::LookupList> pc_list;
  if (pc) pc_list = std::make_unique<ui::LookupList>(app, *pc, pc_shape, draw_pc);

  auto frame = [&] {
    if (on_pc) {
      // The postcode box ends at column 72 and the N&A box at 79; without this the right end of
      // the wider box would stay on the screen.
      app.scr.clear_rect(0, 73, 6, 79, nor);
      ui::draw_lookup_box(app, pc_shape, {{40, "cc"}, {43, "pcode"}, {52, "addr4-ex-PCODE-file"}});
      app.scr.say(0, 61, "PCODE", fls);
      pc_list->redraw();
    } else {
      ui::draw_lookup_box(app, na_shape, {{40, "cc"}, {43, "pcode"}, {52, "mcode"}, {59, "addr4-ex-N&A-file"}});
      app.scr.say(0, 68, "N&A", fls);
      na_list.redraw();
    }
  };
  frame();

  auto show_buffer = [&](bool lines) {
    ui::show_field(app, "mccode", nor);
    ui::show_field(app, "mpcode", inv);
    if (lines)
      for (const char* v : {"maddr1", "maddr2", "maddr3", "maddr4"}) ui::show_field(app, v, nor);
    else
      ui::show_field(app, "maddr4", nor);
    ui::show_field(app, "mpdiv", nor);
    ui::show_field(app, "mcname", nor);
  };

  std::string k;
  const std::string esc(1, static_cast<char>(keys::kEsc));
  for (;;) {
    std::string menu = ui::lookup_arrows_menu() + " " + ui::lookup_page_menu() + " <F>ind";
    std::string keyset = ui::lookup_move_keys() + ui::lookup_side_keys() + "FX" + ui::glyph::kF2;
    bool mod_offered = false;
    // <M>od is offered for members other than the one in the buffer, so the record behind the
    // buffer is not rewritten from here. The menu shows it in plain letters when its key is off.
    if (!on_pc) {
      na_list.go_current();
      mod_offered = !na_list.empty() && lookup::fill(na->get("mcode").text(), 6) != mmcode;
      menu += mod_offered ? " <A>ddrs <C>omms <M>od" : " <A>ddrs <C>omms mod";
      keyset += mod_offered ? "ACM" : "AC";
    }
    menu += " e<X>it";
    ui::draw_lookup_menu(app, on_pc ? pc_shape : na_shape, menu, 1);
    k = ui::kr_ink(app, keyset, "0");
    const int c = static_cast<unsigned char>(k[0]);
    if (k[0] == ui::glyph::kF2) continue;
    if (c == keys::kEnter || c == keys::kEsc || k == "X") break;
    if (on_pc ? pc_list->move(c) : na_list.move(c)) {
      if (!on_pc) stub_rec = na_list.current();
      continue;
    }
    // Right goes from postcode order to name or locality order, and from there across to the other
    // list; Left goes the opposite way and crosses over from postcode order. The place is carried
    // across by seeking the highlighted record's key in the other table.
    if (c == keys::kLeft || c == keys::kRight) {
      const bool right = c == keys::kRight;
      if (on_pc) {
        pc_list->go_current();
        const bool by_name = pc->order() == 1;
        if (right && !by_name) {
          pc->set_order(1);
          pc_list->redraw();
        } else if (!right && by_name) {
          pc->set_order(2);
          pc_list->redraw();
        } else {
          // To the N&A list: by postcode at the home country and the postcode, or by locality at
          // the home country and the name.
          const std::string key = by_name ? home + upper(rtrim(pc->get("pc_name").text()))
                                          : home + rtrim(pc->get("pc_pcode").text());
          na->set_order(by_name ? 3 : 2);
          shrink_seek(*na, key);
          on_pc = false;
          frame();
          stub_rec = na_list.current();
        }
      } else {
        na_list.go_current();
        const bool by_loc = na->order() == 3;
        // Away from the home country there is no postcode list to cross to, so either arrow just
        // toggles the two N&A orders.
        if (foreign || (right && !by_loc) || (!right && by_loc)) {
          na->set_order(by_loc ? 2 : 3);
          na_list.redraw();
        } else {
          // To the postcode list: by postcode at the N&A's postcode, or by name at its locality.
          const std::string key = by_loc ? locality_key(*na) : upper(rtrim(na->get("pcode").text()));
          pc->set_order(by_loc ? 1 : 2);
          shrink_seek(*pc, key);
          on_pc = true;
          frame();
        }
      }
      continue;
    }
    if (k == "F") {
      ui::Form form(app);
      // The form edits a copy of the country, so finding in another country leaves the buffer's
      // own code alone.
      std::string cc = mccode, text;
      const int row = 6;
      if (on_pc && pc->order() == 1) {
        text = std::string(20, ' ');
        app.scr.say(row, 40, std::string(5, '\xDC') + "find" + '\x1A', hdg);
        form.text(row, 52, text, 20).capitals();
      } else if (on_pc) {
        text = std::string(8, ' ');
        form.text(row, 43, text, 8).capitals();
        app.scr.say(row, 51, std::string(1, '\x1B') + "find", hdg);
      } else if (na->order() == 3) {
        text = std::string(20, ' ');
        form.text(row, 40, cc, 2).capitals();
        app.scr.say(row, 43, std::string(1, '\x1B') + "find" + '\x1A', hdg);
        form.text(row, 59, text, 20).capitals();
      } else {
        text = std::string(8, ' ');
        form.text(row, 40, cc, 2).capitals();
        form.text(row, 43, text, 8).capitals();
        app.scr.say(row, 51, std::string(1, '\x1B') + "find", hdg);
      }
      if (ui::kr_read(app, form) != ui::ReadEnd::escape) {
        std::string key;
        // Each key copies the layout of the order in force. By postcode the country is filled to 2
        // and the postcode to 8, and the trailing blanks are then cut so that a short entry such
        // as "60" matches as a beginning.
        if (on_pc) key = rtrim(text);
        else if (na->order() == 3) key = lookup::fill(ltrim(cc), 2) + ltrim(text);
        else key = lookup::fill(ltrim(cc), 2) + lookup::fill(ltrim(text), 8);
        shrink_seek(on_pc ? *pc : *na, rtrim(key));
        if (!on_pc) stub_rec = na->eof() ? 0 : na->recno();
      } else if (on_pc) {
        pc_list->go_current();
      } else {
        na_list.go_current();
      }
      frame();
      continue;
    }
    if (on_pc || na_list.empty()) continue;
    na_list.go_current();
    if (k == "A") {
      // The other member's address lines at the bottom of the buffer, its name above them.
      std::vector<std::string> lines;
      // Read from addr4 upwards and stored from maddr4 upwards, so blank lines close up. Two
      // filled lines go to maddr3 and maddr4, the name to maddr2, and maddr1 keeps what it had.
      // With four filled lines slot ends at 0 and the name is left out.
      for (const char* f : {"addr4", "addr3", "addr2", "addr1"}) {
        const std::string line = na->get(f).text();
        if (!trim(line).empty()) lines.push_back(lookup::fill(line, 30));
      }
      int slot = 4;
      for (const std::string& line : lines) app.vars.set("maddr" + std::to_string(slot--), line);
      if (slot >= 1) app.vars.set("maddr" + std::to_string(slot), lookup::fill(na->get("name").text(), 30));
      mccode = lookup::fill(na->get("ccode").text(), 2);
      app.vars.set("mccode", mccode);
      app.vars.set("mpcode", lookup::fill(na->get("pcode").text(), 8));
      app.vars.set("mpdiv", lookup::fill(na->get("pdiv").text(), 4));
      app.vars.set("mcname", lookup::country_name(app, mccode));
      na_list.go_current();
      show_buffer(true);
    } else if (k == "C") {
      for (int i = 1; i <= 7; ++i) {
        const std::string n = std::to_string(i);
        app.vars.set("mcomm" + n, lookup::fill(na->get("comm" + n).text(), 50));
        ui::show_field(app, "mcomm" + n, nor);
      }
    } else if (k == "M" && mod_offered) {
      // The other member's locality line, corrected in place: the very line it comes from.
      const int line_no = lookup::locality_line_number(na->get("addr1").text(), na->get("addr2").text(),
                                                       na->get("addr3").text(), na->get("addr4").text());
      const std::string field = "addr" + std::to_string(line_no);
      std::string text = line_no > 0 ? lookup::fill(ltrim(na->get(field).text()), 30) : std::string(30, ' ');
      const auto ats = std::count(text.begin(), text.end(), '@');
      const int row = na_list.highlight_row();
      ui::Form form(app);
      // The entry holds all 30 characters of the line but scrolls within the 20 columns of the
      // list.
      form.text(row, 59, text, 30).picture("@S20");
      const bool typed = ui::kr_read(app, form) != ui::ReadEnd::escape;
      if (typed && line_no > 0) {
        // The edit must keep the number of "@" marks: turning "PERTH @ WA" into "PERTH WA" rings
        // the bell and writes nothing. A valid change stamps hit_yymd in the same replace.
        if (std::count(text.begin(), text.end(), '@') == ats) {
          na->replace({{field, Value(lookup::fill(ltrim(text), 30))}, {"hit_yymd", Value(app.vars.text("m_yymd"))}});
        } else {
          ui::ring_bell(app);
        }
      }
      na_list.redraw_current();
    }
  }

  // Leaving.
  const bool accepted = k != esc;
  std::string locality;
  bool chosen = false;
  if (accepted) {
    if (on_pc && !pc_list->empty()) {
      pc_list->go_current();
      mccode = home;
      app.vars.set("mccode", home);
      app.vars.set("mpcode", lookup::fill(pc->get("pc_pcode").text(), 8));
      locality = lookup::postcode_locality(pc->get("pc_name").text(), pc->get("pc_pcode").text(), layout);
      chosen = true;
    } else if (!on_pc && !na_list.empty()) {
      na_list.go_current();
      mccode = lookup::fill(na->get("ccode").text(), 2);
      app.vars.set("mccode", mccode);
      app.vars.set("mpcode", lookup::fill(na->get("pcode").text(), 8));
      locality = rtrim(na_locality(*na));
      chosen = true;
    }
  }
  std::string stub_line;
  // This is the last N&A the list stood on, even when the choice came from the postcode list. The
  // move comes after the locality has been copied, because it shifts the record the choice was
  // read from.
  if (stub_rec > 0) {
    na->go_to(static_cast<uint32_t>(stub_rec));
    stub_line = na->get("comm1").text();
  }
  // The screen goes back before the fields are shown, or the old image would cover the new values.
  // Resetting the image keeps the exit guard from restoring it a second time.
  app.scr.restore_image(image);
  image.reset();
  if (!chosen) return;
  app.vars.set("maddr4", lookup::fill(locality, 30));
  app.vars.set("mpdiv", lookup::postal_division(app, app.vars.text("mccode"), app.vars.text("mpcode")));
  app.vars.set("mcname", lookup::country_name(app, app.vars.text("mccode")));
  app.vars.set("lset_cc", app.vars.text("mccode"));
  app.vars.set("lset_pc", app.vars.text("mpcode"));
  show_buffer(false);
  // A phone line already filled in is left alone. The blank put in front takes the place of the
  // first character that phone_stub skipped.
  if (trim(app.vars.text("mcomm1")).empty()) {
    const std::string stub = lookup::phone_stub(stub_line);
    if (!stub.empty()) {
      app.vars.set("mcomm1", lookup::fill(" " + stub, 50));
      ui::show_field(app, "mcomm1", nor);
    }
  }
}

}  // namespace krev::reference
