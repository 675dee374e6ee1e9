// Three ways of reaching N&As from the N&A screen: Find (krevna7, with its pick list krevna7a)
// goes to a member by the first characters of a member code or of an alias; Look (krevna7b)
// searches a text through the note lines and then through every field of every real N&A; Content
// (krevnav) sets the content filter, a condition that limits the screen to the N&As meeting it.
//
// Each works on the N&A table (alias Na) as the N&A screen left it and ends by redrawing the
// screen (krevna3), except when the user leaves the first prompt with Esc.
//
// The content filter is held in two folder settings: m_par_na, the condition as the table store
// evaluates it followed by " or aok$[ynd]" (so alias records stay visible to Find), and
// m_par_na_v, its caption "1,234 N&As: " and the condition as typed. Both are empty without a
// filter.
//
// The find rule for short keys: a key matches every member code it begins with, so "SM" reaches
// SMITJ1 and SMYTA1. A candidate reached by its own code is listed under its code whenever the
// key and its surname code (the first four characters of the code without ".") agree as far as
// the shorter of the two goes; only a candidate whose surname code differs from the key is listed
// under the alias that the key begins.
#pragma once
#include <string>
#include <vector>

#include "names/na_record.h"
#include "ui/app.h"

namespace krev::names {

// A candidate of the pick list: the real N&A and the key it is listed and sorted under.
struct FindCandidate {
  NaRecord rec;
  std::string sort_key;
};

// The key a candidate is listed under for the search KEY (see the find rule above).
std::string find_sort_key(const NaRecord& rec, const std::string& key);

// The count of a caption: N with thousands separated by ",", no leading blanks ("1,234").
std::string count_text(long n);

// What Look searches in one N&A: the member code, the three aliases, the name, the address lines
// trimmed (in the first holding "@" the "@" becomes the trimmed postcode), the country's name
// CNAME, the values of the comm lines trimmed, the centre code, the flags trimmed and the date of
// last change as ddmmmyy, each separated from the next by the character 0x98, so that no match
// spans two fields.
std::string look_text(const Vars& vars, const NaRecord& rec, const std::string& cname);

// The pick list over CANDIDATES (at least one): returns the index of the candidate chosen. With
// S the content filter becomes the N&As whose code or an alias begins with KEY.
size_t krevna7a(ui::App& app, const std::vector<FindCandidate>& candidates, const std::string& key);

void krevna7(ui::App& app);   // Find
void krevna7b(ui::App& app);  // Look
void krevnav(ui::App& app);   // Content

// Sets the content filter to the condition TYPED (as the user typed it) rewritten as REWRITTEN,
// which COUNT real N&As meet: both settings and the N&A table's filter.
void set_content_filter(ui::App& app, const std::string& typed, const std::string& rewritten, long count);
// Drops the content filter: both settings and the N&A table's filter.
void clear_content_filter(ui::App& app);

}  // namespace krev::names
