#include "transactions/krev75a_content.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "transactions/testing.h"

namespace krev::transactions {
namespace {

using table::Table;
using testing::TranScreenTest;

class ContentTest : public TranScreenTest {
 protected:
  // The TRANs whose fields satisfy PRED, counted straight from the table.
  long count(const std::function<bool(Table&)>& pred) {
    s_.app().tables.close_all();
    Table tr(folder_ / "krevtr.dbf", false, "Tr");
    long n = 0;
    for (tr.go_top(); !tr.eof(); tr.skip(1))
      if (!tr.deleted() && pred(tr)) ++n;
    return n;
  }
};

TEST(ContentCaption, CountWithThousandsAndTheConditionAsTyped) {
  EXPECT_EQ(content_caption(1234, "cat = \"M\""), "1,234 TRANs: cat = \"M\"");
  EXPECT_EQ(content_caption(7, "x"), "7 TRANs: x");
  EXPECT_EQ(content_caption(123456, "x"), "123,456 TRANs: x");
}

TEST_F(ContentTest, AConditionLimitsTheTransAndBecomesTheTitle) {
  const long members = count([](Table& t) { return t.get("cat").text() == "M"; });
  auto r = run("ADAMR1M", "{Left}C   cat = \"M\"{Enter}");
  EXPECT_TRUE(r.script_ended);
  const std::string caption = std::to_string(members) + " TRANs: cat = \"M\"";
  EXPECT_EQ(s_.app().vars.text("m_par_tr_v"), caption);
  EXPECT_EQ(s_.app().vars.text("m_par_tr"), "cat = \"M\"");
  EXPECT_NE(s_.row(0).find(caption), std::string::npos) << s_.dump();
  EXPECT_TRUE(tran_focus());
  // The first TRAN the filter leaves is current, and the arrows step among the filtered ones.
  EXPECT_NE(s_.row(6).find("ADAMR1"), std::string::npos) << s_.dump();
  std::string down;
  for (long i = 0; i < members; ++i) down += "{Down}";
  run("ADAMR1M", "{Left}" + down);
  EXPECT_NE(s_.row(6).find("ADAMR1"), std::string::npos) << s_.dump();  // round to the first
  run("ADAMR1M", "{Left}{Down}");
  EXPECT_NE(s_.row(6).find("CHENL1"), std::string::npos);
  EXPECT_NE(s_.row(12).find("M"), std::string::npos);
  // The entry starts with the condition as typed; Esc there removes the filter.
  r = run("ADAMR1M", "{Left}C");
  EXPECT_NE(s_.row(24).find("cat = \"M\""), std::string::npos) << s_.dump();
  r = run("ADAMR1M", "{Left}C{Esc}");
  EXPECT_EQ(s_.app().vars.text("m_par_tr"), "");
  EXPECT_EQ(s_.app().vars.text("m_par_tr_v"), "");
  EXPECT_NE(s_.row(0).find("TRANs and P&Rs"), std::string::npos);
}

TEST_F(ContentTest, DatesAreComparedInTheirStoredForm) {
  const long before = count([](Table& t) { return t.get("pd_to_yymd").text() < "20140101"; });
  ASSERT_GT(before, 0);
  run("ADAMR1M", "{Left}Cpd_to_dmy < \"01jan14\"{Enter}");
  EXPECT_EQ(s_.app().vars.text("m_par_tr_v"), std::to_string(before) + " TRANs: pd_to_dmy < \"01jan14\"");
  EXPECT_EQ(s_.app().vars.text("m_par_tr").find("01jan14"), std::string::npos);
}

TEST_F(ContentTest, TheMaintainerSeesTheConditionAsRewritten) {
  for (bool on : {false, true}) {
    SCOPED_TRACE(on);
    Vars g;
    if (on) g.set("m_test", true);
    mem_save(s_.home() / "krev.mem", g);
    run("ADAMR1M", "{Left}Cpd_to_dmy < \"01jan14\"{Enter}");
    const std::string shown = s_.app().vars.text("m_lkey");  // a TRAN the filter leaves
    auto r = run(shown, "{Left}C{F5}");
    EXPECT_TRUE(r.script_ended);
    EXPECT_EQ(s_.showed("DMY-things transformed into YYMD-things"), on);
    EXPECT_EQ(s_.contains("pd_to_yymd < \"20140101\""), on) << s_.dump();
    // A key closes the window and the entry goes on; afterwards F5 is unbound.
    r = run(shown, "{Left}C{F5}k{Esc}{F5}");
    EXPECT_FALSE(s_.contains("DMY-things transformed into YYMD-things"));
    EXPECT_TRUE(tran_focus());
  }
}

TEST_F(ContentTest, BadConditionsAreReportedAndSetNoFilter) {
  struct Case {
    const char* typed;
    const char* message;
  } cases[] = {
      {"cat = ", "Error: content."},            // does not compile
      {"mcode", "Error: content."},             // not logical
      {"rate + \"x\" = 1", "Error: content."},  // fails on evaluation
      {"pd_to_dmy < \"31xyz14\"", "Error: content."},  // a date that cannot be rewritten
      {"cat = \"Z\"", "Error: no records."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Esc at the message ends with no filter; the screen stays on the TRAN shown.
    const int bells = s_.bells();
    auto r = run("KELLS1M", std::string("{Left}C") + c.typed + "{Enter}{Esc}");
    EXPECT_TRUE(r.script_ended);
    EXPECT_TRUE(s_.showed(c.message));
    EXPECT_GT(s_.bells(), bells);
    EXPECT_EQ(s_.app().vars.text("m_par_tr"), "");
    EXPECT_NE(s_.row(6).find("KELLS1"), std::string::npos) << s_.dump();
    EXPECT_TRUE(tran_focus());
  }
  // Any other key goes back to the entry with the condition as typed.
  run("KELLS1M", "{Left}Ccat = \"Z\"{Enter}k");
  EXPECT_NE(s_.row(24).find("cat = \"Z\""), std::string::npos) << s_.dump();
  EXPECT_TRUE(s_.row(24).find("EScape") != std::string::npos);
  // The cursor stands after the text: what is typed is added to it.
  run("KELLS1M", "{Left}Ccat = \"Z\"{Enter}k .or. cat = \"M\"{Enter}");
  EXPECT_EQ(s_.app().vars.text("m_par_tr"), "cat = \"Z\" .or. cat = \"M\"");
  // A filter that was set is removed by a bad one.
  run("KELLS1M", "{Left}C{Home}{Ctrl-Y}cat = \"M\"{Enter}");
  EXPECT_EQ(s_.app().vars.text("m_par_tr"), "cat = \"M\"");
  run("KELLS1M", "{Left}C{Home}{Ctrl-Y}cat = \"Z\"{Enter}{Esc}");
  EXPECT_TRUE(s_.showed("Error: no records."));
  EXPECT_EQ(s_.app().vars.text("m_par_tr"), "");
  EXPECT_EQ(s_.app().vars.text("m_par_tr_v"), "");
}

}  // namespace
}  // namespace krev::transactions
