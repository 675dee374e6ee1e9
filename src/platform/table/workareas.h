// The work areas of the xBase model: numbered areas, each holding at most one open table with
// its alias, index files, controlling order, filter and record pointer; one area is selected.
// (The table store's full interface lives in table.h; this is what the rest of the program
// reaches through the App.)
#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace krev {
class Vars;
}

namespace krev::table {

class Table;       // an open table in a work area (table.h)
struct IndexSpec;  // an index file to open with it (table.h)

class WorkAreas {
 public:
  WorkAreas();
  ~WorkAreas();

  int selected() const;                 // number of the selected area, from 1
  void select(int area);                // 0 selects the lowest unused area
  bool select(const std::string& alias);  // false when no area has that alias
  Table* current();                     // the table open in the selected area, or nullptr
  Table* find(const std::string& alias);
  void close_all();

  // What the environment stack keeps of the selected table (all no-ops when none is open).
  int order() const;                    // number of the controlling index file, 0 = record order
  void set_order(int n);
  std::string filter() const;
  void set_filter(const std::string& expr);
  long recno() const;                   // record number; reccount() + 1 when past the last
  long reccount() const;
  bool eof() const;
  void go_to(long recno);
  void go_past_end();

  // The default open mode of direct opens: exclusive (the default) or shared.
  bool exclusive_default() const { return exclusive_default_; }
  void set_exclusive_default(bool on) { exclusive_default_ = on; }

  // Opens the table at PATH with INDEXES (the first gives the order) under ALIAS (the file's
  // name when empty) in the selected area, closing what was open there; EXCLUSIVE overrides
  // the default open mode. The table stands at its first record. Throws TableMissing,
  // TableBusy or TableError, leaving the area empty; throws TableError when another area
  // already has the alias.
  Table& open(const std::filesystem::path& path, const std::vector<IndexSpec>& indexes,
              const std::string& alias, std::optional<bool> exclusive = std::nullopt);
  void close();                         // closes the table of the selected area
  bool close(const std::string& alias);  // false when no area has that alias
  Table* area(int n);                   // the table open in area N, or nullptr
  int area_of(const std::string& alias) const;  // 0 when no area has it

  // Writes what the open tables hold in memory (index files, buffers) to disk.
  void flush();

  // The program's variables, which expressions over the tables may name.
  void set_variables(const Vars* vars) { vars_ = vars; }
  const Vars* variables() const { return vars_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool exclusive_default_ = true;
  const Vars* vars_ = nullptr;
};

}  // namespace krev::table
