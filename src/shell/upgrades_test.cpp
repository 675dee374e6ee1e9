#include "shell/upgrades.h"

#include <gtest/gtest.h>

#include <map>

#include "names/na_record.h"
#include "platform/os/fault_env.h"
#include "platform/table/table.h"
#include "platform/table/transfer.h"
#include "platform/value/text.h"
#include "query/condition.h"
#include "shell/open_folder.h"
#include "shell/settings.h"
#include "shell/test_folder.h"

namespace krev::shell {
namespace {

using table::Table;

// Every file of DIR with its bytes.
std::map<std::string, std::string> files_of(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) out[e.path().filename().string()] = os::read_file(e.path());
  return out;
}

// The records of a table as field -> value per record, by field name, values trimmed.
std::vector<std::map<std::string, std::string>> records(const fs::path& dbf) {
  std::vector<std::map<std::string, std::string>> out;
  Table t(dbf, false, "T");
  for (uint32_t r = 1; r <= t.reccount(); ++r) {
    t.go_to(r);
    std::map<std::string, std::string> rec;
    for (size_t i = 0; i < t.fields().size(); ++i) {
      Value v = t.get(static_cast<int>(i));
      rec[t.fields()[i].name] = v.is_text() ? trim(v.text()) : v.is_number() ? std::to_string(v.number()) : "?";
    }
    out.push_back(rec);
  }
  return out;
}

std::vector<std::string> field_names(const fs::path& dbf) {
  Table t(dbf, false, "T");
  std::vector<std::string> out;
  for (const auto& f : t.fields()) out.push_back(f.name);
  return out;
}

class Upgrades : public testing::FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    fs::remove(folder_ / "krevN&A.dbf");
    for (const auto& e : fs::directory_iterator(KREV_DATA_DIR "/../tests/data/old_layout"))
      if (e.path().extension() == ".dbf") fs::copy_file(e.path(), folder_ / e.path().filename());
  }
  test::Session::Result open(const std::string& script) {
    s_.keys(script);
    return s_.run([&](ui::App& app) {
      app.cwd = app.home;
      read_global_settings(app);
      open_folder(app, "TESTCO", test_areas(), [] { return testing::test_today(); });
    });
  }
};

// One open brings the old-layout folder to the current layout with every value kept; a second
// open changes no byte of the folder.
TEST_F(Upgrades, OneOpenUpgradesTheOldLayoutAndASecondChangesNothing) {
  const auto na_before = records(folder_ / "krevN&A.dbf");
  const auto tr_before = records(folder_ / "krevtr.dbf");
  const auto nt_before = records(folder_ / "krevnt.dbf");
  auto r = open("x");
  ASSERT_TRUE(r.finished) << s_.dump();

  std::vector<std::string> na_want;
  for (const auto& f : names::na_fields()) na_want.push_back(ascii_upper(f.name));
  EXPECT_EQ(field_names(folder_ / "krevN&A.dbf"), na_want);
  std::vector<std::string> tr_want;
  for (const auto& f : query::table_structure(query::TableKind::tran)) tr_want.push_back(f.name);
  EXPECT_EQ(field_names(folder_ / "krevtr.dbf"), tr_want);
  {
    Table nt(folder_ / "krevnt.dbf", false, "Nt");
    EXPECT_EQ(nt.record_size(), 102);
  }
  // Every old value is kept; the new fields are blank.
  auto kept = [](const std::vector<std::map<std::string, std::string>>& before, const fs::path& dbf,
                 const std::vector<std::string>& added) {
    const auto after = records(dbf);
    ASSERT_EQ(after.size(), before.size()) << dbf;
    for (size_t i = 0; i < before.size(); ++i) {
      for (const auto& [k, v] : before[i]) EXPECT_EQ(after[i].at(k), v) << dbf << " " << k;
      for (const auto& k : added) EXPECT_EQ(after[i].at(k), "") << dbf << " " << k;
    }
  };
  kept(na_before, folder_ / "krevN&A.dbf", {"STATE", "UNQ_ID"});
  kept(tr_before, folder_ / "krevtr.dbf", {"COMMS", "STATE", "CC_DD"});
  kept(nt_before, folder_ / "krevnt.dbf", {});
  // The index files are rebuilt and find the records.
  {
    Table tr(folder_ / "krevtr.dbf", false, "Tr");
    tr.open_index({folder_ / "krevtr.idx"});
    EXPECT_TRUE(tr.seek(Value("JONEA1M")));
    Table na(folder_ / "krevN&A.dbf", false, "Na");
    na.open_index({folder_ / "krevN&A1.idx"});
    EXPECT_TRUE(na.seek(Value("ACME.1")));
  }
  // No work file is left beside the tables.
  for (const auto& [name, bytes] : files_of(folder_)) EXPECT_EQ(name.find("up~"), std::string::npos) << name;

  const auto folder = files_of(folder_);
  const auto texts = os::read_file(s_.home() / "kr_texts.dbf");
  auto r2 = open("x");
  ASSERT_TRUE(r2.finished);
  auto again = files_of(folder_);
  again.erase("krev70a.mem");  // the settings save of every open
  auto first = folder;
  first.erase("krev70a.mem");
  EXPECT_EQ(again, first);
  EXPECT_EQ(os::read_file(s_.home() / "kr_texts.dbf"), texts);
}

