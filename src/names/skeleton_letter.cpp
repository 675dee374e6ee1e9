/*
 * Turns two member records into a letter and puts it on disk and in the viewer. The layout
 * functions take their data as arguments and reach the code descriptions through a callback; the
 * Skeleton class does the table, screen and file work around them. Control runs from the question
 * for the sender through its lookup, the overwrite check and the building of the lines to the
 * write and the viewer. The lookup moves the table Na that also holds the addressee, so its filter
 * and record have to be put back before going on.
 */
#include "names/skeleton_letter.h"

#include <filesystem>
#include <fstream>

#include "names/greeting.h"
#include "names/krevna0_na_screen.h"
#include "names/na_table.h"
#include "names/name_tables.h"
#include "names/phone_screen.h"
#include "output/catalogue.h"
#include "output/print_files.h"
#include "platform/keys/keys.h"
#include "platform/os/files.h"
#include "platform/table/dbf.h"
#include "platform/table/table.h"
#include "platform/value/date_forms.h"
#include "platform/value/text.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/fields.h"
#include "ui/menu.h"
#include "ui/scopes.h"

namespace krev::names {

namespace fs = std::filesystem;
using table::Table;

namespace {

// Puts the postcode where the line has "@", so "Sydney NSW @" with 2000 becomes "Sydney NSW 2000";
// a line without "@" gets none. CARET_BLANK is set for the name block, where "^" prints as a
// blank, and not for the screen copy, which keeps the mark.
std::string replaced(const std::string& line, const std::string& pcode, bool caret_blank) {
  std::string out;
  for (char c : line) {
    if (c == '@') out += pcode;
    else if (c == '^' && caret_blank) out += ' ';
    else out += c;
  }
  return out;
}

// The name block of one side: TAG is "from: " or "  to: ".
void block(std::vector<std::string>& out, const LetterParty& p, const std::string& tag, bool other_country) {
  const NaRecord& r = p.rec;
  // Contact persons come before the name, without their type letter: "PMary JONES" gives "from:
  // Mary JONES".
  for (const std::string& c : r.comm)
    if (!c.empty() && c[0] == 'P') out.push_back(tag + fit(c.substr(1), 49));
  out.push_back(tag + r.name);
  const std::string pcode = rtrim(r.pcode);
  for (const std::string* a : {&r.addr1, &r.addr2, &r.addr3, &r.addr4})
    if (!is_blank(*a)) out.push_back(std::string(6, ' ') + replaced(*a, pcode, true));
  if (other_country && p.cname && !p.cname->empty()) out.push_back(std::string(6, ' ') + *p.cname);
  // "F(2)9999-0001" with idd 61 gives "fax: +61 (2)9999-0001"; without an idd the plus sign is
  // left out too.
  for (const std::string& c : r.comm)
    if (!c.empty() && c[0] == 'F')
      out.push_back(std::string(6, ' ') + "fax: " + (p.idd ? "+" + *p.idd + " " : std::string()) + c.substr(1));
}

// Appends exactly 24 lines, the index being the screen row, so a second copy starts 24 lines after
// the first. Rows not filled here stay empty until skeleton_lines pads them.
void screen_copy(std::vector<std::string>& out, const LetterParty& p, const std::string& sta_dmmy, const Vars& vars,
                 const std::function<std::string(const std::string& code)>& describe) {
  const NaRecord& r = p.rec;
  const bool stats = r.any_status();
  const std::string notes = trim(r.notes) != "N" ? fit(r.notes, 1) : std::string();
  std::vector<std::string> l(24);
  // The status heading is 2 + 5 + 8 = 15 characters, as many as the blanks that replace it, so the
  // notes heading starts at column 90 either way.
  l[2] = std::string(70, ' ') + (stats ? "--" + fit(sta_dmmy, 5) + " stat_--" : std::string(15, ' ')) +
         std::string(5, ' ') + (notes.empty() ? std::string() : std::string("--notes--"));
  l[3] = " mcode alias1-3   " + r.mcode + "    " + r.alias1 + " " + r.alias2 + " " + r.alias3 + std::string(22, ' ') +
         (stats ? three_statuses(r, "ABF") : std::string(15, ' ')) + std::string(9, ' ') + notes;
  l[4] = std::string(r.aok == "D" ? "    Deleted aok" : r.aok == "N" ? "    Not OK  aok" : "            aok") + "   " +
         r.aok + std::string(51, ' ') + (stats ? three_statuses(r, "LMN") : std::string());
  l[5] = std::string(r.per_ent == "P" ? "    PERSON name" : r.per_ent == "E" ? "    ENTITY name" : "           name") +
         "   " + r.name + std::string(22, ' ') + (stats ? three_statuses(r, "PRS") : std::string());
  const std::string pcode = rtrim(r.pcode);
  const char* labels[4] = {"          addr1   ", "              2   ", "              3   ", "              4   "};
  const std::string* addr[4] = {&r.addr1, &r.addr2, &r.addr3, &r.addr4};
  for (int i = 0; i < 4; ++i) l[static_cast<size_t>(6 + i)] = labels[i] + replaced(*addr[i], pcode, false);
  l[10] = "        country   " + p.cname.value_or("");
  for (int i = 0; i < kCommLines; ++i)
    l[static_cast<size_t>(12 + i)] =
        (i == 0 ? std::string(" ANDFEPGC comm1   ") : std::string(14, ' ') + std::to_string(i + 1) + "   ") +
        r.comm[static_cast<size_t>(i)];
  l[20] = "            cen   " + r.cen;
  l[21] = "          flags   " + r.flags;
  const Value hit = krevdnum(vars, Value(r.hit_yymd));
  l[23] = "        hit_dmy   " + (hit.is_date() ? kr_dmmmy(vars, hit) : std::string());

  // The entries are laid over rows 6 to 23 from column 70, hence the limit of 18 (6 + 18 = 24).
  // The text already in the row is fitted to 70 and the description to 30, together one line's
  // width.
  const std::vector<std::string> entries = cen_flags_entries(r.cen, r.flags);
  for (size_t i = 0; i < entries.size() && i < 18; ++i) {
    const std::string& e = entries[i];
    if (is_blank(e)) continue;
    std::string desc;
    if (e == "-t-") {
      desc = "---------cen & flags---------";
    } else {
      desc = describe(pad_left(trim(e), 3));
      if (is_blank(desc)) desc = e;
    }
    std::string& line = l[6 + i];
    line = fit(line, 70) + fit(desc, 30);
  }
  for (std::string& s : l) out.push_back(s);
}

}  // namespace

// The first five characters are dropped without a look, so the greeting has to begin with "Dear ";
// five characters or fewer give an empty name.
std::string closing_name(const std::string& greeting) {
  std::string g = greeting.size() > 5 ? greeting.substr(5) : std::string();
  if (g.rfind("Friends at ", 0) == 0) g = g.substr(11);
  return g;
}

std::vector<std::string> skeleton_lines(const LetterParty& sender, const LetterParty& addressee, bool same,
                                        const std::string& date, const std::string& time,
                                        const std::string& sta_dmmy, const Vars& vars,
                                        const std::function<std::string(const std::string& code)>& describe) {
  std::vector<std::string> out;
  out.push_back(std::string(6, ' ') + date + ", " + time);
  out.push_back("");
  const bool differ = sender.rec.ccode != addressee.rec.ccode;
  block(out, sender, "from: ", differ);
  out.push_back("");
  block(out, addressee, "  to: ", differ);
  out.push_back("");
  out.push_back(addressee.greeting);
  out.push_back("");
  out.push_back("Best wishes, " + closing_name(sender.greeting));
  screen_copy(out, sender, sta_dmmy, vars, describe);
  if (!same) screen_copy(out, addressee, sta_dmmy, vars, describe);
  // Cuts long lines as well as padding short ones; the work table's FLD has the same width.
  for (std::string& s : out) s = fit(s, kSkeletonWidth);
  return out;
}

namespace {

std::string text_of(const Table& t, const char* field) {
  const Value v = t.get(field);
  return v.is_text() ? v.text() : std::string();
}

// The size and time of a file as this program wrote it, for telling later whether it changed.
std::string file_mark(const fs::path& p) {
  std::error_code ec;
  const auto size = fs::file_size(p, ec);
  if (ec) return "";
  const auto when = fs::last_write_time(p, ec);
  if (ec) return "";
  return std::to_string(size) + "/" + std::to_string(when.time_since_epoch().count());
}

// One run of the command; what outlives it is kept in the settings and on disk.
class Skeleton {
 public:
  explicit Skeleton(ui::App& app) : app_(app), v_(app.vars) {}

