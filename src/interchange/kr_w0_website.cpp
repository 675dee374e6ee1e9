#include "interchange/kr_w0_website.h"

#include "interchange/web_format1_apply.h"
#include "interchange/web_format2.h"
#include "interchange/web_format4.h"
#include "interchange/web_format5.h"
#include "interchange/web_format6.h"

#include "names/na_record.h"
#include "names/na_table.h"
#include "platform/os/files.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/fields.h"
#include "ui/help.h"
#include "ui/menu.h"
#include "ui/scopes.h"
#include "ui/tables.h"

namespace krev::interchange {

namespace fs = std::filesystem;

namespace {

const char* const kTitle = "*Website Add/Mod/Subscribe/Bounce/Payments";

// The work files of a run, in the data folder.
void delete_run_files(const fs::path& folder) {
  for (const char* stem : {"kr_w_1", "kr_w_2", "kr_w_4", "kr_pai", "temp0", "temp1", "temp2",
                           "temp3", "temp4", "temp5", "temp6"})
    for (const char* ext : {".dbf", ".idx", ".fpt", ".cdx"}) {
      try {
        while (auto p = os::find_nocase(folder, std::string(stem) + ext)) os::remove_file(*p);
      } catch (const os::FileError&) {
      }
    }
}

std::string folder_path(ui::App& app, const std::string& file) {
  return "\\KREV02\\" + trim(app.vars.text("m_prvfldr")) + "\\" + file;
}

void any_key(ui::App& app) { ui::kr_mnu(app, 24, 0, "Y", "0", " <Any key>", 0); }

}  // namespace

void EmailIndex::add(const std::string& email, const std::string& mcode, int line) {
  rows_.insert({ascii_lower(trim(email)), trim(mcode), line});
}

void EmailIndex::remove(const std::string& email, const std::string& mcode, int line) {
  rows_.erase({ascii_lower(trim(email)), trim(mcode), line});
}

std::vector<EmailIndex::Row> EmailIndex::find(const std::string& email) const {
  const std::string key = ascii_lower(trim(email));
  std::vector<Row> out;
  for (auto it = rows_.lower_bound({key, "", 0}); it != rows_.end() && std::get<0>(*it) == key; ++it)
    out.push_back({std::get<1>(*it), std::get<2>(*it)});
  return out;
}

std::vector<WebFormat> web_formats() {
  return {
      {'1', "1  New subscribers ... unsubscribes ... bounces.", "KR_WEBIN.TXT", false, kr_w1_a,
       "Website format 1 is"},
      {'2', "2  Add/Mod N&As (email,names,pcode,ctry,state)", "KR_WEBIN.CSV", true, kr_w2_a,
       "Website format 2 is"},
      {'3', "3  Add/Mod N&As (email,message,name,orgz,position,pcode,ctry,phone)", "KR_WEBIN.CSV",
       true, kr_w3_a, "Website format 3 is"},
      {'4', "4  Add/Mod \"subscribers\" (type,id,mcode,N&A TRANs and CC data)", "KR_W2K1.CSV", true,
       kr_w4_a, "Website format 4 is"},
      {'5', "5  Add/Mod \"email 123\"s (id,m/c/p/code,email,names,list-123,bounce_ymd)",
       "KR_W2K2.CSV", true, kr_w5_a, "Website format 5 is"},
      {'6', "6  Add \"payments\" (id,date,amount,cat,proc_ref)", "KR_W2K3.CSV", true, kr_w6_a,
       "Website format 6 is"},
  };
}

std::string tidy_mark(const std::string& typed, size_t width) {
  std::string out;
  for (char c : typed)
    if (c != ' ' && c != ':') out += static_cast<char>(to_upper(static_cast<unsigned char>(c)));
  if (out.size() > width) out.resize(width);
  return out;
}

void build_web_lookups(ui::App& app, WebRun& run) {
  table::Table& t = names::use_na_table(app);
  const uint32_t n = t.reccount();
  for (uint32_t r = 1; r <= n; ++r) {
    t.go_to(r);
    const names::NaRecord rec = names::read_na(t);
    const std::string aok = trim(rec.aok);
    if (aok != "Y" && aok != "N") continue;  // deleted members and alias records
    run.by_unique_id.emplace(trim(rec.unq_id), trim(rec.mcode));
    if (rec.comms.find('E') == std::string::npos) continue;
    for (int i = 0; i < names::kCommLines; ++i) {
      const std::string line = trim(rec.comm[i]);
      if (!line.empty() && line[0] == 'E') run.emails.add(line.substr(1), rec.mcode, i + 1);
    }
  }
}

void kr_w0(ui::App& app) { kr_w0(app, web_formats()); }

void kr_w0(ui::App& app, const std::vector<WebFormat>& formats) {
  ui::ModuleScope scope(app, "kr_w0");
  const fs::path folder = app.cwd;
  Vars& v = app.vars;
  const screen::Attr nor = ui::colours::nor(app);

  // The format screen.
  ui::kr_clear(app);
  ui::kr_stit(app, 0, kTitle);
  app.scr.say(2, 6, "   What website data are we dealing with?  Press <F1> for examples.", nor);
  for (size_t i = 0; i < formats.size(); ++i) {
    const int row = 5 + 3 * static_cast<int>(i);
    app.scr.say(row, 6, formats[i].first_line, nor);
    app.scr.say(row + 1, 6,
                std::string(formats[i].csv ? "   A .csv file        saved as " : "   A plain text email saved as ") +
                    folder_path(app, formats[i].file),
                nor);
  }
  ui::kr_mnu(app, 24, 0, "", "", std::string("Choose <1> <2> <3> <4> <5> <6> or <") + ui::glyph::kEnter + "> e<X>it^", 0);
  const std::string key = ui::kr_ink(app, "X123456", "0");
  v.set("m_webfmt", key);
  const WebFormat* format = nullptr;
  for (const WebFormat& f : formats)
    if (key.size() == 1 && f.key == key[0]) format = &f;
  if (!format) return;

  // The input file.
  if (!os::find_nocase(folder, format->file)) {
    ui::kr_clear(app);
    ui::kr_stit(app, 0, kTitle);
    app.scr.say(8, 10, "I expected to find recent changes received from your website", nor);
    app.scr.say(9, 10, "in the file " + folder_path(app, format->file), nor);
    any_key(app);
    return;
  }
  if (!format->reader) {
    ui::kr_clear(app);
    ui::kr_stit(app, 0, kTitle);
    ui::kr_mnu(app, 24, 0, "", "0", " " + format->subject + " not available in this version.  <Any key>", 0);
    return;
  }

  // The backup notice and the run's mark.
  const bool sub = format->key == '6';
  ui::kr_clear(app);
  ui::kr_stit(app, 0, kTitle);
  const std::string here = folder_path(app, "");
  app.scr.say(8, 10, "I trust you have you just done a <B>ackup of " + here, nor);
  app.scr.say(9, 10, "If not I suggest you ESCape from here and do one.", nor);
  app.scr.say(12, 10, "If you want to \"remember\" what you are importing,", nor);
  if (!sub) {
    app.scr.say(13, 10, "please enter an optional 1-3 character FLAG you would like", nor);
    app.scr.say(14, 10, "to have on every N&A about to be added/modified.", nor);
  } else {
    app.scr.say(13, 10, "please enter an optional 1-5 character SUB you would like", nor);
    app.scr.say(14, 10, "to have on every \"payment\" about to be added.", nor);
  }
  app.scr.say(16, 10, "To return to MainMenu, simply press ESCape.", nor);
  const size_t width = sub ? 5 : 3;
  std::string typed(width, ' ');
  {
    ui::Form f(app);
    f.text(19, 10, typed, static_cast<int>(width)).name("llflag").capitals();
    if (ui::kr_read(app, f) == ui::ReadEnd::escape) return;
  }
  ui::kr_box(app, 9, 28, 11, 70);
  app.scr.say(10, 30, "Please be patient for a minute or two.", ui::colours::hdg(app));
  app.scr.refresh();

  WebRun run;
  run.format = format->key;
  run.mark = tidy_mark(typed, width);
  ui::OnExit done([&] {
    ui::kr_close(app);
    delete_run_files(folder);
  });
  ui::kr_clear(app);
  ui::kr_stit(app, 0, kTitle);
  try {
    if (auto old = os::find_nocase(folder, kWebReportFile)) os::remove_file(*old);
  } catch (const os::FileError&) {
  }
  delete_run_files(folder);
  build_web_lookups(app, run);
  format->reader(app, run);

  if (run.outcome == '0' || run.outcome == '3' || run.outcome == '4') {
    write_web_report(folder, format->key, run.lines);
    ui::kr_clear(app);
    ui::kr_stit(app, 0, kTitle);
    app.scr.say(10, 10, "Open " + here + kWebReportFile + " with Excel and carefully examine", nor);
    app.scr.say(11, 10, "and deal with any line where \"errors\" does NOT start with \"OK\".", nor);
    any_key(app);
  }
  if (run.outcome == '0') {
    ui::kr_clear(app);
    ui::kr_pop_m(app, 10, 23,
                 " To integrate whatever you've  just imported, Krev will now  run <R>eindex/check.          " +
                     std::string(" ") + std::string(28, '-') + " " + " Please press Any Key.        ");
    app.kb.type_front("R");
  }
}

}  // namespace krev::interchange
