/*
 * Merges the N&As of an unpacked package into ours, taking their records in code order. Those
 * without a relative among ours are added unasked, those that match are passed over, and the
 * others are shown side by side for the operator to decide. A NaSet keeps a table as raw rows and
 * as parsed records under the same index; edits go to the records and reach the disk with save.
 * NaiRun holds the current pair, with pos counting in theirs.code_order() and our_rec indexing
 * ours.recs directly, so pos must be found again whenever one of their codes changes. kr_nai_1
 * normalises, loads, renews the postal divisions, runs the decisions and saves both sides.
 */
#include "interchange/kr_nai_2_review.h"

#include <algorithm>
#include <numeric>

#include "interchange/kr_nai_3_normalise.h"
#include "interchange/review_modify.h"
#include "names/comm_lines.h"
#include "names/flags.h"
#include "names/greeting.h"
#include "names/name_tables.h"
#include "platform/keycodes/key_codes.h"
#include "platform/os/env.h"
#include "platform/os/files.h"
#include "platform/value/date_forms.h"
#include "platform/value/text.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/fields.h"
#include "ui/menu.h"

namespace krev::interchange {

using names::NaRecord;

namespace {

// One character for each communication line, its first, or a space for a blank line, so position k
// speaks for line k. It must be built again whenever lines are moved or replaced.
std::string comms_of(const NaRecord& r) {
  std::string out;
  for (const std::string& l : r.comm) out += is_blank(l) ? ' ' : l[0];
  return out;
}

// Without the padding a code can serve as a prefix in searches.
std::string key_of(const std::string& code) { return rtrim(code); }

// The fields that decide whether two records count as the same. Centre code, flags and hit date
// are left out; walk judges the first two separately.
const char* const kCompared[] = {"ccode", "pcode", "aok", "mcode", "alias1", "alias2", "alias3",
                                 "name", "addr1", "addr2", "addr3", "addr4", "pdiv", "comm1",
                                 "comm2", "comm3", "comm4", "comm5", "comm6", "comm7"};

std::array<std::string, 4> addresses(const NaRecord& r) { return {r.addr1, r.addr2, r.addr3, r.addr4}; }
void set_addresses(NaRecord& r, const std::array<std::string, 4>& a) {
  r.addr1 = fit(a[0], 30);
  r.addr2 = fit(a[1], 30);
  r.addr3 = fit(a[2], 30);
  r.addr4 = fit(a[3], 30);
}

// For comparison only: "T (01) 22-33" and "T01 2233" both become "T012233".
std::string stripped(const std::string& line) {
  std::string out;
  for (char c : line)
    if (c != ' ' && c != '(' && c != ')' && c != '-' && c != '.') out += c;
  return out;
}

}  // namespace

// The first five places of the padded code: ADAMS1 and ADAMS2 share ADAMS. A shorter code keeps
// its last character, so "LEE1" and "LEE2" are different families.
std::string family(const std::string& code) { return fit(code, 6).substr(0, 5); }

// Every row is parsed, marked ones included, because recs[i] and raw.recs[i] must stay the same
// record.
NaSet NaSet::load(const fs::path& path) {
  NaSet s;
  s.raw = RawTable::load(path);
  for (const std::string& r : s.raw.recs) s.recs.push_back(na_of(s.raw, r).fitted());
  return s;
}

void NaSet::save(const fs::path& path) const {
  std::vector<std::string> out = raw.recs;
  for (size_t i = 0; i < out.size(); ++i) put_na(raw, out[i], recs[i]);
  // The rows go to a second file beside the table, which is then renamed over it, so a write that
  // fails halfway leaves the earlier table whole.
  const fs::path next = path.parent_path() / ("kr_rvw_" + path.filename().string());
  write_table(next, raw.fields, out);
  os::rename_durably(next, path);
}

// Deleted members (D) count as real; a marked row or one with another status does not.
bool NaSet::real(size_t i) const {
  const std::string& a = recs[i].aok;
  return live(i) && (a == "Y" || a == "N" || a == "D");
}

// Both lists grow together to keep the shared index. The new element may move the others in
// memory, so a reference into recs must not be used across this call.
size_t NaSet::append(const NaRecord& r) {
  raw.recs.push_back(raw.blank());
  recs.push_back(r.fitted());
  return recs.size() - 1;
}

// Worked out afresh at each call, so positions taken from an earlier result go stale once a code
// changes or a record is added. Equal codes keep their file order.
std::vector<size_t> NaSet::code_order() const {
  std::vector<size_t> out;
  for (size_t i = 0; i < recs.size(); ++i)
    if (live(i)) out.push_back(i);
  std::stable_sort(out.begin(), out.end(), [&](size_t a, size_t b) { return recs[a].mcode < recs[b].mcode; });
  return out;
}

std::vector<size_t> NaSet::real_order() const {
  std::vector<size_t> out;
  for (size_t i : code_order())
    if (real(i)) out.push_back(i);
  return out;
}

// Shortens the code until a real record begins with it: ADAMS3, not found, becomes ADAMS and meets
// ADAMS1. With not even the first letter in common it gives the first record, and -1 is left for a
// set without real records.
long NaSet::nearest(const std::string& key_in) const {
  const std::vector<size_t> order = real_order();
  if (order.empty()) return -1;
  std::string key = key_of(key_in);
  while (key.size() > 1) {
    for (size_t i : order)
      if (recs[i].mcode.compare(0, key.size(), key) == 0) return static_cast<long>(i);
    key.pop_back();
  }
  for (size_t i : order)
    if (!key.empty() && recs[i].mcode[0] == key[0]) return static_cast<long>(i);
  return static_cast<long>(order.front());
}

// Looks for the exact code among real records; a record with another status under the same code is
// not found.
long NaSet::holding(const std::string& code) const {
  for (size_t i = 0; i < recs.size(); ++i)
    if (real(i) && recs[i].mcode == fit(code, 6)) return static_cast<long>(i);
  return -1;
}

bool same_compared(const NaRecord& ours, const NaRecord& theirs) {
  for (const char* f : kCompared)
    if (ours.field(f) != theirs.field(f)) return false;
  return true;
}

// Lines up equal address lines. Ours "Mill House", "1 High St" against theirs "1 High St" gives
// theirs a blank first line, so both streets stand in slot 2.
void align_addresses(std::array<std::string, 4>& ours, std::array<std::string, 4>& theirs) {
  auto slots = [](std::array<std::string, 4>& a) {
    std::array<std::string, 4> out;
    int n = 0;
    for (const std::string& l : a)
      if (!is_blank(l)) out[static_cast<size_t>(n++)] = l;
    for (int i = n; i < 4; ++i) out[static_cast<size_t>(i)] = std::string(30, ' ');
    a = out;
    return 4 - n;
  };
  // After the packing all blanks are at the bottom, and these counts say how many are left there.
  // insert_before drops the last slot, so each insertion needs a blank to spend or it would lose
  // text.
  int our_empty = slots(ours), their_empty = slots(theirs);
  auto insert_before = [](std::array<std::string, 4>& a, int at) {
    for (int k = 3; k > at; --k) a[static_cast<size_t>(k)] = a[static_cast<size_t>(k - 1)];
    a[static_cast<size_t>(at)] = std::string(30, ' ');
  };
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const std::string& o = ours[static_cast<size_t>(i)];
      // Slot j is left alone when both sides already agree there, so a repeated line does not pull
      // a good match apart.
      if (is_blank(o) || o != theirs[static_cast<size_t>(j)] || ours[static_cast<size_t>(j)] == theirs[static_cast<size_t>(j)])
        continue;
      if (j > i && j - i <= our_empty) {
        insert_before(ours, i);
        --our_empty;
        break;  // our slot i + 1 now holds the line
      }
      // Our line stands lower than theirs, so it is their side that moves down.
      if (j < i && i - j <= their_empty) {
        insert_before(theirs, j);
        --their_empty;
        break;
      }
    }
}

