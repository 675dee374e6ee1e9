// The condition language that users type: conditions ("content") and sort orders ("sub-tot &
// seq") over a table's fields, in the syntax of the expression evaluator. Users name the date
// fields by their showing names (dmy, hit_dmy, from_dmy, pd_to_dmy) and compare them with
// ddmmmyy literals; `krevprs1` rewrites those uses into expressions over the stored yyyymmdd
// fields and reports what it cannot rewrite, and `krevtst2` tries the rewritten text on a table
// through the closed evaluator, so nothing a user types can run anything.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/expr/expr.h"
#include "platform/table/field.h"
#include "platform/value/value.h"
#include "platform/value/vars.h"
#include "ui/app.h"

namespace krev::query {



// ---- The date rewriting -------------------------------------------------------------------

// Converts a seven-character ddmmmyy text into yyyymmdd, or "" when the date is impossible
// (the dates module's `krevyymd` with the month table and the working date).
using DmyToYymd = std::function<std::string(const std::string& ddmmmyy)>;

// One change the rewriting made, or one date use it could not rewrite, for the maintainer's
// window that shows a condition as rewritten.
struct RewriteNote {
  int position = 0;    // of the word in the rewritten text, first character = 1
  std::string typed;   // the word as typed
  std::string result;  // the word as rewritten; empty for a use that was reported
};

struct RewrittenCondition {
  std::string text;               // right-trimmed, with one trailing "&" removed
  bool dates_fault = false;       // something could not be rewritten: "dates, " is due
  std::vector<RewriteNote> notes; // in the order the rewriting made them
};

// The rewriting itself, with no variables: TYPED is the typed condition or sort order.
// Words are cut and classified as the condition language says; the date names among the first
// 43 recorded words are rewritten by their neighbours. Any date name that cannot be rewritten is
// a fault, also one the rules do not reach (from the 44th recorded word on, or glued into a word
// of no class, as in "#dmy"), so that no showing-form date is ever compared as text. A literal
// left unclosed is never rewritten. Never throws for any input.
RewrittenCondition rewrite_date_names(const std::string& typed, const DmyToYymd& to_yymd);

// The translator: rewrites TYPED with the month table `m_mths` and the working date `m_yymd` of
// APP's variables and, on a fault, appends "dates, " to the caller's text variable `errs` (once;
// nothing when the caller has not made `errs`). Returns the rewritten text.
std::string krevprs1(ui::App& app, const std::string& typed);
// The same, also giving what the rewriting did (for the window that shows it).
RewrittenCondition krevprs1_detail(ui::App& app, const std::string& typed);

// Appends WORD ("dates, ", "content, ") to the text variable `errs` unless it already holds it;
// does nothing when there is no such text variable.
void add_to_errs(Vars& vars, const std::string& word);

// ---- Trying a rewritten text on a table ---------------------------------------------------

// The four kinds of table that conditions are written for, as the extract kinds name them.
enum class TableKind { na, tran, pr, notes };

// "N&A", "TR", "PA" or "NT" (any case); nullopt for any other text.
std::optional<TableKind> table_kind(const std::string& extract_kind);

struct FieldSpec {
  std::string name;  // lower case
  char type;         // 'C' or 'N'
  int width;
  int decimals;
};

// The fields of a table of that kind, in record order.
const std::vector<FieldSpec>& table_fields(TableKind kind);
// The same fields as a table structure (names in upper case, as the tables store them).
table::Structure table_structure(TableKind kind);

// A record of a table of KIND with every field blank (texts of blanks, numbers 0), which is
// enough to judge an expression's type. Fields are found without regard to case, with no alias
// or the table's own alias (na, tr, pa, nt); variables come from VARS when given (it must
// outlive this record).
class BlankRecord : public expr::Env {
 public:
  explicit BlankRecord(TableKind kind, const Vars* vars = nullptr);
  std::optional<Value> field(const std::string& alias, const std::string& name) const override;
  std::optional<Value> variable(const std::string& name) const override;

 private:
  TableKind kind_;
  const Vars* vars_;
};

// The selected table as the trial count walks it: its records under its present filter.
class TrialTable {
 public:
  virtual ~TrialTable() = default;
  virtual const expr::Env& record() const = 0;  // the current record (blank fields at the end)
  virtual void go_top() = 0;                    // to the first record (eof() when none)
  virtual void skip() = 0;                      // to the next record
  virtual bool eof() const = 0;
};

// A table of one record.
class OneRecordTable : public TrialTable {
 public:
  explicit OneRecordTable(const expr::Env& record) : record_(record) {}
  const expr::Env& record() const override { return record_; }
  void go_top() override { past_end_ = false; }
  void skip() override { past_end_ = true; }
  bool eof() const override { return past_end_; }

 private:
  const expr::Env& record_;
  bool past_end_ = false;
};

// The type letter of EXPRESSION (a rewritten condition or sort order) on TABLE: 'E' for blank
// text; "C" or "N" for a text or number; "U" when it does not evaluate on the current record or
// is of any other type but logical; for a logical expression "L" when every record of the table
// evaluates to a logical without error, "U" otherwise. PLEASE_WAIT (when set) is called before
// the count. The count never throws; afterwards the table stands on its first record.
// A condition is accepted when the letter is E or L, a sort order (each "&" read as "+", see
// `sequence_for_test`) when it is E, C or N.
char krevtst2(const std::string& expression, TrialTable& table,
              const std::function<void()>& please_wait = {});
// The same with "Please wait" shown on the message line during the count.
char krevtst2(ui::App& app, const std::string& expression, TrialTable& table);
// The same over a blank record of a table of KIND, with APP's variables.
char krevtst2(ui::App& app, const std::string& expression, TableKind kind);

// A rewritten sort order as `krevtst2` judges it: each "&" read as "+".
std::string sequence_for_test(const std::string& sequence);

}  // namespace krev::query
