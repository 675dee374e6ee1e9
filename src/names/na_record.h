// The N&A record: the 616-byte layout of krevN&A.dbf (and of the N&A extract krevnax and the
// import table krevnai), its field list in record order, and the record buffer variables
// (mmcode, mname, mcomm1 ...) through which the screens pass one N&A to each other.
//
// All fields are character fields, blank-padded on the right. An NaRecord holds each field at
// exactly its width once it has passed through fitted() or set(); the routines of this folder
// never write a longer text into a field.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/value/vars.h"

namespace krev::names {

struct NaField {
  const char* name;  // lower case, as the screens and the record buffer name it
  int width;
};

// The fields in record order ("state" and "unq_id" follow "addr4"); widths add up to 615,
// the 616th byte being the deletion mark.
const std::vector<NaField>& na_fields();
constexpr int kNaRecordSize = 616;

// The three index keys of the N&A table (krevN&A1.idx, krevN&A2.idx, krevN&A3.idx).
inline constexpr const char* kNaIndex1 = "mcode+aok";
inline constexpr const char* kNaIndex2 = "ccode+pcode+mcode";
inline constexpr const char* kNaIndex3 =
    "ccode+UPPER(LEFT(LTRIM(STRTRAN(addr4+addr3+addr2+addr1,\"@\",\"\")),20))+mcode";

// The letters of the nine membership categories, each with its status field stat_<letter>.
inline constexpr const char* kNaCategories = "ABFLMNPRS";

constexpr int kCommLines = 7;
constexpr int kCommWidth = 50;

struct NaRecord {
  std::string mcode, aok, alias1, alias2, alias3, per_ent, name, addr1, addr2, addr3, addr4,
      state, unq_id, ccode, pcode, pdiv;
  std::array<std::string, kCommLines> comm;
  std::string comms, cen, flags, notes, hit_yymd;
  std::string stat_a, stat_b, stat_f, stat_l, stat_m, stat_n, stat_p, stat_r, stat_s;

  // The field called NAME (lower case; "comm1" .. "comm7" reach comm[0] .. comm[6]); throws
  // std::out_of_range for a name that is not a field.
  std::string& field(std::string_view name);
  const std::string& field(std::string_view name) const;
  // Writes VALUE into the field, cut or padded to its width.
  void set(std::string_view name, std::string_view value);
  // Every field cut or padded to its width.
  NaRecord fitted() const;
  // The status field of category CAT (a letter of kNaCategories, either case; any other letter
  // gives stat_s).
  const std::string& status(char cat) const;
  // Whether any category has a status.
  bool any_status() const;
  // The record's name block: name, addr1 .. addr4.
  std::array<std::string*, 5> name_block();
};

// The statuses of the three categories CATS as shown in a line of three: each letter with its
// status in two places, three blanks between them ("A+1   B     F-3 ").
std::string three_statuses(const NaRecord& r, const char* cats);

// Whether CCODE (trimmed) is one of the comma-separated codes of HOMES ("AU, DE,US"); never for
// a blank code.
bool is_home_country(std::string_view homes, std::string_view ccode);

// The record buffer. Fills every buffer variable but mcomms from REC (mcname and midd from the
// country row given, blank when there is none; mrec the record number).
void fill_buffer(Vars& vars, const NaRecord& rec, std::string_view cname, std::string_view idd,
                 long recno);
// Writes the buffer variables back into REC's fields (cut or padded to width); fields that have
// no buffer variable (state, unq_id, hit_yymd) are left as they are.
void store_buffer(const Vars& vars, NaRecord& rec);

}  // namespace krev::names
