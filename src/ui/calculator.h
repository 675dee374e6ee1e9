// The calculator: a small adding machine over any large screen. The user types numbers and
// operators and sees a paper tape of the last seven entries and results; the result can be
// handed back to the caller. The tape and the result are kept in the file Kr_calc.mem of the
// current folder, so each data folder's calculator opens where it was left.
#pragma once
#include <array>
#include <filesystem>
#include <string>

#include "ui/app.h"

namespace krev::ui {

// The number an empty tape slot holds (it is not shown), and the bounds of every result.
inline constexpr double kEmptyTapeSlot = -999999999.99;
inline constexpr double kLargestResult = 999999999.99;

// One line of the tape: a number with two decimals and the operator with which it entered the
// result, or "=" for a result line. An empty slot holds kEmptyTapeSlot and a blank sign.
struct TapeSlot {
  double number = kEmptyTapeSlot;
  char sign = ' ';
  bool empty() const { return sign == ' '; }
  bool operator==(const TapeSlot&) const = default;
};

// The state of a calculation and what each key does to it. Numbers are kept with two decimals
// and within -kLargestResult to kLargestResult; nothing else is ever stored.
class Calculation {
 public:
  std::array<TapeSlot, 7> tape{};  // tape[0] is slot 1, the newest
  double result = 0;
  char pending = '+';              // + - * / ^ or = (after "!")
  std::string entry;               // the number being typed

  enum class Outcome {
    taken,         // the key did what it does
    refused,       // the bell: the entry is full, or the operation has no result (a division
                   // by zero, a power with no real result); nothing changed
    out_of_range,  // the bell: the result passed the bounds and became 0
  };

  // One key: a digit or "." (grows the entry up to nine digits before the point and twelve
  // characters in all; a second point is refused), Backspace (127, drops the entry's last
  // character), C (empties the tape, the entry and the result), "!" (the result changes sign
  // and goes on the tape as a result line), + - * / ^ = or Enter (13, the same as "="). An
  // operator with an empty entry replaces the pending one. With an entry, the entry goes on
  // the tape with the pending operator and joins the result by it; after "=" the result goes on
  // the tape as a result line and the pending operator is + again, so the chain continues.
  // After "!" the negated result is kept: the next number joins it as after any result line.
  // Any other key is refused.
  Outcome press(char key);

  void clear();
  bool entry_has_point() const { return entry.find('.') != std::string::npos; }
};

// Reads a tape file (xnums: 7 numbers, xsigns: 7 one-character signs, xcalc_resu: the result).
// Slots with a number or sign that could not have been stored (not a number, out of bounds, no
// operator) come back empty, and such a result as 0. Throws MemFileError when the file is
// missing or cannot be read.
Calculation read_tape(const std::filesystem::path& file);
// Writes the seven slots and the result, replacing the file in one step. Throws MemFileError or
// os::FileError.
void write_tape(const std::filesystem::path& file, const Calculation& calc);

// Opens the calculator (a movable window at row 2, column 39, 19 rows by 23 columns, in the
// heading colour) on the tape of Kr_calc.mem in the current folder. The arrow keys move the
// window; X hands the result back into LFINAL_RESULT and leaves (answers true); Esc leaves it
// unchanged (answers false). The tape is written back whichever way it closes. When the active
// window is narrower than 77 columns or lower than 24 rows nothing opens: the bell rings, gink
// is set to Esc and it answers false. A tape file that cannot be read is reported and the
// calculator starts afresh; one that cannot be written is reported.
bool kr_calcr(App& app, double& lfinal_result);

// Sets the App's calendar and calculator hooks, which the F2 pop-up of kr_ink calls: the
// calendar opens on the date text it is given and answers in its pattern; the calculator
// answers the result handed back with X, 0 after Esc.
void install_calendar_and_calculator(App& app);

}  // namespace krev::ui
