/*
 * Makes, copies, deletes, backs up and restores data folders on disk. Make, copy and restore first
 * build their result in a Scratch folder inside the home folder and then rename it, or its files,
 * into place, so a fault while building leaves the target untouched. Folders are found in any
 * letter case, and one that is a link is refused before anything is changed. Archive, table and
 * file faults are turned into FolderError with a text for the bottom row, and the destructor of
 * Scratch clears up however the work ends.
 */
#include "shell/folder_ops.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>

#include "platform/archive/archive.h"
#include "platform/os/env.h"
#include "platform/os/files.h"
#include "platform/table/errors.h"
#include "platform/table/table.h"
#include "platform/value/mem_file.h"
#include "output/catalogue.h"

namespace krev::shell {

namespace {

// folder_name_ok refuses a name with this start and list_folders passes over it, so a leftover
// work folder never appears as a data folder.
constexpr const char* kScratchPrefix = ".krev-";
constexpr const char* kAnyKey = "  <Any key>";

// Adds the frame of the message: "there is no folder X!" becomes " Error: there is no folder X!
// <Any key>". Texts that already carry the frame are thrown as FolderError directly.
[[noreturn]] void fail(const std::string& text) { throw FolderError(" Error: " + text + kAnyKey); }

// symlink_status looks at the link itself, where status would follow it. A missing or unreadable
// path counts as no link.
bool is_link(const fs::path& p) {
  std::error_code ec;
  return fs::is_symlink(fs::symlink_status(p, ec));
}

// A link to a file is not regular by this test, so top_files leaves links out.
bool is_plain_file(const fs::directory_entry& e) {
  std::error_code ec;
  return e.symlink_status(ec).type() == fs::file_type::regular;
}

// A scratch folder of HOME that no other scratch folder shares, made empty.
class Scratch {
 public:
  Scratch(const fs::path& home, const std::string& what) {
    static std::atomic<unsigned> counter{0};
    auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    // create_directory returns true only when it made the folder itself, so a name already taken
    // leads to another try with the next counter value. The 22nd failure, at tries 21, gives up.
    for (int tries = 0;; ++tries) {
      path_ = home / (std::string(kScratchPrefix) + what + "-" + std::to_string(::getpid()) + "-" +
                      std::to_string(now) + "-" + std::to_string(counter++));
      std::error_code ec;
      if (fs::create_directory(path_, ec)) break;
      if (tries > 20) fail("cannot make a work folder in \\krev02 (" + ec.message() + ")!");
    }
  }
  // This also runs while an exception is on its way out, so the error is taken in ec and dropped
  // instead of thrown.
  ~Scratch() {
    if (!keep_) {
      std::error_code ec;
      fs::remove_all(path_, ec);
    }
  }
  // A copy would have its own destructor, which would remove the same folder while the first was
  // still in use.
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const fs::path& path() const { return path_; }
  void keep() { keep_ = true; }  // the folder was renamed into place

