/*
 * Runs short CSV texts through the readers, checks and writer of formats 2 and 3 and compares the
 * resulting lines field by field. Countries and postcodes come from the fixed tables in world(). A
 * line takes two steps, reading, which tidies the values, and checking, which sets the findings,
 * and the helpers run them in that order. The last tests use damaged and pseudo-random bytes and
 * real files in a temporary folder.
 */
#include "interchange/web_format2.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "interchange/web_format3.h"
#include "names/test_folder.h"
#include "platform/keys/keys.h"
#include "platform/os/files.h"

namespace krev::interchange {
namespace {

// A small world: a few countries, postcodes of the home country AU with their states.
WebInChecks world() {
  // Static, so the lambdas can use the tables without capturing them and still do so after world()
  // has returned.
  static const std::map<std::string, std::string> countries = {
      {"AU", "Australia"}, {"NZ", "New Zealand"}, {"US", "USA"}, {"GB", "United Kingdom"}};
  static const std::map<std::string, std::string> postcodes = {
      {"2000", "NSW"}, {"3000", "VIC"}, {"0800", "NT"}, {"2600", "ACT"}};
  WebInChecks c;
  c.home = "AU";
  // Takes the name in capitals and matches the start of a table name, in code order: "AUST" gives
  // AU. An empty name matches the first entry, AU.
  c.country_by_name = [](const std::string& n) {
    for (const auto& [code, name] : countries)
      if (upper(name).rfind(n, 0) == 0) return code;
    return std::string();
  };
  c.country_name = [](const std::string& code) {
    auto it = countries.find(code);
    return it == countries.end() ? std::string() : it->second;
  };
  c.state_of = [](const std::string& cc, const std::string& pc) {
    auto it = postcodes.find(pc);
    return cc == "AU" && it != postcodes.end() ? it->second : std::string();
  };
  // The start of a postcode is enough: "26" is known through 2600, while "49" is not known.
  c.home_postcode_known = [](const std::string& pc) {
    for (const auto& [code, state] : postcodes)
      if (code.rfind(pc, 0) == 0) return true;
    return false;
  };
  // The only finding this stub can give is for a member code with a blank in it.
  c.code_findings = [](const std::string& m, const std::string&) {
    return m.find(' ') != std::string::npos ? std::string("mcode") : std::string();
  };
  return c;
}

// Reads and checks a text that must hold one line. EXPECT_EQ does not stop the test, so an empty
// result returns a default line before l[0] is touched.
WebInLine checked2(const std::string& csv) {
  std::vector<WebInLine> l = read_format2(csv, world());
  EXPECT_EQ(l.size(), 1u) << csv;
  if (l.empty()) return {};
  check_format2_line(l[0], world());
  return l[0];
}

// The blank line gives no record, while ",," gives one of three empty values, and a line end
// inside quotes is read as one blank. The byte order mark is a literal of its own because its last
// hex escape would otherwise take in the "a" after it as a digit.
TEST(CsvRecords, QuotesCommasLineEndsAndTheByteOrderMark) {
  const auto r = csv_records("\xEF\xBB\xBF" "a@b.com,\"Smith, Jo\",\"say \"\"hi\"\"\"\r\n\r\n"
                             "x,\"two\nlines\",z\n,,\n");
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0], (std::vector<std::string>{"a@b.com", "Smith, Jo", "say \"hi\""}));
  EXPECT_EQ(r[1], (std::vector<std::string>{"x", "two lines", "z"}));
  EXPECT_EQ(r[2], (std::vector<std::string>{"", "", ""}));
  // What is written reads back the same, a quote inside a value included.
  const std::vector<std::string> values{"O\"Neil \"Jo\"", "a,b", ""};
  EXPECT_EQ(csv_record(values), "\"O\"\"Neil \"\"Jo\"\"\",\"a,b\",\"\"\r\n");
  EXPECT_EQ(csv_records(csv_record(values))[0], values);
}

