/*
 * Turns field names into members of an N&A record, keeps the members at their fixed widths, and
 * carries a record to and from the screens' buffer variables. na_fields() supplies names and
 * widths, and field() finds the member behind a name; set() and fitted() combine the two, and the
 * buffer routines work through them. A field therefore has to stand in both lists, and in kBuffer
 * as well if screens are to pass it on. The status helpers and the country test only read what
 * they are given.
 */
#include "names/na_record.h"

#include <stdexcept>

#include "names/text.h"
#include "platform/value/text.h"

namespace krev::names {

// Built on the first call and shared by every later one, so the reference stays valid for the rest
// of the run.
const std::vector<NaField>& na_fields() {
  static const std::vector<NaField> fields = {
      {"mcode", 6},    {"aok", 1},      {"alias1", 6},   {"alias2", 6},   {"alias3", 6},
      {"per_ent", 1},  {"name", 30},    {"addr1", 30},   {"addr2", 30},   {"addr3", 30},
      {"addr4", 30},   {"state", 3},    {"unq_id", 5},   {"ccode", 2},    {"pcode", 8},
      {"pdiv", 4},     {"comm1", 50},   {"comm2", 50},   {"comm3", 50},   {"comm4", 50},
      {"comm5", 50},   {"comm6", 50},   {"comm7", 50},   {"comms", 7},    {"cen", 3},
      {"flags", 30},   {"notes", 1},    {"hit_yymd", 8}, {"stat_a", 2},   {"stat_b", 2},
      {"stat_f", 2},   {"stat_l", 2},   {"stat_m", 2},   {"stat_n", 2},   {"stat_p", 2},
      {"stat_r", 2},   {"stat_s", 2},
  };
  return fields;
}

// The cast lets both overloads share one lookup; the other overload only finds the member and
// writes nothing.
const std::string& NaRecord::field(std::string_view n) const {
  return const_cast<NaRecord*>(this)->field(n);
}

std::string& NaRecord::field(std::string_view n) {
  // "comm3" gives comm[2]. "comms" is also five characters long, but its "s" is outside '1' to
  // '7', so it goes on to the table below.
  if (n.size() == 5 && starts_with(n, "comm") && n[4] >= '1' && n[4] <= '7') return comm[n[4] - '1'];
  struct Slot {
    const char* name;
    std::string NaRecord::*member;
  };
  static const Slot slots[] = {
      {"mcode", &NaRecord::mcode},     {"aok", &NaRecord::aok},       {"alias1", &NaRecord::alias1},
      {"alias2", &NaRecord::alias2},   {"alias3", &NaRecord::alias3}, {"per_ent", &NaRecord::per_ent},
      {"name", &NaRecord::name},       {"addr1", &NaRecord::addr1},   {"addr2", &NaRecord::addr2},
      {"addr3", &NaRecord::addr3},     {"addr4", &NaRecord::addr4},   {"state", &NaRecord::state},
      {"unq_id", &NaRecord::unq_id},   {"ccode", &NaRecord::ccode},   {"pcode", &NaRecord::pcode},
      {"pdiv", &NaRecord::pdiv},       {"comms", &NaRecord::comms},   {"cen", &NaRecord::cen},
      {"flags", &NaRecord::flags},     {"notes", &NaRecord::notes},   {"hit_yymd", &NaRecord::hit_yymd},
      {"stat_a", &NaRecord::stat_a},   {"stat_b", &NaRecord::stat_b}, {"stat_f", &NaRecord::stat_f},
      {"stat_l", &NaRecord::stat_l},   {"stat_m", &NaRecord::stat_m}, {"stat_n", &NaRecord::stat_n},
      {"stat_p", &NaRecord::stat_p},   {"stat_r", &NaRecord::stat_r}, {"stat_s", &NaRecord::stat_s},
  };
  for (const auto& s : slots)
    if (n == s.name) return this->*s.member;
  throw std::out_of_range("no N&A field " + std::string(n));
}

// The width comes from na_fields(), so an unknown name throws before anything is written.
void NaRecord::set(std::string_view n, std::string_view value) {
  for (const auto& f : na_fields())
    if (n == f.name) {
      field(n) = fit(value, f.width);
      return;
    }
  throw std::out_of_range("no N&A field " + std::string(n));
}

const std::string& NaRecord::status(char cat) const {
  switch (cat) {
    case 'A': case 'a': return stat_a;
    case 'B': case 'b': return stat_b;
    case 'F': case 'f': return stat_f;
    case 'L': case 'l': return stat_l;
    case 'M': case 'm': return stat_m;
    case 'N': case 'n': return stat_n;
    case 'P': case 'p': return stat_p;
    case 'R': case 'r': return stat_r;
    default: return stat_s;
  }
}

// Empty and all-blank statuses both count as none, so a record that was never fitted gives the
// same answer.
bool NaRecord::any_status() const {
  for (const char* c = kNaCategories; *c; ++c)
    if (status(*c).find_first_not_of(' ') != std::string::npos) return true;
  return false;
}

// CATS must hold at least three characters, since exactly three are read.
std::string three_statuses(const NaRecord& r, const char* cats) {
  std::string out;
  for (int i = 0; i < 3; ++i) {
    if (i) out += "   ";
    out += std::string(1, cats[i]) + fit(r.status(cats[i]), 2);
  }
  return out;
}

bool is_home_country(std::string_view homes, std::string_view ccode) {
  const std::string code = trim(ccode);
  // Without this, a blank code would match an empty element of the list, as in "AU,,US".
  if (code.empty()) return false;
  const std::string h(homes);
  size_t at = 0;
  // For "DE" in "AU, DE,US" the first pass compares "AU", the second starts at 3 and trims " DE"
  // to a match. After the last element the position becomes size + 1, which ends the loop.
  while (at <= h.size()) {
    size_t comma = h.find(',', at);
    if (comma == std::string::npos) comma = h.size();
    if (trim(h.substr(at, comma - at)) == code) return true;
    at = comma + 1;
  }
  return false;
}

NaRecord NaRecord::fitted() const {
  NaRecord out = *this;
  for (const auto& f : na_fields()) out.field(f.name) = fit(field(f.name), f.width);
  return out;
}

// The pointers lead into this record, so they last only as long as it does, and text written
// through them is not fitted to width.
std::array<std::string*, 5> NaRecord::name_block() { return {&name, &addr1, &addr2, &addr3, &addr4}; }

namespace {

// Buffer variable, record field.
struct BufferSlot {
  const char* var;
  const char* field;
};
// Both directions use this one table, so a pair added here is filled and stored alike.
constexpr BufferSlot kBuffer[] = {
    {"mmcode", "mcode"},   {"maok", "aok"},         {"malias1", "alias1"}, {"malias2", "alias2"},
    {"malias3", "alias3"}, {"mname", "name"},       {"maddr1", "addr1"},   {"maddr2", "addr2"},
    {"maddr3", "addr3"},   {"maddr4", "addr4"},     {"mccode", "ccode"},   {"mpcode", "pcode"},
    {"mpdiv", "pdiv"},     {"mcomm1", "comm1"},     {"mcomm2", "comm2"},   {"mcomm3", "comm3"},
    {"mcomm4", "comm4"},   {"mcomm5", "comm5"},     {"mcomm6", "comm6"},   {"mcomm7", "comm7"},
    {"mcen", "cen"},       {"mflags", "flags"},     {"mper_ent", "per_ent"}, {"mnotes", "notes"},
    {"mstat_a", "stat_a"}, {"mstat_b", "stat_b"},   {"mstat_f", "stat_f"}, {"mstat_l", "stat_l"},
    {"mstat_m", "stat_m"}, {"mstat_n", "stat_n"},   {"mstat_p", "stat_p"}, {"mstat_r", "stat_r"},
    {"mstat_s", "stat_s"},
};

}  // namespace

void fill_buffer(Vars& vars, const NaRecord& rec, std::string_view cname, std::string_view idd,
                 long recno) {
  // Fitting a copy first gives the variables full-width text and leaves REC as it was.
  NaRecord r = rec.fitted();
  for (const auto& s : kBuffer) vars.set(s.var, Value(r.field(s.field)));
  vars.set("mcname", Value(std::string(cname)));
  vars.set("midd", Value(std::string(idd)));
  vars.set("mrec", Value(static_cast<double>(recno)));
}

// REC should already hold the record being changed: comms, too, has no pair in kBuffer and keeps
// its old value.
void store_buffer(const Vars& vars, NaRecord& rec) {
  for (const auto& s : kBuffer) rec.set(s.field, vars.text(s.var));
}

}  // namespace krev::names
