/*
 * Runs the dues engine against real table files in a temporary folder and checks what it writes.
 * Each test appends TRANs, P&R lines and N&As through the fixture's helpers, keeps the record
 * numbers they return, runs the engine on one TRAN or the whole table, and reads the fields back.
 * The three open tables are shared by helpers and engine alike, so their current records move with
 * nearly every call. Expected statuses follow from the fixed stat-date of 30 June 2024, which
 * keeps the results independent of the day the tests run.
 */
#include "transactions/tran_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "names/na_record.h"
#include "names/na_table.h"
#include "platform/table/table.h"
#include "platform/table/testing.h"

namespace krev::transactions {
namespace {

using table::Table;

// A data folder with krevtr, krevpa and krevN&A, each open with its index files.
class Folder : public ::testing::Test {
 protected:
  // The tables must be created before they can be opened, and each is opened with its own index
  // files because the engine finds lines and N&As through them.
  void SetUp() override {
    create_tran_table(dir_.path());
    create_pa_table(dir_.path());
    names::create_na_table(dir_.path());
    tr_ = std::make_unique<Table>(dir_ / "krevtr.dbf", true, "Tr");
    tr_->open_index({dir_ / "krevtr.idx"});
    pa_ = std::make_unique<Table>(dir_ / "krevpa.dbf", true, "Pa");
    pa_->open_index({dir_ / "krevpa.idx"});
    pa_->set_order(1);
    na_ = std::make_unique<Table>(dir_ / "krevN&A.dbf", true, "Na");
    // krevN&A1.idx has to be opened first: the engine looks up the member through the N&A table's
    // first index file.
    for (int i = 1; i <= 3; ++i) na_->open_index({dir_ / ("krevN&A" + std::to_string(i) + ".idx")});
    // Order 1 is mcode + aok, which nas() relies on for the order of its results.
    na_->set_order(1);
  }

  // Appends a TRAN with no rate, period or status, so whatever a test later finds there came from
  // the engine. The member is their own patron unless the test changes it. The new record is
  // current after the append, so its number can be returned as the handle for later reads.
  long add_tran(const std::string& mcode, const std::string& cat, const std::string& ccode = "") {
    tr_->append({{"mcode", Value(mcode)}, {"cat", Value(cat)}, {"copies", Value(1)},
                 {"patron", Value(mcode)}, {"ccode", Value(ccode)}, {"pcode", Value("2000")},
                 {"cen", Value("SYD")}});
    return tr_->recno();
  }
  long add_line(const std::string& mcode, const std::string& cat, const std::string& yymd,
                const std::string& eff, double amt, const std::string& sub = "") {
    // The effect "/" marks a rate line and takes the same sign as its indicator; the other lines
    // get "C".
    const std::string ind = eff == "/" ? "/" : "C";
    pa_->append({{"mcode", Value(mcode)}, {"cat", Value(cat)}, {"amt", Value(amt)},
                 {"yymd", Value(yymd)}, {"eff", Value(eff)}, {"ind", Value(ind)},
                 {"sub", Value(sub)}, {"via", Value(mcode)}});
    return pa_->recno();
  }
  void add_na(const std::string& mcode, const std::string& aok, const std::string& name = "X") {
    names::NaRecord r;
    r.set("mcode", mcode);
    r.set("aok", aok);
    r.set("name", name);
    // An alias record, aok "y", gets "zz" where an ordinary N&A has a country code.
    r.set("ccode", aok == "y" ? "zz" : "AU");
    names::append_na(*na_, r.fitted());
  }
  // Moves Tr to RECNO before reading and leaves it there, so a following direct read of tr_ sees
  // the same TRAN. The text is not trimmed: a blank status comes back as two spaces.
  std::string tr_text(long recno, const std::string& f) {
    tr_->go_to(static_cast<uint32_t>(recno));
    return tr_->get(f).text();
  }
  Cents tr_cents(long recno, const std::string& f) {
    tr_->go_to(static_cast<uint32_t>(recno));
    return field_cents(*tr_, f);
  }
  // Positions Tr first, since the engine works on the current record. HL is the P&R record to
  // finish on, 0 for none.
  DuesOutcome run(long recno, long hl = 0) {
    tr_->go_to(static_cast<uint32_t>(recno));
    return run_dues(*tr_, *pa_, na_.get(), settings(hl));
  }
  static DuesSettings settings(long hl = 0) {
    DuesSettings s;
    s.stat_yymd = "20240630";
    s.working_dmmy = "27dec26";
    s.hl_parec = hl;
    return s;
  }
  // The N&A records of MCODE in index order, as "aok name".
  std::vector<names::NaRecord> nas(const std::string& mcode) {
    // Walks the whole N&A table and leaves it past the end; the engine does its own look-up, so a
    // later run does not depend on this position.
    std::vector<names::NaRecord> out;
    for (na_->go_top(); !na_->eof(); na_->skip(1))
      if (na_->get("mcode").text() == mcode) out.push_back(names::read_na(*na_));
    return out;
  }

