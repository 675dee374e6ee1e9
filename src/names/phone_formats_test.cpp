#include "names/phone_formats.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/os/files.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "reference/reference_tables.h"
#include "support/driver.h"

namespace krev::names {
namespace {

// The country of the worked examples: access code 0011, code 61, trunk prefix 0, area codes of
// one digit, local numbers of eight.
DialFacts example_country() { return dial_facts("0011", "61", "0", "1  ", "8   "); }

PhoneResult format(const std::string& text, const std::map<std::string, std::string>& rows) {
  return format_number(text, example_country(), [&](const std::string& key) -> std::optional<std::string> {
    auto it = rows.find(key);
    if (it == rows.end()) return std::nullopt;
    return it->second;
  });
}

const std::map<std::string, std::string> kExampleRows = {{"nnnnnnnnn", "(n)nnnn-nnnn"}, {"4nnnnnnnn", "4nn-nnn-nnn"}};

TEST(PhoneFormat, TypedNumbersAreLaidOutByTheMostSpecificFormat) {
  struct Case {
    const char* typed;
    PhoneOutcome outcome;
    const char* value;  // trimmed
  } cases[] = {
      {"02 9999 1234 home", PhoneOutcome::formatted, "(2)9999-1234  home"},
      {"+61 2 9999 1234 home", PhoneOutcome::formatted, "(2)9999-1234  home"},
      {"0011 61 2 9999 1234 home", PhoneOutcome::formatted, "(2)9999-1234  home"},
      {"  02 9999 1234  ", PhoneOutcome::formatted, "(2)9999-1234"},
      {"04 1234 9999", PhoneOutcome::formatted, "412-349-999"},
      {"612 999 123", PhoneOutcome::formatted, "(6)1299-9123"},  // not longer than a national number
      {"2 9999 1234 (after 6pm)", PhoneOutcome::formatted, "(2)9999-1234  (after 6pm)"},
      {"(02) 9999 1234", PhoneOutcome::formatted, "(2)9999-1234"},
      {"02.9999.1234,ext", PhoneOutcome::formatted, "(2)9999-1234  ext"},
      {"9999", PhoneOutcome::too_short, ""},
      {"99-99", PhoneOutcome::too_short, ""},
      {"0011 61 0", PhoneOutcome::too_short, ""},
      {"call me at home", PhoneOutcome::too_short, ""},  // letters: no digits at all
      {"ABCDEFGHIJ", PhoneOutcome::too_short, ""},
      {"12345678", PhoneOutcome::no_format, ""},  // eight digits: no format of that length
      {"02 9999 12345", PhoneOutcome::no_format, ""},
  };
  for (const auto& c : cases) {
    PhoneResult r = format(c.typed, kExampleRows);
    EXPECT_EQ(r.outcome, c.outcome) << c.typed;
    EXPECT_EQ(rtrim(r.value), c.value) << c.typed;
    if (r.outcome == PhoneOutcome::formatted) {
      EXPECT_EQ(r.value.size(), kCommValueWidth) << c.typed;
    }
  }
}

TEST(PhoneFormat, ALongNarrativeIsReportedNotCut) {
  const std::string narrative(36, 'x');  // 12 + 2 + 36 = 50: one too many
  PhoneResult r = format("02 9999 1234 " + narrative, kExampleRows);
  EXPECT_EQ(r.outcome, PhoneOutcome::too_long);
  EXPECT_EQ(r.value, "(2)9999-1234  " + narrative);  // whole, for the message
  r = format("02 9999 1234 " + narrative.substr(1), kExampleRows);
  EXPECT_EQ(r.outcome, PhoneOutcome::formatted);
  EXPECT_EQ(r.value, "(2)9999-1234  " + narrative.substr(1));
}

TEST(PhoneFormat, KeysAreTriedFromTheFifthDigitDown) {
  std::vector<std::string> tried;
  format_number("03 9387 4421", example_country(), [&](const std::string& key) -> std::optional<std::string> {
    tried.push_back(key);
    return std::nullopt;
  });
  EXPECT_EQ(tried, (std::vector<std::string>{"39387nnnn", "3938nnnnn", "393nnnnnn", "39nnnnnnn", "3nnnnnnnn",
                                             "nnnnnnnnn"}));
}

TEST(PhoneFormat, SplitAndPrefixes) {
  EXPECT_EQ(split_typed_number("x123456").number, "x");
  EXPECT_EQ(split_typed_number("x123456").narrative, "123456");
  EXPECT_EQ(split_typed_number("123456+7").number, "123456");   // "+" after the sixth character
  EXPECT_EQ(split_typed_number("12345+67").number, "12345+67");  // at the sixth: still the number
  // The access code's commas stand for pauses and are not dialled digits.
  DialFacts pause = dial_facts("0,0", "44", "0", "3", "6-7");
  EXPECT_EQ(national_digits("00 44 20 7946 0000", pause), "2079460000");
  // The country's own code stays when the number is no longer than a national one.
  EXPECT_EQ(national_digits("44 123 4567", pause), "441234567");
  DialFacts none = dial_facts("00", "376", "na", "0", "6");
  EXPECT_EQ(national_digits("0 812 345", none), "0812345");
  EXPECT_EQ(lay_out("(n)nnnn-nnnn", "299991234"), "(2)9999-1234");
}

TEST(FormatCheck, PatternsAreNormalisedAndRefusedByTheRules) {
  struct Case {
    const char* typed;
    const char* trunk;
    bool taken;
    const char* pattern;
    bool accepted;
    const char* odd;
  } cases[] = {
      {"(n) nnnn nnnn", "0", false, "(n)-nnnn-nnnn", false, "?"},
      {"(n)nnnn nnnn", "0", false, "(n)nnnn-nnnn", true, " "},
      {" (N)NNNN  NNNN ", "", false, "(n)nnnn-nnnn", true, " "},
      {"nnnn.nnnn", "na", false, "nnnn-nnnn", true, " "},
      {"nnnn//__nnnn", "na", false, "nnnn-nnnn", true, " "},
      {"n(n)nnnn", "0", false, "n(n)nnnn", false, "?"},
      {"(n)nnnn-nnnn", "0", true, "(n)nnnn-nnnn", false, "?"},  // another row has the key
      {"(nn)nnnn-nnnn", "0", false, "(nn)nnnn-nnnn", true, "?"},  // area code of 2 in a country of 1
      {"0nn-nnnn", "0", false, "0nn-nnnn", false, "?"},            // begins with the trunk prefix
      {"nnnn-nnnn-nnnnn", "0", false, "nnnn-nnnn-nnnnn", false, "?"},  // 13 places
      {"4nn-nnn-nnn", "0", false, "4nn-nnn-nnn", true, "?"},       // nine places without an area code
      {"nn4-nnn-nnn", "0", false, "nn4-nnn-nnn", false, "?"},      // a fixed digit after the "n"s
      {"4444-4444", "0", false, "4444-4444", false, "?"},          // no "n"
      {"x(n)nnnn", "0", false, "x(n)nnnn", false, "?"},
      {"((n)nnnn-nnnn", "0", false, "((n)nnnn-nnnn", false, "?"},
      {"()nnnnnnnn", "0", false, "()nnnnnnnn", false, "?"},
      {"-nnnn-nnnn", "0", false, "-nnnn-nnnn", false, "?"},
      {"(n-)nnnnnnnn", "0", false, "(n-)nnnnnnnn", false, "?"},
      {"(n)nnnn-nnnn", "1", false, "(n)nnnn-nnnn", false, "?"},  // trunk access of another country
      {"(n)nnnn-nnnn", "na", false, "(n)nnnn-nnnn", true, " "},
  };
  for (const auto& c : cases) {
    FormatCheck r = check_format(c.typed, c.trunk, example_country(), [&](const std::string&) { return c.taken; });
    EXPECT_EQ(r.pattern, c.pattern) << c.typed;
    EXPECT_EQ(r.accepted, c.accepted) << c.typed << " " << r.reason;
    EXPECT_EQ(r.odd, c.odd) << c.typed;
  }
  // Parentheses in a country without area codes.
  DialFacts none = dial_facts("00", "376", "na", "0", "6");
  EXPECT_FALSE(check_format("(n)nnnnn", "na", none, [](const std::string&) { return false; }).accepted);
  EXPECT_TRUE(check_format("nnn-nnn", "na", none, [](const std::string&) { return false; }).accepted);
}

// Every shipped format passes the check with the key and mark it ships with, and no country has
// two rows of one key.
TEST(FormatCheck, EveryShippedFormatPassesItsOwnCheck) {
  auto countries = reference::parse_countries(os::read_file(fs::path(KREV_DATA_DIR) / "reference/krevctry.txt"));
  std::map<std::string, DialFacts> facts;
  for (const auto& c : countries) facts[c.ccode] = dial_facts(c.intacc, c.idd, c.trunkacc, c.areacode, c.localnum);
  const std::string text = os::read_file(fs::path(KREV_DATA_DIR) / "reference/kr_comms.txt");
  std::map<std::string, int> keys;
  size_t rows = 0, pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    std::string line = text.substr(pos, nl - pos);
    pos = nl + 1;
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    for (size_t a = 0;;) {
      size_t b = line.find('|', a);
      f.push_back(line.substr(a, b == std::string::npos ? b : b - a));
      if (b == std::string::npos) break;
      a = b + 1;
    }
    ASSERT_EQ(f.size(), 5u) << line;
    ASSERT_TRUE(facts.count(f[0])) << line;
    ++rows;
    FormatCheck c = check_format(f[2], f[3], facts[f[0]], [](const std::string&) { return false; });
    EXPECT_TRUE(c.accepted) << line << " " << c.reason;
    EXPECT_EQ(c.key, f[1]) << line;
    EXPECT_EQ(trim(c.odd), f[4]) << line;
    EXPECT_EQ(++keys[f[0] + f[1]], 1) << line;
  }
  EXPECT_GT(rows, 1000u);
}

// kr_comm1 over the installed tables: the caller's tables are as they were afterwards, and the
// format used counts one more.
struct InstalledFormats : ::testing::Test {
  test::Session s;
  InstalledFormats() {
    reference::install_reference_tables(s.home(), KREV_DATA_DIR);
    s.enter_folder("Parvane");
  }
  double count_of(const std::string& ccode, const std::string& key) {
    table::Table t(s.home() / "kr_comms.dbf", false, "C");
    for (uint32_t r = 1; r <= t.reccount(); ++r) {
      t.go_to(r);
      if (t.get("ccode").text() == ccode && rtrim(t.get("c_key").text()) == key) return t.get("count").number();
    }
    return -1;
  }
};

TEST_F(InstalledFormats, ShippedFormatsFormatTheWorkedExamples) {
  ui::App& app = s.app();
  struct Case {
    const char* ccode;
    const char* typed;
    const char* value;
  } cases[] = {
      {"AU", "02 9999 1234 home", "(2)9999-1234  home"},
      {"AU", "+61 2 9999 1234 home", "(2)9999-1234  home"},
      {"AU", "0011 61 2 9999 1234 home", "(2)9999-1234  home"},
      {"AU", "0412 345 678", "412-345-678"},
      {"AU", "9999", ""},
      {"AU", "nine nine", ""},
      {"US", "+1 201 555 0123 office", "(201)555-0123  office"},
      {"AQ", "+672 123 456", ""},  // a country without formats
      {"QQ", "02 9999 1234", ""},  // not in the country table
  };
  for (const auto& c : cases) EXPECT_EQ(rtrim(kr_comm1(app, c.ccode, c.typed)), c.value) << c.ccode << " " << c.typed;
  EXPECT_EQ(kr_comm1_result(app, "QQ", "02 9999 1234").outcome, PhoneOutcome::no_country);
  EXPECT_EQ(kr_comm1_result(app, "AQ", "+672 123 456").outcome, PhoneOutcome::no_format);
  EXPECT_EQ(app.tables.find("Co"), nullptr);  // opened for the call and closed again
  EXPECT_EQ(app.tables.find("Ctry"), nullptr);
  EXPECT_EQ(count_of("AU", "nnnnnnnnn"), 3);
  EXPECT_EQ(count_of("AU", "4nnnnnnnn"), 1);
}

TEST_F(InstalledFormats, TheCallersOpenTablesKeepTheirPlace) {
  ui::App& app = s.app();
  app.tables.select(0);
  table::Table& ctry = app.tables.open(s.home() / "krevctry.dbf", {{s.home() / "krevcn.idx"}}, "Ctry", false);
  ctry.go_to(10);
  const int area = app.tables.selected();
  app.tables.select(0);
  app.tables.open(s.home() / "kr_comms.dbf", {{s.home() / "kr_comms.idx"}}, "Co", true);
  app.tables.find("Co")->set_filter("ccode = \"NZ\"");
  app.tables.find("Co")->go_top();
  const long co_at = app.tables.find("Co")->recno();
  app.tables.select(area);
  EXPECT_EQ(rtrim(kr_comm1(app, "AU", "(03) 9387 4421")), "(3)9387-4421");
  EXPECT_EQ(app.tables.selected(), area);
  EXPECT_EQ(ctry.recno(), 10);
  EXPECT_EQ(ctry.order(), 1);
  EXPECT_EQ(app.tables.find("Co")->recno(), co_at);
  EXPECT_EQ(app.tables.find("Co")->filter(), "ccode = \"NZ\"");
}

// The sample organisation's phone and fax lines stand in the form that kr_comm1 stores, as if
// typed through the N&A editor: a website line typed "0412 999 111" becomes "412-999-111" and
// must look like the members already on file, not like a differently written number.
TEST_F(InstalledFormats, SampleOrganisationPhonesAreStoredInTheirNationalForm) {
  ui::App& app = s.app();
  const std::string text = os::read_file(fs::path(KREV_DATA_DIR) / "skeleton/krevN&A.txt");
  std::string ccode;
  std::vector<std::string> phones;  // the value of each phone or fax line of the current block
  size_t checked = 0;
  auto flush = [&] {
    for (const auto& value : phones) {
      EXPECT_EQ(rtrim(kr_comm1(app, ccode, value)), value) << ccode;
      ++checked;
    }
    phones.clear();
    ccode.clear();
  };
  for (size_t pos = 0; pos < text.size();) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    const std::string line = rtrim(text.substr(pos, nl - pos));
    pos = nl + 1;
    if (line.empty()) {
      flush();
      continue;
    }
    if (line.rfind("ccode: ", 0) == 0) ccode = line.substr(7);
    if (line.rfind("comm", 0) == 0 && line.size() > 8 && line[5] == ':' &&
        std::string("ANDF").find(line[7]) != std::string::npos)
      phones.push_back(line.substr(8));
  }
  flush();
  EXPECT_GT(checked, 20u);
}

