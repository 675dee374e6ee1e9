// The quality of the shipped noise words and greeting patterns, measured on the test set of
// names in tests/data/names: the share of greetings without "odd <" and the share of right
// person-or-entity verdicts. Prints the figures and every miss; KREV_NAMES_SHOW=1 prints every
// greeting.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "names/comm_lines.h"
#include "names/greeting.h"
#include "names/text.h"
#include "platform/screen/cp437.h"

namespace krev::names {
namespace {

// A file that cannot be opened gives an empty text and no error; the size checks in the first test
// catch that. Binary mode keeps the bytes as they are.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Empty pieces are kept, so positions stay fixed: "a||b" gives "a", "" and "b", and an empty text
// gives one empty piece.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

// The tables are parsed from the shipped text files, so no .dbf is needed here.
NameTables shipped_tables() {
  NameTables t;
  t.noise = NoiseWords::parse(slurp(KREV_DATA_DIR "/reference/kr_nse.txt"));
  t.patterns = GreetingPatterns::parse(slurp(KREV_DATA_DIR "/reference/kr_attrs.txt"));
  return t;
}

struct Sample {
  NaRecord rec;
  char verdict;
};

std::vector<Sample> test_set() {
  std::vector<Sample> out;
  std::istringstream in(slurp(KREV_DATA_DIR "/../tests/data/names/names.txt"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // Converted before splitting, so each character is one byte and the field widths count
    // characters. The pieces are member code, expected verdict, name, then optionally the address
    // and the comm lines, which are parted by ";".
    auto f = split(cp437::from_utf8(line), '|');
    if (f.size() < 3) continue;
    Sample s;
    s.verdict = f[1][0];
    s.rec.set("mcode", f[0]);
    s.rec.set("name", f[2]);
    s.rec.set("addr1", f.size() > 3 ? f[3] : "");
    // Left blank, so the verdict compared later is one that the greeting routines wrote into the
    // record, not one carried over from the test data.
    s.rec.set("per_ent", "");
    CommLines lines;
    auto given = f.size() > 4 ? split(f[4], ';') : std::vector<std::string>{};
    // Missing lines become empty texts, and lines beyond kCommLines are dropped.
    for (int i = 0; i < kCommLines; ++i) lines[i] = i < static_cast<int>(given.size()) ? given[i] : "";
    SortedComms sorted = sort_comm_lines(lines, lines);
    s.rec.comm = sorted.lines;
    s.rec.comms = sorted.comms;
    s.rec = s.rec.fitted();
    out.push_back(s);
  }
  return out;
}

TEST(NameQuality, ShippedDataGreetAndDecideTheTestSet) {
  NameTables t = shipped_tables();
  // These minimum sizes stop the test when a data file is missing or cut short; without them the
  // percentages could rest on a few names or divide by zero.
  ASSERT_GT(t.noise.size(), 300u);
  std::vector<Sample> set = test_set();
  ASSERT_GE(set.size(), 300u);
  bool show = std::getenv("KREV_NAMES_SHOW") != nullptr;
  int natural = 0, right = 0;
  for (auto& s : set) {
    NaRecord rec = s.rec;
    // An empty result counts as a natural greeting. The call works on a copy of the record, so the
    // sample itself is not changed.
    std::string odd = kr_grt6(t, rec);
    std::string greeting = kr_grt1(t, rec);
    // The tags are worked out for the printout alone and have no part in either score.
    Tagging tags = kr_grt3(t.noise, rec.name, rec.addr1, rec.mcode, "");
    bool ok_greeting = odd.empty();
    bool ok_verdict = rec.per_ent[0] == s.verdict;
    natural += ok_greeting;
    right += ok_verdict;
    if (show || !ok_greeting || !ok_verdict)
      std::cout << (ok_greeting ? "  " : "G ") << (ok_verdict ? "  " : "V ") << rec.mcode << " "
                << cp437::to_utf8(rtrim(rec.name)) << " [" << tags.tags << "] -> "
                << cp437::to_utf8(greeting) << " (" << rec.per_ent << ")\n";
  }
  // The factor 100.0 makes this a floating-point division. With 502 names, 501 right verdicts give
  // 99.8%, and the 98.5 floor needs at least 495, which leaves room for seven misses.
  double g = 100.0 * natural / set.size(), v = 100.0 * right / set.size();
  std::cout << "names: " << set.size() << ", natural greetings " << natural << " (" << g
            << "%), right verdicts " << right << " (" << v << "%)\n";
  // Reached 100% natural greetings and 99.8% right verdicts on 502 names; the floors sit a
  // little under.
  EXPECT_GE(g, 98.5);
  EXPECT_GE(v, 98.5);
}

TEST(NameQuality, PartExamplesHoldWithTheShippedData) {
  NameTables t = shipped_tables();
  EXPECT_EQ(kr_grt3(t.noise, "John SMITH", "", "SMITJ1").tags, "P/WK");
  // In these examples the letters after the slash follow the words in order: W for the given name,
  // J for "&" and K for the surname. A comma stays where it stood, so "SMITH, John" gives "K,W".
  EXPECT_EQ(kr_grt3(t.noise, "John & Mary SMITH", "", "SMITJ1").tags, "P/WJWK");
  EXPECT_EQ(kr_grt3(t.noise, "SMITH, John", "", "SMITJ1").tags, "P/K,W");
  EXPECT_EQ(kr_grt3(t.noise, "Acme Widgets", "", ".ACME1").tags, "E/KW");
  NaRecord acme;
  acme.set("mcode", ".ACME1");
  acme.set("name", "Acme Pty. Ltd.");
  // The record is brought to its field widths first, so the trailing blanks of name are there as
  // in a stored record and must not reach the greeting.
  acme = acme.fitted();
  EXPECT_EQ(kr_grt1(t, acme), "Dear Friends at Acme Pty Ltd");
  struct Case {
    const char *name, *mcode, *want;
  } cases[] = {
      {"John SMITH", "SMITJ1", "John"},
      {"John & Mary SMITH", "SMITJ1", "John & Mary"},
      {"Dr John SMITH", "SMITJ1", "Dr Smith"},
      {"Mr & Mrs John SMITH", "SMITJ1", "Mr & Mrs Smith"},
      {"SMITH, John", "SMITJ1", "John"},
      {"Mary O'Brien-D'Arcy", "O'BRM1", "Mary"},
      {"Dr Mary O'BRIEN-D'ARCY", "O'BRM1", "Dr O'Brien-D'Arcy"},
      {"Acme Widgets", ".ACME1", "Friends at Acme Widgets"},
  };
  // kr_grt4 is compared without the leading "Dear", which the results of kr_grt1 include. Its
  // arguments are the name, the address line and then the member code.
  for (const auto& c : cases) EXPECT_EQ(kr_grt4(t, c.name, "", c.mcode), c.want) << c.name;
}

// Greetings as a letter writer would put them: knights and dames by title and first given name,
// other titles with the surname, and titles typed in capitals written as titles are.
TEST(NameQuality, TitledNamesAreGreetedAsLettersAreWritten) {
  NameTables t = shipped_tables();
  struct Case {
    const char* name;
    const char* greeting;
  } cases[] = {
      {"Sir Robert MENZIES", "Dear Sir Robert"},
      {"Dame Mary GILMORE", "Dear Dame Mary"},
      {"Sir Robert Gordon MENZIES", "Dear Sir Robert"},
      {"Sir Geoffrey LAWRENCE KBE", "Dear Sir Geoffrey"},
      {"MENZIES, Sir Robert", "Dear Sir Robert"},
      {"SIR ROBERT MENZIES", "Dear Sir Robert"},
      {"Sir Bob & Dame Pat MENZIES", "Dear Sir Bob & Dame Pat"},
      {"Sir John & Lady WOOD", "Dear Sir John & Lady Wood"},
      // Other titles keep the surname.
      {"Dr Robert MENZIES", "Dear Dr Menzies"},
      {"Lady Pattie MENZIES", "Dear Lady Menzies"},
      {"MR MICHAEL JONES", "Dear Mr Jones"},
      {"MRS SUSAN WHITE", "Dear Mrs White"},
      {"DR & MRS LEO JONES", "Dear Dr & Mrs Jones"},
      {"Mr John SMITH", "Dear Mr Smith"},
  };
  for (const Case& c : cases) {
    NaRecord rec;
    // All cases share this code, including names such as GILMORE and WOOD that it does not fit, so
    // the greetings must come out right even where code and surname disagree.
    rec.set("mcode", "MENZR1");
    rec.set("name", c.name);
    rec = rec.fitted();
    // A failure prints the tags beside the name, which shows whether the tagging or the choice of
    // greeting went astray.
    EXPECT_EQ(kr_grt1(t, rec), c.greeting) << c.name << " ["
                                            << kr_grt3(t.noise, c.name, "", "MENZR1", "").tags << "]";
  }
}

}  // namespace
}  // namespace krev::names