  // Declared before the tables and so destroyed after them: the files are closed before the
  // folder's own destructor runs.
  table::testing::TempDir dir_;
  std::unique_ptr<Table> tr_, pa_, na_;
};

TEST_F(Folder, OneTranIsComputedFromItsOwnLiveLinesAndRevivesItsNa) {
  long t = add_tran("SMITJ1", "A");
  add_tran("SMITJ1", "B");
  add_line("SMITJ1", "A", "20240101", "/", 120.00, "Year");
  add_line("SMITJ1", "A", "20240101", "R", 120.00);
  add_line("SMITJ1", "B", "20240101", "R", 500.00);  // another category
  add_line("SMITJ2", "A", "20240101", "R", 700.00);  // another member
  add_line("SMITJ1", "A", "20240201", "R", 60.00);
  // The append left Pa on the 60.00 line, so that is the one marked. Were it counted, tot_amt
  // would be 18000 instead of 12000.
  pa_->delete_record();  // a marked line counts nowhere
  add_na("SMITJ1", "D");

  DuesOutcome o = run(t);
  EXPECT_TRUE(o.changed);
  EXPECT_EQ(o.na, NaChange::Revived);
  EXPECT_EQ(tr_text(t, "from_yymd"), "20240101");
  EXPECT_EQ(tr_cents(t, "rate"), 12000);
  EXPECT_EQ(tr_->get("per").number(), 12);
  // 120.00 paid at 120.00 a year buys twelve months from 1 January 2024.
  EXPECT_EQ(tr_text(t, "pd_to_yymd"), "20250101");
  EXPECT_EQ(tr_cents(t, "tot_due"), 0);
  // From the stat-date, 30 June 2024, to 1 January 2025 is six months ahead.
  EXPECT_EQ(tr_text(t, "stat"), "+6");
  EXPECT_EQ(tr_cents(t, "tot_amt"), 12000);
  auto rec = nas("SMITJ1");
  ASSERT_EQ(rec.size(), 1u);
  EXPECT_EQ(rec[0].aok, "N");
  EXPECT_EQ(rec[0].stat_a, "+6");
  EXPECT_EQ(rec[0].stat_b, "  ");

  // A second run changes nothing.
  const std::string tran_bytes = (tr_->go_to(static_cast<uint32_t>(t)), tr_->raw());
  DuesOutcome again = run(t);
  EXPECT_FALSE(again.changed);
  EXPECT_EQ(again.na, NaChange::None);
  // The comma expression moves Tr back to the TRAN before taking its raw bytes, so the whole
  // record is compared and not just the computed fields.
  EXPECT_EQ((tr_->go_to(static_cast<uint32_t>(t)), tr_->raw()), tran_bytes);
}

TEST_F(Folder, ALiveTranWithoutAnNaCreatesOneOnce) {
  long t = add_tran("JONEP1", "M");
  add_line("JONEP1", "M", "20240101", "/", 10.00, "Month");
  add_line("JONEP1", "M", "20240101", "R", 10.00);

  EXPECT_EQ(run(t).na, NaChange::Created);
  auto rec = nas("JONEP1");
  ASSERT_EQ(rec.size(), 1u);
  EXPECT_EQ(rec[0].name, "N&A created by Krev on 27dec26");
  EXPECT_EQ(rec[0].aok, "N");
  EXPECT_EQ(rec[0].flags.substr(0, 3), ":?:");
  // The TRAN was added without a country code, and both the new N&A and the TRAN end up with "XX".
  EXPECT_EQ(rec[0].ccode, "XX");
  EXPECT_EQ(rec[0].pcode.substr(0, 4), "2000");
  EXPECT_EQ(rec[0].cen, "SYD");
  EXPECT_EQ(rec[0].notes, "N");
  // One month paid from 1 January reaches 1 February, five months behind at the stat-date.
  EXPECT_EQ(rec[0].stat_m, "-5");
  EXPECT_EQ(tr_text(t, "aok"), "N");
  EXPECT_EQ(tr_text(t, "ccode"), "XX");
  EXPECT_EQ(tr_text(t, "flags").substr(0, 3), ":?:");

  EXPECT_EQ(run(t).na, NaChange::None);
  EXPECT_EQ(nas("JONEP1").size(), 1u);
}

TEST_F(Folder, AnAliasRecordIsNoNa) {
  long t = add_tran("BROWA1", "A", "NZ");
  add_line("BROWA1", "A", "20240101", "/", 120.00, "Year");
  add_na("BROWA1", "y", "GREEB1");  // BROWA1 is an alias of GREEB1

  EXPECT_EQ(run(t).na, NaChange::Created);
  auto rec = nas("BROWA1");
  ASSERT_EQ(rec.size(), 2u);
  EXPECT_EQ(rec[0].aok, "N");  // the member's own record sorts before the alias
  EXPECT_EQ(rec[0].ccode, "NZ");
  // Nothing was paid, so the paid-to date stays at 1 January 2024, six months behind.
  EXPECT_EQ(rec[0].stat_a, "-6");
  EXPECT_EQ(rec[1].aok, "y");
  EXPECT_EQ(rec[1].stat_a, "  ");  // the alias record keeps no status
}

TEST_F(Folder, ATranThatIsNotLiveCreatesNoNa) {
  long t = add_tran("NEWCO1", "A");
  // Both lines are dated after the stat-date, so no rate is in force yet and the TRAN is not live.
  add_line("NEWCO1", "A", "20240715", "/", 10.00, "Month");
  add_line("NEWCO1", "A", "20240715", "R", 10.00);
  EXPECT_EQ(run(t).na, NaChange::None);
  EXPECT_TRUE(nas("NEWCO1").empty());
  EXPECT_EQ(tr_text(t, "stat"), "  ");
  EXPECT_EQ(tr_text(t, "pd_to_yymd"), "20240628");
}

TEST_F(Folder, PaIsLeftOnTheHighlightedLineOrWhereTheWalkEnded) {
  long t = add_tran("KIMLE1", "A");
  long first = add_line("KIMLE1", "A", "20240101", "/", 120.00, "Year");
  // Dated after the stat-date, yet the walk still reaches it, so this is where Pa ends up when no
  // highlighted record can be used.
  long later = add_line("KIMLE1", "A", "20240801", "R", 10.00);
  run(t);
  EXPECT_EQ(pa_->recno(), later);
  run(t, first);
  EXPECT_EQ(pa_->recno(), first);
  run(t, 999);  // no such record: where the walk ended
  EXPECT_EQ(pa_->recno(), later);
}

TEST_F(Folder, TheWholeTableWithAFarCreditAndABadTran) {
  long big = add_tran("RICHB1", "A");
  add_line("RICHB1", "A", "20240101", "/", 1.00, "Year");
  // At 1.00 a year this credit would pay for 100,000 years, far past a four-digit year, so the
  // date is capped and the TRAN reported.
  add_line("RICHB1", "A", "20240101", "R", 100000.00);
  long bad = add_tran("BADLY1", "A");
  add_line("BADLY1", "A", "20240101", "/", 5.00, "Zyear");  // names no period
  long ok = add_tran("OKAYO1", "A");
  add_line("OKAYO1", "A", "20240301", "R", 25.00);
  // Both good TRANs already have a live N&A, so neither run has one to create.
  add_na("RICHB1", "Y");
  add_na("OKAYO1", "Y");

  tr_->go_to(static_cast<uint32_t>(bad));
  const std::string bad_before = tr_->raw();
  DuesRunSummary s = run_all_dues(*tr_, *pa_, na_.get(), settings());
  // The bad TRAN is counted only in errors, not in trans.
  EXPECT_EQ(s.trans, 2);
  EXPECT_EQ(s.changed, 2);
  ASSERT_EQ(s.capped.size(), 1u);
  EXPECT_EQ(s.capped[0], "RICHB1/A");
  ASSERT_EQ(s.errors.size(), 1u);
  EXPECT_EQ(s.errors[0].substr(0, 9), "BADLY1/A:");
  EXPECT_EQ(tr_text(big, "pd_to_yymd"), "99991228");
  EXPECT_EQ(tr_cents(big, "tot_due"), 0);
  EXPECT_EQ(tr_text(big, "stat"), "+9");
  EXPECT_EQ(tr_cents(big, "tot_amt"), 10000000);
  // With no rate line the 25.00 received is all credit, hence a negative amount due.
  EXPECT_EQ(tr_cents(ok, "tot_due"), -2500);  // rateless: "DELETED overpaid", live
  EXPECT_EQ(tr_text(ok, "stat"), "  ");
  tr_->go_to(static_cast<uint32_t>(bad));
  EXPECT_EQ(tr_->raw(), bad_before);

  DuesRunSummary again = run_all_dues(*tr_, *pa_, na_.get(), settings());
  EXPECT_EQ(again.changed, 0);
  EXPECT_EQ(again.created, 0);
}

TEST_F(Folder, ThePayersNoteIsTakenOutBeforeTheWriteAndPutBackAfter) {
  long t = add_tran("CHILD1", "A");
  // Acts on the current record, which is still the TRAN just appended.
  tr_->replace("patron", Value("PAREN1"));
  add_line("CHILD1", "A", "20240101", "/", 120.00, "Year");
  std::vector<std::string> calls;
  DuesSettings s = settings();
  // Reading the status inside the callback shows which side of the write it runs on: blank before,
  // "-6" after. tr_text moves Tr to record t, where the engine already stands, so its position is
  // not disturbed.
  s.patron.remove = [&](const std::string& p, const std::string& m, const std::string& c) {
    calls.push_back("remove " + p + " " + m + "/" + c + " stat=" + tr_text(t, "stat"));
  };
  s.patron.add = [&](const std::string& p, const std::string& m, const std::string& c, Cents r,
                     int per) {
    calls.push_back("add " + p + " " + m + "/" + c + " " + std::to_string(r) + "/" +
                    std::to_string(per) + " stat=" + tr_text(t, "stat"));
  };
  tr_->go_to(static_cast<uint32_t>(t));
  run_dues(*tr_, *pa_, na_.get(), s);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], "remove PAREN1 CHILD1/A stat=  ");
  EXPECT_EQ(calls[1], "add PAREN1 CHILD1/A 12000/12 stat=-6");
  EXPECT_EQ(tr_->recno(), t);

