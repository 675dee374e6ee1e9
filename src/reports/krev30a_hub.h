// The extract hub krev30a, the root of main-menu E: four blocks (N&As, NOTEs, TRANs, P&Rs), each
// with the key of its manager (1, 3, 5, 7) and, when the kind has a current extract whose
// definition exists, the key of its outputs (2, 4, 6, 8) with the definition's count and date.
//
// Each pass closes every table, opens krevrp with its index in work area 2 and brings m_prvx into
// step with the extract tables on disk (sync_current_extracts) before it draws. The outputs of
// a kind run its output menu (output_menus.h) on the kind's extract. Esc, Enter and X
// leave for the main menu.
#pragma once
#include "ui/app.h"

namespace krev::reports {

void krev30a(ui::App& app);

}  // namespace krev::reports
