// The importers that the import frame runs, in order: N&As, notes, TRANs, P&R lines. They work
// on the work tables of the import (import_work.h), never on the live tables, and on the package
// tables in the data folder; the TRAN and P&R importers write nothing of ours but hand back the
// merged rows that the frame puts in place of our rows of the target categories (replace.h).
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "interchange/import_work.h"
#include "transactions/records.h"
#include "ui/app.h"

namespace krev::interchange {

namespace fs = std::filesystem;

// The answers of the import questions, as the settings m_im_... hold them.
struct ImportAnswers {
  bool na = false;        // m_im_na: import N&As
  bool cf = false;        // m_im_cf: with their centre codes and flags
  bool notes = false;     // m_im_nt
  bool prs = false;       // m_im_pa: TRANs and P&R lines
  std::string from_yymd = "19000101";  // m_im_yymd: lines dated on or after it
  std::string cats;       // m_im_cat: the package categories to import, in order
  std::string scats;      // m_im_scat: what each of them becomes, letter for letter
  std::string via;        // m_im_via: payer of every imported payment line, or blank

  // The category a package category becomes (' ' when it is not imported).
  char target_of(char package_cat) const;
  // Whether CAT is a target category: one of the letters of scats.
  bool is_target(char cat) const;
};

// One import run as the importers see it.
struct ImportJob {
  const ImportWork* work = nullptr;  // our tables, as work tables
  fs::path folder;                   // the data folder, which holds the package tables
  ImportAnswers answers;
  std::string working_yymd, working_dmmy;  // m_yymd, m_dmmy
};

// A row of the merged TRANs: "O" ours, "T" the package's (with the category it had there),
// blank once it stands in no conflict.
struct TranRow {
  std::string cat, mcode;  // 1 and 6 characters
  int copies = 1;
  std::string patron;      // 6 characters
  char from = ' ';
  char origin = 'O';       // 'O' or 'T', kept after from is cleared
  std::string package_cat; // for a row of theirs: its category in the package
};

// A row of the merged P&R lines.
struct LineRow {
  std::string mcode, cat;
  transactions::Cents amt = 0;
  std::string yymd, dmy, eff, ind, sub, via;  // 8, 7, 1, 1, 5, 6 characters
  char from = ' ';
  char origin = 'O';
};

// How a step ended: done, or cut short by the user (Esc), after which the frame skips every
// later step and the replacement.
enum class StepEnd { done, cut_short };

class Importers {
 public:
  virtual ~Importers() = default;
  virtual StepEnd names(ui::App& app, const ImportJob& job) = 0;
  virtual StepEnd notes(ui::App& app, const ImportJob& job) = 0;
  // Fills ROWS with the merged TRANs of the target categories, conflicts settled.
  virtual StepEnd trans(ui::App& app, const ImportJob& job, std::vector<TranRow>& rows) = 0;
  // Fills ROWS with the merged P&R lines of the target categories dated on or after the
  // import-from date, conflicts settled.
  virtual StepEnd lines(ui::App& app, const ImportJob& job, std::vector<LineRow>& rows) = 0;
};

// The importers of this version, which merge without a review:
//  names  adds each package N&A whose member code has no real N&A here, whole (its status kept,
//         "D" included; centre code and flags only when they are imported), and leaves every
//         N&A that is on both sides as ours;
//  notes  merges, for each member of ours (status Y or N) whose notes differ from the package's
//         on both sides, the two sets of notes into one (each note once, in date order), as a
//         review accepted without change would;
//  trans, lines  build the merged rows and drop exact repeats; when rows that differ remain
//         for one member and category (a conflict that only a review can settle), the step says
//         so and ends cut short, so that none of our TRANs and P&R lines is replaced.
// Each step ends with a message on row 24 that waits for a key; Esc there cuts the import short.
std::unique_ptr<Importers> merging_importers();

// The importers with their reviews: the N&A step with its walk and review (kr_nai_1), the notes
// merged member by member (kr_nti_1), TRANs and P&R lines with their conflict browses (kr_tri_1,
// kr_pai_1). The import screen runs these.
std::unique_ptr<Importers> review_importers();

// The rows of the merged work tables with exact repeats removed (the first appended stays) and
// the from mark kept only on rows in a conflict group; the rows come back in index order.
// Answers the number of rows left in conflict.
long settle_repeats(std::vector<TranRow>& rows);
long settle_repeats(std::vector<LineRow>& rows);

}  // namespace krev::interchange