TEST(CsvRecords, AQuoteNeverClosedTakesOnlyItsOwnLine) {
  // A damaged line's open quote would otherwise take in every line after it, and deleting that
  // one line in the correction browse would lose them all without a trace.
  const auto r = csv_records("a@b.com,Al,One\r\n\"q@b.com,Q,Unbal\r\nk@b.com,Kath,\"Morris\"\r\nn@b.com,Nina,Newman\r\n");
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[1], (std::vector<std::string>{"q@b.com,Q,Unbal"}));
  EXPECT_EQ(r[2], (std::vector<std::string>{"k@b.com", "Kath", "Morris"}));
  EXPECT_EQ(r[3], (std::vector<std::string>{"n@b.com", "Nina", "Newman"}));
  // Open in the middle of a line, and after a value that runs over two lines in the same record.
  const auto m = csv_records("x,\"two\nlines\",\"open\ny,z\n");
  ASSERT_EQ(m.size(), 2u);
  // The quote before "two" closes on the next line, so the record runs on; the one before "open"
  // never closes, so that value ends with its line.
  EXPECT_EQ(m[0], (std::vector<std::string>{"x", "two lines", "open"}));
  EXPECT_EQ(m[1], (std::vector<std::string>{"y", "z"}));
  // In a file that quotes every value, the next line's first quote does not close it.
  const auto q = csv_records("\"a@b.com\",\"Al\r\n\"k@b.com\",\"Kath\"\r\n");
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0], (std::vector<std::string>{"a@b.com", "Al"}));
  EXPECT_EQ(q[1], (std::vector<std::string>{"k@b.com", "Kath"}));
  // On the last line, without a line end, the value runs to the end of the text as before.
  EXPECT_EQ(csv_records("a,\"b,c")[0], (std::vector<std::string>{"a", "b,c"}));
}

TEST(Format2Reading, NamesCodesCountriesStatesAndPostcodes) {
  // Each row holds the CSV text and the values expected after reading and checking. A proposed
  // code is the surname's first four characters filled up with dots, the first name's initial or a
  // dot, and 1: SMITH and Jo give SMITJ1. Titles give no initial, so WU with Dr gives WU...1 and
  // Rev Peter counts by the P. The row without names gives A....1.
  const struct { std::string csv, fname, lname, mcode, ccode, state, pcode, errors; } cases[] = {
      {"jo@x.com,john,smith,2000,Australia,NSW,", "John", "SMITH", "SMITJ1", "AU", "NSW", "2000", ""},
      {"jo@x.com,mary jones,,3000,Australia,VIC,", "", "MARY JONES", "MARY.1", "AU", "VIC", "3000", ""},
      {"jo@x.com,Rev Peter,O'NEIL,3000,australia,vic,", "Rev Peter", "O'NEIL", "O'NEP1", "AU", "VIC", "3000", ""},
      {"jo@x.com,Dr,wu,2000,Australia,,", "Dr", "WU", "WU...1", "AU", "NSW", "2000", ""},
      {"jo@x.com,peter and jane,brown,2000,Australia,n.s.w.,", "Peter & Jane", "BROWN", "BROWP1", "AU", "NSW", "2000", ""},
      {"jo@x.com,PETER AnD JANE,brown,2000,Australia,NSW,", "Peter & Jane", "BROWN", "BROWP1", "AU", "NSW", "2000", ""},
      {"jo@x.com,jo,smith,2OOO,Australia,NSW,", "Jo", "SMITH", "SMITJ1", "AU", "NSW", "2000", ""},
      {"jo@x.com,jo,smith,,New Zealand,Other,", "Jo", "SMITH", "SMITJ1", "NZ", "", "", ""},
      // A foreign line whose state and postcode agree in the home table is moved home.
      {"jo@x.com,jo,smith,3000,New Zealand,VIC,", "Jo", "SMITH", "SMITJ1", "AU", "VIC", "3000", ""},
      {"jo@x.com,jo,smith,,United States of America,,", "Jo", "SMITH", "SMITJ1", "US", "", "", ""},
      {"jo@x.com,jo,smith,,Netherlands Antilles,,", "Jo", "SMITH", "SMITJ1", "AN", "", "", "ccode."},
      {"jo@x.com,jo,smith,,Atlantis,,", "Jo", "SMITH", "SMITJ1", "??", "", "", "ccode."},
      {"jo@x.com,jo,smith,800,Australia,,", "Jo", "SMITH", "SMITJ1", "AU", "NT", "0800", ""},
      {"jo@x.com,jo,smith,26,Australia,,", "Jo", "SMITH", "SMITJ1", "AU", "ACT", "2600", ""},
      {"jo@x.com,jo,smith,20001,Australia,NSW,", "Jo", "SMITH", "SMITJ1", "AU", "NSW", "2000", ""},
      // A home postcode missing from the table.
      {"jo@x.com,jo,smith,4999,Australia,QLD,", "Jo", "SMITH", "SMITJ1", "AU", "QLD", "4999", "pcode, state/pcode."},
      {"jo@x.com,jo,smith,49,Australia,XYZ,", "Jo", "SMITH", "SMITJ1", "AU", "???", "4900", "pcode, state/pcode."},
      {"jo@x.com,jo,smith,49,Australia,W,", "Jo", "SMITH", "SMITJ1", "AU", "W", "4900", "pcode, state/pcode."},
      {"Jo @X.com,jo,smith,2000,Australia,NSW,jones1", "Jo", "SMITH", "JONES1", "AU", "NSW", "2000", ""},
      {"jo.x.com,,,2000,Australia,NSW,", "", "", "A....1", "AU", "NSW", "2000", "email, name."},
  };
  // In the postcodes, 2OOO typed with letters becomes 2000, 800 gets its leading zero, 26 is
  // filled up on the right to 2600 and 20001 is cut to 2000. No table postcode starts with 49, so
  // those rows carry two findings.
  for (const auto& c : cases) {
    const WebInLine l = checked2(c.csv);
    EXPECT_EQ(l.fname, c.fname) << c.csv;
    EXPECT_EQ(l.lname, c.lname) << c.csv;
    EXPECT_EQ(l.mcode, c.mcode) << c.csv;
    EXPECT_EQ(l.ccode, c.ccode) << c.csv;
    EXPECT_EQ(l.state, c.state) << c.csv;
    EXPECT_EQ(l.pcode, c.pcode) << c.csv;
    EXPECT_EQ(l.errors, c.errors) << c.csv;
  }
  // Covers fields the table leaves out: the e-mail goes to lower case, and the address text holds
  // the state with "@" standing for the postcode.
  const WebInLine l = checked2("Jo@X.com,john,smith,2000,Australia,NSW,");
  EXPECT_EQ(l.email, "jo@x.com");
  EXPECT_EQ(l.name, "John SMITH");
  EXPECT_EQ(l.addrs, "NSW @");
  EXPECT_EQ(l.ctry, "Australia");
  EXPECT_EQ(checked2("jo@x.com,jo,smith,,New Zealand,,").addrs, "");
}

