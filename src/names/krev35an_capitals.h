// Option N of option C (krev35an): surnames of persons written in capitals (John SMITH) or in
// mixed case (John Smith) throughout the current file, each change shown and accepted, skipped
// or made without further questions.
//
// The surname is found through the member code: its first four characters, each "." read as a
// blank, outer blanks cut (the surname code), must begin a word of the name block, which is the
// name field followed by the first address line (a surname carried over by a name continuation
// is found there). A word begins a field or follows a blank, a "." or an apostrophe. The first
// word of the name is the surname only when no later word begins with the code: the first name
// is never taken for the surname ("Thomas Thompson" with code THOM, "Lisa Li" with code LI). A
// word never runs on from the name field into the address line. Only the case of letters
// changes, never a position; letters follow code page 437's case rules, accented ones included.
#pragma once
#include <optional>
#include <string>
#include <utility>

#include "names/na_record.h"
#include "ui/app.h"

namespace krev::names {

// The surname code of a member code: "LI.." gives "LI", "O'BRI1" gives "O'BR".
std::string surname_code(const std::string& mcode);

// The new form of a surname WORD: all capitals, or mixed case (first letter kept; a letter after
// a blank, "-" or apostrophe kept unless it ends the word; the letter after "Mc" kept; every
// other capital lowered).
std::string capitalised(const std::string& word);
std::string uncapitalised(const std::string& word);

// The name and first address line of REC after the change (CAPITALISE or not), or nullopt when
// the record is passed over: not a real record, an entity (member code beginning with "."), a
// one-word name, the surname code not found, a surname already in the case asked for, or no
// letter changing.
std::optional<std::pair<std::string, std::string>> surname_recased(const NaRecord& rec,
                                                                   bool capitalise);

// krev35an: the screen over Nxi, the current file of option C, from its current record.
void krev35an(ui::App& app);

}  // namespace krev::names
