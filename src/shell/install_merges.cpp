/*
 * Brings leftovers of an installation into the current tables of the home folder. Apart from the
 * purge, a step looks up its old file in app.home, returns when there is none, carries the
 * contents over and removes the old file last. Postal divisions and time zones share
 * merge_missing_rows, which compares raw key bytes; the two catalogue steps open the catalogue
 * through the application under output::kCatalogueAlias and must close it again on success and on
 * failure. Errors raised while merging are caught within the step and shown through report, so
 * that one failed merge does not stop the caller's next step.
 */
#include "shell/install_merges.h"

#include <unistd.h>

#include <exception>
#include <optional>
#include <functional>
#include <map>
#include <set>

#include "output/catalogue.h"
#include "platform/os/env.h"
#include "platform/os/files.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "ui/draw.h"
#include "ui/tables.h"

namespace krev::shell {

using table::Table;

namespace {

std::optional<fs::path> home_file(const ui::App& app, const std::string& name) {
  return os::find_nocase(app.home, name);
}

// Renames FROM to TO only when no file of that name is there: a hard link makes the new name
// (failing when it exists), then the old name is dropped. False when TO exists.
bool rename_without_overwriting(const fs::path& from, const fs::path& to) {
  // link refuses an existing target in the same system call that makes the name, so no other
  // process can slip a file in between a test and a rename. A plain rename would replace the
  // target silently.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  // The old name goes only after the new one exists, so the contents have a name at any moment;
  // stopping between the two lines leaves both names on the same file.
  os::remove_file(from);
  os::sync_parent(to);
  return true;
}

// The bytes of field I of T's current record.
std::string_view bytes(const Table& t, int i) {
  const table::Field& f = t.fields()[static_cast<size_t>(i)];
  std::string_view rec = t.record();
  // A record too short to hold the whole field gives an empty view instead of a partial one.
  // Callers copy the bytes before they move the table to another record.
  if (rec.size() < static_cast<size_t>(f.offset + f.len)) return {};
  return rec.substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.len));
}

// Appends to INTO the current record of FROM, its values copied field by field in field order.
void append_in_field_order(Table& into, const Table& from) {
  std::vector<std::pair<std::string, Value>> v;
  // Fields are paired by position, not by name, and the shorter structure sets the limit: surplus
  // old fields are ignored and surplus new fields are not given a value.
  const size_t n = std::min(into.fields().size(), from.fields().size());
  for (size_t i = 0; i < n; ++i) {
    Value x = from.get(static_cast<int>(i));
    const char want = into.fields()[i].type;
    if ((want == 'C') != x.is_text()) continue;  // a field of another type stays blank
    v.emplace_back(into.fields()[i].name, x);
  }
  into.append(v);
}

void report(ui::App& app, const std::string& what, const std::exception& e) {
  ui::kr_pop_e(app, what + ": " + e.what());
}

// Merges the old table OLD_NAME into the home table NEW_NAME: each old row whose KEY_FIELDS
// (joined) the new table lacks is appended; DROP (when set) passes over old rows first. The old
// file is deleted once every row is in.
void merge_missing_rows(ui::App& app, const std::string& new_name, const std::string& old_name,
                        const std::vector<std::string>& key_fields,
                        const std::vector<std::string>& indexes,
                        const std::function<bool(const Table& old)>& drop = {}) {
  std::optional<fs::path> old_path = home_file(app, old_name);
  std::optional<fs::path> new_path = home_file(app, new_name + ".dbf");
  if (!old_path || !new_path) return;
  try {
    Table nt(*new_path, true, new_name);
    // The indexes are built before the first append, so that rows added below enter them too. Each
    // name passed in must be one that standard_index_key knows.
    for (const std::string& ix : indexes) nt.index_on(table::standard_index_key(ix)->key, app.home / (ix + ".idx"));
    std::set<std::string> have;
    std::vector<int> nk;
    for (const auto& k : key_fields) nk.push_back(nt.field_index(k));
    // Deleted rows of the new table are not passed over here, so their keys count as present and
    // keep an old row with the same key out.
    for (uint32_t r = 1; r <= nt.reccount(); ++r) {
      nt.go_to(r);
      std::string key;
      for (int i : nk) key += std::string(bytes(nt, i));
      have.insert(key);
    }
    Table old(*old_path, true, "Old");
    std::vector<int> ok;
    for (const auto& k : key_fields) {
      ok.push_back(old.field_index(k));
      // A missing key field is found before the first append, so the new table gains no rows from
      // an old file of the wrong layout.
      if (ok.back() < 0) throw table::TableError(old_name + " has no field " + k + ".");
    }
    for (uint32_t r = 1; r <= old.reccount(); ++r) {
      old.go_to(r);
      if (old.deleted() || (drop && drop(old))) continue;
      std::string key;
      // The old bytes are fitted to the new table's field width, because keys are compared as
      // joined bytes without a separator and the two layouts may differ in width.
      for (size_t k = 0; k < ok.size(); ++k)
        key += fit(bytes(old, ok[k]), static_cast<size_t>(nt.fields()[static_cast<size_t>(nk[k])].len));
      // insert both tests and records the key, so a key that occurs twice in the old table is
      // taken once, from its first row. With AU2000 in the new table and AU2000, AU3000 and NZ0600
      // in the old, the first is refused and the other two are appended.
      if (!have.insert(key).second) continue;
      append_in_field_order(nt, old);
    }
    // Both tables are closed before the old file is removed. An exception up to here jumps past
    // the removal, and the rows can be merged again from the old file.
    old.close();
    nt.close();
    os::remove_file(*old_path);
  } catch (const std::exception& e) {
    report(app, "The file " + old_name + " cannot be merged", e);
  }
}

}  // namespace