  void run() {
    Table* na = app_.tables.find("Na");
    if (!na || na->eof()) {
      ui::ring_bell(app_);
      return;
    }
    const long addressee_rec = na->recno();
    const NaRecord addressee = read_na(*na);
    if (!ask_sender(addressee)) return;
    const std::string sender_code = fit(v_.text("m_sender"), 6);

    // The sender, with the content filter lifted; a blank code names nobody.
    const std::string filter = na->filter();
    std::optional<NaRecord> sender;
    long sender_rec = 0;
    if (!is_blank(sender_code)) {
      if (!filter.empty()) na->set_filter("");
      const int order = na->order();
      // The mcode found is compared with the whole code again, so a near match is not taken for
      // the sender, and an alias record is refused as well. The order is set back here, the filter
      // in put_back.
      na->set_order(1);
      if (na->seek(Value(sender_code)) && text_of(*na, "mcode") == sender_code) {
        NaRecord r = read_na(*na);
        if (!is_alias(r)) {
          sender = r;
          sender_rec = na->recno();
        }
      }
      na->set_order(order);
    }
    // The filter goes back first and the record after it, so the table ends on the addressee
    // wherever the filter change left it.
    auto put_back = [&] {
      if (!filter.empty() && na->filter() != filter) na->set_filter(filter);
      na->go_to(static_cast<uint32_t>(addressee_rec));
    };
    if (!sender) {
      put_back();
      ui::ring_bell(app_);
      return;
    }
    put_back();

    const fs::path file = app_.cwd / kSkeletonFile;
    if (!may_overwrite(file)) return;

    NameTables& names = name_tables(app_);
    std::vector<std::string> missing;
    auto party = [&](const NaRecord& r) {
      LetterParty p;
      p.rec = r;
      if (auto c = find_country(app_, r.ccode)) {
        p.cname = rtrim(c->first);
        p.idd = rtrim(c->second);
      } else {
        missing.push_back(trim(r.ccode) + " of " + trim(r.mcode));
      }
      p.greeting = kr_grt1(names, r);
      return p;
    };
    const LetterParty from = party(*sender), to = party(addressee);
    Table* cf = app_.tables.find("Cf");
    // Cf is returned to the record it was on. The answer is empty when Cf is closed or has no
    // index, and the screen copy then shows the bare code.
    auto describe = [&](const std::string& code) -> std::string {
      if (!cf || cf->index_count() == 0) return "";
      const long at = cf->recno();
      std::string d;
      if (cf->seek(Value(code)) && text_of(*cf, "cen_flg") == code) d = text_of(*cf, "cf_ln1");
      cf->go_to(static_cast<uint32_t>(at));
      return d;
    };
    // One reading supplies both date and time, so they cannot disagree around midnight.
    const ClockReading now = clock_now(app_);
    const std::vector<std::string> lines =
        skeleton_lines(from, to, sender_rec == addressee_rec, kr_dmmmy(v_, Value(now.date)), clock_text(now.minutes),
                       v_.text("m_sta_dmmy"), v_, describe);
    write(file, lines);
    output::kr_fb2(app_, kSkeletonFile, "Skeleton fax or letter");
    app_.tables.select("Na");
    if (!missing.empty()) {
      std::string list;
      for (const std::string& m : missing) list += (list.empty() ? "" : ", ") + m;
      ui::kr_pop_e(app_, "Country code " + list + " is not in the country table: the letter has no country name or "
                         "dialling code for it.");
    }
    output::kr_pr2(app_, kSkeletonFile);
    app_.tables.select("Na");
    na->go_to(static_cast<uint32_t>(addressee_rec));
  }

