/*
 * Runs the hub as a loop: a pass redraws the screen from krevrp and m_prvx, waits for one key and
 * acts on it, so whatever a manager or output menu changed appears on the next pass. The same
 * block table drives the drawing and the choice of action.
 */
#include "reports/krev30a_hub.h"

#include <algorithm>

#include "platform/table/table.h"
#include "platform/value/text.h"
#include "reports/definition_manager.h"
#include "reports/extract_defs.h"
#include "reports/output_menus.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/menu.h"
#include "ui/tables.h"

namespace krev::reports {

namespace {

struct Block {
  Kind kind;
  int row;
  char create_key, print_key;
};

// The blocks in screen order (not the slot order).
const Block kBlocks[] = {{Kind::na, 5, '1', '2'},
                         {Kind::notes, 9, '3', '4'},
                         {Kind::tran, 13, '5', '6'},
                         {Kind::pr, 17, '7', '8'}};

constexpr int kCol = 26;  // where the blocks' lines begin

}  // namespace

void krev30a(ui::App& app) {
  ui::ModuleScope scope(app, "krev30a");
  for (;;) {
    app.scr.set_device(screen::Screen::Device::screen);
    ui::kr_close(app);
    ui::kr_clear(app);
    app.vars.set("m_prv_msg", std::string());  // the screen is new: its message is drawn again
    app.tables.select(2);
    // The reference is taken anew on each pass because kr_close has just closed the table that the
    // previous one referred to.
    table::Table& rp = open_definitions(app);
    ui::kr_stit(app, 0, "*Extract/print/write/view/change files");
    sync_current_extracts(app);

    std::string offered;
    for (const Block& b : kBlocks) {
      const KindInfo& k = kind_info(b.kind);
      app.scr.say(b.row, kCol - 2, " " + k.plural + " ", ui::colours::inv(app));
      app.scr.say(b.row + 1, kCol, std::string(1, b.create_key) + "  Create a new extract krev" + k.short_name,
                  ui::colours::nor(app));
      const std::string line = std::string(1, b.print_key) + "  Print/write etc ........ " + k.short_name;
      const std::string id = current_id(app.vars, b.kind);
      const std::string key = k.code + id;
      rp.set_hide_deleted(false);
      // The key found is compared as well as sought, so that only an exact match such as "R1VIC"
      // counts. With hiding off, a definition marked as deleted still offers its outputs.
      const bool has = id != kNoExtract && rp.seek(Value(key)) && rp.current_key() == key;
      if (has) {
        const Definition d = read_definition(rp);
        app.scr.say(b.row + 2, kCol, line, ui::colours::nor(app));
        // The P&R count is one character wider and starts one column earlier, so the counts of all
        // blocks end in the same column.
        if (b.kind == Kind::pr) app.scr.say(b.row + 2, 61, count_text(d.count, 6), ui::colours::nor(app));
        else app.scr.say(b.row + 2, 62, count_text(d.count, 5), ui::colours::nor(app));
        app.scr.say(b.row + 2, 69, "on " + d.dmmy, ui::colours::nor(app));
        offered += b.print_key;
      } else {
        app.scr.say(b.row + 2, kCol, line, ui::colours::hdg(app));
      }
      offered += b.create_key;
    }
    // The keys were gathered in block order with the print key first, "21" for the N&As; sorting
    // puts them in ascending order for the message.
    std::sort(offered.begin(), offered.end());
    std::string msg;
    for (char c : offered) msg += std::string("^") + c + " ";
    ui::krevmsg(app, msg + "  e~Xit");
    const std::string opt = app.vars.text("m_opt");
    if (opt == "X" || opt.empty() || opt == " ") return;
    for (const Block& b : kBlocks) {
      if (opt[0] == b.create_key) {
        run_manager(app, b.kind);
      } else if (opt[0] == b.print_key) {
        const KindInfo& k = kind_info(b.kind);
        app.tables.select(1);
        ui::open_direct(app, k.extract + " index " + k.extract + " alias " + k.short_name, true);
        app.tables.select(2);
        // Puts krevrp on the definition of the current extract, then returns to work area 1, so
        // the output menu starts with the extract selected.
        rp.seek(Value(k.code + current_id(app.vars, b.kind)));
        app.tables.select(1);
        run_output_menu(app, b.kind);
      }
    }
  }
}

}  // namespace krev::reports
