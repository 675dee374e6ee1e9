#include "shell/hooks.h"

#include <gtest/gtest.h>

#include "names/krevna0_na_screen.h"
#include "shell/main_menu.h"
#include "reference/reference_tables.h"
#include "transactions/testing.h"

namespace krev::shell {
namespace {

class InstalledHooks : public transactions::testing::TranScreenTest {
 protected:
  // The texts of MCODE's notes, in table order, deleted rows left out.
  std::vector<std::string> notes(const std::string& mcode) {
    s_.app().tables.close_all();
    table::Table nt(folder_ / "krevnt.dbf", false, "Nt");
    std::vector<std::string> out;
    for (nt.go_top(); !nt.eof(); nt.skip(1))
      if (!nt.deleted() && rtrim(nt.get("mcode").text()) == mcode) out.push_back(rtrim(nt.get("note").text()));
    return out;
  }
  bool has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
  }
};

TEST_F(InstalledHooks, TheTranScreenKeepsThePayersPatronNotes) {
  install_program_hooks(s_.app());
  ASSERT_TRUE(has(notes("FORDW1"), "patron of QUINM1/N WHITR1/N"));
  // QUINM1 N is paid by FORDW1; blanking the patron makes the member pay for itself, which
  // takes it out of FORDW1's note and writes no note of its own.
  run("QUINM1N", "{Left}M{Enter}{Enter}{Enter}{Ctrl-Y}{Enter}{Enter}");
  EXPECT_EQ(tran("QUINM1", "N", "patron"), "QUINM1");
  EXPECT_TRUE(has(notes("FORDW1"), "patron of WHITR1/N"));
  for (const std::string& n : notes("QUINM1")) EXPECT_EQ(n.find("patron of"), std::string::npos) << n;
  // A payment for WHITR1 N runs the engine, which takes the entry out and puts it back.
  run("WHITR1N", "A01jan14{Enter}{Enter}C{Enter}{Enter}");
  EXPECT_TRUE(has(notes("FORDW1"), "patron of WHITR1/N"));
}

TEST_F(InstalledHooks, F2InTheTranContentFilterOffersTheTranSnippets) {
  install_program_hooks(s_.app());
  auto r = run("ADAMR1M", "{Left}C{F2}");
  EXPECT_TRUE(r.script_ended);
  EXPECT_TRUE(s_.contains("F2 LookUp/Calculate")) << s_.dump();
  EXPECT_TRUE(s_.contains("1 Content")) << s_.dump();
}

TEST_F(InstalledHooks, F2OnTheEditorsCountryPicksACountryIntoTheField) {
  reference::install_reference_tables(s_.home(), KREV_DATA_DIR);
  install_program_hooks(s_.app());
  s_.app().vars.set("m_lkey", "ADAMR1");
  // Modify, F2 on the country (AU): the list stands on Australia; one up is Austria.
  bind_global_keys(s_.app());
  s_.keys("M{F2}{Up}{Enter}");
  auto r = s_.run([](ui::App& a) { names::krevna0(a); });
  EXPECT_TRUE(r.script_ended);
  EXPECT_NE(s_.row(2).find("ccode"), std::string::npos) << s_.dump();
  EXPECT_NE(s_.row(2).find("AT"), std::string::npos) << s_.dump();
}

TEST_F(InstalledHooks, AChangedPostcodeInTheEditorOpensThePostcodeLookUp) {
  reference::install_reference_tables(s_.home(), KREV_DATA_DIR);
  install_program_hooks(s_.app());
  bind_global_keys(s_.app());
  s_.app().vars.set("m_lkey", "ADAMR1");
  s_.app().vars.set("m_pc_lu", "Y");
  s_.app().vars.set("m_cpcode", "AU");
  // Modify, the country kept, a new postcode typed over 3056.
  s_.keys("M{Enter}3000{Enter}");
  auto r = s_.run([](ui::App& a) { names::krevna0(a); });
  EXPECT_TRUE(r.script_ended);
  EXPECT_TRUE(s_.contains("addr4-ex-PCODE-file")) << s_.dump();
}

}  // namespace
}  // namespace krev::shell