  EXPECT_TRUE(patron_lists_tran("PAREN1", "CHILD1", 12000, 12));
  EXPECT_TRUE(patron_lists_tran("PAREN1", "CHILD1", 0, 0));     // AdHoc
  EXPECT_FALSE(patron_lists_tran("PAREN1", "CHILD1", 0, 12));   // deleted
  EXPECT_FALSE(patron_lists_tran("CHILD1", "CHILD1", 12000, 12));
}

TEST_F(Folder, AmountsAreReadExactlyFromTheirBytes) {
  // 0.29 is here because 0.29 * 100 falls just below 29 in binary floating point, and plain
  // truncation would give 28 cents.
  for (double v : {0.29, 12.1, -0.01, 9999999.99, -999999.99, 0.0, 1234.5}) {
    SCOPED_TRACE(v);
    add_line("AMTSA1", "A", "20240101", "R", v);
    // Rounding is done on the absolute value because the cast truncates towards zero: -0.01 * 100
    // + 0.5 is -0.5 and would become 0, while 0.01 gives 1.5, then 1, and the sign is put back
    // below.
    double want = v < 0 ? -v : v;
    Cents cents = static_cast<Cents>(want * 100 + 0.5);
    EXPECT_EQ(field_cents(*pa_, "amt"), v < 0 ? -cents : cents);
  }
  // A text field is refused even though Pa stands on a valid record.
  EXPECT_THROW(field_cents(*pa_, "sub"), table::TableError);
}

}  // namespace
}  // namespace krev::transactions