TEST(Format2Check, CountryCodesMustBeWholeCodesOfTheTable) {
  // A and N only begin codes of the table and AUS only begins with one, so a comparison by prefix
  // would let them through.
  for (const std::string code : {"", "A", "N", "ZZ", "AUS"}) {
    WebInLine l = checked2("jo@x.com,jo,smith,,New Zealand,,");
    l.ccode = code;
    check_format2_line(l, world());
    EXPECT_EQ(l.errors, "ccode.") << "[" << code << "]";
  }
  WebInLine l = checked2("jo@x.com,jo,smith,,New Zealand,,");
  l.ccode = "gb";
  // Lower case is accepted and made upper, and the country name follows the new code instead of
  // staying New Zealand.
  check_format2_line(l, world());
  EXPECT_EQ(l.errors, "");
  EXPECT_EQ(l.ccode, "GB");
  EXPECT_EQ(l.ctry, "United Kingdom");
}

TEST(Format2Reading, ByteOrderMarkAndAccentsBeforeTheFirstEmail) {
  // The mark must not stay in front of the first e-mail, and accented letters must come out plain,
  // in the surname as a capital U.
  const auto lines = read_format2("\xEF\xBB\xBF" "anna@x.com,Jos\xC3\xA9,M\xC3\xBCller,2000,Australia,NSW,\r\n"
                                  "bob@x.com,Bob,Lee,2000,Australia,NSW,\r\n",
                                  world());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].email, "anna@x.com");
  EXPECT_EQ(lines[0].name, "Jose MULLER");
  // A heading line is read as a person and fails the check.
  WebInLine h = read_format2("email,fname,lname,pcode,ctry,state,mcode\n", world())[0];
  check_format2_line(h, world());
  // Searched for rather than compared, since the heading words can raise other findings as well.
  EXPECT_NE(h.errors.find("email"), std::string::npos);
}

