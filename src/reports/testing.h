// Test helpers of the printed reports: the sample organisation with the installed reference
// tables and no print server, an extract built from one of its definitions as the hub leaves it
// for an output menu, and the pages of a report printed to "PDF file" as pdftotext reads them.
#pragma once
#include <cups/cups.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "names/na_table.h"
#include "names/test_folder.h"
#include "platform/settings/mem_file.h"
#include "platform/table/table.h"
#include "platform/value/date_forms.h"
#include "platform/value/text.h"
#include "reference/reference_tables.h"
#include "reports/extract_build.h"
#include "reports/extract_defs.h"
#include "shell/install.h"
#include "shell/skeleton.h"
#include "support/driver.h"
#include "ui/tables.h"

namespace krev::reports::testing {

namespace fs = std::filesystem;
using Page = std::vector<std::string>;

inline std::string command_output(const std::string& cmd) {
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

inline bool have_pdftotext() { return std::system("pdftotext -v >/dev/null 2>&1") == 0; }

// A line as the comparison sees it: every run of blanks one blank, the ends trimmed.
inline std::string squeezed(const std::string& line) {
  std::string l = std::regex_replace(line, std::regex("\\s+"), " ");
  return std::regex_replace(l, std::regex("^ | $"), "");
}

// The pages of a PDF as pdftotext reads them, each as its non-empty squeezed lines.
inline std::vector<Page> pdf_pages(const fs::path& pdf) {
  const std::string text = command_output("pdftotext -layout '" + pdf.string() + "' - 2>/dev/null");
  std::vector<Page> pages;
  size_t at = 0;
  for (size_t ff; (ff = text.find('\f', at)) != std::string::npos; at = ff + 1) {
    pages.emplace_back();
    std::istringstream in(text.substr(at, ff - at));
    for (std::string l; std::getline(in, l);)
      if (!squeezed(l).empty()) pages.back().push_back(squeezed(l));
  }
  return pages;
}

// Squeezed expected lines, empty ones left out (what pdf_pages makes of a page).
inline Page expected(const std::vector<std::string>& lines) {
  Page p;
  for (const std::string& l : lines)
    if (!squeezed(l).empty()) p.push_back(squeezed(l));
  return p;
}

class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string sock = (s.home().parent_path() / "nobody.sock").string();
    cupsSetServer(sock.c_str());
    reference::install_reference_tables(s.home(), KREV_DATA_DIR);
    folder = s.enter_folder("Parvane");
    shell::build_skeleton(fs::path(KREV_DATA_DIR) / "skeleton", folder);
    s.app().vars = shell::installation_settings();
    mem_restore_adding(folder / "krev70a.mem", s.app().vars);
    s.app().vars.set("m_mths", default_month_table());
    s.app().tables.set_variables(&s.app().vars);
  }
  void TearDown() override { cupsSetServer(nullptr); }

  ui::App& app() { return s.app(); }

  // The N&A table holds ROWS and nothing else.
  void members(const std::vector<names::NaRecord>& rows) {
    table::Table t(folder / "krevN&A.dbf", true, "Na");
    t.zap();
    for (const names::NaRecord& r : rows) names::append_na(t, r);
    t.close();
  }

  // Sets the definition KIND/ID (added when missing) to TITLE, content INC and sequence SEQ as
  // typed, with rewritten forms equal to them (or SEQ_FIX for a sequence naming a typed date).
  void define(Kind kind, const std::string& id, const std::string& title, const std::string& inc,
              const std::string& seq, const std::string& seq_fixed = "") {
    table::Table rp(folder / "krevrp.dbf", true, "Rp");
    rp.open_index({folder / "krevrp.idx", ""});
    const std::string key = definition_key(kind, id);
    rp.set_hide_deleted(false);
    if (!rp.seek(Value(key)) || rp.current_key() != key) {
      rp.append_blank();
      rp.replace("reptyp", Value(kind_info(kind).code));
      rp.replace("reptid", Value(id));
    }
    const std::string stored = seq.find('&') == std::string::npos ? seq + "&" : seq;
    std::string seq_fix = !stored.empty() && stored.back() == '&' ? stored.substr(0, stored.size() - 1) : stored;
    if (!seq_fixed.empty()) seq_fix = seq_fixed;
    rp.replace({{"reptit", Value(title)}, {"repinc", Value(inc)}, {"repseq", Value(stored)},
                {"repinc_fix", Value(inc)}, {"repseq_fix", Value(seq_fix)}});
    rp.close();
  }

  // Builds the extract of the definition KIND/ID as the manager does (count, date, current
  // slot) and leaves the tables as the hub leaves them for the output menu. Returns the count.
  long extract(Kind kind, const std::string& id) {
    const KindInfo& k = kind_info(kind);
    ui::kr_close(app());
    Definition d;
    {
      table::Table rp(folder / "krevrp.dbf", false, "Rp");
      rp.open_index({folder / "krevrp.idx", ""});
      EXPECT_TRUE(rp.seek(Value(definition_key(kind, id))));
      d = read_definition(rp);
    }
    long n = 0;
    {
      table::Table master(folder / (k.master + ".dbf"), false, "M", &app().tables);
      n = build_extract(master, kind, Selection(kind, d.inc_fix), folder, extract_index_key(kind, d.seq_fix));
    }
    {
      table::Table rp(folder / "krevrp.dbf", true, "Rp");
      rp.open_index({folder / "krevrp.idx", ""});
      rp.seek(Value(definition_key(kind, id)));
      rp.replace({{"repcnt", Value(n)}, {"repdmmy", Value(app().vars.text("m_dmmy"))}});
    }
    set_current_id(app().vars, kind, id);
    open_as_hub(kind, id);
    return n;
  }

  void open_as_hub(Kind kind, const std::string& id) {
    const KindInfo& k = kind_info(kind);
    ui::kr_close(app());
    app().tables.select(2);
    table::Table& rp = open_definitions(app());
    rp.set_hide_deleted(false);
    rp.seek(Value(definition_key(kind, id)));
    app().tables.select(1);
    ui::open_direct(app(), k.extract + " index " + k.extract + " alias " + k.short_name, true);
    app().tables.current()->go_top();
  }

  // Runs ROUTINE with KEYS typed first, then prints what it previews to "PDF file"; returns the
  // pages of the PDF (empty when the routine started no print file or none was written).
  std::vector<Page> print_pages(const std::function<void(ui::App&)>& routine, const std::string& keys = "") {
    const Value before = app().vars.get("m_pr_file");
    s.keys(keys).keys("P{Enter}{Enter}");
    auto r = s.run(routine);
    EXPECT_TRUE(r.finished) << s.dump();
    if (app().vars.get("m_pr_file") == before) return {};  // no print file was started
    const fs::path pdf = folder / (app().vars.text("m_pr_file") + ".pdf");
    if (!fs::exists(pdf)) return {};
    return pdf_pages(pdf);
  }

  test::Session s;
  fs::path folder;
};

}  // namespace krev::reports::testing
