// kr_w0, website processing (main-menu key W): the format screen, the check that the format's
// input file is in the data folder, the backup notice and the run's mark (FLAG or SUB), the
// e-mail and unique-id look-ups over the live N&As, the format's reader, the report worksheet
// kr_web_rep.xls and, after a complete run, the hand-over to reindex and check ("R" typed ahead).
//
// Setting written: m_webfmt (the key read on the format screen). Read: m_prvfldr.
// Formats whose reader is not in this version say so on row 24 and return (data: a format
// without a reader).
#pragma once
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "interchange/web_report.h"
#include "ui/app.h"

namespace krev::interchange {

// The e-mail look-up of a run: one row per e-mail line of a live N&A (status "Y" or "N", alias
// records left out): the e-mail in lower case without its kind letter, the member code and the
// line number 1 to 7. Readers remove the rows of the e-mails they take off an N&A and add those
// they write, so that later lines of the same file see the N&As as they now are.
class EmailIndex {
 public:
  struct Row {
    std::string mcode;
    int line = 0;
  };
  void add(const std::string& email, const std::string& mcode, int line);
  void remove(const std::string& email, const std::string& mcode, int line);
  // The rows of EMAIL (compared exactly, after lower case and trimming), by member code and line.
  std::vector<Row> find(const std::string& email) const;
  size_t size() const { return rows_.size(); }

 private:
  std::set<std::tuple<std::string, std::string, int>> rows_;
};

// What a reader is given and hands back.
struct WebRun {
  char format = '1';
  std::string mark;            // the run's FLAG (formats 1 to 5) or SUB (format 6), tidied
  char outcome = '0';          // '0' complete, '2' left before anything was applied,
                               // '3' or '4' cancelled part-way
  EmailIndex emails;           // over the live N&As
  std::map<std::string, std::string> by_unique_id;  // unique id -> member code, live N&As
  std::vector<WebLine> lines;  // the report's lines, in order
};

using WebReader = std::function<void(ui::App&, WebRun&)>;

struct WebFormat {
  char key;
  std::string first_line;      // the entry's text on the format screen
  std::string file;            // the input file in the data folder
  bool csv = true;             // "A .csv file" or "A plain text email"
  WebReader reader;            // empty: not in this version
  std::string subject;         // for the "not available" line of a format without a reader
};

// The six formats of this version.
std::vector<WebFormat> web_formats();

// The mark as typed with every blank and colon removed, in upper case, cut to WIDTH.
std::string tidy_mark(const std::string& typed, size_t width);

// Builds the look-ups of RUN from the N&A table of the current folder.
void build_web_lookups(ui::App& app, WebRun& run);

void kr_w0(ui::App& app);
void kr_w0(ui::App& app, const std::vector<WebFormat>& formats);

}  // namespace krev::interchange