TEST(Format3Names, SurnameIsTheLastWordInCapitals) {
  // The search runs from the last word back, so SMITH wins over ANN, and "(Sister)" is passed over
  // because it is not all capitals. With no word in capitals the last one is taken, as in "john
  // smith".
  const struct { std::string in, first, last; } cases[] = {
      {"mary ANN SMITH", "Mary Ann", "SMITH"},
      {"SMITH, John", "John", "SMITH"},
      {"john smith", "John", "SMITH"},
      {"Peter and Jane BROWN", "Peter & Jane", "BROWN"},
      {"LEE", "", "LEE"},
      {"Dr. J. R. TOLKIEN", "Dr J R", "TOLKIEN"},
      {"Anne-Marie O'BRIEN (Sister)", "Anne-marie (sister)", "O'BRIEN"},
      {"jo_anne SMITH;", "Jo-anne", "SMITH"},
  };
  for (const auto& c : cases) {
    const Names n = split_format3_name(c.in);
    EXPECT_EQ(n.first, c.first) << c.in;
    EXPECT_EQ(n.last, c.last) << c.in;
  }
}

TEST(Format3Reading, AddressTextQueryAndChecks) {
  auto read3 = [](const std::string& csv) {
    std::vector<WebInLine> l = read_format3(csv, world());
    EXPECT_EQ(l.size(), 1u);
    check_format3_line(l[0], world());
    return l[0];
  };
  WebInLine l = read3("jo@x.com,\"Please send me, the \"\"brochure\"\"\",jo SMITH,acme trading,sales manager,3000,Australia,03 9999 1111,");
  // The file gives the organisation before the position, but the address text puts the position
  // first. VIC comes from postcode 3000, as the layout has no state column.
  EXPECT_EQ(l.addrs, "Sales Manager_Acme Trading_VIC @");
  EXPECT_EQ(l.query, "Please send me, the \"brochure\"");
  EXPECT_EQ(l.phone, "03 9999 1111");
  EXPECT_EQ(l.mcode, "SMITJ1");
  EXPECT_EQ(l.errors, "");
  EXPECT_EQ(read3("jo@x.com,hi!,LEE,,,,New Zealand,,").query, "");
  EXPECT_EQ(read3("jo@x.com,hi!,LEE,,,,New Zealand,,").mcode, "LEE..1");
  EXPECT_EQ(read3("jo@x.com,,LEE,,,,New Zealand,,").addrs, "");
  // One character over the limit of 30 but within the 50 the reader keeps, so the check can still
  // see the excess.
  const WebInLine big = read3("jo@x.com,," "Jo LEE,Org," + std::string(31, 'j') + ",,New Zealand,,");
  EXPECT_EQ(big.errors, "job>30.");
  // A long query is never cut.
  const std::string q(700, 'q');
  EXPECT_EQ(read3("jo@x.com," + q + ",Jo LEE,,,,New Zealand,,").query, q);
  // The rewritten file has the nine columns, the name as checked.
  EXPECT_EQ(write_web_in({l}, '3'),
            "\"jo@x.com\",\"Please send me, the \"\"brochure\"\"\",\"Jo SMITH\",\"Acme Trading\",\"Sales Manager\","
            "\"3000\",\"Australia\",\"03 9999 1111\",\"SMITJ1\"\r\n");
}

TEST(Format2Lines, OrderAndRewriteSkipDroppedLines) {
  std::vector<WebInLine> lines = read_format2(
      "c@x.com,c,zed,,New Zealand,,\nb@x.com,b,abel,,New Zealand,,\na@x.com,a,zed,,New Zealand,,\n", world());
  // This marks ABELB1. Sorting still counts it and puts it first; the writer is what passes over
  // it.
  lines[1].deleted = true;
  order_by_code(lines);
  EXPECT_EQ(lines[0].mcode, "ABELB1");
  EXPECT_EQ(lines[1].mcode, "ZED.A1");
  EXPECT_EQ(write_web_in(lines, '2'),
            "\"a@x.com\",\"A\",\"ZED\",\"\",\"New Zealand\",\"\",\"ZED.A1\"\r\n"
            "\"c@x.com\",\"C\",\"ZED\",\"\",\"New Zealand\",\"\",\"ZED.C1\"\r\n");
}

}  // namespace
}  // namespace krev::interchange

