// Files of named typed values: the settings files (krev.mem, krev70a.mem) and the other ".mem"
// files of the system (environment levels, exchange rates, summer-time periods, the calculator
// tape).
//
// The encoding is our own readable text, one line per value and one per array element:
//
//   krev-mem 1
//   m_cr C "\x0D"
//   m_pr_lns N 66
//   m_yymd_d D 20140122          (a blank date is D -)
//   m_wn L .F.
//   m_font A 9                   (one-dimensional array of nine elements, which follow)
//   m_font(1) C "Tilefont"
//   ...
//   m_tab A 2 3                  (two-dimensional: rows, columns; elements row by row)
//   m_tab(1,1) N 0
//   ...
//   .end 3                       (the number of named values: a shorter file is truncated)
//
// Texts are code page 437 bytes between double quotes: printable ASCII stands for itself, a
// backslash and a double quote are written \\ and \", every other byte \xHH. Numbers are written
// in the shortest form that reads back to exactly the same double. Names are kept in lower case
// and begin with a letter or "_".
// An undefined value (an array element never set) is written U.
//
// Reading is all or nothing: a file that cannot be read whole leaves the variables in memory as
// they were and throws MemFileError, naming the file and the line. Nothing here ever replaces a
// damaged file with defaults.
#pragma once
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/value/error.h"
#include "platform/value/vars.h"

namespace krev {

struct MemFileError : Error {
  enum class Kind {
    missing,     // no such file
    unreadable,  // the file exists but cannot be read
    damaged,     // its content is not a file of ours (garbage, truncated, wrong types)
    unwritable,  // a value cannot be stored (a nested array) or the file cannot be written
  };
  MemFileError(Kind kind, std::filesystem::path file, int line, const std::string& what);
  Kind cause;
  std::filesystem::path file;
  int line;  // 1-based line of the fault, 0 when the fault is not on a line
};

// The text of a file holding the variables of VARS whose names match PATTERN (Vars::matches).
// Throws MemFileError (unwritable) for a value that cannot be stored; FILE names it.
std::string mem_encode(const Vars& vars, const std::string& pattern = "*",
                       const std::filesystem::path& file = {});

// Reads the text of a file into OUT (added to what OUT holds, replacing same names). On any fault
// OUT is left unchanged and MemFileError (damaged) is thrown naming FILE and the line.
void mem_decode(const std::string& text, const std::filesystem::path& file, Vars& out);

// Writes the variables matching PATTERN to PATH, replacing it in one step (os::write_atomic).
void mem_save(const std::filesystem::path& path, const Vars& vars, const std::string& pattern = "*");

// Read afresh: when PATH reads whole, every variable of VARS is released and the file's values
// set. On a fault VARS keeps what it held and MemFileError is thrown.
void mem_restore(const std::filesystem::path& path, Vars& vars);

// Read adding: the file's values are added to VARS, replacing those of the same names; the
// others stay. On a fault VARS keeps what it held and MemFileError is thrown.
void mem_restore_adding(const std::filesystem::path& path, Vars& vars);

}  // namespace krev