void rename_old_postcode_file(ui::App& app) {
  std::optional<fs::path> old = home_file(app, "kr_pc_aa.txt");
  if (!old) return;
  try {
    if (rename_without_overwriting(*old, app.home / "kr_pc_au.txt")) return;
    const fs::path aside = app.home / "kr_pc_aa.old";
    // The second name is tried under the same no-overwrite rule. When it is taken as well, the old
    // file stays under its own name, and the message comes up again at the next run.
    const bool moved = rename_without_overwriting(*old, aside);
    ui::kr_pop_m(app, std::string("kr_pc_au.txt is already there and is kept; kr_pc_aa.txt ") +
                          (moved ? "is kept as kr_pc_aa.old." : "is left as it is."));
  } catch (const std::exception& e) {
    report(app, "The file kr_pc_aa.txt cannot be renamed", e);
  }
}

void take_in_user_documents(ui::App& app) {
  for (char c = 'a'; c <= 'f'; ++c) {
    const std::string stem = std::string("kr_usr8") + c;
    std::optional<fs::path> olt = home_file(app, stem + ".olt");
    if (!olt) continue;
    // The try stands inside the loop, so a document that cannot be renamed is reported and the
    // remaining letters still get their turn.
    try {
      // The installed file is looked up for its spelling on disk: renaming onto a lower-case name
      // beside KR_USR8B.TXT would leave two documents where letter case counts.
      std::optional<fs::path> txt = home_file(app, stem + ".txt");
      // The user's document replaces the installed one in one step.
      os::rename_durably(*olt, txt ? *txt : app.home / (stem + ".txt"));
    } catch (const std::exception& e) {
      report(app, "The document " + stem + ".olt cannot be taken in", e);
    }
  }
}

namespace {

// A catalogue row the merge moves from the user's catalogue: of a data folder, or of section 8.
bool users_row(const Table& t) {
  const std::string dir = ascii_lower(trim(t.get("fdir").text()));
  return dir != "\\krev02\\" || t.get("fdesc").text().rfind('8', 0) == 0;
}

}  // namespace

void merge_old_catalogue(ui::App& app) {
  std::optional<fs::path> old_path = home_file(app, "kr_texts.old");
  if (!old_path) return;
  try {
    ui::kr_use(app, output::kCatalogueOpenText, "EXC");
    Table& tx = *app.tables.find(output::kCatalogueAlias);
    bool any = false;
    // The rows cleared here pass the same test as the rows copied below. That makes a repeat after
    // an interruption harmless: rows copied by the first attempt are cleared before they are
    // copied again.
    for (uint32_t r = 1; r <= tx.reccount(); ++r) {
      tx.go_to(r);
      if (!tx.deleted() && users_row(tx)) {
        tx.delete_record();
        any = true;
      }
    }
    if (any) tx.pack();
    Table old(*old_path, true, "Old");
    for (uint32_t r = 1; r <= old.reccount(); ++r) {
      old.go_to(r);
      if (old.deleted() || !users_row(old)) continue;
      std::vector<std::pair<std::string, Value>> v;
      // Values are matched by field name here, so a catalogue with another field order still
      // copies correctly; fields the new catalogue lacks are left out.
      for (const auto& f : old.fields())
        if (tx.field_index(f.name) >= 0) v.emplace_back(f.name, old.get(f.name));
      tx.append(v);
    }
    old.close();
    ui::kr_close(app, output::kCatalogueAlias);
    os::remove_file(*old_path);
  } catch (const std::exception& e) {
    // The catalogue was opened for exclusive use, so it is released before the message is shown.
    ui::kr_close(app, output::kCatalogueAlias);
    report(app, "The old catalogue cannot be merged", e);
  }
}

