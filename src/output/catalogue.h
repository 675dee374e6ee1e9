// The texts catalogue kr_texts of the home folder: one row per document of the installation and
// per output file of every data folder, with its description, when it was written, the font to
// show and print it in and a hold mark. Writers register their files through kr_fb2; file
// browsing (file_browse.h) keeps the rows in step with the disk and trims old output.
//
// Fields: FDIR C30 ("\krev02\" for the home folder, "\krev02\<folder>\" for a data folder, lower
// case), FNAME C60 (the name without extension; wide enough for the real names of files, so a
// long name is never cut into the name of another file), FEXT C10, FDESC C50, FDMMMY C7
// (ddmmmyy), FHHMM C5 (HH:MM), FFONT C1 ("N" normal, "C" small print font), FHOLD C1 ("H" held).
// A row may carry the table store's deletion mark: marked for removal by the next trimming.
//
// The index file kr_texts.idx has one of two keys, told apart by whether it names FDMMMY:
// description order ("A" for a data-folder row, "Z" for a home row, then the description in
// capitals) and date order ("A" then the date as yyyymmdd and the time, padded to 50, for a
// data-folder row; "Z" and the description in capitals for a home row).
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/table/field.h"
#include "ui/app.h"

namespace krev::output {

namespace fs = std::filesystem;

inline constexpr const char* kCatalogueAlias = "Tx";
// The catalogue as a table-open text (through kr_use).
inline constexpr const char* kCatalogueOpenText =
    "\\krev02\\kr_texts.dbf index \\krev02\\kr_texts.idx alias Tx";

table::Structure catalogue_structure();
inline constexpr int kNameWidth = 60;  // FNAME
inline constexpr int kExtWidth = 10;   // FEXT
inline constexpr int kDescWidth = 50;  // FDESC

// The two index keys, and which one a key text is (true: the date order).
std::string catalogue_description_key();
std::string catalogue_date_key();
bool is_date_order_key(const std::string& key);

// The catalogue files of HOME.
fs::path catalogue_path(const fs::path& home);
fs::path catalogue_index_path(const fs::path& home);

// Makes sure the catalogue can be opened: a missing table is created empty, a missing index
// file is built in description order. Throws table::TableError (TableBusy when another user
// holds the table while its index must be built).
void ensure_catalogue(const fs::path& home);

// The FDIR of the current folder: "\krev02\" for the home folder, "\krev02\<name>\" otherwise.
std::string catalogue_folder(const ui::App& app);
// The folder FDIR names, or nullopt when it names none under the home folder.
std::optional<fs::path> folder_of(const ui::App& app, const std::string& fdir);

// Row kinds and marks.
bool is_home_row(const std::string& fdir);             // fewer than three backslashes
bool is_protected_name(const std::string& fname);     // kr_doc, kr_usr, kr_err, or a "!"
bool is_user_document(const std::string& fdesc);      // "8a" to "8f" then three blanks
bool is_divider(const std::string& fdesc);            // 40 horizontal lines (0xC4) in a row
bool is_document_name(const std::string& file_name);  // kr_doc*, kr_usr*, kr_err*, krev-na2.txt

// The system date as ddmmmyy and the time as HH:MM.
std::string now_dmmmy(const ui::App& app);
std::string now_hhmm();

// A row's age in whole hours: (day number of TODAY x 24 + HOUR) - (day number of the row's date
// x 24 + the hour of its time); minutes do not count.
int64_t row_age_hours(const Vars& vars, const std::string& fdmmmy, const std::string& fhhmm,
                      const Date& today, int hour);

// The files that removing a row deletes, as names relative to the row's folder: its own file
// (NAME.EXT, NAME alone when EXT is blank) unless STILL_NAMED says an unmarked row names the
// same file; then NAME.dbf and NAME.csv, each unless an unmarked row has the same folder and
// name, and only when NAME is an output that the system writes under that name with that
// extension (the write files krevnmm, krevtmm, krevpmm and krevntmm as tables and text, the
// spreadsheet exchange files krevtel, krevntx and krevsub as text): a data table of the same
// name (the notes extract krevntx, krevN&A) is never deleted through a catalogue row.
std::vector<std::string> files_of_removed_row(const std::string& fname, const std::string& fext,
                                              bool same_file_still_named,
                                              bool same_name_still_named);

// Opens the catalogue shared through kr_use unless it is open under Tx, and puts things back
// when it goes out of scope: closes it again when it was opened here and reselects the work
// area that was selected.
class CatalogueScope {
 public:
  explicit CatalogueScope(ui::App& app);
  ~CatalogueScope();
  CatalogueScope(const CatalogueScope&) = delete;
  CatalogueScope& operator=(const CatalogueScope&) = delete;
  table::Table& table();
  bool opened_here() const { return opened_here_; }

 private:
  ui::App& app_;
  int area_;
  bool opened_here_ = false;
};

// Takes the row of the current folder with NAME and EXT (compared in lower case), or appends one,
// unmarks it and gives it folder, name, extension, DESC, the system date and time, FONT and the
// hold mark HOLD. The catalogue is opened and closed as CatalogueScope does; the caller's work
// area and the catalogue's position (when it was open) are left as they were.
void register_file(ui::App& app, const std::string& name, const std::string& ext,
                   const std::string& desc, const std::string& font, bool hold);

// Registers a text file that the caller has just written in the current folder: FILE is a name
// with its extension (name before the first point, extension the rest, both in lower case), the
// TITLE its description; font "N", held when the title begins with "OLDs". Registering again
// refreshes the date and clears the hold mark; a row marked for removal is unmarked.
void kr_fb2(ui::App& app, const std::string& file, const std::string& title);

// Lays out the catalogue of a fresh home folder HOME: kr_texts.dbf with the rows of the
// installation's documents (from DATA_DIR/documents/catalogue.txt) and its index in description
// order, and copies the documents (DATA_DIR/documents/*.txt) into HOME. An existing catalogue or
// document is never overwritten. Throws table::TableError or os::FileError when it cannot.
void install_catalogue(const fs::path& home, const fs::path& data_dir);

}  // namespace krev::output