// A table another copy holds is reported and left as it is; the other upgrades go on.
TEST_F(Upgrades, ABusyTableIsReportedAndLeftWhole) {
  Table held(folder_ / "krevtr.dbf", false, "Held");
  std::vector<std::string> done;
  s_.keys("{Enter}{Enter}{Enter}{Enter}");
  s_.run([&](ui::App& app) {
    app.cwd = folder_;
    done = upgrade_folder_tables(app);
  });
  EXPECT_TRUE(s_.showed("The table krevtr.dbf cannot be")) << s_.dump();
  EXPECT_EQ(done, (std::vector<std::string>{"krevN&A: STATE and UNQ_ID added", "krevnt: NOTE made 80 wide"}));
  held.close();
  EXPECT_EQ(field_names(folder_ / "krevtr.dbf").size(), 17u);
}

// The disk fills, or the rename fails, at any write of an upgrade: the old table stands whole
// with every record, and the next try upgrades it.
TEST_F(Upgrades, AFailureAtAnyStepLeavesTheOldTableWhole) {
  const auto before = os::read_file(folder_ / "krevtr.dbf");
  const table::Structure s = [&] {
    Table t(folder_ / "krevtr.dbf", false, "T");
    return t.fields();
  }();
  const table::Structure wanted = table::insert_after(s, "PDIV", {"COMMS", 'C', 7});
  int failures = 0;
  for (auto op : {os::FaultEnv::Op::write, os::FaultEnv::Op::sync, os::FaultEnv::Op::rename}) {
    for (int n = 1; n <= 12; ++n) {
      os::FaultEnv env;
      bool threw = false;
      {
        os::ScopedEnv use(env);
        env.fail(op, n, ENOSPC);
        try {
          rebuild_table(folder_ / "krevtr.dbf", wanted, {"krevtr"});
        } catch (const std::exception&) {
          threw = true;
        }
      }
      const auto names = field_names(folder_ / "krevtr.dbf");
      if (threw && names.size() == s.size()) {
        ++failures;
        EXPECT_EQ(os::read_file(folder_ / "krevtr.dbf"), before);
      }
      EXPECT_EQ(records(folder_ / "krevtr.dbf").size(), 2u);
      for (const auto& [name, bytes] : files_of(folder_)) EXPECT_EQ(name.find("up~"), std::string::npos) << name;
      // Put the old table back for the next round.
      os::write_atomic(folder_ / "krevtr.dbf", before);
    }
  }
  EXPECT_GT(failures, 3);
}

}  // namespace
}  // namespace krev::shell

namespace krev::shell {
namespace {

class CatalogueUpgrades : public testing::FolderTest {};

// An older catalogue without FFONT and FHOLD gains both: the small font for print files, the
// hold mark for every row that is not one of the system's documents; its index is rebuilt.
TEST_F(CatalogueUpgrades, FontAndHoldAreAddedByTheRowsKind) {
  const fs::path dbf = s_.home() / "kr_texts.dbf";
  fs::remove(dbf);
  table::Structure old = {{"FDIR", 'C', 30}, {"FNAME", 'C', 60}, {"FEXT", 'C', 10},
                          {"FDESC", 'C', 50}, {"FDMMMY", 'C', 7}, {"FHHMM", 'C', 5}};
  table::DbfFile::create(dbf, table::checked_structure(old, "kr_texts"));
  {
    Table t(dbf, true, "Tx");
    struct Row { const char *dir, *name, *ext, *desc; };
    for (const Row& r : {Row{"\\krev02\\", "kr_doc1a", "txt", "1a   What's new"},
                         Row{"\\krev02\\testco\\", "krev0012", "prn", "A report"},
                         Row{"\\krev02\\testco\\", "kr_err01", "txt", "Errors"},
                         Row{"\\krev02\\testco\\", "letters", "txt", "My letters"}})
      t.append({{"fdir", Value(r.dir)}, {"fname", Value(r.name)}, {"fext", Value(r.ext)}, {"fdesc", Value(r.desc)}});
    t.close();
  }
  s_.run([&](ui::App& app) { upgrade_catalogue_structure(app); });
  const auto rows = records(dbf);
  ASSERT_EQ(rows.size(), 4u);
  const std::pair<const char*, const char*> want[] = {{"N", ""}, {"C", "H"}, {"N", ""}, {"N", "H"}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(rows[i].at("FFONT"), want[i].first) << rows[i].at("FNAME");
    EXPECT_EQ(rows[i].at("FHOLD"), want[i].second) << rows[i].at("FNAME");
  }
  Table t(dbf, false, "Tx");
  t.open_index({output::catalogue_index_path(s_.home())});
  EXPECT_TRUE(t.seek(Value("AA REPORT")));
}

// Every open makes sure of the three rows of section 4; once there, they are not added again.
TEST_F(CatalogueUpgrades, TheRowsOfSectionFourAreAddedOnce) {
  auto count = [&] {
    int n = 0;
    for (const auto& r : records(s_.home() / "kr_texts.dbf"))
      if (r.at("FNAME") == "kr_doc9z" || r.at("FNAME") == "kr_doc4a" || r.at("FNAME") == "kr_doc4b") ++n;
    return n;
  };
  s_.run([&](ui::App& app) { add_catalogue_rows_z4(app); });
  EXPECT_EQ(count(), 3);
  s_.run([&](ui::App& app) { add_catalogue_rows_z4(app); });
  EXPECT_EQ(count(), 3);
}

}  // namespace
}  // namespace krev::shell
