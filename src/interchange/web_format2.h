// Formats 2 and 3 of the website files: KR_WEBIN.CSV, comma-separated, no heading line, one
// line per person. Format 2 holds member details (e-mail, first names, last name, postcode,
// country name, state, member code); format 3 enquiries (e-mail, query, the name in one piece,
// organisation, position, postcode, country name, phone, member code; web_format3.h).
//
// This reads the file into lines, tidies them (names, proposed member code, country, postcode,
// state, the home-country and Australian rules), checks them into their error words, lets the
// user correct or drop the lines in error, writes the file back tidied in member-code order and
// hands the lines on to the review of each line. The file as it came is kept beside it under a
// dated name before the tidied lines replace it.
#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "interchange/kr_w0_website.h"
#include "interchange/web_report.h"
#include "interchange/web_review_tools.h"
#include "ui/app.h"

namespace krev::interchange {

// One line of KR_WEBIN.CSV (either layout) as the run holds it.
struct WebInLine {
  std::string email, fname, lname, pcode, ctry, state, mcode, name, ccode, addrs, errors;
  std::string query, orgz, job, phone;  // format 3 (format 4: orgz and phone)
  // Format 4: the subscriber's other columns by their work-table names (unq_id, addr1, addr2,
  // city, cat, biller, amt, fqucy, invd_ymd, inv_dmy, cc_dd_cq, dd_ac_name, dd_bsb, dd_ac_num,
  // cc_type, cc_name, cc_num, cc_exp_my), and whether the row came with a member code (one
  // of the members' own rows coming back: reported, never reviewed).
  std::map<std::string, std::string> more;
  bool own = false;
  bool deleted = false;                 // dropped in the correction browse: neither reviewed
                                        // nor reported nor written back

  // The line's row of the report worksheet of FORMAT ('2', '3' or '4').
  WebLine report_line(char format) const;
};

// What the tidying and the check of a line consult.
struct WebInChecks {
  std::string home;  // the home country's code (m_cpcode)
  // The code of the first country whose upper-case name begins with the text ("" for none).
  std::function<std::string(const std::string& upper_name)> country_by_name;
  // The name of the country of exactly this code ("" when the table has no such code).
  std::function<std::string(const std::string& ccode)> country_name;
  StateLookup state_of;
  // Whether some postcode of the home postcode table begins with the text.
  std::function<bool(const std::string& pcode)> home_postcode_known;
  // The member-code check's words for a code and a name ("" when the code fits).
  std::function<std::string(const std::string& mcode, const std::string& name)> code_findings;
};

// The checks over the running program's tables (the country table and the home postcode table
// of the home folder, read once).
WebInChecks web_in_checks(ui::App& app);

// The records of a comma-separated text: a value may stand in double quotes (a doubled quote
// inside stands for one, and a line end inside quotes belongs to the value, read as a blank:
// every value here is one line of an N&A or a note); records end at a line end outside quotes; empty lines are no records. A UTF-8 byte-order mark at the start is
// dropped first, so that the first value is read whole.
std::vector<std::vector<std::string>> csv_records(std::string_view text);

// VALUES as one comma-separated record: every value in double quotes with its quotes doubled,
// so that no value can shift the columns after it; ends in CR LF.
std::string csv_record(const std::vector<std::string>& values);

// The lines of format 2 from the file's text, tidied but not yet checked: every value trimmed
// and made plain (kr_trans) and read up to 250 characters, then cut to its field's width.
std::vector<WebInLine> read_format2(std::string_view text, const WebInChecks& checks);

// The check of a format-2 line: tidies postcode, state, e-mail and name again, fills an empty
// state from the postcode table, and rewrites the line's error words and address text.
void check_format2_line(WebInLine& line, const WebInChecks& checks);

// The steps of the check that every format of this file shares: e-mail, name, member code,
// country (a whole code of the country table), postcode and state, and the home country's
// postcode and state.
void check_web_in_common(WebInLine& line, const WebInChecks& checks);

// The lines by member code, keeping the file's order among equal codes.
void order_by_code(std::vector<WebInLine>& lines);

// The file's text written back from the lines not dropped: format 2's seven columns email,
// fname, lname, pcode, ctry, state, mcode, or format 3's nine (web_format3.h).
std::string write_web_in(const std::vector<WebInLine>& lines, char format);

// Keeps the input file FILE of FOLDER as it came, beside it under a dated name (KR_WEBIN-
// <yyyymmdd>.CSV, then -2, -3 ... when that name is taken; a copy of that day with the same
// bytes serves instead), unless this run has kept it already (KEPT says so and is set). An
// earlier copy is never overwritten. Returns the name it was kept under ("" when it was not there).
std::string keep_original(const std::filesystem::path& folder, const std::string& file,
                          const std::string& yymd, std::string& kept);

// Replaces the input file with TEXT (written to a new file first and renamed into place), after
// keeping the original beside it.
void rewrite_web_in(const std::filesystem::path& folder, const std::string& yymd,
                    const std::string& text, std::string& kept);

// The correction browse of the lines in error: shown until no line left is in error; false when
// the user left it with Esc (the corrections and drops made so far stand).
bool correct_web_in(ui::App& app, std::vector<WebInLine>& lines, char format, const WebInChecks& checks);

// The reader of formats 2 and 3 for the frame, up to the review: reads, tidies, checks,
// corrects and writes back KR_WEBIN.CSV. Leaves RUN's outcome "2" when the user gave up in the
// correction browse. The lines come back in member-code order (dropped lines included, marked).
std::vector<WebInLine> read_web_in(ui::App& app, WebRun& run, char format, std::string& kept);

// The review of the lines not dropped (and, in format 4, not the members' own rows), one by one
// through the review of FORMAT with its writer (web_na_write.h); each line gets its outcome
// and, when its row 1 was written, the member code, country, state and postcode it was written
// with. When the user cancels (RUN's outcome "3" or "4"), formats 2 and 3 write the lines not
// yet processed back into KR_WEBIN.CSV, so that the same file can be run again for them.
void review_web_in(ui::App& app, WebRun& run, std::vector<WebInLine>& lines, char format, std::string& kept);

// The readers of formats 2 and 3 for the frame (kr_w2_a, kr_w3_a).
void kr_w2_a(ui::App& app, WebRun& run);
void kr_w3_a(ui::App& app, WebRun& run);

}  // namespace krev::interchange
