// The notes window krevnan of the N&A screen, and kr_nt_1, the field check of the date and text
// columns of a notes browse.
//
// The window browses one member's notes in date order in the work table temp1 (alias T1) of the
// data folder, with a last empty row for a new note; "patron of" lines are shown but cannot be
// changed. The member's rows of krevnt stay where they are, untouched, while the window is open:
// the notes as edited go back into the table only when the window is left with Ctrl+X (or
// Ctrl+W) and something changed, into free rows or appended rows first, and only once they are
// all written are the old rows freed. So an error that unwinds out of the window, or a crash at
// any point, leaves the member with the old notes (after a crash in the middle of the write-back,
// with the old and the new side by side), and Esc leaves them exactly as they were.
#pragma once
#include <string>
#include <vector>

#include "platform/value/value.h"
#include "ui/app.h"
#include "ui/browse_list.h"

namespace krev::names {

// What the window came to.
struct NotesOutcome {
  std::string flag;      // the member's notes flag now (P, !, Y or N)
  bool changed = false;  // the notes were written back changed (hit_yymd set)
  bool escaped = false;  // left with Esc: nothing written
};

// krevnan: the notes of the N&A on which the table of alias Na stands (the N&A screen's record;
// when Na is not open, the N&A table is opened shared and the record mrec taken). The notes table
// is used under alias Nt, opened shared when it is not open. The Escape interrupt is off while
// the window is open. Afterwards the N&A's notes field holds the flag, hit_yymd the working date
// m_yymd when the notes changed, mnotes the flag, and the work area selected before is selected
// again; the caller redraws its notes indicator and date of change from the outcome. With Na past
// its end (no member shown) nothing opens and the flag is "N".
NotesOutcome krevnan(ui::App& app);

// The row of a notes browse as kr_nt_1 judges it, and what it makes of it.
struct NoteRow {
  std::string dmy, yymd, note;
  bool marked = false;  // carries the deletion mark
};
// The verdict of kr_nt_1 on ROW (VARS gives the month table and the working date m_dmmy):
// true to accept, with ROW's dmy and yymd as they are to be written.
bool check_note_row(const Vars& vars, NoteRow& row);

// kr_nt_1 as a routine of a browse column list ("V=kr_nt_1()"): reads dmy, yymd and note of the
// row being edited (and its deletion mark), writes dmy and yymd back when it accepts, and answers
// a logical.
Value kr_nt_1(ui::App& app, ui::BrowseRow& row, const std::vector<Value>& args);

// The column list of the notes browse, which names kr_nt_1 and nt_open (the row's "when": false
// on a patron line), and the routines it names.
extern const char* const kNotesBrowseList;
std::map<std::string, ui::BrowseFunction> notes_browse_functions();

}  // namespace krev::names
