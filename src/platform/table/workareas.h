// The work areas of the xBase model: numbered areas, each holding at most one open table with
// its alias, index files, controlling order, filter and record pointer; one area is selected.
// (The table store's full interface lives in table.h; this is what the rest of the program
// reaches through the App.)
#pragma once
#include <memory>
#include <string>

namespace krev::table {

class Table;  // an open table in a work area (table.h)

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

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool exclusive_default_ = true;
};

}  // namespace krev::table
