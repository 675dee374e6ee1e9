/*
 * Brings tables with an older layout up to the present one: those of the data folder in app.cwd,
 * and the catalogue kr_texts.dbf in the home folder. A change of structure goes through
 * rebuild_table, which copies the rows into a new file, puts that in the old one's place and then
 * makes the named indexes. Whether a step is due is read from the table itself, with no record
 * kept of earlier upgrades. Missing catalogue rows are simply appended. Errors caught while
 * upgrading are mostly shown in a pop-up, and the program goes on.
 */
#include "shell/upgrades.h"

#include <unistd.h>

#include <atomic>
#include <exception>
#include <optional>

#include "output/catalogue.h"
#include "platform/os/env.h"
#include "platform/os/files.h"
#include "platform/table/dbf.h"
#include "platform/table/table.h"
#include "platform/table/transfer.h"
#include "platform/value/text.h"
#include "ui/draw.h"

namespace krev::shell {

using table::Table;

namespace {

// A name beside PATH that no other run and no other copy of the program uses.
fs::path private_name(const fs::path& path) {
  // The process number separates running copies and the counter separates calls within one. In
  // process 4321 the first name for krevtr.dbf is krevtr.4321.1.up~. Staying in the same folder
  // keeps the later rename within one file system.
  static std::atomic<unsigned> counter{0};
  return path.parent_path() / (path.stem().string() + "." + std::to_string(::getpid()) + "." +
                               std::to_string(++counter) + ".up~");
}

bool has_field(const table::Structure& s, const std::string& name) {
  for (const auto& f : s)
    if (ascii_upper(f.name) == ascii_upper(name)) return true;
  return false;
}

// Offsets taken from the old layout no longer hold once a field is inserted or widened, so they
// are cleared before the new file is made.
table::Structure without_offsets(table::Structure s) {
  for (auto& f : s) f.offset = 0;
  return s;
}

}  // namespace

// Index names are given without ".idx", and an empty list leaves the indexing to the caller. EACH
// may be empty; otherwise it is called with every new record in turn as the current one. Errors
// are thrown to the caller.
void rebuild_table(const fs::path& path, const table::Structure& fields,
                   const std::vector<std::string>& indexes,
                   const std::function<void(Table&)>& each) {
  const fs::path tmp = private_name(path);
  {
    Table old(path, true, "Old");  // held until the new file stands in its place
    // Checked before the new file is created, so a table refused for its memo fields leaves
    // nothing to clean up.
    for (const auto& f : old.fields())
      if (f.type == 'M') throw table::TableError("Table " + path.filename().string() + " has memo fields.");
    table::DbfFile::create(tmp, table::checked_structure(without_offsets(fields), path.filename().string()));
    try {
      Table t(tmp, true, "New");
      table::append_from(t, old);
      if (each)
        for (uint32_t r = 1; r <= t.reccount(); ++r) {
          t.go_to(r);
          each(t);
        }
      // Closed before the rename, so that the file taking over the old name is complete.
      t.close();
      os::rename_durably(tmp, path);
    } catch (...) {
      // A failure to delete the temporary file is swallowed here, so that the caller gets the
      // error that stopped the rebuild.
      try {
        os::remove_file(tmp);
      } catch (const os::FileError&) {
      }
      throw;
    }
  }
  if (indexes.empty()) return;
  // The block above has ended and let go of the old table, so the path can be opened again. Each
  // index name must be one that standard_index_key has an answer for.
  Table t(path, true, "Up");
  for (const std::string& ix : indexes) {
    const fs::path file = path.parent_path() / (ix + ".idx");
    t.index_on(table::standard_index_key(ix)->key, file);
  }
  t.close();
}

namespace {

// One step: due looks at the open table and decides, change turns the old field list into the new
// one, and indexes names what to make again afterwards.
struct Upgrade {
  const char* table;  // file name in the data folder
  const char* what;   // for the list of changes
  std::function<bool(const Table&)> due;
  std::function<table::Structure(table::Structure)> change;
  std::vector<std::string> indexes;
};

// The order matters: krevtr.dbf comes up three times, and each step starts from the result of the
// one before. A table lacking COMMS, STATE and CC_DD is rebuilt three times, one lacking only
// CC_DD once. krevnt.dbf is judged by its record size and not by a field name.
const std::vector<Upgrade>& folder_upgrades() {
  static const std::vector<Upgrade> list = {
      {"krevtr.dbf", "COMMS added", [](const Table& t) { return !has_field(t.fields(), "COMMS"); },
       [](table::Structure s) { return table::insert_after(s, "PDIV", {"COMMS", 'C', 7}); }, {"krevtr"}},
      {"krevN&A.dbf", "STATE and UNQ_ID added", [](const Table& t) { return !has_field(t.fields(), "STATE"); },
       [](table::Structure s) {
         s = table::insert_after(s, "ADDR4", {"STATE", 'C', 3});
         // The step is due when STATE is missing, and such a table may already have UNQ_ID, which
         // must not be added twice.
         if (has_field(s, "UNQ_ID")) return s;
         return table::insert_after(s, "STATE", {"UNQ_ID", 'C', 5});
       },
       {"krevN&A1", "krevN&A2", "krevN&A3"}},
      {"krevtr.dbf", "STATE added", [](const Table& t) { return !has_field(t.fields(), "STATE"); },
       [](table::Structure s) { return table::insert_after(s, "CCODE", {"STATE", 'C', 3}); }, {"krevtr"}},
      {"krevnt.dbf", "NOTE made 80 wide", [](const Table& t) { return t.record_size() != 102; },
       [](table::Structure s) { return table::widen(s, "NOTE", 80); }, {"krevnt"}},
      {"krevtr.dbf", "CC_DD added", [](const Table& t) { return !has_field(t.fields(), "CC_DD"); },
       [](table::Structure s) { return table::insert_after(s, "TOT_AMT", {"CC_DD", 'C', 2}); }, {"krevtr"}},
  };
  return list;
}

}  // namespace

// Answers the changes that succeeded, for example "krevtr: COMMS added". A table that is absent,
// busy, damaged or not due is passed over and the list goes on.
std::vector<std::string> upgrade_folder_tables(ui::App& app) {
  std::vector<std::string> done;
  for (const Upgrade& u : folder_upgrades()) {
    std::optional<fs::path> path = os::find_nocase(app.cwd, u.table);
    if (!path) continue;
    auto report = [&](const std::exception& e) {
      ui::kr_pop_e(app, "The table " + std::string(u.table) + " cannot be upgraded: " + e.what());
    };
    table::Structure s;
    try {
      // Opened in a block of its own, so that it is closed again before rebuild_table opens the
      // same file.
      Table t(*path, true, "Test");
      if (!u.due(t)) continue;
      s = t.fields();
    } catch (const table::TableBusy& e) {
      report(e);
      continue;
    } catch (const table::TableError&) {
      // A damaged table is not upgraded; the screen that uses it reports the damage through
      // the error handler.
      continue;
    }
    try {
      rebuild_table(*path, u.change(s), u.indexes);
      done.push_back(fs::path(u.table).stem().string() + ": " + u.what);
    } catch (const std::exception& e) {
      report(e);
    }
  }
  return done;
}

// Adds those of the three rows that the catalogue lacks, so a second call finds them present and
// adds nothing.
void add_catalogue_rows_z4(ui::App& app) {
  struct Row {
    const char* key;  // the catalogue key sought: "Z" + the description's start in capitals
    const char* name;
    std::string desc;
  };
  // The blank in "Z4 " keeps that key from matching the "Z4A" and "Z4B" rows. The first
  // description is "4 " and 48 line characters, 50 in all.
  const Row rows[] = {
      {"Z4 ", "kr_doc9z", "4 " + std::string(48, '\xC4')},
      {"Z4A", "kr_doc4a", "4a   Krev: Credit Cards and Direct Debits         "},
      {"Z4B", "kr_doc4b", "4b   Krev: Web interaction                        "},
  };
  std::optional<fs::path> path = os::find_nocase(app.home, "kr_texts.dbf");
  if (!path) return;
  try {
    std::vector<const Row*> missing;
    {
      Table t(*path, false, "Tx");
      const int dir = t.field_index("fdir"), desc = t.field_index("fdesc");
      if (dir < 0 || desc < 0) return;
      for (const Row& r : rows) {
        bool found = false;
        for (uint32_t n = 1; n <= t.reccount() && !found; ++n) {
          t.go_to(n);
          // Deleted rows and rows of other folders do not count as present, so a row that was
          // deleted is added again.
          if (t.deleted() || !output::is_home_row(t.get(dir).text())) continue;
          // "4a   Krev: ..." becomes "Z4A   KREV: ...", which starts with the key "Z4A".
          found = ("Z" + ascii_upper(t.get(desc).text())).rfind(r.key, 0) == 0;
        }
        if (!found) missing.push_back(&r);
      }
    }
    if (missing.empty()) return;
    Table t(*path, false, "Tx");
    const fs::path idx = output::catalogue_index_path(app.home);
    // The index is opened before the rows are appended; a catalogue that has no index file yet
    // still gets its rows.
    if (fs::exists(idx)) t.open_index({idx});
    // A catalogue not yet upgraded has no FFONT field, so a value for it is given only when the
    // field exists.
    const bool font = t.field_index("ffont") >= 0;
    for (const Row* r : missing) {
      std::vector<std::pair<std::string, Value>> v = {
          {"fdir", Value("\\krev02\\")}, {"fname", Value(r->name)}, {"fext", Value("txt")}, {"fdesc", Value(r->desc)}};
      if (font) v.push_back({"ffont", Value("N")});
      t.append(v);
    }
    t.close();
  } catch (const std::exception& e) {
    ui::kr_pop_e(app, std::string("The catalogue cannot be updated: ") + e.what());
  }
}

// The absence of FFONT is the sign of an old catalogue; when it is there, nothing is touched.
void upgrade_catalogue_structure(ui::App& app) {
  std::optional<fs::path> path = os::find_nocase(app.home, "kr_texts.dbf");
  if (!path) return;
  try {
    table::Structure s;
    {
      Table t(*path, false, "Tx");
      if (has_field(t.fields(), "FFONT")) return;
      s = t.fields();
    }
    s.push_back({"FFONT", 'C', 1});
    if (!has_field(s, "FHOLD")) s.push_back({"FHOLD", 'C', 1});
    // No index names are passed, because the catalogue's index has its own key and path and is
    // made below.
    rebuild_table(*path, s, {}, [](Table& t) {
      const std::string ext = ascii_lower(trim(t.get("fext").text()));
      const std::string name = ascii_lower(trim(t.get("fname").text()));
      const bool ours = name.rfind("kr_doc", 0) == 0 || name.rfind("kr_usr", 0) == 0 || name.rfind("kr_err", 0) == 0;
      // KR_DOC4A with extension txt gets "N" and a blank hold field; letter.prn gets "C" and "H".
      // Names and extensions are trimmed and put in small letters first, so padding and letter
      // case do not matter.
      t.replace({{"ffont", Value(ext == "prn" ? "C" : "N")}, {"fhold", Value(ours ? "" : "H")}});
    });
    Table t(*path, true, "Tx");
    t.index_on(output::catalogue_description_key(), output::catalogue_index_path(app.home));
    t.close();
  } catch (const std::exception& e) {
    ui::kr_pop_e(app, std::string("The catalogue cannot be upgraded: ") + e.what());
  }
}

}  // namespace krev::shell
