#include "interchange/package.h"

#include <cerrno>
#include <set>

#include "names/na_table.h"
#include "platform/archive/archive.h"
#include "platform/os/env.h"
#include "platform/os/inside.h"
#include "platform/table/dbf.h"
#include "platform/table/errors.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "query/condition.h"
#include "transactions/records.h"

namespace krev::interchange {

namespace {

constexpr PackageTable kAll[] = {PackageTable::na, PackageTable::notes, PackageTable::trans,
                                 PackageTable::lines};

std::string lc(std::string_view s) { return ascii_lower(s); }

// The package table a file name stands for ("KREVNAI.DBF" is krevnai), or -1.
int table_of_file(const std::string& name) {
  const std::string n = lc(name);
  for (size_t i = 0; i < kPackageTables.size(); ++i)
    if (n == std::string(kPackageTables[i]) + ".dbf") return static_cast<int>(i);
  return -1;
}

std::string describe(const table::Field& f) {
  std::string s = f.name + " " + std::string(1, f.type) + std::to_string(f.len);
  if (f.dec > 0) s += "," + std::to_string(f.dec);
  return s;
}

}  // namespace

const char* live_table_name(PackageTable t) {
  switch (t) {
    case PackageTable::na: return names::kNaTableName;
    case PackageTable::notes: return "krevnt";
    case PackageTable::trans: return transactions::kTranTableName;
    case PackageTable::lines: return transactions::kPaTableName;
  }
  return "";
}

table::Structure package_structure(PackageTable t) {
  switch (t) {
    case PackageTable::na: return names::na_structure();
    case PackageTable::notes:
      return table::checked_structure(query::table_structure(query::TableKind::notes), "krevnt");
    case PackageTable::trans: return transactions::tran_structure();
    case PackageTable::lines: return transactions::pa_structure();
  }
  return {};
}

std::string layout_fault(const fs::path& path, PackageTable t) {
  const std::string name = std::string(table_name(t)) + ".dbf";
  const table::Structure want = package_structure(t);
  try {
    table::DbfFile f(path, false);
    if (f.record_size() != table::record_size(want))
      return name + " has records of " + std::to_string(f.record_size()) + " bytes, not " +
             std::to_string(table::record_size(want));
    const table::Structure& got = f.fields();
    for (size_t i = 0; i < want.size() || i < got.size(); ++i) {
      if (i >= got.size()) return name + " lacks the field " + want[i].name;
      if (i >= want.size()) return name + " has a field " + got[i].name + " too many";
      table::Field g = got[i];
      g.name = ascii_upper(g.name);
      if (!(g == want[i])) return name + " has " + describe(got[i]) + " where " + describe(want[i]) + " belongs";
    }
  } catch (const Error& e) {
    return name + " cannot be read: " + e.what();
  }
  return "";
}

ScratchFolder::ScratchFolder(const fs::path& folder, const std::string& prefix) {
  std::string tmpl = (folder / (prefix + "XXXXXX")).string();
  if (os::current().mkdtemp(tmpl) != 0) throw os::file_error(folder, "make a scratch folder in", errno);
  dir_ = tmpl;
}

ScratchFolder::~ScratchFolder() { os::remove_tree(dir_); }

std::vector<PackageTable> tables_present(const fs::path& folder) {
  std::vector<PackageTable> out;
  for (PackageTable t : kAll)
    if (os::find_nocase(folder, std::string(table_name(t)) + ".dbf")) out.push_back(t);
  return out;
}

bool package_in(const fs::path& folder) {
  return os::find_nocase(folder, kPackageFile).has_value() || !tables_present(folder).empty();
}

void delete_package_tables(const fs::path& folder) {
  for (const char* t : kPackageTables)
    for (const char* ext : {".dbf", ".idx", ".fpt"})
      while (auto p = os::find_nocase(folder, std::string(t) + ext)) os::remove_file(*p);
}

void check_entry_names(const std::vector<std::string>& names) {
  std::set<int> seen;
  for (const std::string& n : names) {
    const int t = table_of_file(n);
    if (!os::is_plain_name(n) || t < 0)
      throw PackageRefused("\"" + n + "\" in the package is no package table.");
    if (!seen.insert(t).second)
      throw PackageRefused("The package holds " + lc(n) + " twice.");
  }
}

std::vector<PackageTable> unpack_package(const fs::path& folder) {
  const auto zip = os::find_nocase(folder, kPackageFile);
  if (!zip) throw PackageRefused(std::string("There is no ") + kPackageFile + " in the folder.");
  try {
    std::vector<archive::Entry> entries = archive::list(*zip);
    std::vector<std::string> names;
    for (const archive::Entry& e : entries) {
      if (e.is_dir) throw PackageRefused("The package holds the folder \"" + e.name + "\".");
      names.push_back(e.name);
    }
    check_entry_names(names);
    archive::check_sizes(entries, folder);

    ScratchFolder scratch(folder, ".krev-import-");
    archive::extract(*zip, scratch.dir(), archive::Paths::keep);
    std::vector<std::pair<fs::path, PackageTable>> got;
    for (const std::string& n : names) {
      const auto t = static_cast<PackageTable>(table_of_file(n));
      const auto p = os::find_inside(scratch.dir(), n);
      if (!p) throw PackageRefused("The package's " + lc(n) + " did not come out of it.");
      const std::string fault = layout_fault(*p, t);
      if (!fault.empty()) throw PackageRefused("The package's " + fault + ".");
      got.emplace_back(*p, t);
    }

    // Everything passed: the package's tables take the place of those left by an earlier one.
    delete_package_tables(folder);
    std::vector<PackageTable> out;
    for (const auto& [p, t] : got) {
      os::rename_durably(p, folder / (std::string(table_name(t)) + ".dbf"));
      out.push_back(t);
    }
    os::remove_file(*zip);
    return out;
  } catch (const PackageRefused&) {
    throw;
  } catch (const Error& e) {
    throw PackageRefused(std::string("The package cannot be unpacked: ") + e.what());
  }
}

void index_package_tables(const fs::path& folder) {
  static const char* const kKeys[] = {"mcode", "mcode + yymd + str(recno(), 6)", "cat + mcode",
                                      "cat + mcode + yymd + eff + ind + sub + via"};
  for (PackageTable t : kAll) {
    const auto p = os::find_nocase(folder, std::string(table_name(t)) + ".dbf");
    if (!p) continue;
    table::Table tab(*p, true, "Pkg");
    tab.index_on(kKeys[static_cast<size_t>(t)], folder / (std::string(table_name(t)) + ".idx"));
    tab.close();
  }
}

void check_present_tables(const fs::path& folder) {
  for (PackageTable t : tables_present(folder)) {
    const auto p = os::find_nocase(folder, std::string(table_name(t)) + ".dbf");
    const std::string fault = layout_fault(*p, t);
    if (!fault.empty()) throw PackageRefused("The folder's " + fault + ".");
  }
}

}  // namespace krev::interchange
