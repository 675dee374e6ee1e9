/*
 * Lays out a new home folder on disk, and refuses when one seems to be there already. The shorter
 * install_home checks the folder's name, looks for the files it would write, makes the folder and
 * then writes an empty flag table and the encoded default settings. The longer one calls it first
 * and goes on to the tables, catalogue, forms, drive map, skeleton and help only when it returns
 * 0. Both report through a return code and a message for the user, and turn standard exceptions
 * from their writing steps into code 1.
 */
#include "shell/install.h"

#include <unistd.h>

#include <functional>

#include "platform/os/files.h"
#include "platform/table/dbf.h"
#include "platform/settings/mem_file.h"
#include "platform/value/text.h"
#include "reference/reference_tables.h"
#include "reports/labels.h"
#include "shell/drives.h"
#include "shell/settings.h"
#include "shell/skeleton.h"
#include "output/catalogue.h"
#include "ui/help.h"
#include "platform/value/date_forms.h"

namespace krev::shell {

// Judges the path by its text alone, without touching the disk, so a link is not followed and "."
// is refused even when the current folder is krev02.
bool is_home_folder_name(const fs::path& path) {
  fs::path p = path.lexically_normal();
  // A trailing slash leaves an empty last part: "/x/KREV02/" steps back to "/x/KREV02", which then
  // matches in spite of its capitals.
  if (!p.has_filename()) p = p.parent_path();
  return equals_ascii_nocase(p.filename().string(), "krev02");
}

Array font_defaults() {
  Array f = Array::one(9);
  const Value v[] = {"Tilefont", "B", 12, "Tilefont", "N", 9, "Tilefont", "N", 8};
  for (int i = 0; i < 9; ++i) f.at(i + 1) = v[i];
  return f;
}

Vars installation_settings() {
  Vars s;
  auto ch = [](int code) { return std::string(1, static_cast<char>(code)); };
  s.set("m_a_9", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
  // The keys as characters.
  s.set("m_ardn", ch(24));
  s.set("m_arlt", ch(19));
  s.set("m_arrt", ch(4));
  s.set("m_arup", ch(5));
  s.set("m_cr", ch(13));
  s.set("m_del", ch(7));
  s.set("m_esc", ch(27));
  s.set("m_f1", ch(28));
  s.set("m_pgdn", ch(3));
  s.set("m_pgup", ch(18));
  // Colours: bright white on blue (fields blue on bright white), yellow headings on blue, bright
  // white on red for warnings; the inverse is the normal setting with its pairs swapped.
  const std::string nor = "W+ /B  ,B  /W* ";
  s.set("m_clr_nor", nor);
  // The cut relies on each pair being padded to seven characters with the comma at index 7. The
  // result here is "B  /W* ,W+ /B  "; a pair of another width would be split in the wrong place.
  s.set("m_clr_inv", nor.substr(8, 7) + "," + nor.substr(0, 7));
  s.set("m_clr_hdg", "GR+/B  ,B  /GR+");
  s.set("m_clr_fls", "W+ /R  ,R  /W+ ");
  s.set("m_cpcode", "AU");
  s.set("m_pclayout", 1);
  s.set("m_dashes", std::string(130, '-'));
  s.set("m_dots", std::string(130, '.'));
  s.set("m_lbl_ax", "2 x 8 ");
  s.set("m_lbl_dp", 34);
  s.set("m_lbl_wd", 99);
  s.set("m_mths", default_month_table());
  // Printer values; the folder open sets the printer characters, margins and dashes again.
  s.set("m_pr_dev", "");
  s.set("m_pr_file", "");
  s.set("m_pr_grf", std::string("\xC4\xB3\xDA\xC2\xBF\xC3\xC5\xB4\xC0\xC1\xD9\xAE\x55\xEF\xAF"));
  s.set("m_pr_lmr", 0);
  s.set("m_pr_lns", 60);
  s.set("m_pr_nam", "");
  s.set("m_pr_sf", "");
  s.set("m_pr_tmr", 0);
  s.set("m_prvfldr", "???");
  s.set("m_prvbak", "A");
  s.set("m_sc_dos", std::string("\x82\x99\xA5\xA4\x90"));
  s.set("m_sc_win", std::string("\xE9\xD6\xD1\xF1\xC9"));
  s.set("m_ver", "14.4");
  s.set("m_ver_in", "22jan14");
  s.set("m_wn", false);
  s.set("m_font", font_defaults());
  return s;
}

// Gets the bytes of a table with no rows by creating a real one in a temporary subfolder and
// reading it back, so that the caller can write them under its own no-replace rule. The process
// number in the name keeps two simultaneous runs apart.
std::string empty_flag_table(const fs::path& scratch) {
  fs::path dir = scratch / (".krevflg-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  try {
    table::DbfFile::create(dir / "krevflg.dbf", {{"FLAG", 'C', 1, 0, 0}});
    std::string bytes = os::read_file(dir / "krevflg.dbf");
    fs::remove_all(dir);
    return bytes;
  } catch (...) {
    std::error_code ec;
    // The error code form does not throw on a failed removal, so the caller still receives the
    // first error.
    fs::remove_all(dir, ec);
    throw;
  }
}

// The order matters: install_home pairs these names with its contents by position, so a new name
// needs its contents at the same index.
const std::vector<std::string>& installed_files() {
  static const std::vector<std::string> kFiles = {"krevflg.dbf", "krev.mem"};
  return kFiles;
}

// Returns 2 for a wrong folder name, 1 for a refusal or failure and 0 when done; message is set in
// each case.
int install_home(const fs::path& dir, std::string& message) {
  if (!is_home_folder_name(dir)) {
    message = "The home folder must be named krev02: " + dir.string();
    return 2;
  }
  std::error_code ec;
  if (fs::exists(dir, ec) && !fs::is_directory(dir, ec)) {
    message = dir.string() + " exists and is not a folder. Nothing was changed.";
    return 1;
  }
  if (fs::is_directory(dir, ec)) {
    // An existing folder is accepted as long as neither name is in it, in whatever case the
    // letters are.
    for (const auto& name : installed_files()) {
      if (auto found = os::find_nocase(dir, name)) {
        message = "A home folder is already there: " + found->string() +
                  " exists. Nothing was changed.";
        return 1;
      }
    }
  }
  fs::create_directories(dir, ec);
  if (ec) {
    message = "Cannot make the folder " + dir.string() + ": " + ec.message();
    return 1;
  }
  try {
    // Each file is created only where no file of that name is: an existing one is never replaced.
    const std::string contents[] = {empty_flag_table(dir), mem_encode(installation_settings())};
    for (size_t i = 0; i < installed_files().size(); ++i) {
      fs::path p = dir / installed_files()[i];
      // This still refuses a file that appeared after the look above.
      if (!os::create_exclusive(p, contents[i])) {
        message = "A home folder is already there: " + p.string() + " exists.";
        return 1;
      }
    }
  } catch (const std::exception& e) {
    message = e.what();
    return 1;
  }
  message = "A fresh home folder is laid out in " + dir.string() + ".";
  return 0;
}

// A refusal by the first stage passes through with its own code and message, before data_dir is
// used.
int install_home(const fs::path& dir, const fs::path& data_dir, std::string& message) {
  int rc = install_home(dir, message);
  if (rc != 0) return rc;
  struct Step {
    const char* what;
    std::function<void()> run;
  };
  const Step steps[] = {
      {"the reference tables", [&] { reference::install_reference_tables(dir, data_dir); }},
      {"the catalogue", [&] { output::install_catalogue(dir, data_dir); }},
      {"the label forms", [&] { reports::install_label_forms(dir, data_dir); }},
      {"the drive map", [&] { install_drive_map(dir); }},
      {"the skeleton of a new data folder", [&] { install_skeleton(dir, data_dir / "skeleton"); }},
      {"the help texts", [&] { ui::install_help(dir, data_dir); }},
  };
  // Steps run in list order and the first exception ends the run; what earlier steps wrote stays
  // in place.
  for (const Step& s : steps) {
    try {
      s.run();
    } catch (const std::exception& e) {
      message = std::string("The installation stopped at ") + s.what + ": " + e.what();
      return 1;
    }
  }
  message = "A fresh home folder is laid out in " + dir.string() + ".";
  return 0;
}

}  // namespace krev::shell
