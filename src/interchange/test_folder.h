// Test helpers of the import and export: a data folder with the four tables an import writes,
// rows added by field, tables read back, and a snapshot of every file of a folder.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "interchange/package.h"
#include "interchange/raw_table.h"
#include "names/na_table.h"
#include "platform/os/files.h"
#include "platform/table/dbf.h"
#include "platform/table/table.h"
#include "transactions/tran_table.h"

namespace krev::interchange::testing {

namespace fs = std::filesystem;
using Fields = std::vector<std::pair<std::string, std::string>>;

// Makes the empty tables krevN&A, krevnt, krevtr and krevpa (with their index files) in DIR.
inline void make_tables(const fs::path& dir) {
  fs::create_directories(dir);
  names::create_na_table(dir);
  table::DbfFile::create(dir / "krevnt.dbf", package_structure(PackageTable::notes));
  transactions::create_tran_table(dir);
  transactions::create_pa_table(dir);
}

// Appends a record of FIELDS (texts, numbers written as their text) to the table FILE of DIR;
// MARKED gives it the deletion mark.
inline void add(const fs::path& dir, const std::string& file, const Fields& fields, bool marked = false) {
  table::Table t(dir / file, true, "T");
  std::vector<std::pair<std::string, Value>> values;
  for (const auto& [name, text] : fields) {
    const int i = t.field_index(name);
    if (i < 0) throw std::invalid_argument("no field " + name);
    if (t.fields()[static_cast<size_t>(i)].type == 'N') values.emplace_back(name, Value(std::stod(text)));
    else values.emplace_back(name, Value(text));
  }
  t.append(values);
  if (marked) t.delete_record();
  t.close();
}

inline void add_na(const fs::path& dir, const std::string& mcode, const std::string& aok,
                   Fields more = {}) {
  more.insert(more.begin(), {{"mcode", mcode}, {"aok", aok}, {"name", "Name of " + mcode}});
  add(dir, "krevN&A.dbf", more);
}
inline void add_note(const fs::path& dir, const std::string& mcode, const std::string& yymd,
                     const std::string& text, bool marked = false) {
  add(dir, "krevnt.dbf", {{"mcode", mcode}, {"yymd", yymd}, {"dmy", "01jan14"}, {"note", text}}, marked);
}
inline void add_tran(const fs::path& dir, const std::string& mcode, const std::string& cat, Fields more = {},
                     bool marked = false) {
  more.insert(more.begin(), {{"mcode", mcode}, {"cat", cat}, {"copies", "1"}, {"patron", mcode}});
  add(dir, "krevtr.dbf", more, marked);
}
// A line: EFF "/" makes a rate line of period SUB, otherwise a regular cash payment.
// FILE is krevpa.dbf unless given.
inline void add_line(const fs::path& dir, const std::string& mcode, const std::string& cat,
                     const std::string& yymd, const std::string& amt, const std::string& eff = "R",
                     const std::string& sub = "", bool marked = false, const std::string& via = "",
                     const std::string& file = "krevpa.dbf") {
  add(dir, file,
      {{"mcode", mcode}, {"cat", cat}, {"yymd", yymd}, {"dmy", "01jan14"}, {"amt", amt}, {"eff", eff},
       {"ind", eff == "/" ? "/" : "C"}, {"sub", sub}, {"via", via.empty() ? mcode : via}},
      marked);
}

inline RawTable read(const fs::path& dir, const std::string& file) { return RawTable::load(dir / file); }

// The values of field NAME of every record of T, trimmed on the right, "*" before a marked one.
inline std::vector<std::string> column(const RawTable& t, const std::string& name) {
  std::vector<std::string> out;
  for (const std::string& r : t.recs) {
    std::string v = t.get(r, name);
    while (!v.empty() && v.back() == ' ') v.pop_back();
    out.push_back((marked(r) ? "*" : "") + v);
  }
  return out;
}

// Every file of DIR and below (by path relative to DIR) with its bytes.
inline std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string rel = fs::relative(e.path(), dir).string();
    out[rel] = e.is_regular_file() ? os::read_file(e.path()) : std::string("<folder>");
  }
  return out;
}

}  // namespace krev::interchange::testing