// The row of the browse as kr_comm2 sees it: edits held apart from the stored record.
class EditedRow : public ui::BrowseRow {
 public:
  explicit EditedRow(table::Table& t) : t_(t) {}
  table::Table& table() override { return t_; }
  Value get(const std::string& f) const override {
    auto it = edits_.find(ascii_lower(f));
    return it == edits_.end() ? t_.get(f) : it->second;
  }
  void set(const std::string& f, const Value& v) override { edits_[ascii_lower(f)] = v; }
  const std::string& column() const override { return column_; }
  // Writes the edits to the record, as the browse does when the row is left.
  void write() {
    std::vector<std::pair<std::string, Value>> v(edits_.begin(), edits_.end());
    t_.replace(v);
    edits_.clear();
  }

 private:
  table::Table& t_;
  std::map<std::string, Value> edits_;
  std::string column_;
};

TEST_F(InstalledFormats, RowCheckOfTheBrowse) {
  ui::App& app = s.app();
  app.tables.select(0);
  table::Table& ctry = app.tables.open(s.home() / "krevctry.dbf", {{s.home() / "krevctry.idx"}}, "Ctry", false);
  ASSERT_TRUE(ctry.seek(Value("AU")));
  app.tables.select(0);
  table::Table& co = app.tables.open(s.home() / "kr_comms.dbf", {{s.home() / "kr_comms.idx"}}, "Co", true);
  ASSERT_TRUE(co.seek(Value("AUnnnnnnnnn")));
  const long au = co.recno();

  // A typed pattern is normalised and its key derived; a duplicate of another row is refused.
  {
    co.go_to(static_cast<uint32_t>(au));
    EditedRow row(co);
    row.set("c_pat", Value("(n) nnnn.nnnn"));
    app.kb.set_last_key(keys::kEnter);
    EXPECT_FALSE(kr_comm2(app, row, "c_pat"));  // ")-" after normalising
    EXPECT_EQ(rtrim(row.get("c_pat").text()), "(n)-nnnn-nnnn");
    row.set("c_pat", Value("4nn nnn nnn"));
    EXPECT_FALSE(kr_comm2(app, row, "c_pat"));  // the key of the mobile row
    EXPECT_EQ(co.recno(), au);                  // the look for duplicates came back to the row
    row.set("c_pat", Value("(n)nnnn nnnn"));
    EXPECT_TRUE(kr_comm2(app, row, "c_pat"));
    EXPECT_EQ(rtrim(row.get("c_key").text()), "nnnnnnnnn");
  }
  // Esc on an existing valid format whose edit is refused: the stored row comes back, undeleted.
  {
    co.go_to(static_cast<uint32_t>(au));
    EditedRow row(co);
    row.set("c_pat", Value("n(n)nnnn"));
    app.kb.set_last_key(keys::kEsc);
    const int bells = s.bells();
    EXPECT_TRUE(kr_comm2(app, row, "Record"));
    EXPECT_EQ(s.bells(), bells);
    row.write();
    EXPECT_FALSE(co.deleted());
    EXPECT_EQ(rtrim(co.get("c_pat").text()), "(n)nnnn-nnnn");
  }
  // A new row refused on leaving is marked deleted, with the bell; a blank trunk access takes
  // the country's.
  {
    co.append({{"ccode", Value("AU")}});
    EditedRow row(co);
    row.set("c_pat", Value("nn4-nnn"));
    app.kb.set_last_key(keys::kEnter);
    const int bells = s.bells();
    EXPECT_FALSE(kr_comm2(app, row, "Record"));
    EXPECT_GT(s.bells(), bells);
    EXPECT_TRUE(co.deleted());
    co.append({{"ccode", Value("AU")}});
    EditedRow fresh(co);
    fresh.set("c_pat", Value("nnn nnn"));
    EXPECT_TRUE(kr_comm2(app, fresh, "Record"));
    EXPECT_EQ(rtrim(fresh.get("trunkacc").text()), "0");
    EXPECT_EQ(fresh.get("odd").text(), "?");  // six places: below the local-number size
    EXPECT_FALSE(co.deleted());
  }
}

}  // namespace
}  // namespace krev::names
