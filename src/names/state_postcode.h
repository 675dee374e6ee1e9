// The helpers on an N&A's address: the '@' line parse kr_csp, the state of a home-country
// postcode kr_st_lu, the state check kr_st_ok (which also hands out a missing unique id), the
// unique ids kr_unq_id and the postal division of a postcode krevpd2.
//
// The '@' line is the last non-blank of addr4, addr3, addr2 (addr1 when all three are blank).
// It holds the town, the state and the place of the postcode in one of three layouts: "city @
// state", "city state @" and "@ city state". Characters typed right against the "@" (a postcode
// extension "-1234" after it, or a prefix before it) belong to the postcode.
//
// Unique ids are five characters: two letters of "ABCDEFGHJKM" and three digits, AA001 to
// MM999. The folder setting m_unq_id holds the last one given out; kr_unq_id writes the new one
// through to the folder's settings file before handing it out, so that an id is never given twice,
// also when the program stops before the settings are next saved.
#pragma once
#include <array>
#include <functional>
#include <string>

#include "ui/app.h"

namespace krev::table {
class Table;
}

namespace krev::names {

enum class AtLayout { city_at_state, city_state_at, at_city_state };

// What the '@' line says.
struct AtLine {
  int line = 4;           // 1 to 4: addr1 .. addr4
  std::string city;       // stripped of blanks . , - at both ends
  std::string state;      // as written (not upper-cased), stripped the same way
  std::string pcode;      // the record's postcode, trimmed, with the glued characters added
  AtLayout layout = AtLayout::city_state_at;
  bool city_from_above = false;  // the town is the line above the one parsed
  std::string glued_before, glued_after;  // characters typed against the "@"
  bool had_at = true;     // the line held an "@" (a line without one is read as "line @")
  bool two_ats = false;   // the line held more than one "@" (the first counts; the others are read as blanks)
};

// Parses the '@' line of ADDR (addr1 .. addr4) with the record's PCODE. ADDR1_CONTINUES_NAME
// says whether the full name (name continued by addr1) takes in addr1; it decides whether a
// town missing from addr2 is taken from addr1.
AtLine parse_at_line(const std::array<std::string, 4>& addr, const std::string& pcode, bool addr1_continues_name);

// The line rewritten with STATE (upper-cased) in place of the state written, in the layout it
// had, keeping what was glued to the "@"; a town taken from the line above is not repeated.
// Empty when the rewrite would not fit WIDTH characters (the line is then left as it is).
std::string rewrite_at_line(const AtLine& at, const std::string& state, size_t width = 30);

// kr_csp: with a member code that is not blank, the selected table's current order is searched
// for it first; otherwise the current record is parsed. Returns the state upper-cased, and sets
// w_c (the city), w_s (the state as written), w_pcode (the postcode with the glued characters) and
// w_addr ("ADDR1" .. "ADDR4"). At the end of the table it returns "" and leaves them as they were.
std::string kr_csp(ui::App& app, const std::string& mcode = "");

// The state of postcode PCODE (and town CITY, when given) in the postcode table T (order on the
// upper-cased postcode + name): the state part of the first row of that postcode whose town
// begins with CITY, else of the first row of the postcode; "" when the postcode is not there.
std::string state_in_postcodes(table::Table& t, const std::string& pcode, const std::string& city = "");

// kr_st_lu: the state of a home-country (m_cpcode) postcode, upper-cased; "" for another
// country or a postcode not in the table. Opens ..\krevpc shared under alias Pc with
// ..\krevpcn when it is not open (and leaves it open); the table's order and the selected work
// area are put back.
std::string kr_st_lu(ui::App& app, const std::string& ccode, const std::string& pcode, const std::string& city = "");

// kr_st_ok: on the current record of the selected table (the N&A layout) sets the state from the
// '@' line (and, when the table is the N&A table itself, the state of the member's TRANs), gives
// the record a unique id when it has none, and for a home-country N&A with aok "Y" checks the
// state against the postcode table, rewriting the '@' line where only the way the state is
// written differs. False when such an N&A's postcode is not in the table, its state disagrees, or
// its '@' line holds two "@"; otherwise true.
bool kr_st_ok(ui::App& app);

// The id after LAST in the series; "" after MM999 (or for a LAST that is not an id).
std::string next_unique_id(const std::string& last);

// kr_unq_id: the next id after m_unq_id, written to m_unq_id and through to the folder's settings
// file (krev70a.mem of the current data folder) before it is returned. After MM999 the program
// ends in order with "Krev has run out of unique IDs.//Please contact Ulvan.". A settings file
// that cannot be written throws, and no id is handed out.
std::string kr_unq_id(ui::App& app);

// The division of postcode PCODE of country CCODE in the postal-division table T (order 1, on
// pd_ccode + pd_pc1): the pd_pdiv of the range that holds it, or 4 blanks (also for an empty
// table). The table's position moves.
std::string pdiv_in_ranges(table::Table& t, const std::string& ccode, const std::string& pcode);

// krevpd2: the same over the table open under alias pd (its order is set to 1); the caller's
// work area is selected again before it returns. 4 blanks when pd is not open.
std::string krevpd2(ui::App& app, const std::string& ccode, const std::string& pcode);

}  // namespace krev::names
