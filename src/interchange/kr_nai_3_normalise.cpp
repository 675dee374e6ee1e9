/*
 * Brings an import's N&A table into a uniform shape before it is compared with ours. Each record
 * is unpacked into an NaRecord, given a well-formed six-character code that clashes with no other
 * where a free one can be found, has its fields tidied, and is packed back into its row. The table
 * is rewritten once all records are done, and only then are the code changes carried into the
 * package tables beside it. A table of the wrong record size is refused before anything is
 * written.
 */
#include "interchange/kr_nai_3_normalise.h"

#include <map>

#include "names/comm_lines.h"
#include "platform/os/env.h"
#include "platform/os/files.h"
#include "platform/value/text.h"
#include "platform/value/vars.h"

namespace krev::interchange {

namespace {

// Both the characters allowed in sixth place and the order in which kr_nai_3 tries them on a
// clash; 0 and lower-case letters are not among them.
const std::string kLastChars = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The code as step 1 leaves it, before any clash is looked at.
std::string plain_code(std::string code) {
  // The sixth place is settled before blanks become points, so a short code ends in 1 and not in a
  // point: "AB12" gives "AB12.1".
  code = fit(code, 6);
  if (kLastChars.find(code[5]) == std::string::npos) code[5] = '1';
  for (char& c : code)
    if (c == ' ') c = '.';
  return code;
}

// The new table is written in full under another name in the same folder and then renamed over the
// old one, so a failed write leaves the old table whole.
void rewrite(const fs::path& path, const RawTable& t, const std::vector<std::string>& recs) {
  const fs::path next = path.parent_path() / ("kr_nrm_" + path.filename().string());
  write_table(next, t.fields, recs);
  os::rename_durably(next, path);
}

void remove_index(const fs::path& dbf) {
  fs::path idx = dbf;
  idx.replace_extension(".idx");
  // The error code keeps a missing or locked index from throwing; both spellings are tried because
  // file names may be case-sensitive.
  std::error_code ec;
  fs::remove(idx, ec);
  idx.replace_extension(".IDX");
  fs::remove(idx, ec);
}

void normalise_record(names::NaRecord& r, const std::string& working_yymd) {
  std::string* lines[4] = {&r.addr1, &r.addr2, &r.addr3, &r.addr4};
  std::string* first_at = nullptr;
  for (std::string* l : lines)
    if (!first_at && l->find('@') != std::string::npos) first_at = l;
  // A postal code stands only while some address line carries the @ mark; with a mark but no
  // postal code, the mark is taken out instead.
  if (!first_at && !is_blank(r.pcode)) r.pcode = fit("", 8);
  if (first_at && is_blank(r.pcode)) {
    std::string out;
    for (char c : *first_at)
      if (c != '@') out += c;
    std::string squeezed;
    for (size_t i = 0; i < out.size(); ++i) {
      squeezed += out[i];
      // Closes the gap the mark leaves: "A @ B" has become "A  B" and ends as "A B".
      if (out[i] == ' ' && i + 1 < out.size() && out[i + 1] == ' ') ++i;
    }
    *first_at = fit(squeezed, 30);
  }
  Vars scratch;
  names::kr_shfl1("N&A FILE", scratch, &r);
  names::kr_sort1(r, scratch, "comm");
  std::string pc = ltrim(r.pcode);
  if (rtrim(pc) == "0") pc.clear();
  r.pcode = fit(pc, 8);
  if (r.per_ent != "P" && r.per_ent != "E") r.per_ent = "P";
  if (r.aok != "Y" && r.aok != "N") r.aok = "Y";
  if (is_blank(r.hit_yymd)) r.hit_yymd = fit(working_yymd, 8);
  const std::string n = fit(r.notes, 1);
  if (n != "Y" && n != "N" && n != "P" && n != "!") r.notes = "N";
}

}  // namespace

names::NaRecord na_of(const RawTable& t, const std::string& rec) {
  names::NaRecord r;
  // Fields the table lacks are set empty, so callers may read any field whatever the layout.
  for (const names::NaField& f : names::na_fields())
    if (t.has(f.name)) r.set(f.name, t.get(rec, f.name));
    else r.set(f.name, "");
  return r;
}

void put_na(const RawTable& t, std::string& rec, const names::NaRecord& na) {
  const names::NaRecord fitted = na.fitted();
  for (const names::NaField& f : names::na_fields())
    if (t.has(f.name)) t.set(rec, f.name, fitted.field(f.name));
}

bool code_form_ok(const std::string& code) {
  if (code.size() != 6) return false;
  for (size_t i = 0; i < code.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(code[i]);
    // The test for c < 128 comes first, so bytes outside ASCII never count as letters; & and ' are
    // refused in first place, blanks everywhere.
    const bool ok = (c < 128 && (is_letter(c) || is_digit(c))) || c == '-' || c == '.' ||
                    (i > 0 && (c == '&' || c == '\''));
    if (!ok) return false;
  }
  return true;
}

std::set<std::string> member_codes(const fs::path& path) {
  std::set<std::string> out;
  if (!fs::exists(path)) return out;
  const RawTable t = RawTable::load(path);
  for (const std::string& r : t.recs)
    if (!marked(r)) out.insert(t.get(r, "mcode"));
  // Codes of marked records are left out and so count as free; no file gives an empty set.
  return out;
}

void recode_package(const fs::path& folder, const std::string& from, const std::string& to) {
  const std::string a = fit(from, 6), b = fit(to, 6);
  const std::pair<const char*, std::vector<const char*>> tables[] = {
      {"krevnti.dbf", {"mcode"}}, {"krevtri.dbf", {"mcode", "patron"}}, {"krevpai.dbf", {"mcode", "via"}}};
  for (const auto& [name, fields] : tables) {
    const auto path = os::find_nocase(folder, name);
    if (!path) continue;
    RawTable t = RawTable::load(*path);
    bool changed = false;
    for (std::string& r : t.recs)
      for (const char* f : fields)
        if (t.has(f) && t.get(r, f) == a) {
          t.set(r, f, b);
          changed = true;
        }
    // A table without a matching row is not rewritten and keeps its index.
    if (!changed) continue;
    rewrite(*path, t, t.recs);
    remove_index(*path);
  }
}

NormaliseResult kr_nai_3(const fs::path& table, const std::string& working_yymd,
                         const std::set<std::string>& ours) {
  NormaliseResult out;
  RawTable t = RawTable::load(table);
  if (table::record_size(t.fields) != names::kNaRecordSize) {
    out.message = "File krevnai.dbf is the wrong version.";
    return out;
  }
  // How many import records hold each code now: a re-coded member takes none of them.
  std::map<std::string, int> held;
  for (const std::string& r : t.recs) ++held[t.get(r, "mcode")];
  for (std::string& rec : t.recs) {
    names::NaRecord r = na_of(t, rec);
    const std::string old = fit(r.mcode, 6);
    std::string code = plain_code(old);
    if (code != old) {
      // Looks at the import's present codes first, then ours. The count is tested before held[c]
      // is read, since reading an absent key would insert it.
      auto taken = [&](const std::string& c) { return held.count(c) && held[c] > 0 ? true : ours.count(c) > 0; };
      if (taken(code))
        for (char last : kLastChars) {
          std::string other = code;
          other[5] = last;
          if (!taken(other)) {
            code = other;
            break;
          }
        }
      // The counts move with each change, so later records see the new code as taken. If "AB12.1"
      // is held, "AB12" becomes "AB12.2" when that is free.
      --held[old];
      ++held[code];
      out.recoded.emplace_back(old, code);
      r.mcode = code;
    }
    normalise_record(r, working_yymd);
    put_na(t, rec, r);
  }
  rewrite(table, t, t.recs);
  for (const auto& [from, to] : out.recoded) recode_package(table.parent_path(), from, to);
  out.ok = true;
  return out;
}

NormaliseResult kr_nai_3(const fs::path& table, const std::string& working_yymd) {
  const auto ours = os::find_nocase(table.parent_path(), "krevN&A.dbf");
  return kr_nai_3(table, working_yymd, ours ? member_codes(*ours) : std::set<std::string>{});
}

}  // namespace krev::interchange
