/*
 * Builds the sample tables from the real source text and checks them from outside, by reopening
 * the files. One test looks up known records through the indexes, one recomputes the dues and runs
 * the engine over the finished tables to show they are already settled, one checks that the sample
 * has a useful spread of statuses, and one feeds in broken text. The expected values belong to the
 * sample text, so an edit there can call for a change here.
 */
#include "shell/skeleton.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <set>

#include "names/na_record.h"
#include "platform/os/files.h"
#include "platform/table/table.h"
#include "platform/settings/mem_file.h"
#include "platform/value/text.h"
#include "shell/folder_ops.h"
#include "transactions/dues.h"
#include "transactions/records.h"
#include "transactions/tran_table.h"

namespace krev::shell {
namespace {

// Gives each test an empty folder of its own, removed afterwards; source() is the skeleton text in
// the data folder set at build time.
class Skeleton : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process number and test name together keep tests that run in parallel from deleting each
    // other's tables.
    out_ = fs::temp_directory_path() / ("skeleton_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(out_);
    fs::create_directories(out_);
  }
  void TearDown() override { fs::remove_all(out_); }
  fs::path source() const { return fs::path(KREV_DATA_DIR) / "skeleton"; }
  fs::path out_;
};

std::string text(table::Table& t, const char* field) { return trim(t.get(field).text()); }

TEST_F(Skeleton, TheSampleOrganisationInItsTables) {
  build_skeleton(source(), out_);
  for (const auto& f : skeleton_files()) EXPECT_TRUE(fs::exists(out_ / f)) << f;
  Vars v;
  mem_restore(out_ / "krev70a.mem", v);
  EXPECT_EQ(v.text("m_coy"), "Parvane Inc");
  EXPECT_EQ(v.text("m_prvx"), "............");

  // N&As: 616-byte records, found through each of their three indexes.
  table::Table na(out_ / "krevN&A.dbf", false, "Na");
  EXPECT_EQ(na.record_size(), names::kNaRecordSize);
  EXPECT_GE(na.reccount(), 25u);
  EXPECT_LE(na.reccount(), 40u);
  for (const char* ix : {"krevN&A1.idx", "krevN&A2.idx", "krevN&A3.idx"})
    na.open_index(table::IndexSpec{out_ / ix, ""});
  // Orders are numbered as the indexes were opened in the loop above, so 1 seeks by code; 2 and 3
  // are selected further down for the other two kinds of key.
  na.set_order(1);
  ASSERT_TRUE(na.seek(Value("CHENL1")));
  EXPECT_EQ(text(na, "name"), "Dr Lily Chen");
  // Derived by the builder from the first letters of the comm entries, not typed in the text.
  EXPECT_EQ(text(na, "comms"), "DNEC");
  EXPECT_EQ(text(na, "notes"), "Y");
  EXPECT_EQ(text(na, "stat_m"), "+9");
  ASSERT_TRUE(na.seek(Value("WONGL1")));
  EXPECT_EQ(text(na, "aok"), "y");  // the alias record
  ASSERT_TRUE(na.seek(Value("FORDW1")));
  EXPECT_EQ(text(na, "notes"), "P");  // pays another member's TRAN
  ASSERT_TRUE(na.seek(Value("DOYLM1")));
  EXPECT_EQ(text(na, "notes"), "!");
  EXPECT_EQ(text(na, "stat_f"), "-4");
  na.set_order(2);
  EXPECT_TRUE(na.seek(Value("NZ6011")));
  na.set_order(3);
  EXPECT_TRUE(na.seek(Value("GB")));

  // TRANs worked out from their P&R lines, carrying the N&A copies.
  table::Table tr(out_ / "krevtr.dbf", false, "Tr");
  tr.open_index(table::IndexSpec{out_ / "krevtr.idx", ""});
  // The key is the member code followed directly by the category, so "ADAMR1M" finds category M of
  // ADAMR1. The amounts are whole numbers or halves, which a double holds exactly, so they can be
  // compared for equality.
  struct Case {
    const char* key;
    double rate;
    int per;
    const char* stat;
    double tot_amt;
  } cases[] = {{"ADAMR1M", 45, 12, "+6", 90},  {"HAWKJ1M", 40, 12, "-9", 40},
               {"EVANG1M", 4, 1, "+1", 48},    {"MACDA1L", 0, 0, "-9", 500},
               {"KELLS1M", 22.5, 6, "+1", 22.5}};  // its 20jan14 payment is after the stat-date
  for (const auto& c : cases) {
    ASSERT_TRUE(tr.seek(Value(c.key))) << c.key;
    EXPECT_EQ(tr.get("rate").number(), c.rate) << c.key;
    EXPECT_EQ(tr.get("per").number(), c.per) << c.key;
    EXPECT_EQ(text(tr, "stat"), c.stat) << c.key;
    EXPECT_EQ(tr.get("tot_amt").number(), c.tot_amt) << c.key;
  }
  ASSERT_TRUE(tr.seek(Value("JONEB1F")));
  // These three are copied from the N&A record when the TRAN row is built; the TRAN text has no
  // say in them.
  EXPECT_EQ(text(tr, "cen"), "GEE");
  EXPECT_EQ(text(tr, "flags"), ":V:*CX:");
  EXPECT_EQ(text(tr, "state"), "VIC");

  // The payer's "patron of" line; notes in member order.
  table::Table nt(out_ / "krevnt.dbf", false, "Nt");
  nt.open_index(table::IndexSpec{out_ / "krevnt.idx", ""});
  // The key is the code "FORDW1" followed by "11111111", the fixed date that the builder gives to
  // "patron of" lines in place of a real one.
  ASSERT_TRUE(nt.seek(Value("FORDW111111111")));
  EXPECT_EQ(text(nt, "note"), "patron of QUINM1/N WHITR1/N");
  ASSERT_TRUE(nt.seek(Value("TAYLJ111111111")));
  EXPECT_EQ(text(nt, "note"), "patron of TAYLJ2/S");

  // Centre and flag codes, right-aligned, counted over the real N&As.
  table::Table cf(out_ / "krevcf.dbf", false, "Cf");
  cf.open_index(table::IndexSpec{out_ / "krevcf.idx", ""});
  struct Count {
    const char* code;
    double n;
  } counts[] = {{"GEE", 4}, {"  V", 6}, {" *C", 4}, {"--D", 1}, {"--N", 1}, {"  ?", 1}, {"--C", 3}};
  // Codes are sought with their leading blanks, because the index holds them right-aligned in
  // three places.
  for (const auto& c : counts) {
    ASSERT_TRUE(cf.seek(Value(c.code))) << c.code;
    EXPECT_EQ(cf.get("cf_cnt").number(), c.n) << c.code;
  }
  // Reads the record the loop last found, so "--C" has to stay the last entry of counts.
  EXPECT_EQ(text(cf, "cf_ln1"), "No entry in CEN");

  table::Table rp(out_ / "krevrp.dbf", false, "Rp");
  rp.open_index(table::IndexSpec{out_ / "krevrp.idx", ""});
  ASSERT_TRUE(rp.seek(Value("R1MEL")));
  EXPECT_EQ(text(rp, "repseq_fix"), "&mcode");
  ASSERT_TRUE(rp.seek(Value("R1ALL")));
  EXPECT_EQ(text(rp, "repseq_fix"), "mcode");
  EXPECT_TRUE(rp.seek(Value("R5AAA")));
}

// The sample's TRANs as the dues engine leaves them.
struct SampleTran {
  std::string mcode, cat, patron;
  transactions::DuesResult stored, computed;
};

// Reads each TRAN in record order, as krevtr is opened without its index, and recomputes its dues
// at STA from the lines found through the krevpa index.
std::vector<SampleTran> sample_trans(const fs::path& dir, const std::string& sta) {
  table::Table tr(dir / "krevtr.dbf", false, "Tr");
  table::Table pa(dir / "krevpa.dbf", false, "Pa");
  pa.open_index(table::IndexSpec{dir / "krevpa.idx", ""});
  std::vector<SampleTran> out;
  for (tr.go_top(); !tr.eof(); tr.skip()) {
    SampleTran t;
    // The code and category keep their trailing blanks for the lookup in krevpa; callers trim the
    // code when they compare it with a patron.
    t.mcode = tr.get("mcode").text();
    t.cat = tr.get("cat").text();
    t.patron = trim(tr.get("patron").text());
    t.stored.from_yymd = tr.get("from_yymd").text();
    t.stored.rate = transactions::field_cents(tr, "rate");
    t.stored.per = static_cast<int>(tr.get("per").number());
    t.stored.pd_to_yymd = tr.get("pd_to_yymd").text();
    t.stored.tot_due = transactions::field_cents(tr, "tot_due");
    t.stored.stat = tr.get("stat").text();
    t.stored.tot_amt = transactions::field_cents(tr, "tot_amt");
    std::vector<transactions::DuesLine> lines;
    for (const auto& l : transactions::live_lines(pa, t.mcode, t.cat)) lines.push_back(l.line);
    t.computed = transactions::compute_dues(lines, sta);
    // No field of the table is read for walked, so the computed value is copied over and the
    // equality test rests on the values that are stored.
    t.stored.walked = t.computed.walked;
    out.push_back(std::move(t));
  }
  return out;
}

// The bytes of a table file after its header.
std::string records_of(const std::string& dbf) {
  if (dbf.size() < 32) return "";
  // A dbf header gives its own length in bytes 8 and 9, low byte first: 0x61 and 0x01 make 97 +
  // 256 = 353, the length for ten fields (32 + 10 * 32 + 1). The min below keeps substr from
  // throwing when the file is shorter than its header claims.
  const size_t header = static_cast<unsigned char>(dbf[8]) | static_cast<unsigned char>(dbf[9]) << 8;
  return dbf.substr(std::min(header, dbf.size()));
}

TEST_F(Skeleton, TheSampleTransAreTheEnginesAndASecondRunChangesNothing) {
  build_skeleton(source(), out_);
  Vars v;
  mem_restore(out_ / "krev70a.mem", v);
  const std::string sta = v.text("m_sta_yymd");
  EXPECT_EQ(sta, "20140101");  // the stat-date of the sample folder's settings

  std::vector<SampleTran> trans = sample_trans(out_, sta);
  ASSERT_GE(trans.size(), 25u);
  // Shows that what the builder wrote survives the trip through the table fields, widths and
  // decimals included.
  for (const SampleTran& t : trans) EXPECT_EQ(t.stored, t.computed) << t.mcode << "/" << t.cat;

  // The engine over the whole sample, N&As included, finds nothing to change.
  const std::string na_before = os::read_file(out_ / "krevN&A.dbf");
  const std::string tr_before = os::read_file(out_ / "krevtr.dbf");
  {
    // Opened for writing, so that a change the engine wanted to make would really reach the files
    // and show up in the comparison below.
    table::Table tr(out_ / "krevtr.dbf", true, "Tr");
    table::Table pa(out_ / "krevpa.dbf", true, "Pa");
    table::Table na(out_ / "krevN&A.dbf", true, "Na");
    tr.open_index(table::IndexSpec{out_ / "krevtr.idx", ""});
    pa.open_index(table::IndexSpec{out_ / "krevpa.idx", ""});
    for (const char* ix : {"krevN&A1.idx", "krevN&A2.idx", "krevN&A3.idx"})
      na.open_index(table::IndexSpec{out_ / ix, ""});
    transactions::DuesSettings settings;
    settings.stat_yymd = sta;
    settings.working_dmmy = v.text("m_dmmy");
    transactions::DuesRunSummary s = transactions::run_all_dues(tr, pa, &na, settings);
    EXPECT_EQ(s.trans, static_cast<long>(trans.size()));
    EXPECT_EQ(s.changed, 0);
    EXPECT_EQ(s.created, 0);
    EXPECT_EQ(s.revived, 0);
    EXPECT_TRUE(s.capped.empty());
    EXPECT_TRUE(s.errors.empty());
    // The tables are closed before the files are read again, so the comparison sees their final
    // contents.
    tr.close();
    pa.close();
    na.close();
  }
  // The same records, byte for byte (the header keeps its own bookkeeping of the open).
  EXPECT_TRUE(records_of(os::read_file(out_ / "krevtr.dbf")) == records_of(tr_before));
  // Comparing inside EXPECT_TRUE keeps a failure from printing whole tables of raw bytes.
  EXPECT_TRUE(records_of(os::read_file(out_ / "krevN&A.dbf")) == records_of(na_before));
}

TEST_F(Skeleton, TheSampleShowsBelievableStatuses) {
  build_skeleton(source(), out_);
  using transactions::TranState;
  int ahead = 0, behind = 0, adhoc_donors = 0, deleted_owing = 0;
  std::map<std::string, std::set<std::string>> paid_for;  // patron to the other members paid for
  for (const SampleTran& t : sample_trans(out_, "20140101")) {
    const transactions::DuesResult& r = t.stored;
    if (transactions::tran_state(r.stat, r.tot_due) == TranState::DeletedOwing) ++deleted_owing;
    // A status of "+0" counts as neither ahead nor behind. The test on per keeps out TRANs without
    // a period: MACDA1L has status "-9" but period 0, so it is a donor below and not a member in
    // arrears.
    if (r.stat[0] == '+' && r.stat != "+0" && r.per > 0) ++ahead;
    if (r.stat[0] == '-' && r.per > 0) ++behind;
    if (r.per == 0 && r.rate == 0 && r.tot_amt > 0) ++adhoc_donors;
    // A set per patron, so two TRANs of the same member count as one member paid for.
    if (transactions::patron_lists_tran(t.patron, trim(t.mcode), r.rate, r.per))
      paid_for[t.patron].insert(trim(t.mcode));
  }
  EXPECT_GE(ahead, 3);
  EXPECT_GE(behind, 3);
  EXPECT_GE(adhoc_donors, 1);
  EXPECT_GE(deleted_owing, 1);
  bool two = false;
  for (const auto& [patron, members] : paid_for) two = two || members.size() >= 2;
  EXPECT_TRUE(two) << "no patron pays for two members";
}

TEST_F(Skeleton, MalformedTextIsNamed) {
  fs::path src = out_ / "src";
  fs::create_directories(src);
  // Copies the whole source so that the rest of it stays valid; the builder reads krev70a.mem
  // before any of the text.
  for (auto& e : fs::directory_iterator(source())) fs::copy_file(e.path(), src / e.path().filename());
  os::write_atomic(src / "krevpa.txt", "mcode|cat|amt\nADAMR1|M\n");
  fs::create_directories(out_ / "a");
  try {
    build_skeleton(src, out_ / "a");
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("krevpa.txt line 2"), std::string::npos) << e.what();
  }
  os::write_atomic(src / "krevN&A.txt", "mcode: X\nnosuchfield: 1\n");
  fs::create_directories(out_ / "b");
  EXPECT_THROW(build_skeleton(src, out_ / "b"), std::invalid_argument);
}

}  // namespace
}  // namespace krev::shell
