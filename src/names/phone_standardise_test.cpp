#include "names/phone_standardise.h"

#include <gtest/gtest.h>

#include "names/krev35a_option_c.h"
#include "names/test_folder.h"

namespace krev::names {
namespace {

using testing::member;

// A stand-in for the country's formats: a value in parentheses is in format, one of digits is
// put in parentheses, anything else cannot be formatted.
std::string fake_format(const std::string& value) {
  // Values arrive padded with blanks, so they are trimmed before the first character decides, and
  // the result is padded again to the full 49.
  const std::string v = trim(value);
  if (!v.empty() && v[0] == '(') return pad_right(v, 49);
  if (!v.empty() && is_digit(static_cast<unsigned char>(v[0]))) return pad_right("(" + v + ")", 49);
  return "";
}

NaRecord with_lines(const std::vector<std::string>& lines) {
  std::vector<std::pair<std::string, std::string>> f;
  for (size_t i = 0; i < lines.size(); ++i) f.push_back({"comm" + std::to_string(i + 1), lines[i]});
  return member("SMITJ1", "John Smith", f);
}

TEST(PhoneStandardise, EachLineIsVisitedOnceAndTheCountsAreTrue) {
  // In each case the four counts add up to the number of phone lines given: "blank then format"
  // has three, of which one is in format, one rewritten and one blanked.
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::vector<LineDecision::Kind> answers;  // in the order asked
    std::vector<std::string> after;           // the lines afterwards (trailing blanks cut)
    long in_format, rewritten, blanked, skipped;
    int asked;
  } cases[] = {
      {"all in format", {"A(1)", "F(2)", "Ebob@x.org"}, {}, {"A(1)", "F(2)", "Ebob@x.org"}, 2, 0, 0, 0, 0},
      {"formatted without a question", {"A123", "N(4)"}, {}, {"A(123)", "N(4)"}, 1, 1, 0, 0, 0},
      // Blanking out line 2 of A, F, E moves the e-mail up; it is no phone line.
      {"blank out", {"A(1)", "Fxyz", "Ebob@x.org"}, {LineDecision::blank}, {"A(1)", "Ebob@x.org"}, 1, 0, 1, 0, 1},
      // After a blank out every later line is still taken once, whatever the last choice was.
      {"blank then format", {"Axyz", "A55", "D(6)"}, {LineDecision::blank}, {"A(55)", "D(6)"}, 1, 1, 1, 0, 1},
      {"skip", {"Axyz", "Dabc", "F77"}, {LineDecision::skip, LineDecision::skip}, {"Axyz", "Dabc", "F(77)"}, 0, 1, 0, 2, 2},
      {"comment kept", {"Cnote", "Dabc"}, {LineDecision::skip}, {"Cnote", "Dabc"}, 0, 0, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NaRecord rec = with_lines(c.lines);
    Vars vars;
    PhoneCounts counts;
    size_t next = 0;
    int asked = 0;
    standardise_record(
        rec, vars, fake_format,
        [&](const NaRecord&, int) {
          // Once the answers run out the walk is told to exit, so one question too many shows in
          // asked and is not given a made-up choice.
          ++asked;
          return LineDecision{next < c.answers.size() ? c.answers[next++] : LineDecision::exit, ""};
        },
        counts);
    std::vector<std::string> after;
    for (const std::string& l : rec.comm)
      if (!is_blank(l)) after.push_back(rtrim(l));
    EXPECT_EQ(after, c.after);
    EXPECT_EQ(counts.in_format, c.in_format);
    EXPECT_EQ(counts.rewritten, c.rewritten);
    EXPECT_EQ(counts.blanked, c.blanked);
    EXPECT_EQ(counts.skipped, c.skipped);
    EXPECT_EQ(asked, c.asked);
  }
}

TEST(PhoneStandardise, ModWritesTheEditedLineAndExitStopsAtOnce) {
  NaRecord rec = with_lines({"Axyz", "Dabc", "F77"});
  Vars vars;
  PhoneCounts counts;
  int asked = 0;
  standardise_record(
      rec, vars, fake_format,
      [&](const NaRecord&, int) {
        ++asked;
        if (asked == 1) return LineDecision{LineDecision::write, pad_right("Cnow a comment", 50)};
        return LineDecision{LineDecision::exit, ""};
      },
      counts);
  EXPECT_TRUE(counts.ended);
  EXPECT_EQ(asked, 2);
  // The comment sorts last; the fax line after the exit was never visited.
  EXPECT_EQ(rtrim(rec.comm[0]), "Dabc");
  EXPECT_EQ(rtrim(rec.comm[1]), "F77");
  EXPECT_EQ(rtrim(rec.comm[2]), "Cnow a comment");
}

TEST(PhoneStandardise, AddressSummaryStaysWithinFiftyCharacters) {
  NaRecord r = member("SMITJ1", "John Smith",
                      {{"addr1", "Flat 12, The Very Long Building Name"}, {"addr2", "123 Some Street"},
                       {"addr3", "SPRINGFIELD  @"}, {"pcode", "3000"}});
  // With 3000 in place of the @, the three lines join to 36 + 2 + 15 + 2 + 17 = 72 characters.
  // Without the first, 34 are left, which fits.
  EXPECT_EQ(address_summary(r), "123 Some Street, SPRINGFIELD  3000");
  NaRecord s = member("SMITJ1", "John Smith", {{"addr1", "1 Short St"}, {"addr2", "Town @"}, {"pcode", "2000"}});
  // The third and fourth address lines are empty, and the separators they would leave at the end
  // are cut.
  EXPECT_EQ(address_summary(s), "1 Short St, Town 2000");
}

class PhoneStandardiseWalk : public testing::SampleFolder {};

TEST_F(PhoneStandardiseWalk, AnUnknownCountryIsAskedAboutAndBlankOutIsWritten) {
  // QQ has no country, so the screen calls it Unknown; the fax number finds no format either, and
  // the question comes up.
  members({member("SMITJ1", "John Smith", {{"ccode", "QQ"}, {"comm1", "F12345678"}, {"comm2", "Ejs@x.org"}})});
  s.keys("P B");  // option P, keep the counts, then blank out the fax line
  auto r = s.run([](ui::App& a) {
    a.vars.set("m_file", std::string(kNaFile));
    krev35a(a);
  });
  EXPECT_FALSE(r.finished);
  EXPECT_TRUE(s.showed("Country .... Unknown"));
  EXPECT_TRUE(s.showed("Comm1 ...... F12345678"));
  const NaRecord after = stored("SMITJ1");
  EXPECT_EQ(rtrim(after.comm[0]), "Ejs@x.org");
  EXPECT_TRUE(is_blank(after.comm[1]));
  // comms holds the kind letters in line order, filled up to seven characters; the F went with its
  // line.
  EXPECT_EQ(after.comms, "E      ");
  EXPECT_TRUE(s.contains("Phone/Fax lines blanked out .........       1")) << s.dump();
}

}  // namespace
}  // namespace krev::names