// Only their lines change places; ours keep their order. Lines are matched without spaces,
// brackets, hyphens and dots, so a number written in another style still comes to face its
// counterpart.
void pair_lines(const NaRecord& ours, NaRecord& theirs) {
  for (int i = 0; i < names::kCommLines; ++i) {
    const std::string mine = stripped(ours.comm[static_cast<size_t>(i)]);
    if (mine.empty()) continue;
    for (int j = 0; j < names::kCommLines; ++j)
      if (j != i && stripped(theirs.comm[static_cast<size_t>(j)]) == mine) {
        std::swap(theirs.comm[static_cast<size_t>(i)], theirs.comm[static_cast<size_t>(j)]);
        break;
      }
  }
  theirs.comms = comms_of(theirs);
}

// Changes both records. The display passes copies; replace and combine pass our stored record and
// a copy of theirs, so they act on the same arrangement that was shown.
void aligned_pair(NaRecord& ours, NaRecord& theirs) {
  std::array<std::string, 4> a = addresses(ours), b = addresses(theirs);
  align_addresses(a, b);
  set_addresses(ours, a);
  set_addresses(theirs, b);
  pair_lines(ours, theirs);
}

NaRecord added_record(const NaRecord& theirs, bool cf, const std::string& per_ent) {
  NaRecord r;
  // Every known field is blanked first, so those not taken over below are empty and not unset.
  for (const names::NaField& f : names::na_fields()) r.set(f.name, "");
  for (const char* f : {"ccode", "pcode", "aok", "alias1", "alias2", "alias3", "mcode", "name", "addr1", "addr2",
                        "addr3", "addr4", "pdiv", "comm1", "comm2", "comm3", "comm4", "comm5", "comm6", "comm7",
                        "hit_yymd"})
    r.set(f, theirs.field(f));
  r.set("per_ent", per_ent);
  r.set("comms", comms_of(r));
  r.set("notes", "N");
  // Without cf the new record has neither centre code nor flags, whatever theirs hold.
  if (cf) {
    r.set("cen", theirs.cen);
    r.set("flags", names::krevfl05(theirs.flags, theirs.cen));
  }
  return r.fitted();
}