 private:
  fs::path path_;
  bool keep_ = false;
};

// The plain files at the top of FOLDER.
std::vector<fs::path> top_files(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  // Only the top level is read; subfolders are not entered. An error in increment also ends the
  // loop, so ec must be looked at afterwards.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (is_plain_file(*it)) out.push_back(it->path());
  // A list cut short must not be used, or a copy or backup would lack files without a word.
  if (ec) fail("cannot read the folder " + folder.filename().string() + " (" + ec.message() + ")!");
  std::sort(out.begin(), out.end());
  return out;
}

// The dot belongs to the prefix: kr_texts.dbf and kr_texts.idx match, kr_texts2.dbf does not.
bool is_catalogue_file(const fs::path& p) {
  std::string n = os::lower(p.filename().string());
  return n.rfind("kr_texts.", 0) == 0;
}

// A short reason for an archive fault, fit for the bottom row.
std::string reason(const archive::ArchiveError& e) {
  switch (e.kind) {
    case archive::ArchiveError::Kind::missing: return "a file is missing";
    case archive::ArchiveError::Kind::damaged: return "the archive is damaged";
    case archive::ArchiveError::Kind::unsafe: return "the archive names places outside the folder";
    case archive::ArchiveError::Kind::unsupported: return "the archive cannot be read here";
    case archive::ArchiveError::Kind::write: return "the disk is full or cannot be written";
  }
  return "the archive cannot be used";
}

// Moves every file of FROM into INTO, overwriting files of the same names in any letter case.
// SKIP leaves a file where it is.
void move_files(const fs::path& from, const fs::path& into, bool (*skip)(const fs::path&)) {
  for (const fs::path& f : top_files(from)) {
    if (skip && skip(f)) continue;
    // A file already there keeps its spelling and is replaced. Without this lookup krevn&a.dbf and
    // krevN&A.dbf could stand side by side. Files move one at a time, so after a failure the
    // earlier ones have already moved.
    std::optional<fs::path> there = os::find_nocase(into, f.filename().string());
    if (os::current().rename(f, there ? *there : into / f.filename()) != 0)
      fail("cannot put " + f.filename().string() + " in place (" + os::reason(errno) + ")!");
  }
  if (os::current().sync_dir(into) != 0) fail("cannot put the files in place (" + os::reason(errno) + ")!");
}

// Letter case and outer blanks do not count in the comparison. The bar keeps the fields apart, so
// "ab" with "c" differs from "a" with "bc".
std::string catalogue_key(const table::Table& t) {
  auto field = [&](const char* name) { return os::lower(trim_blanks(t.get(name).text())); };
  return field("fdir") + "|" + field("fname") + "|" + field("fext");
}

// The index of the catalogue at DBF: its own index file when there is one, else a new one.
void attach_catalogue_index(table::Table& t, const fs::path& dir) {
  std::optional<fs::path> idx = os::find_nocase(dir, "kr_texts.idx");
  t.open_index(table::IndexSpec{idx ? *idx : dir / "kr_texts.idx", output::catalogue_description_key()});
}

// Every row of the catalogue OLD comes back in the catalogue RESTORED: found by folder, name and
// extension (or added empty), it takes the old row's values unless it is the separator document's
// row, and the old row's deletion mark. RESTORED's index is kept current.
void merge_catalogue(const fs::path& restored_dir, const fs::path& old_dbf) {
  // The caller must have found kr_texts.dbf in restored_dir, as the result of the search is used
  // unchecked. Where both catalogues have a row, the values of the old one win; rows found only in
  // the restored one stay. The old catalogue is only read here.
  table::Table r(*os::find_nocase(restored_dir, "kr_texts.dbf"), true, "Tx");
  attach_catalogue_index(r, restored_dir);
  std::error_code ec;
  if (fs::exists(old_dbf, ec)) {
    table::Table o(old_dbf, true, "Tx1");
    std::map<std::string, uint32_t> rows;
    // Record numbers start at 1. When several rows share a key, emplace keeps the first.
    for (uint32_t n = 1; n <= r.reccount(); ++n) {
      r.go_to(n);
      rows.emplace(catalogue_key(r), n);
    }
    for (uint32_t n = 1; n <= o.reccount(); ++n) {
      o.go_to(n);
      std::string key = catalogue_key(o);
      auto found = rows.find(key);
      // The added row is entered in the map at once, so a second old row with the same key goes to
      // that row instead of adding another.
      if (found == rows.end()) {
        r.append_blank();
        found = rows.emplace(key, static_cast<uint32_t>(r.recno())).first;
      } else {
        r.go_to(found->second);
      }
      if (os::lower(trim_blanks(r.get("fname").text())) != "kr_doc9z") {
        std::vector<std::pair<std::string, Value>> values;
        // Only fields that both catalogues have are taken over, so their structures may differ.
        for (const auto& f : r.fields())
          if (o.field_index(f.name) >= 0) values.emplace_back(f.name, o.get(f.name));
        r.replace(values);
      }
      if (o.deleted()) r.delete_record();
    }
    o.close();
  }
  r.close();
}

// The folder settings file of FOLDER gets m_prvx of twelve dots (the file is made when missing;
// a damaged one is left as it is). Throws MemFileError when the file cannot be written.
void clear_current_extracts(const fs::path& folder) {
  std::optional<fs::path> f = os::find_nocase(folder, "krev70a.mem");
  fs::path file = f ? *f : folder / "krev70a.mem";
  Vars v;
  try {
    // The file is read before it is written so that its other variables survive. Without a file
    // the set starts empty.
    if (f) mem_restore(file, v);
  } catch (const MemFileError&) {
    return;
  }
  v.set("m_prvx", std::string(12, '.'));
  mem_save(file, v);
}

// Deletes NAME and NAME.dbf, .idx and .fpt from FOLDER, in any letter case.
void delete_with_companions(const fs::path& folder, const std::string& name) {
  // For krevnax this finds krevnax.dbf; for krevtel.xls it tries krevtel.xls itself, then
  // krevtel.xls.dbf and so on. A link is removed without its target, a folder is left, and a
  // failed delete is ignored.
  for (const std::string n : {name, name + ".dbf", name + ".idx", name + ".fpt"}) {
    if (std::optional<fs::path> f = os::find_nocase(folder, n)) {
      if (!is_plain_file(fs::directory_entry(*f)) && !is_link(*f)) continue;
      std::error_code ec;
      fs::remove(*f, ec);
    }
  }
}

}  // namespace

// Only blanks are cut, not tabs, and a text of blanks gives "". In "  ab c " a is 2 and b is 5, so
// four characters from 2 remain: "ab c".
std::string trim_blanks(const std::string& s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

// Lower case fails, so a caller that accepts it must convert first, as make_folder does. A passing
// name has no dot or slash, so home / name lies directly under the home folder.
bool folder_name_ok(const std::string& name) {
  if (name.empty() || name.size() > 8) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

std::vector<std::string> list_folders(const fs::path& home) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(home, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    // is_directory follows links, so a linked folder is listed although operable_folder refuses
    // it. An entry that cannot be examined is passed over.
    if (!it->is_directory(e2)) continue;
    std::string name = it->path().filename().string();
    if (name.rfind(kScratchPrefix, 0) == 0) continue;
    // Upper case comes before the sort, so the order does not depend on how names are spelled on
    // disk.
    out.push_back(os::upper(name));
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::optional<fs::path> find_folder(const fs::path& home, const std::string& name) {
  std::optional<fs::path> f = os::find_nocase(home, name);
  std::error_code ec;
  if (f && fs::is_directory(*f, ec)) return f;
  return std::nullopt;
}

// Returns the path as spelled on disk, so PARVANE may give home / "Parvane". The name rule is
// tested before the disk is searched.
fs::path operable_folder(const fs::path& home, const std::string& name) {
  if (!folder_name_ok(name)) throw FolderError(kNameRuleError);
  std::optional<fs::path> f = find_folder(home, name);
  if (!f) fail("there is no folder " + name + "!");
  if (is_link(*f)) fail("folder " + name + " is a link to another place; it is left alone!");
  return *f;
}

bool has_na_table(const fs::path& folder) { return os::find_nocase(folder, "krevN&A.dbf").has_value(); }

std::string not_valid_message(const std::string& name) {
  return " " + name + " is not a valid krev folder.  Cannot proceed!   <Any key>";
}

// The list is built at the first call and lives until the program ends, so the reference may be
// kept. Names without an extension rely on delete_with_companions to reach their tables.
const std::vector<std::string>& extract_files() {
  static const std::vector<std::string> kFiles = {"krevnax",     "krevtel.xls", "krevtel.csv",
                                                  "krevntx",     "krevntx.xls", "krevntx.csv",
                                                  "krevtrx",     "krevpax",     "krevsub.xls",
                                                  "krevsub.csv"};
  return kFiles;
}

fs::path make_folder(const fs::path& home, const std::string& name) {
  // The rule is tested on the upper-case form, but a new folder gets the name as given: "Parvane"
  // passes and is made as Parvane.
  if (!folder_name_ok(os::upper(name))) throw FolderError(kNameRuleError);
  std::optional<fs::path> existing = find_folder(home, name);
  if (existing && is_link(*existing)) fail("folder " + os::upper(name) + " is a link to another place; it is left alone!");
  std::optional<fs::path> skeleton = os::find_nocase(home, kSkeletonArchive);
  if (!skeleton) fail("the skeleton kr_skel.zip is missing from \\krev02; nothing was made!");

  Scratch scratch(home, "make");
  try {
    archive::extract(*skeleton, scratch.path(), archive::Paths::strip);
  } catch (const archive::ArchiveError& e) {
    fail("the skeleton kr_skel.zip cannot be unpacked: " + reason(e) + "; nothing was made!");
  }
  // This is tested before the old files are deleted below, so a useless skeleton does not cost an
  // existing folder its contents.
  if (!has_na_table(scratch.path())) fail("the skeleton kr_skel.zip holds no krevN&A.dbf; nothing was made!");

  if (!existing) {
    fs::path target = home / name;
    std::error_code ec;
    // The work folder lies in the home folder, so this is a rename within one folder, and the new
    // folder appears complete or not at all.
    fs::rename(scratch.path(), target, ec);
    if (ec) fail("cannot make the folder " + os::upper(name) + " (" + ec.message() + ")!");
    scratch.keep();
    return target;
  }
  // Making the folder again: its files go, the skeleton's come.
  for (const fs::path& f : top_files(*existing)) {
    // Only plain files at the top go; subfolders and links of the existing folder stay.
    std::error_code ec;
    fs::remove(f, ec);
    if (ec) fail("cannot delete " + f.filename().string() + " (" + ec.message() + ")!");
  }
  move_files(scratch.path(), *existing, nullptr);
  return *existing;
}

fs::path copy_folder(const fs::path& home, const std::string& from, const std::string& to) {
  fs::path source = operable_folder(home, from);
  if (!folder_name_ok(to)) throw FolderError(kNameRuleError);
  // find_nocase is used here and not find_folder, because a plain file of that name also stands in
  // the way.
  if (os::find_nocase(home, to)) throw FolderError(" Error: folder name entered must be a new one!  <Any key>");
  if (!has_na_table(source)) throw FolderError(not_valid_message(os::upper(from)));

  Scratch scratch(home, "copy");
  for (const fs::path& f : top_files(source)) {
    try {
      os::copy_file(f, scratch.path() / f.filename());
    } catch (const os::FileError& e) {
      fail("copying " + f.filename().string() + " failed (" + os::reason(e.err) + "); nothing was copied!");
    }
  }
  fs::path target = home / to;
  std::error_code ec;
  fs::rename(scratch.path(), target, ec);
  if (ec) fail("cannot make the folder " + to + " (" + ec.message() + "); nothing was copied!");
  scratch.keep();

  // The catalogue rows of the folder, once more for the copy.
  const fs::path cat = output::catalogue_path(home);
  if (!fs::exists(cat, ec)) return target;
  try {
    table::Table t(cat, true, "Tx");
    if (std::optional<fs::path> idx = os::find_nocase(home, "kr_texts.idx"))
      t.open_index(table::IndexSpec{*idx, output::catalogue_description_key()});
    // The closing backslash keeps folder PARV from also taking the rows of PARVANE.
    const std::string old_dir = "\\krev02\\" + os::lower(from) + "\\";
    const std::string new_dir = "\\krev02\\" + os::lower(to) + "\\";
    struct Row {
      std::vector<std::pair<std::string, Value>> values;
      bool deleted;
    };
    // The rows are gathered first and appended afterwards, since appending moves the current
    // record and would disturb the reading loop.
    std::vector<Row> rows;
    const uint32_t n = t.reccount();
    for (uint32_t r = 1; r <= n; ++r) {
      t.go_to(r);
      if (os::lower(trim_blanks(t.get("fdir").text())).rfind(old_dir, 0) != 0) continue;
      Row row{{}, t.deleted()};
      for (const auto& f : t.fields())
        row.values.emplace_back(f.name, os::equals_nocase(f.name, "fdir") ? Value(new_dir) : t.get(f.name));
      rows.push_back(std::move(row));
    }
    for (const Row& row : rows) {
      t.append(row.values);
      if (row.deleted) t.delete_record();
    }
    t.close();
  } catch (const table::TableError& e) {
    // The new folder is already in place by now, so it has to be removed again before the failure
    // is reported.
    fs::remove_all(target, ec);
    fail("the catalogue kr_texts cannot be used (" + std::string(e.what()).substr(0, 30) + "); nothing was copied!");
  }
  return target;
}

void delete_folder(const fs::path& home, const std::string& name) {
  fs::path folder = operable_folder(home, name);
  // Only the unused name is wanted, so the empty work folder is removed and the data folder takes
  // its place. keep() must not be called here: the destructor does the actual deleting. If the
  // rename fails, the folder stays where it was.
  Scratch scratch(home, "delete");
  std::error_code ec;
  fs::remove(scratch.path(), ec);
  fs::rename(folder, scratch.path(), ec);  // out of the list in one step; removed below
  if (ec) fail("cannot delete the folder " + name + " (" + ec.message() + ")!");
}

void backup_folder(const fs::path& home, const std::string& folder, const fs::path& archive,
                   const std::string& display) {
  // An empty name stands for the home folder itself.
  const bool data = !folder.empty();
  fs::path source = data ? operable_folder(home, folder) : home;
  if (data && os::equals_nocase(folder, "krev02"))
    fail("folder " + os::upper(folder) + " has the name of \\krev02, whose backup it would replace!");
  if (data && !has_na_table(source)) throw FolderError(not_valid_message(os::upper(folder)));
  // The archive must not land in the folder it holds.
  std::error_code ec;
  // weakly_canonical resolves links and dots yet accepts an archive that does not exist.
  fs::path a = fs::weakly_canonical(fs::absolute(archive), ec);
  fs::path s = fs::weakly_canonical(source, ec);
  // With /h/krev02 as source, /h/krev02/a.zip gives "a.zip" and is refused, while
  // /h/krev02-drives/A/P.zip gives a path starting with ".." and is allowed. Whole path parts are
  // compared, so the shared start krev02 does not mislead.
  auto rel = a.lexically_relative(s);
  if (!rel.empty() && *rel.begin() != "..")
    fail("the backup " + display + " would go inside the folder it backs up!");

  std::vector<archive::ZipItem> items;
  // Only files at the top are taken, so a backup of the home folder does not contain the data
  // folders.
  for (const fs::path& f : top_files(source)) {
    if (data && is_catalogue_file(f)) continue;  // the home folder's catalogue comes instead
    items.push_back({f, f.filename().string()});
  }
  // The catalogue lies in the home folder but travels with each data folder, so that a restore can
  // merge it.
  if (data)
    for (const fs::path& f : top_files(home))
      if (is_catalogue_file(f)) items.push_back({f, f.filename().string()});

  fs::create_directories(archive.parent_path(), ec);
  if (ec) fail("cannot make the folder of " + display + "!");
  try {
    archive::write_zip(archive, items);
  } catch (const archive::ArchiveError& e) {
    fail("backup failed, " + reason(e) + "; the old backup is kept!");
  }
}

void restore_folder(const fs::path& home, const std::string& folder, const fs::path& archive,
                    const std::string& display) {
  const bool data = !folder.empty();
  fs::path target = data ? operable_folder(home, folder) : home;
  if (data && os::equals_nocase(folder, "krev02"))
    fail("folder " + os::upper(folder) + " has the name of \\krev02, whose backup this is!");
  std::error_code ec;
  if (!fs::exists(archive, ec)) fail("cannot find file " + display);

  // Read through once whole before anything is written.
  std::vector<archive::Entry> entries;
  try {
    entries = archive::test(archive);
  } catch (const archive::ArchiveError& e) {
    fail(display + ": " + reason(e) + "; nothing was restored!");
  }
  // Only the last part of an entry's name is compared, after either kind of slash:
  // "parvane\krevN&A.dbf" counts as krevN&A.dbf.
  auto holds = [&](const std::string& plain) {
    return std::any_of(entries.begin(), entries.end(), [&](const archive::Entry& e) {
      if (e.is_dir) return false;
      std::string n = e.name;
      size_t cut = n.find_last_of("/\\");
      return os::equals_nocase(cut == std::string::npos ? n : n.substr(cut + 1), plain);
    });
  };
  if (data && !holds("krevN&A.dbf")) fail(display + " holds no krev folder; nothing was restored!");
  if (!data && !holds("krev.mem")) fail(display + " is not a backup of \\krev02; nothing was restored!");

  Scratch scratch(home, "restore");
  try {
    archive::extract(archive, scratch.path(), archive::Paths::strip);
  } catch (const archive::ArchiveError& e) {
    fail(display + ": " + reason(e) + "; nothing was restored!");
  }
  // The merge is done on the unpacked catalogue in the work folder, before any file moves, so a
  // table fault leaves the target as it was.
  const bool with_catalogue = os::find_nocase(scratch.path(), "kr_texts.dbf").has_value();
  if (with_catalogue) {
    try {
      merge_catalogue(scratch.path(), output::catalogue_path(home));
    } catch (const table::TableError& e) {
      fail("the catalogue kr_texts cannot be merged (" + std::string(e.what()).substr(0, 24) +
           "); nothing was restored!");
    }
  }
  // Everything is ready: the folder's files, then the catalogue.
  move_files(scratch.path(), target, is_catalogue_file);
  bool unwritten = false;  // the folder's settings could not be written
  if (data) {
    // This comes after the move so that extracts brought by the archive are deleted along with
    // those already in the folder.
    for (const std::string& name : extract_files()) delete_with_companions(target, name);
    try {
      clear_current_extracts(target);
    } catch (const MemFileError&) {
      // The error is held back until the end; thrown here, it would leave the merged catalogue out
      // of the home folder.
      unwritten = true;
    }
  }
  if (with_catalogue) {
    // move_files skipped these, so this is where they arrive. They go to the home folder even when
    // a data folder is restored, replacing the existing files under their present spelling.
    for (const char* n : {"kr_texts.idx", "kr_texts.dbf"}) {
      std::optional<fs::path> from = os::find_nocase(scratch.path(), n);
      if (!from) continue;
      std::optional<fs::path> there = os::find_nocase(home, n);
      fs::rename(*from, there ? *there : home / n, ec);
      if (ec) fail("cannot put the catalogue in place (" + ec.message() + ")!");
    }
  }
  if (unwritten) fail("the files were restored, but their settings krev70a.mem could not be written!");
}

}  // namespace krev::shell
