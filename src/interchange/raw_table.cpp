/*
 * Copies tables between disk and memory as raw record strings, with fields found by offset and
 * width, so that a record's length stays the same through every edit.
 */
#include "interchange/raw_table.h"

#include "platform/table/dbf.h"
#include "platform/table/errors.h"
#include "platform/value/text.h"

namespace krev::interchange {

RawTable RawTable::load(const fs::path& path) {
  table::DbfFile f(path, false);
  RawTable t;
  t.fields = f.fields();
  t.recs.reserve(f.reccount());
  // Record numbers start at 1. Each record is copied into a string of its own, so it outlives the
  // file.
  for (uint32_t i = 1; i <= f.reccount(); ++i) t.recs.emplace_back(f.view(i));
  return t;
}

const table::Field& RawTable::field(std::string_view name) const {
  for (const table::Field& f : fields)
    if (equals_ascii_nocase(f.name, name)) return f;
  throw table::TableError("The table has no field " + std::string(name) + ".");
}

bool RawTable::has(std::string_view name) const {
  for (const table::Field& f : fields)
    if (equals_ascii_nocase(f.name, name)) return true;
  return false;
}

std::string RawTable::get(const std::string& rec, std::string_view name) const {
  const table::Field& f = field(name);
  // A record too short for the field reads as blanks: offset 10 and width 8 need 18 bytes, so 15
  // bytes give 8 blanks.
  if (static_cast<size_t>(f.offset + f.len) > rec.size()) return std::string(static_cast<size_t>(f.len), ' ');
  return rec.substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.len));
}

void RawTable::set(std::string& rec, std::string_view name, std::string_view text) const {
  const table::Field& f = field(name);
  // The new text has exactly the old width, so later fields keep their offsets.
  rec.replace(static_cast<size_t>(f.offset), static_cast<size_t>(f.len), fit(text, static_cast<size_t>(f.len)));
}

std::string RawTable::blank() const { return std::string(static_cast<size_t>(table::record_size(fields)), ' '); }

void write_table(const fs::path& path, const table::Structure& fields,
                 const std::vector<std::string>& recs) {
  table::DbfFile::create(path, fields);
  table::DbfFile f(path, true);
  {
    // The write scope closes before the sync below.
    table::DbfFile::WriteScope w(f);
    for (const std::string& r : recs) f.append(r);
  }
  f.sync();
}

}  // namespace krev::interchange