// The code is missing from the list on purpose of the rule that ours keeps its mcode, even when
// the pair has different codes; rows elsewhere that name our member by code still find it.
void replace_record(NaRecord& ours, const NaRecord& theirs, bool cf) {
  for (const char* f : {"ccode", "pcode", "aok", "alias1", "alias2", "alias3", "name", "addr1", "addr2", "addr3",
                        "addr4", "pdiv", "comm1", "comm2", "comm3", "comm4", "comm5", "comm6", "comm7", "hit_yymd"})
    ours.set(f, theirs.field(f));
  ours.set("comms", comms_of(ours));
  if (cf) {
    // Our flags are kept and theirs joined on, judged under their centre code because that becomes
    // ours in the next step.
    ours.set("flags", names::krevfl05(rtrim(ours.flags) + ":" + theirs.flags, theirs.cen));
    ours.set("cen", theirs.cen);
  }
}

// Ours wins wherever it has something: theirs fill blank fields only.
void combine_records(NaRecord& ours, const NaRecord& theirs, bool cf) {
  for (const char* f : {"ccode", "pcode", "name", "addr1", "addr2", "addr3", "addr4", "pdiv"})
    if (is_blank(ours.field(f))) ours.set(f, theirs.field(f));
  // The one change of status made here; a member deleted on our side stays deleted.
  if (ours.aok == "N" && theirs.aok == "Y") ours.aok = "Y";
  // Copies are collected before the fields are written, since the pointers read those same fields.
  // Ours SMITH with theirs SMITH and SMYTH gives SMITH, SMYTH and a blank.
  std::vector<std::string> aliases;
  for (const std::string* a : std::initializer_list<const std::string*>{&ours.alias1, &ours.alias2, &ours.alias3, &theirs.alias1, &theirs.alias2, &theirs.alias3})
    if (!is_blank(*a) && std::find(aliases.begin(), aliases.end(), *a) == aliases.end()) aliases.push_back(*a);
  // Fills up to three with blanks and cuts off what goes beyond; ours were collected first, so it
  // is theirs that drop out.
  aliases.resize(3);
  ours.set("alias1", aliases[0]);
  ours.set("alias2", aliases[1]);
  ours.set("alias3", aliases[2]);
  std::vector<std::string> lines;
  for (const names::CommLines* side : std::initializer_list<const names::CommLines*>{&ours.comm, &theirs.comm})
    for (const std::string& l : *side)
      if (!is_blank(l) && std::find(lines.begin(), lines.end(), l) == lines.end()) lines.push_back(l);
  lines.resize(names::kCommLines);
  for (int i = 0; i < names::kCommLines; ++i) ours.comm[static_cast<size_t>(i)] = fit(lines[static_cast<size_t>(i)], 50);
  ours.set("comms", comms_of(ours));
  // Dates are held as year, month, day, so comparing the text finds the later one.
  if (theirs.hit_yymd > ours.hit_yymd) ours.hit_yymd = theirs.hit_yymd;
  // Must come before the flags, which are worked out with the centre code that results.
  if (cf && is_blank(ours.cen)) ours.set("cen", theirs.cen);
  if (cf) ours.set("flags", names::krevfl05(rtrim(ours.flags) + ":" + theirs.flags, ours.cen));
}

// Needs pos within the current code order. The reference is to the stored record, so changes
// through it are kept.
NaRecord& NaiRun::their_record() { return theirs.recs[theirs.code_order()[static_cast<size_t>(pos)]]; }

