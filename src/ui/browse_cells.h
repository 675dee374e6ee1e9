// The cells of the browse: what a value shows in a cell, how a cell's text is fitted to its
// column, and what the user may type into a cell and what the typed text stands for.
//
// Contract: pure functions of a value, a table field's description and a picture; no screen,
// no table. A field cell shows numbers with the field's decimals, dates as mm/dd/yyyy (blank
// dates as blanks), logicals as T or F, texts as they are; a computed column's number shows as
// a whole number or with two decimals. Memo cells are drawn by the window.
#pragma once
#include <optional>
#include <string>

#include "platform/table/table.h"
#include "platform/value/value.h"

namespace krev::ui::browsing {

// What V shows in a cell of the field F (of a computed column when F is null).
std::string show_value(const Value& v, const table::Field* f);

// The text of a cell fitted to WIDTH: numbers (TYPE N) right-aligned, too wide ones as stars;
// other texts cut or padded with blanks.
std::string fit(const std::string& s, char type, int width);

// The number of characters the user edits in a cell of the field F.
int edit_width(const table::Field& f);

// The value that the edited TEXT stands for in the field F, or nullopt when it is none (a
// number that is no number or does not fit, an impossible date, a logical other than T, F, Y, N).
std::optional<Value> parse_edit(const std::string& text, const table::Field& f);

// The character stored for CH typed at a position with picture letter P (0: none) into a
// field of TYPE, or 0 when it is refused. The picture rules come first; where the picture says
// nothing the field's type decides (digits, sign, point and blank for numbers, digits, slash
// and blank for dates, T/F/Y/N as capitals for logicals).
char accepts(char p, char type, char ch);

}  // namespace krev::ui::browsing
