// Copying between tables and text: structures, sorted copies, appends and copies out.
//
// Comma-delimited text has one line per record, no header line, the fields in table order
// separated by commas: texts trimmed and in double quotes (a double quote inside a text is
// doubled), numbers bare, dates as yyyymmdd, logicals T or F. Fixed-width text has one line per
// record with every field at its width (texts as stored, numbers right-aligned, dates as
// yyyymmdd, logicals T or F). Lines end with CR LF when written; either ending is read.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/table/table.h"

namespace krev::table {

namespace fs = std::filesystem;

enum class TextFormat { Delimited, Fixed };

// Makes an empty table at TO with FROM's fields (only FIELDS, in that order, when given).
void copy_structure(Table& from, const fs::path& to, const std::vector<std::string>& fields = {});

// The structure table: one record per field with FIELD_NAME C10, FIELD_TYPE C1, FIELD_LEN N3
// and FIELD_DEC N3; and the table made from one (rows marked for deletion are left out).
void copy_structure_extended(Table& from, const fs::path& to);
void create_from(const fs::path& structure_table, const fs::path& to);

// A changed field list: FIELD inserted directly after the field named AFTER (at the end when
// AFTER is empty); a field's width set. Throw TableError when a named field does not exist.
Structure insert_after(Structure s, const std::string& after, Field field);
Structure widen(Structure s, const std::string& name, int len);

// Rebuilds the table at PATH with the structure NEW_FIELDS (which must be open by nobody):
// a new file is filled with every record, fields taken by name, and renamed into place.
void restructure(const fs::path& path, const Structure& new_fields);

// Sorts the records that FROM shows (filter and deleted setting apply) into a new table at TO,
// by the fields listed, each optionally followed by "/D" for descending order ("ccode",
// "amt/D"); records with equal keys keep their order.
void sort_to(Table& from, const fs::path& to, const std::vector<std::string>& on);

// Appends to INTO every record of the table at FROM (fields taken by name; a field missing
// from either side is left blank; deletion marks copied); returns the number appended.
long append_from(Table& into, const fs::path& from);
long append_from(Table& into, Table& from);  // a table already open (its pointer is kept)
// Appends one record per line of the text file FROM.
long append_from_text(Table& into, const fs::path& from, TextFormat format);

// Copies the records that FROM shows, from its first in the current order, to a new table or
// a text file at TO (only FIELDS, in that order, when given); returns the number copied.
long copy_to(Table& from, const fs::path& to, const std::vector<std::string>& fields = {});
long copy_to_text(Table& from, const fs::path& to, TextFormat format, const std::vector<std::string>& fields = {});

// The rows that a copy would write, for writers of other formats (worksheets): the field
// names and, per record, the values.
struct Rows {
  std::vector<Field> fields;
  std::vector<std::vector<Value>> rows;
};
Rows collect(Table& from, const std::vector<std::string>& fields = {});

// One comma-delimited line split into its values (quotes removed, doubled quotes undone).
std::vector<std::string> split_delimited(const std::string& line);

}  // namespace krev::table