long purge_catalogue(ui::App& app) {
  std::optional<fs::path> path = home_file(app, "kr_texts.dbf");
  if (!path) return 0;
  // Every data folder on disk: each sub-folder of the home folder, by its name in capitals.
  std::set<std::string> folders;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(app.home, ec))
    if (e.is_directory(ec)) folders.insert(ascii_upper(e.path().filename().string()));
  auto vanished = [&](const Table& t) {
    const std::string dir = trim(t.get("fdir").text());
    if (output::is_home_row(dir)) return false;
    std::string rest = dir;
    if (ascii_lower(rest).rfind("\\krev02\\", 0) == 0) rest = rest.substr(8);
    std::string name;
    for (char c : rest)
      if (c != '\\') name += c;
    return folders.count(ascii_upper(name)) == 0;
  };
  long count = 0;
  try {
    {
      // The first pass only counts, through a table of its own, so a catalogue with nothing to
      // drop needs no exclusive use and no write. The block closes that table before the exclusive
      // open below.
      Table t(*path, false, "Tx");
      for (uint32_t r = 1; r <= t.reccount(); ++r) {
        t.go_to(r);
        if (!t.deleted() && vanished(t)) ++count;
      }
    }
    if (count == 0) return 0;
    ui::kr_use(app, output::kCatalogueOpenText, "EXC");
    Table& tx = *app.tables.find(output::kCatalogueAlias);
    for (uint32_t r = 1; r <= tx.reccount(); ++r) {
      tx.go_to(r);
      if (!tx.deleted() && vanished(tx)) tx.delete_record();
    }
    tx.pack();
    ui::kr_close(app, output::kCatalogueAlias);
  } catch (const std::exception& e) {
    ui::kr_close(app, output::kCatalogueAlias);
    report(app, "The catalogue cannot be purged", e);
    return 0;
  }
  return count;
}

void merge_noise_words(ui::App& app) {
  std::optional<fs::path> old_path = home_file(app, "kr_nse.old");
  std::optional<fs::path> new_path = home_file(app, "kr_nse.dbf");
  if (!old_path || !new_path) return;
  try {
    Table nt(*new_path, true, "Nse");
    for (const char* ix : {"kr_nse_a", "kr_nse_p", "kr_nse_u", "kr_nse_w"})
      if (auto p = home_file(app, std::string(ix) + ".idx")) nt.open_index({*p});
    const int word = nt.field_index("word");
    std::map<std::string, uint32_t> at;
    // Maps each word's bytes to its record. Letter case counts, so van and VAN are separate words,
    // and emplace keeps the first of several equal live rows.
    for (uint32_t r = 1; r <= nt.reccount(); ++r) {
      nt.go_to(r);
      if (!nt.deleted()) at.emplace(std::string(bytes(nt, word)), r);
    }
    Table old(*old_path, true, "Old");
    const int oword = old.field_index("word");
    if (oword < 0) throw table::TableError("kr_nse.old has no field WORD.");
    for (uint32_t r = 1; r <= old.reccount(); ++r) {
      old.go_to(r);
      if (old.deleted()) continue;
      const std::string w = fit(bytes(old, oword), static_cast<size_t>(nt.fields()[static_cast<size_t>(word)].len));
      auto it = at.find(w);
      if (it == at.end()) {
        append_in_field_order(nt, old);
        // The appended row is entered in the map, so a second old row with the same word updates
        // this record instead of adding another.
        it = at.emplace(w, static_cast<uint32_t>(nt.recno())).first;
      }
      nt.go_to(it->second);
      std::vector<std::pair<std::string, Value>> v;
      // The user's value is copied even when it is blank; a field that either table lacks is
      // passed over.
      for (const char* f : {"per_ent", "attr", "attrib"})
        if (old.field_index(f) >= 0 && nt.field_index(f) >= 0) v.emplace_back(f, old.get(f));
      nt.replace(v);
    }
    old.close();
    nt.close();
    os::remove_file(*old_path);
  } catch (const std::exception& e) {
    report(app, "The file kr_nse.old cannot be merged", e);
  }
}

void merge_postal_divisions(ui::App& app) {
  bool older = false;
  if (auto p = home_file(app, "krevpd.old")) {
    // The record size is read ahead of the merge in a table that closes with this block. An error
    // here only leaves older false; merge_missing_rows opens the file itself and reports what is
    // wrong.
    try {
      Table t(*p, false, "Old");
      older = t.record_size() == 51;
    } catch (const std::exception&) {
    }
  }
  merge_missing_rows(app, "krevpd", "krevpd.old", {"pd_ccode", "pd_pc1"}, {"krevpd1", "krevpd2"},
                     [older](const Table& old) { return older && old.get("pd_ccode").text() == "AU"; });
}

void merge_time_zones(ui::App& app) {
  merge_missing_rows(app, "krevtz", "krevtz.old", {"tz_ccode", "tz_ac1"}, {"krevtz"});
}

}  // namespace krev::shell
