// What the outputs of an extract share: the loader krevrp99 that puts the current definition into
// the report variables and splits off the sub-total key, the groups the key makes, the page head
// of the 132-column reports, the trailer, and kr_vet, the check of a list of country codes.
//
// An output starts with the kind's extract open in work area 1 in its extract order and krevrp in
// work area 2 on the definition the extract was built from (the hub and the managers set this up
// before they run an output menu).
//
// Report code: kind letters ("NA", "TR", "PA", "NT"), "/", the definition id, "/", the output code
// ("REP1", "LAB1", "TXT2", "BLK1", "VEW2" ...). The trailer prints the id as stored (an id of one
// letter keeps its two trailing blanks).
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/expr/expr.h"
#include "platform/value/value.h"
#include "ui/app.h"
#include "ui/fields.h"

namespace krev::reports {

enum class KeyMode { nor, sub };

// The sub-total key of a sequence: the text before its first "&"; when the sequence begins with
// "&" or is empty, nothing in mode NOR and the whole sequence in mode SUB. A leading "&" or "+"
// of the key is then removed.
std::string subtotal_key(const std::string& sequence, KeyMode mode);

// The report variables (also set in app.vars under these names).
struct ReportDefinition {
  std::string mtid;   // the id as stored; "source id - own id" for an N&A extract of an extract
  std::string mtit;   // the title (60)
  std::string linc;   // the content as typed (the source definition's for TRX, PAX, NTX)
  std::string lseq;   // the sub-tot & seq as typed
  std::string lsub;   // the sub-total key as typed
  std::string minc;   // the rewritten content, trailing blanks removed
  std::string mseq;   // the rewritten sequence, trailing blanks removed
  std::string msub;   // the sub-total key as an expression over the extract, or empty
  long mcnt = 0;      // repcnt
};

// krevrp99: loads the definition row of krevrp (the table of alias Rp when one is open, else the
// row work area 2 stands on; that area is left selected on the same row). MODE is "NOR" (the
// default) or "SUB" in any case.
ReportDefinition krevrp99(ui::App& app, const std::string& mode = "NOR");

// Whether VALUE belongs to the group opened by GROUP: texts compare over the length of GROUP's
// value (a value that begins with it counts as equal), numbers as numbers, other values exactly.
bool same_group(const Value& group, const Value& value);

// The groups of a sub-total key over the rows of the extract in extract order.
class Groups {
 public:
  // KEY is msub ("" for no groups). Throws expr::ExprError when it does not compile.
  explicit Groups(const std::string& key);
  bool active() const { return !key_.empty(); }
  // Evaluates the key on ROW (the extract's current row). Returns true when ROW begins a new
  // group after an earlier one (the caller prints the ended group's line, then calls restart);
  // the first row opens the first group and returns false.
  bool ends_group(const expr::Env& row);
  void restart();             // the value just evaluated opens the group; its count is 0
  void add() { ++count_; }    // counts one row in the current group
  long count() const { return count_; }
  const Value& value() const { return value_; }   // the value that opened the current group
  const Value& last() const { return last_; }     // the value evaluated last

 private:
  expr::Expr key_;
  bool started_ = false;
  Value value_, last_;
  long count_ = 0;
};

// N with commas between the thousands ("1,234"; "0" for zero).
std::string thousands(long n);

// The trailer's content lines: the content broken at blanks into lines of at most 60 characters,
// at most three of them, empty ones left out after the first.
std::vector<std::string> content_lines(const std::string& linc);
// The trailer's sequence lines: the same, at most two.
std::vector<std::string> sequence_lines(const std::string& lseq);

// The common lines of the trailer between its first line of dashes and its stat-date line:
// "report-id ....... " KIND/mtid/CODE - NAME, the content lines, the sub-tot & seq lines and the
// count line (up to six digits with a thousands comma, blank when zero).
std::vector<std::string> trailer_middle(const ReportDefinition& def, const std::string& kind,
                                        const std::string& code, const std::string& name);
// The report-id and content lines alone (for trailers that replace the rest).
std::vector<std::string> trailer_id_and_content(const ReportDefinition& def, const std::string& kind,
                                                const std::string& code, const std::string& name);

inline constexpr const char* kCommLegend =
    "comm1-7 ......... Any/Night/Day-time Fax Email Person Greeting Comments";

// The first row of the 132-column page head on row ROW: m_coy at column 0, TITLE at 27, the
// weekday and working date at 93 and "Page " PAGE at 122.
void page_head_first_row(ui::App& app, int row, const std::string& title, int page);

// One line of a report counted by the report itself: the settings it needs and its run state.
struct ReportRun {
  explicit ReportRun(ui::App& app);
  ui::App& app;
  int tmr = 0;       // m_pr_tmr
  int lns = 66;      // m_pr_lns
  int row = 999;     // the print row last used
  int page = 0;
  std::string dashes, dots;
  void say(int r, int c, const std::string& text);
};

// ---- kr_vet -------------------------------------------------------------------------------

// What the check of a list of country codes made of a typed value.
struct CountryListCheck {
  bool ok = false;
  std::string value;    // the value without blanks, padded to the field's width
  std::string message;  // why it was refused ("" when accepted)
};

// Checks TYPED as up to three country codes separated by commas in a field of WIDTH characters
// (8): every blank removed; each code must be one that KNOWN accepts, appear once, and be followed
// by a comma or the end. A list that without its blanks does not fit the field is refused with a
// message (never cut to its first codes).
CountryListCheck check_country_list(const std::string& typed, const std::function<bool(const std::string&)>& known,
                                    size_t width = 8);

// kr_vet: the field check of KIND ("CCs" a list of country codes, compared without regard to case;
// any other kind fails) for the text field whose value is FIELD. Passes at once on Esc, F1 or F2;
// otherwise rewrites FIELD without blanks and checks it against the country table (opened shared
// under alias Ctry, the selected work area kept); a refusal says why on row 24.
ui::Verdict kr_vet(ui::App& app, const std::string& kind, std::string& field);

}  // namespace krev::reports