 private:
  ui::App& app_;
  Vars& v_;

  bool ask_sender(const NaRecord& addressee) {
    const std::string msg = "Write KrevSkel.txt, a skeleton fax/letter to " + rtrim(addressee.mcode) + ", from ";
    const int row = NaPlaces::menu_row;
    app_.scr.clear_rect(row, 0, row, NaPlaces::cols - 1, ui::colours::hdg(app_));
    app_.scr.say(row, 1, msg + "......", ui::colours::hdg(app_));
    std::string sender = fit(v_.text("m_sender"), 6);
    ui::Form form(app_);
    // The message starts in column 1, so the field begins at 1 + its length, over the six dots.
    form.text(row, 1 + static_cast<double>(msg.size()), sender, 6).capitals().name("m_sender");
    form.read();  // Esc keeps the code the field held
    v_.set("m_sender", sender);
    return true;
  }

  bool may_overwrite(const fs::path& file) {
    // Found whatever the case of its name. Size and time are compared, not the text, so a letter
    // saved again with the same words is still asked about.
    const std::optional<fs::path> there = os::find_nocase(app_.cwd, kSkeletonFile);
    if (!there) return true;
    if (file_mark(*there) == v_.text("m_skel_mark")) return true;
    v_.set("m_prv_msg", std::string());
    ui::krevmsg(app_, "*KrevSkel.txt was changed since it was written.  Overwrite it?  ^Yes  ~No", NaPlaces::menu_row,
                1, NaPlaces::cols - 1);
    return v_.text("m_opt") == "Y" && app_.kb.last_key() != keys::kEsc;
  }

