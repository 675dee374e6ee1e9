// The four output menus of the extracts: krevrp07 (N&As), krevrp47 (TRANs), krevrp87 (P&Rs) and
// krevnt07 (notes). Each shows the current definition's title, count and date, lists its outputs
// with their report codes and runs the one chosen; a definition whose count is 0 offers nothing
// ("NO RECORDS EXTRACTED"). An output that this version does not have says so on row 24.
//
// The entries are data (output_entries): a later output is added by giving its row a routine.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "reports/extract_defs.h"
#include "ui/app.h"

namespace krev::reports {

struct OutputEntry {
  char key;
  int row;                 // the screen row of its line
  std::string text;        // as the menu shows it, without the key
  std::string code;        // the output code: "REP1", "LAB1", "TXT2" ...
  std::function<void(ui::App&)> run;  // empty: not in this version
};

// The entries of KIND's output menu in screen order.
const std::vector<OutputEntry>& output_entries(Kind kind);

// The menu's line of an entry: key, two blanks, text, and the report code ("NA/" id "/REP1")
// ending at column 67 (the line starts at column 12), or further right when WIDTH asks for it;
// a line too long for WIDTH keeps one blank before its code.
std::string output_line(const OutputEntry& e, const std::string& kind_letters, const std::string& id,
                        size_t width = 56);

// The width of the lines of KIND's menu for definition ID: 56, or more when an entry's text and
// code need it, so that every code of the menu ends in one column.
size_t output_width(Kind kind, const std::string& kind_letters, const std::string& id);

// The definition line: title, " - ", the count (picture 999,999 without leading blanks), " on ",
// the date, centred in 79 columns (unchanged when longer).
std::string definition_line(const std::string& title, long count, const std::string& dmmy);

void krevrp07(ui::App& app);
void krevrp47(ui::App& app);
void krevrp87(ui::App& app);
void krevnt07(ui::App& app);

// The menu of KIND (one of the four above).
void run_output_menu(ui::App& app, Kind kind);

}  // namespace krev::reports