// Goes forward to the next pair that needs a decision and leaves it in pos and our_rec; false
// means their records are used up. step_first leaves the current record behind before looking.
bool NaiRun::walk(bool step_first) {
  const std::vector<size_t> order = theirs.code_order();
  for (;;) {
    if (step_first) ++pos;
    if (pos >= static_cast<long>(order.size())) return false;
    NaRecord& t = theirs.recs[order[static_cast<size_t>(pos)]];
    const long near = ours.nearest(t.mcode);
    if (near < 0 || family(ours.recs[static_cast<size_t>(near)].mcode) != family(t.mcode)) {
      // When the walk was started without a step, the loop now looks at the same record of theirs
      // again and meets the row just added.
      our_rec = static_cast<long>(ours.append(added_record(t, cf, t.per_ent)));
      continue;
    }
    our_rec = near;
    NaRecord& o = ours.recs[static_cast<size_t>(near)];
    if (same_compared(o, t)) {
      // With cf, an equal or blank centre code of theirs leaves nothing to ask: their flags are
      // joined to ours in silence. A filled one that differs from ours is left to the operator.
      if (cf && (o.cen == t.cen || is_blank(t.cen))) {
        o.set("flags", names::krevfl05(rtrim(o.flags) + ":" + t.flags, o.cen));
        step_first = true;
        continue;
      }
      if (o.cen == t.cen) {
        step_first = true;
        continue;
      }
    }
    return true;
  }
}

// Refused when a real member of ours has the code. The current record of theirs does not advance;
// the new row becomes our side of the pair, so the result can be seen before Skip.
bool NaiRun::add() {
  NaRecord& t = their_record();
  if (ours.holding(t.mcode) >= 0) return false;
  NaRecord o = ours.recs[static_cast<size_t>(our_rec)];
  NaRecord shown = t;
  if (our_rec >= 0) aligned_pair(o, shown);
  NaRecord r = added_record(shown, cf, "");
  // The callback sees the finished record, because it judges by the name and the lines in it.
  if (per_ent) r.set("per_ent", per_ent(r));
  our_rec = static_cast<long>(ours.append(r));
  return true;
}

void NaiRun::replace() {
  NaRecord& o = ours.recs[static_cast<size_t>(our_rec)];
  NaRecord t = their_record();
  aligned_pair(o, t);
  replace_record(o, t, cf);
}

void NaiRun::combine() {
  NaRecord& o = ours.recs[static_cast<size_t>(our_rec)];
  NaRecord t = their_record();
  aligned_pair(o, t);
  combine_records(o, t, cf);
}

// Gives their current record a new code, refused when it is unchanged, badly formed or in use by a
// live record on either side. A refusal changes nothing; after a success the walk has already
// moved to its next pair, and walk_ended tells whether there was none.
bool NaiRun::recode(const std::string& code_in, bool* walk_ended) {
  const std::string code = fit(code_in, 6);
  NaRecord& t = their_record();
  if (code == t.mcode) return false;
  if (!code_form_ok(code)) return false;
  for (size_t i = 0; i < theirs.recs.size(); ++i)
    if (theirs.live(i) && theirs.recs[i].mcode == code) return false;
  // A code that a member or an alias record of ours holds would merge their record into another
  // member of ours: refused as well.
  for (size_t i = 0; i < ours.recs.size(); ++i)
    if (ours.live(i) && ours.recs[i].mcode == code) return false;
  // A copy, because t refers to the stored record and its code is overwritten in the next step.
  const std::string old = t.mcode;
  t.mcode = code;
  recode_package(folder, old, code);
  // Their side goes to the nearest import record of the old code's family.
  const std::vector<size_t> order = theirs.code_order();
  // The new code may have moved the record far away in the order. The search goes back to its old
  // relatives, shortening ADAMS to ADAM and so on, and begins at the first record if nothing fits.
  std::string key = rtrim(family(old));
  pos = 0;
  bool found = false;
  while (!key.empty() && !found) {
    for (size_t k = 0; k < order.size(); ++k)
      if (theirs.recs[order[k]].mcode.compare(0, key.size(), key) == 0) {
        pos = static_cast<long>(k);
        found = true;
        break;
      }
    if (!found) key.pop_back();
  }
  // No step first: the record found has not been looked at yet.
  const bool more = walk(false);
  if (walk_ended) *walk_ended = !more;
  return true;
}

// ---- the screen --------------------------------------------------------------------------

namespace {

constexpr int kOursCol = 15, kTheirsCol = 50;

// The neighbour mark of record I of SET: another real record of the family before it, after it,
// or both.
char neighbour(const NaSet& set, size_t i, bool real_only) {
  const std::vector<size_t> order = real_only ? set.real_order() : set.code_order();
  bool before = false, after = false, seen = false;
  for (size_t k : order) {
    if (k == i) {
      seen = true;
      continue;
    }
    if (family(set.recs[k].mcode) != family(set.recs[i].mcode)) continue;
    (seen ? after : before) = true;
  }
  return before && after ? '\xF1' : before ? '-' : after ? '+' : ' ';
}

struct Screen {
  ui::App& app;
  NaiRun& run;