  void write(const fs::path& file, const std::vector<std::string>& lines) {
    // The work table first, one row a line, then the text file from it.
    const fs::path dbf = app_.cwd / "KrevSkel.dbf";
    std::error_code ec;
    fs::remove(dbf, ec);
    table::DbfFile::create(dbf, {{"FLD", 'C', static_cast<int>(kSkeletonWidth), 0, 0}});
    std::string text;
    {
      // The rows are read back in record order, and each line takes 102 bytes: 100 characters, CR
      // and LF.
      Table t(dbf, true, "Skel");
      for (const std::string& l : lines) t.append({{"fld", Value(l)}});
      for (uint32_t i = 1; i <= t.reccount(); ++i) {
        t.go_to(i);
        text += fit(text_of(t, "fld"), kSkeletonWidth) + "\r\n";
      }
      t.close();
    }
    // Removes a letter under another spelling of the name, so that two do not stand side by side.
    if (auto old = os::find_nocase(app_.cwd, kSkeletonFile); old && *old != file) fs::remove(*old, ec);
    {
      // Binary mode keeps CR LF as it is; text mode on Windows would add a second CR. The stream
      // is closed before the test because a full disk may show only when the last buffer goes out.
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out << text;
      out.close();
      if (!out) throw os::FileError("The file " + file.string() + " cannot be written (is the disk full?).");
    }
    // Taken after the close, when size and time are final. A failed write has thrown before this
    // and leaves the old mark.
    v_.set("m_skel_mark", file_mark(file));
  }
};

}  // namespace

void krevskel(ui::App& app) {
  ui::ModuleScope scope(app, "krevskel");
  Skeleton(app).run();
  // The early returns of run() do not select Na, so it is done here.
  app.tables.select("Na");
}

}  // namespace krev::names
