// A whole table read into memory as record bytes, and a table written from record bytes: what
// the export and the import use to copy records whole, deletion marks included, without a
// field being decoded and encoded again on the way.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/table/field.h"

namespace krev::interchange {

namespace fs = std::filesystem;

struct RawTable {
  table::Structure fields;
  std::vector<std::string> recs;  // each the record's bytes, the deletion mark first

  // Reads every record of the table at PATH (opened shared, read only). Throws the table
  // store's errors.
  static RawTable load(const fs::path& path);

  // The field called NAME (any letter case); throws table::TableError when there is none.
  const table::Field& field(std::string_view name) const;
  bool has(std::string_view name) const;
  // The bytes of field NAME in record REC, as stored (text padded with blanks).
  std::string get(const std::string& rec, std::string_view name) const;
  // Writes TEXT, cut or padded to the field's width, into field NAME of REC.
  void set(std::string& rec, std::string_view name, std::string_view text) const;
  // A record of blanks without the deletion mark.
  std::string blank() const;
};

inline bool marked(const std::string& rec) { return !rec.empty() && rec[0] == '*'; }

// Creates the table at PATH with FIELDS and RECS (each of the structure's record size) in that
// order, and makes it durable. Throws the table store's errors.
void write_table(const fs::path& path, const table::Structure& fields,
                 const std::vector<std::string>& recs);

}  // namespace krev::interchange