  void say(int row, int col, const std::string& text, bool inverse = false) {
    app.scr.say(row, col, text, inverse ? ui::colours::inv(app) : ui::colours::nor(app));
  }

  // Draws the pair; answers whether a value of theirs differs from ours.
  bool draw() {
    ui::kr_clrto(app, 1, 0, 23, 79);
    NaRecord o = run.ours.recs[static_cast<size_t>(run.our_rec)];
    NaRecord t = run.their_record();
    aligned_pair(o, t);  // on copies: the records stay as they are
    bool differs = false;
    const char* heads[] = {"ccode", "pcode", "aok", "mcode", "name", "addr1", "2", "3", "4", "pdiv",
                           "comm1", "2", "3", "4", "5", "6", "7", "cen", "flags", "hit_dmy"};
    for (int i = 0; i < 20; ++i) {
      const std::string h = heads[i];
      say(3 + i, 0, std::string(10 - h.size(), ' ') + h);
    }
    say(1, kOursCol, "OURS");
    say(1, kTheirsCol, "THEIRS");
    say(2, kOursCol, std::string(20, '\xC4'));
    say(2, kTheirsCol, std::string(29, '\xC4'));
    say(23, kOursCol, "OURS");
    say(23, kTheirsCol, "THEIRS");
    // Shows their value inverse when it differs from ours and, unless marks is false, counts it as
    // a difference of the pair.
    auto pair = [&](int row, const std::string& a, const std::string& b, bool marks = true) {
      say(row, kOursCol, a);
      const bool diff = a != b;
      say(row, kTheirsCol, b, diff);
      if (diff && marks) differs = true;
    };
    pair(3, o.ccode, t.ccode);
    pair(4, o.pcode, t.pcode);
    auto status = [](const std::string& a) {
      return a == "Y" ? a : a + " \x1A " + (a == "D" ? "Deleted" : "Not OK");
    };
    pair(5, status(o.aok), status(t.aok));
    // Different codes are not counted in the answer of draw, because default_option tests them
    // itself, before anything else.
    const bool codes_differ = o.mcode != t.mcode;
    say(6, kOursCol - 1, std::string(1, neighbour(run.ours, static_cast<size_t>(run.our_rec), true)) + o.mcode + " " +
                             o.alias1 + " " + o.alias2 + " " + o.alias3);
    say(6, kTheirsCol - 1,
        std::string(1, neighbour(run.theirs, run.theirs.code_order()[static_cast<size_t>(run.pos)], false)));
    say(6, kTheirsCol, t.mcode, codes_differ);
    const std::string* oa[] = {&o.alias1, &o.alias2, &o.alias3};
    const std::string* ta[] = {&t.alias1, &t.alias2, &t.alias3};
    for (int k = 0; k < 3; ++k) {
      const bool d = *oa[k] != *ta[k];
      if (d) differs = true;
      say(6, kTheirsCol + 7 + 7 * k, *ta[k], d);
    }
    pair(7, o.name, t.name);
    pair(8, o.addr1, t.addr1);
    pair(9, o.addr2, t.addr2);
    pair(10, o.addr3, t.addr3);
    pair(11, o.addr4, t.addr4);
    pair(12, o.pdiv, t.pdiv);
    for (int k = 0; k < names::kCommLines; ++k)
    {
      // The kind letter and the first 29 characters of the text; the whole line is compared.
      const std::string& a = o.comm[static_cast<size_t>(k)];
      const std::string& b = t.comm[static_cast<size_t>(k)];
      say(13 + k, kOursCol, a.substr(0, 30));
      say(13 + k, kTheirsCol, b.substr(0, 30), a != b);
      if (a != b) differs = true;
    }
    say(20, kOursCol, o.cen);
    say(21, kOursCol, o.flags);
    if (run.cf) {
      const bool cd = o.cen != t.cen;
      // Their flags differ only if joining them would change ours; flags that ours already cover
      // do not count.
      const bool fd = names::krevfl05(rtrim(t.flags) + ":" + o.flags, o.cen) != o.flags;
      say(20, kTheirsCol, t.cen, cd);
      say(21, kTheirsCol, t.flags.substr(0, 29), fd);
      differs = differs || cd || fd;
    }
    // The dates are shown but do not count as a difference: a newer date alone is no reason to
    // replace.
    const std::string od = kr_dmmmy(app.vars, Value(o.hit_yymd)), td = kr_dmmmy(app.vars, Value(t.hit_yymd));
    say(22, kOursCol, od);
    say(22, kTheirsCol, td);
    // The box between the columns.
    ui::kr_box(app, 1, 36, 4, 47, "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA");
    if (codes_differ) {
      app.scr.say(2, 39, "MCODES", ui::colours::fls(app));
      app.scr.say(3, 38, "UN-EQUAL", ui::colours::fls(app));
    } else {
      say(2, 40, "MORE");
      std::string arrow = "  ";
      // The arrow points to the side with the later date; on equal dates both are drawn.
      if (o.hit_yymd >= t.hit_yymd) arrow[0] = '\x1B';
      if (t.hit_yymd >= o.hit_yymd) arrow[1] = '\x1A';
      say(3, 39, std::string(1, arrow[0]) + "RECENT" + arrow[1]);
    }
    return differs;
  }