namespace krev::interchange {
namespace {

TEST(WebInFiles, DamagedInputNeverBreaksTheReaders) {
  // Unterminated quotes, lone quotes, stray line ends, bytes of every value, very long values.
  std::vector<std::string> inputs = {"", "\r\n\r\n", "\"", "\"a,b\nc", ",,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,",
                                     std::string(5000, 'x') + "@y.com," + std::string(5000, 'z'),
                                     "\xEF\xBB\xBF", "\xEF\xBB\xBF\xEF\xBB\xBF" "a@b.com,x,y\r\n"};
  // The fixed seed and unsigned arithmetic, which wraps by definition, give the same 200 texts on
  // each run, so a failure can be repeated.
  unsigned seed = 7;
  for (int n = 0; n < 200; ++n) {
    std::string s;
    for (int i = 0; i < 300; ++i) {
      seed = seed * 1103515245 + 12345;
      const char pick[] = {',', '"', '\n', '\r', 'a', '@', ' ', '.', '_', static_cast<char>(0xC3), static_cast<char>(0xA9)};
      // About two characters in three come from pick, which is rich in separators; the rest can be
      // any byte value.
      s += (seed >> 16) % 3 ? pick[(seed >> 8) % sizeof pick] : static_cast<char>(seed >> 20);
    }
    inputs.push_back(s);
  }
  for (const std::string& in : inputs) {
    for (WebInLine& l : read_format2(in, world())) {
      check_format2_line(l, world());
      // The limits must hold after the check too, whatever the input: the e-mail of more than 5000
      // characters has to come out at 50 or fewer.
      EXPECT_LE(l.email.size(), 50u);
      EXPECT_LE(l.name.size(), 60u);
      EXPECT_LE(l.errors.size(), 50u);
      EXPECT_LE(l.mcode.size(), 6u);
    }
    for (WebInLine& l : read_format3(in, world())) check_format3_line(l, world());
    // What is written back is read back as the same values.
    std::vector<WebInLine> lines = read_format3(in, world());
    for (WebInLine& l : lines) check_format3_line(l, world());
    // No line is marked deleted, so record k of the rewritten text belongs to line k.
    const auto again = csv_records(write_web_in(lines, '3'));
    // (Code page 437's own signs below 0x20, such as the pilcrow, read back as blanks.)
    auto seen = [](std::string v) {
      for (char& c : v)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
      return v;
    };
    size_t k = 0;
    for (const WebInLine& l : lines) {
      // ASSERT leaves the test here, before again[k] could be read past the end.
      ASSERT_LT(k, again.size());
      EXPECT_EQ(again[k][0], seen(l.email));
      EXPECT_EQ(again[k][2], seen(l.name));
      ++k;
    }
  }
  EXPECT_EQ(read_format2("\xEF\xBB\xBF\xEF\xBB\xBF" "a@b.com,x,y\r\n", world())[0].email, "a@b.com");
  EXPECT_EQ(csv_records("a\x01" "b,\"c\td\"")[0], (std::vector<std::string>{"a b", "c d"}));
}

TEST(WebInFiles, TheOriginalIsKeptOnceUnderAFreeDatedName) {
  // The folder name is fixed, so anything left by a broken-off run is cleared first; an old copy
  // there would change which dated name is free.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "krev_webin_keep";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "KR_WEBIN.CSV") << "first";
  std::ofstream(dir / "KR_WEBIN-20140120.CSV") << "older run";
  std::string kept;
  // The plain dated name is taken, so the copy gets "-2" and the older file stays as it was. The
  // string kept goes in empty and comes back with the chosen name.
  rewrite_web_in(dir, "20140120", "tidied", kept);
  EXPECT_EQ(kept, "KR_WEBIN-20140120-2.CSV");
  EXPECT_EQ(os::read_file(dir / kept), "first");
  EXPECT_EQ(os::read_file(dir / "KR_WEBIN-20140120.CSV"), "older run");
  EXPECT_EQ(os::read_file(dir / "KR_WEBIN.CSV"), "tidied");
  // A second write-back of the same run keeps nothing more: the original is already safe.
  rewrite_web_in(dir, "20140120", "left over", kept);
  EXPECT_EQ(kept, "KR_WEBIN-20140120-2.CSV");
  EXPECT_FALSE(std::filesystem::exists(dir / "KR_WEBIN-20140120-3.CSV"));
  EXPECT_EQ(os::read_file(dir / "KR_WEBIN.CSV"), "left over");
  // The next run of the same file finds its copy of the day kept already.
  std::ofstream(dir / "KR_WEBIN.CSV") << "first";
  std::string next;
  // A new run starts with an empty name, yet no "-3" copy appears: the file again holds "first",
  // the same text as the "-2" copy.
  EXPECT_EQ(keep_original(dir, "KR_WEBIN.CSV", "20140120", next), "KR_WEBIN-20140120-2.CSV");
  EXPECT_FALSE(std::filesystem::exists(dir / "KR_WEBIN-20140120-3.CSV"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace krev::interchange