namespace krev::names {
namespace {

TEST_F(PhoneStandardiseWalk, PhoneFormatsOpenTheCountrysBrowseAndTheLineIsAskedAgain) {
  members({member("SMITJ1", "John Smith", {{"comm1", "D12"}})});
  // The second P opens the formats and Esc closes them with nothing changed. D12 still fits none,
  // so the same question is waiting when the keys run out.
  s.keys("P P{Esc}");
  auto r = s.run([](ui::App& a) { krev35a(a); });
  EXPECT_FALSE(r.finished);
  EXPECT_TRUE(s.showed("FORMAT")) << s.dump();
  EXPECT_TRUE(s.showed("Phone/Fax AU"));
  EXPECT_TRUE(s.showed("130n-nnn-nnn"));
  EXPECT_TRUE(s.contains("Comm1 ...... D12"));  // the same line, asked again
  EXPECT_EQ(rtrim(stored("SMITJ1").comm[0]), "D12");
}

TEST_F(PhoneStandardiseWalk, ModToACommentKeepsTheTextAsTyped) {
  members({member("SMITJ1", "John Smith", {{"comm1", "D12"}, {"comm2", "Ejs@x.org"}})});
  // Enter takes Mod, C replaces the kind, and the value is cleared and typed with two leading
  // blanks, which the check removes for a comment.
  s.keys("P {Enter}C{Ctrl-Y}  call after six{Enter}");
  s.run([](ui::App& a) { krev35a(a); });
  const NaRecord after = stored("SMITJ1");
  EXPECT_EQ(rtrim(after.comm[0]), "Ejs@x.org");
  EXPECT_EQ(rtrim(after.comm[1]), "Ccall after six");
  EXPECT_EQ(after.comms, "EC     ");
}

TEST_F(PhoneStandardiseWalk, EscAtTheQuestionEndsTheRunAndKeepsTheRest) {
  members({member("AAAAA1", "An A", {{"comm1", "D12"}}), member("BBBBB1", "Bo B", {{"comm1", "A0412556018"}})});
  s.keys("P {Esc}");
  s.run([](ui::App& a) { krev35a(a); });
  EXPECT_EQ(rtrim(stored("AAAAA1").comm[0]), "D12");
  EXPECT_EQ(rtrim(stored("BBBBB1").comm[0]), "A0412556018");  // never visited
  EXPECT_TRUE(s.contains("Phone/Fax lines reformatted .........       0"));
}

TEST_F(PhoneStandardiseWalk, ABadKindLetterIsRefused) {
  members({member("SMITJ1", "John Smith", {{"comm1", "D12"}})});
  // Q is neither blank nor one of ANDFC, so the kind's check refuses it and its message shows.
  s.keys("P {Enter}Q");
  auto r = s.run([](ui::App& a) { krev35a(a); });
  EXPECT_FALSE(r.finished);
  EXPECT_TRUE(s.contains("Must be ANDF or C")) << s.dump();
}

TEST_F(PhoneStandardiseWalk, AValueThatCannotBeFormattedIsRefusedWithItsMessage) {
  members({member("SMITJ1", "John Smith", {{"comm1", "D12"}})});
  s.keys("P {Enter}{Enter}{Enter}");  // Mod, past the kind, leave the value as it is
  auto r = s.run([](ui::App& a) { krev35a(a); });
  EXPECT_FALSE(r.finished);
  EXPECT_TRUE(s.contains("Either modify/delete/<Esc> or <F2> to review Phone/Fax formats"));
  // The refused edit lives in the form's own copy of the line, so the stored one is unchanged.
  EXPECT_EQ(rtrim(stored("SMITJ1").comm[0]), "D12");
}

}  // namespace
}  // namespace krev::names