  // Unequal codes suggest Add. Otherwise Replace is offered only when something differs and theirs
  // is newer: 20140301 against our 20140201 gives R, equal dates give S.
  char default_option(bool differs) {
    const NaRecord& o = run.ours.recs[static_cast<size_t>(run.our_rec)];
    const NaRecord& t = run.their_record();
    if (o.mcode != t.mcode) return 'A';
    if (!differs || t.hit_yymd <= o.hit_yymd) return 'S';
    return 'R';
  }

  void menu(char deflt) {
    std::string line = "e<X>it <\x19\x18> <C>ombine <F>ind <M>od <R>eplace <\x19pg\x18> <A>dd fin<D> mcod<E> <S>kip";
    // The option is found by its letter in angle brackets, so each default must appear that way in
    // the line; one that does not leaves the line without its mark.
    const std::string mark = std::string("<") + deflt + ">";
    const size_t at = line.find(mark);
    if (at != std::string::npos) line.insert(at, "\x11\xD9");
    app.vars.set("m_cmenu", "");  // Mod, a find and a message wrote over the line: draw it again
    ui::kr_mnu(app, 24, 0, "", "", line, 0);
  }

  // Asks for a code on the menu row; empty after Esc.
  std::string ask_code(const std::string& prompt) {
    ui::kr_clrto(app, 24, 0, 24, 79);
    say(24, 0, prompt);
    std::string code(6, ' ');
    ui::Form f(app);
    f.text(24, static_cast<double>(prompt.size() + 1), code, 6).capitals();
    if (ui::kr_read(app, f) == ui::ReadEnd::escape) return "";
    // A blank answer gives the same empty string as Esc, so callers need one test for both.
    return rtrim(code);
  }

  void wait_message(const std::string& text) { ui::krevmsg(app, text); }
  void please_wait() {
    ui::kr_clrto(app, 24, 0, 24, 79);
    say(24, 1, "Please wait");
  }
};

// The postal divisions of the import file brought up to date from the ranges of PD, one pass of
// the two side by side in country-and-postcode order.
void refresh_pdivs(NaSet& theirs, const fs::path& pd_path) {
  std::vector<size_t> order;
  for (size_t i = 0; i < theirs.recs.size(); ++i) order.push_back(i);
  // Both lists must be in the same order, country first and then postcode, for a single pass to
  // work.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return theirs.recs[a].ccode + theirs.recs[a].pcode < theirs.recs[b].ccode + theirs.recs[b].pcode;
  });
  struct Range {
    std::string cc, pc1, pc2, pdiv;
  };
  std::vector<Range> ranges;
  if (fs::exists(pd_path)) {
    const RawTable pd = RawTable::load(pd_path);
    for (const std::string& r : pd.recs)
      if (!marked(r))
        ranges.push_back({pd.get(r, "pd_ccode"), pd.get(r, "pd_pc1"), pd.get(r, "pd_pc2"), pd.get(r, "pd_pdiv")});
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const Range& a, const Range& b) { return a.cc + a.pc1 < b.cc + b.pc1; });
  }
  size_t k = 0;
  // Either a record is settled and n moves on, or a range lies behind it and k does. With ranges
  // 1000-1999 and 3000-3999 of one country, postcode 2500 passes the first, falls short of the
  // second and is left blank.
  for (size_t n = 0; n < order.size();) {
    NaRecord& r = theirs.recs[order[n]];
    // No range is left, so the remaining records lose their old division.
    if (k >= ranges.size()) {
      r.pdiv = fit("", 4);
      ++n;
      continue;
    }
    const Range& g = ranges[k];
    if (r.ccode == g.cc && r.pcode >= g.pc1 && r.pcode <= g.pc2) {
      r.pdiv = fit(g.pdiv, 4);
      ++n;
    } else if (r.ccode > g.cc || (r.ccode == g.cc && r.pcode > g.pc2)) {
      // Later records sort no lower, so a range passed once is not needed again.
      ++k;
    } else {
      r.pdiv = fit("", 4);
      ++n;
    }
  }
}

