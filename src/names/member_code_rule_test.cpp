#include "names/member_code_rule.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace krev::names {
namespace {

// The shipped noise words, as the installer builds them into the home folder.
const NoiseWords& shipped_noise() {
  static const NoiseWords n = [] {
    std::ifstream in(std::string(KREV_DATA_DIR) + "/reference/kr_nse.txt", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return NoiseWords::parse(s.str());
  }();
  return n;
}

TEST(MemberCodeRule, VerdictTable) {
  struct Case {
    const char* mcode;
    const char* name;
    const char* addr1;
    const char* findings;
  } cases[] = {
      {"SMITJ1", "John SMITH", "", ""},
      {"SMITH1", "SMITH John", "", ""},                 // quick acceptance
      {"SMITX1", "John SMITH", "", "mcode(5), "},
      {"JONEJ1", "John SMITH", "", "mcode(1-4), "},      // the walk stops at John: no mcode(5)
      {".XYZ.1", "Acme Widgets", "", ""},
      {"SMITJ", "John SMITH", "", "mcode, "},
      {"smitj1", "John SMITH", "", "mcode, mcode(1-4), mcode(5), "},
      {"SMITM1", "John & Mary SMITH", "", ""},          // M is the initial after "&"
      {"SMITP1", "John & Mary SMITH", "", "mcode(5), "},
      {"VAN.J1", "John VAN DER BERG", "", "mcode is \"noise\", "},
      {"BERGJ1", "John VAN DER BERG", "", ""},
      {"-MITJ1", "John SMITH", "", "mcode, mcode(1-4), "},
      {"SM TJ1", "John SMITH", "", "mcode, mcode(1-4), "},
      {"SMITJ?", "John SMITH", "", "mcode, "},
      {"O'BRJ1", "John O'BRIEN", "", ""},
      {"BRIEJ1", "John O'BRIEN", "", ""},               // found after the apostrophe
      {"MITHJ1", "John SMITH", "", "mcode(1-4), "},      // inside a word does not count
      {"SMITJ1", "Mr John SMITH", "", ""},              // a prefix is passed over
      {"SMITM1", "John", "^& Mary SMITH", ""},          // the name carried on by addr1
      {".ACM.1", "Acme Widgets (old name)", "", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(member_code_findings(shipped_noise(), c.mcode, c.name, c.addr1), c.findings)
        << c.mcode << " / " << c.name;
}

// The quick acceptance skips the name tests only: a five-character code, or one with a bad sixth
// character, is still refused though the name spells it.
TEST(MemberCodeRule, QuickAcceptanceStillTestsTheCharacters) {
  struct Case {
    const char* mcode;
    const char* findings;
  } cases[] = {{"SMITH", "mcode, "}, {"SMITH?", "mcode, "}, {"SMITH ", "mcode, "}, {"SMITH1", ""}, {"SMITHZ", ""}};
  for (const Case& c : cases)
    EXPECT_EQ(member_code_findings(shipped_noise(), c.mcode, "SMITH John", ""), c.findings) << c.mcode;
}

TEST(MemberCodeRule, FindingsListDropsTheLastSeparator) {
  EXPECT_EQ(findings_list("mcode, mcode(5), "), "mcode, mcode(5)");
  EXPECT_EQ(findings_list(""), "");
}

}  // namespace
}  // namespace krev::names
