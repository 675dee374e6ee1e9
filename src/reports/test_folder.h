// Test helpers of the extracts: small master tables written row by row, a data folder holding
// the sample organisation, and an independent dBase reader's view of a table.
#pragma once
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "names/na_record.h"
#include "names/na_table.h"
#include "platform/settings/mem_file.h"
#include "platform/table/dbf.h"
#include "platform/table/table.h"
#include "query/condition.h"
#include "shell/skeleton.h"
#include "support/driver.h"

namespace krev::reports::testing {

namespace fs = std::filesystem;

using Fields = std::vector<std::pair<std::string, Value>>;

// An N&A of member code MCODE with status AOK and the fields of MORE.
inline void add_na(table::Table& t, const std::string& mcode, const std::string& aok,
                   const std::vector<std::pair<std::string, std::string>>& more = {}) {
  names::NaRecord r;
  r.set("mcode", mcode);
  r.set("aok", aok);
  r.set("name", "Member " + mcode);
  for (const auto& [f, v] : more) r.set(f, v);
  names::append_na(t, r.fitted());
}

// A new master table of KIND (not N&As) at PATH with ROWS; the rows whose number (from 1) is in
// MARKED carry the deletion mark.
inline void make_master(const fs::path& path, query::TableKind kind, const std::vector<Fields>& rows,
                        const std::vector<int>& marked = {}) {
  table::DbfFile::create(path, table::checked_structure(query::table_structure(kind), "master"));
  table::Table t(path, true, "M");
  for (const Fields& r : rows) t.append(r);
  for (int m : marked) {
    t.go_to(static_cast<uint32_t>(m));
    t.delete_record();
  }
  t.close();
}

// What python3-dbfread reads of the table at PATH: the values of FIELD of the live records, a
// "|", then those of the records with the deletion mark, all in record order and joined by
// blanks; "no reader" when the reader is not installed.
inline std::string independent_read(const fs::path& path, const std::string& field) {
  if (std::system("/usr/bin/python3 -c 'import dbfread' 2>/dev/null") != 0) return "no reader";
  const fs::path script = path.parent_path() / "read_dbf.py";
  std::ofstream(script) << "import sys\nfrom dbfread import DBF\n"
                        << "t = DBF(sys.argv[1], encoding='cp437')\n"
                        << "live = [r[sys.argv[2]].strip() for r in t]\n"
                        << "gone = [r[sys.argv[2]].strip() for r in t.deleted]\n"
                        << "print(' '.join(live) + '|' + ' '.join(gone))\n";
  const std::string cmd = "/usr/bin/python3 '" + script.string() + "' '" + path.string() + "' '" + field + "' 2>&1";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The values of FIELD of the table at PATH read through the index file IDX, in its order.
inline std::vector<std::string> in_index_order(const fs::path& path, const fs::path& idx,
                                               const std::string& field) {
  table::Table t(path, false, "X");
  t.open_index(table::IndexSpec{idx, ""});
  std::vector<std::string> out;
  for (t.go_top(); !t.eof(); t.skip()) out.push_back(rtrim(t.get(field).text()));
  return out;
}

// A session whose current folder "Parvane" holds the sample organisation, with its folder
// settings read into the program's variables.
class SampleFolder {
 public:
  SampleFolder() {
    folder_ = s_.enter_folder("Parvane");
    shell::build_skeleton(fs::path(KREV_DATA_DIR) / "skeleton", folder_);
    mem_restore(folder_ / "krev70a.mem", s_.app().vars);
    s_.app().tables.set_variables(&s_.app().vars);
  }
  test::Session& session() { return s_; }
  ui::App& app() { return s_.app(); }
  const fs::path& folder() const { return folder_; }

 private:
  test::Session s_;
  fs::path folder_;
};

}  // namespace krev::reports::testing