// The copies of N&A fields in every TRAN of the work table, from the member's real N&A (blank
// when the member has none), after centre codes and flags came in.
void refresh_tran_copies(const ImportJob& job, const NaSet& ours) {
  const fs::path path = job.work->path(LiveTable::trans);
  RawTable t = RawTable::load(path);
  for (std::string& r : t.recs) {
    // A member code without a real N&A gives -1, and the copied fields are then emptied so that no
    // old values stay behind.
    const long i = ours.holding(t.get(r, "mcode"));
    for (const char* f : {"ccode", "pcode", "aok", "pdiv", "cen", "flags", "comms"})
      if (t.has(f)) t.set(r, f, i < 0 ? std::string() : ours.recs[static_cast<size_t>(i)].field(f));
  }
  const fs::path next = path.parent_path() / "kr_rvw_tr.dbf";
  write_table(next, t.fields, t.recs);
  os::rename_durably(next, path);
}

// Waits for a key; true when it was Esc, which the caller turns into cut_short.
bool show_missing(ui::App& app, const std::string& text) {
  app.scr.say(11, (80 - static_cast<int>(text.size())) / 2, text, ui::colours::fls(app));
  ui::krevmsg(app, "*Any ^k^e^y");
  return app.kb.last_key() == keys::kEsc;
}

}  // namespace

// X and the end of their records give done, Esc gives cut_short; in each of these cases the
// decisions made so far are saved. If the package table is missing or cannot be normalised, it
// returns before our table is touched.
StepEnd kr_nai_1(ui::App& app, const ImportJob& job) {
  ui::kr_clear(app);
  ui::kr_stit(app, 0, " Importing N&As ");
  const auto pkg = os::find_nocase(job.folder, "krevnai.dbf");
  if (!pkg) return show_missing(app, "File krevnai.dbf doesn't exist.") ? StepEnd::cut_short : StepEnd::done;
  const fs::path ours_path = job.work->path(LiveTable::na);
  ui::kr_box(app, 21, 30, 23, 48);
  app.scr.say(22, 34, "Please wait", ui::colours::nor(app));
  // Comes before the loads, so that theirs is read as kr_nai_3 leaves it.
  const NormaliseResult norm = kr_nai_3(*pkg, job.working_yymd, member_codes(ours_path));
  if (!norm.ok) return show_missing(app, norm.message) ? StepEnd::cut_short : StepEnd::done;

  NaiRun run;
  run.ours = NaSet::load(ours_path);
  run.theirs = NaSet::load(*pkg);
  run.cf = job.answers.cf;
  run.folder = job.folder;
  run.per_ent = [&app](const NaRecord& r) {
    NaRecord copy = r;
    // Blanked first, so that the answer comes from kr_grt6 and not from a value already in the
    // record; anything but E counts as a person.
    copy.per_ent = " ";
    for (const std::string& line : copy.comm)
      if (!line.empty() && line[0] == 'P') return std::string("E");  // contact persons: an entity
    try {
      names::kr_grt6(names::name_tables(app), copy);
    } catch (const std::exception&) {
      // Without the greeting tables the member counts as a person, the usual case.
    }
    return copy.per_ent == "E" ? std::string("E") : std::string("P");
  };
  ui::kr_clrto(app, 4, 0, 24, 79);
  const std::string total = pad_left(std::to_string(run.theirs.recs.size()), 5);
  app.scr.say(4, 1, "Updating PDIVs on import file.  Currently at record .....  of " + total, ui::colours::nor(app));
  if (const auto pd = os::find_nocase(app.home, "krevpd.dbf")) refresh_pdivs(run.theirs, *pd);
  app.scr.say(4, 53, total, ui::colours::nor(app));

  StepEnd end = StepEnd::done;
  Screen s{app, run};
  bool more = run.walk(false);
  while (more) {
    const bool differs = s.draw();
    s.menu(s.default_option(differs));
    std::optional<keys::Key> k = app.kb.read(0, true);
    if (!k) continue;
    int code = k->code;
    // Space, Enter and a click take the marked option. It is worked out from the same differs as
    // the menu, so the mark and the effect agree.
    if (code == ' ' || code == keys::kEnter || code == keys::kClick) code = s.default_option(differs);
    if (code >= 'a' && code <= 'z') code -= 32;
    // Taken anew at each key, because the last action may have added a record or changed a code.
    const std::vector<size_t> our_order = run.ours.real_order();
    const std::vector<size_t> their_order = run.theirs.code_order();
    // Gives the size of the order, one past the end, when our record is not in it; the Up key then
    // goes to the last record.
    auto our_at = [&]() {
      return static_cast<long>(std::find(our_order.begin(), our_order.end(), static_cast<size_t>(run.our_rec)) -
                               our_order.begin());
    };
    if (code == keys::kEsc) {
      end = StepEnd::cut_short;
      break;
    }
    switch (code) {
      case 'X': more = false; break;
      case keys::kDown: {
        const long at = our_at();
        if (!our_order.empty())
          run.our_rec = static_cast<long>(our_order[static_cast<size_t>(at + 1) % our_order.size()]);
        break;
      }
      case keys::kUp: {
        const long at = our_at();
        if (!our_order.empty())
          run.our_rec = static_cast<long>(
              our_order[static_cast<size_t>(at == 0 || at >= static_cast<long>(our_order.size())
                                                ? our_order.size() - 1
                                                : static_cast<size_t>(at - 1))]);
        break;
      }
      // Browsing goes round in a circle and moves their side alone, so any two records can be
      // brought together.
      case keys::kPgDn: run.pos = (run.pos + 1) % static_cast<long>(their_order.size()); break;
      case keys::kPgUp: run.pos = run.pos == 0 ? static_cast<long>(their_order.size()) - 1 : run.pos - 1; break;
      // Add, Replace and Combine stay on the pair to show their result; this is what moves the
      // walk on. After a replacement under equal codes the hit dates agree, so Skip is then the
      // default.
      case 'S':
        s.please_wait();
        more = run.walk(true);
        break;
      case 'F': {
        const std::string c = s.ask_code("   Enter OUR MCODE to find");
        if (!c.empty()) {
          const long n = run.ours.nearest(c);
          if (n >= 0) run.our_rec = n;
        }
        break;
      }
      case 'D': {
        const std::string c = s.ask_code("   Enter THEIR MCODE to find");
        if (!c.empty()) {
          std::string key = c;
          long found = -1;
          // Shortens the code until one of theirs begins with it, and goes to their first record
          // when none does.
          while (!key.empty() && found < 0) {
            for (size_t kk = 0; kk < their_order.size(); ++kk)
              if (run.theirs.recs[their_order[kk]].mcode.compare(0, key.size(), key) == 0) {
                found = static_cast<long>(kk);
                break;
              }
            key.pop_back();
          }
          run.pos = found < 0 ? 0 : found;
        }
        break;
      }
      case 'E': {
        std::string c = run.their_record().mcode;
        ui::Form f(app);
        f.text(6, kTheirsCol, c, 6).capitals();
        if (ui::kr_read(app, f) == ui::ReadEnd::escape || fit(c, 6) == run.their_record().mcode) break;
        bool ended = false;
        s.please_wait();
        // A refused code costs a bell and leaves the pair in place.
        if (!run.recode(c, &ended)) ui::ring_bell(app);
        else if (ended) more = false;
        break;
      }
      case 'A':
        if (!run.add()) s.wait_message("*Error: mcode already on OURS.  Any ^k^e^y");
        break;
      case 'R': {
        const NaRecord& o = run.ours.recs[static_cast<size_t>(run.our_rec)];
        const NaRecord& t = run.their_record();
        // Equal codes are replaced at once. With unequal ones the details of one member would go
        // under the code of another, so the operator has to confirm.
        if (o.mcode != t.mcode) {
          ui::krevmsg(app, "*Replace OURS " + rtrim(o.mcode) + " (" + rtrim(o.name).substr(0, 18) + ") by THEIRS " +
                               rtrim(t.mcode) + "?  ^Yes ~No");
          if (app.vars.text("m_opt") != "Y") break;
        }
        run.replace();
        break;
      }
      case 'C': run.combine(); break;
      case 'M': {
        // A reference to the stored record, so what is edited there needs no copying back.
        NaRecord& o = run.ours.recs[static_cast<size_t>(run.our_rec)];
        review_modify(app, o, run.their_record(), run.ours, job.working_yymd);
        break;
      }
      default: ui::ring_bell(app);
    }
  }
  ui::kr_clear(app);
  // Reached after Esc too: leaving early does not undo the choices already made.
  run.ours.save(ours_path);
  // Theirs are written back as well, since their postal divisions and possibly their codes have
  // changed.
  run.theirs.save(*pkg);
  // Their index files are rebuilt from their keys when next opened: their member codes may
  // have changed.
  for (const char* name : {"krevnai.idx", "krevnti.idx", "krevtri.idx", "krevpai.idx"})
    if (const auto p = os::find_nocase(job.folder, name)) {
      // With an error code a file that cannot be removed raises no exception, and the import goes
      // on.
      std::error_code ec;
      fs::remove(*p, ec);
    }
  // Only cf brings centre codes and flags in, so without it this pass over the TRANs is not made.
  if (run.cf) refresh_tran_copies(job, run.ours);
  return end;
}

}  // namespace krev::interchange
