/*
 * Repairs and reindexes a folder in one run of ordered steps. The first pass cleans the N&A
 * records and collects the alias rows they call for; the indexes built next let the alias step
 * match those rows against the table. TRAN records then take fresh copies of N&A fields, the dues
 * engine runs, and the notes decide the notes indicators. A marker file written at the start and
 * removed at the end tells whether a run was cut short. Whole-table changes go through
 * rewrite_records, after which the table's indexes must be built again.
 */
#include "reference/krevfx1_reindex.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <exception>
#include <map>
#include <optional>
#include <unordered_map>

#include <unistd.h>

#include "names/comm_lines.h"
#include "names/flags.h"
#include "names/na_record.h"
#include "names/na_table.h"
#include "names/patron_notes.h"
#include "output/catalogue.h"
#include "platform/keys/keys.h"
#include "platform/os/files.h"
#include "platform/table/dbf.h"
#include "platform/table/table.h"
#include "platform/value/date_forms.h"
#include "platform/value/text.h"
#include "reference/home_index.h"
#include "transactions/records.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/menu.h"
#include "ui/scopes.h"
#include "ui/tables.h"

namespace krev::reference {

using table::Table;

namespace {

namespace fs = std::filesystem;

// A step that cannot go on: the run stops there and says why.
struct StepFailed {
  // Not derived from std::exception, so go() needs a catch of its own for it.
  std::string what;
};

// The path of a table of the current folder by name (any letter case on disk).
fs::path in_folder(const ui::App& app, const std::string& file) {
  // When no file matches, the name is joined to the folder as given; steps for which a table is
  // optional ask exists_in_folder first.
  if (auto p = os::find_nocase(app.cwd, file)) return *p;
  return app.cwd / file;
}

bool exists_in_folder(const ui::App& app, const std::string& file) {
  return os::find_nocase(app.cwd, file).has_value();
}

// The bytes of field I of T's current record.
std::string_view bytes(const Table& t, int i) {
  const table::Field& f = t.fields()[static_cast<size_t>(i)];
  std::string_view rec = t.record();
  // A record too short for the field gives an empty view. The view looks into the table's record,
  // so callers copy it to a string before they move the table.
  if (rec.size() < static_cast<size_t>(f.offset + f.len)) return {};
  return rec.substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.len));
}

int slot(const Table& t, const char* name) {
  int i = t.field_index(name);
  // A missing field stops the run by name here, before a negative position could be used as a
  // subscript.
  if (i < 0) throw StepFailed{"The table " + t.path().filename().string() + " has no field " + name + "."};
  return i;
}

// True for an empty view as well as for one made up of blanks.
bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

std::string rtrim(std::string_view s) {
  size_t e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

// The N&A's fields by position, resolved once.
struct NaSlots {
  int mcode, aok, alias[3], per_ent, name, addr[4], pcode, comm[7], comms, cen, flags, notes,
      hit_yymd, ccode, pdiv, state, stat[9];
  // Throws StepFailed if a field is missing. The positions depend on the structure alone, so
  // notes_pass can use them on a second opening of the same table.
  explicit NaSlots(const Table& t) {
    mcode = slot(t, "mcode");
    aok = slot(t, "aok");
    alias[0] = slot(t, "alias1");
    alias[1] = slot(t, "alias2");
    alias[2] = slot(t, "alias3");
    per_ent = slot(t, "per_ent");
    name = slot(t, "name");
    for (int k = 0; k < 4; ++k) addr[k] = slot(t, ("addr" + std::to_string(k + 1)).c_str());
    pcode = slot(t, "pcode");
    for (int k = 0; k < 7; ++k) comm[k] = slot(t, ("comm" + std::to_string(k + 1)).c_str());
    comms = slot(t, "comms");
    cen = slot(t, "cen");
    flags = slot(t, "flags");
    notes = slot(t, "notes");
    hit_yymd = slot(t, "hit_yymd");
    ccode = slot(t, "ccode");
    pdiv = slot(t, "pdiv");
    state = slot(t, "state");
    const std::string_view cats = transactions::kCategories;
    // Category A gives the field stat_a. The letters must be capitals, and stat has room for nine
    // of them.
    for (size_t k = 0; k < cats.size(); ++k) {
      std::string n = "stat_";
      n += static_cast<char>(cats[k] - 'A' + 'a');
      stat[k] = slot(t, n.c_str());
    }
  }
};

// Capitals mark a real N&A; the small letters y, d and n mark alias records, which carry another
// record's code at the start of their name.
bool real_status(std::string_view aok) { return aok == "Y" || aok == "N" || aok == "D"; }

// The text of the removal log: its heading, then per removed record the line of the member code
// and name, followed by every field of the record as name=value so that nothing removed is lost.
class RemovalLog {
 public:
  RemovalLog(const ui::App& app) : app_(app) {}
  void add(const table::Structure& f, std::string_view rec) {
    auto field = [&](const char* name) {
      for (const auto& x : f)
        if (ascii_lower(x.name) == name) return std::string(rec.substr(static_cast<size_t>(x.offset), static_cast<size_t>(x.len)));
      return std::string();
    };
    // The heading comes with the first record, so the text stays empty when nothing is removed.
    if (count_ == 0) {
      std::time_t now = std::time(nullptr);
      std::tm tm{};
      localtime_r(&now, &tm);
      char hms[16];
      std::strftime(hms, sizeof hms, "%H:%M:%S", &tm);
      text_ += "Checking N&A records.       date =" + output::now_dmmmy(app_) + "  time =" + hms + "\r\n";
      text_ += "\r\nThe following N&A records have been removed.\r\n\r\n";
    }
    ++count_;
    text_ += "  MCODE =" + field("mcode") + "      NAME =" + field("name") + "\r\n";
    std::string all = "   ";
    for (const auto& x : f) {
      // A memo field holds just a block number in the record, not its text.
      if (x.type == 'M') continue;
      all += " " + ascii_lower(x.name) + "=" +
             rtrim(rec.substr(static_cast<size_t>(x.offset), static_cast<size_t>(x.len))) + "|";
    }
    text_ += all + "\r\n";
  }
  long count() const { return count_; }
  const std::string& text() const { return text_; }

 private:
  const ui::App& app_;
  std::string text_;
  long count_ = 0;
};

// Rewrites the table T (open exclusively, no index open) whole: EACH sees every record's bytes
// (deletion mark first) with its number and may change them in place; then, with PACK, records
// that carry the deletion mark are left out. The new file is written beside the old one and
// renamed over it, so a stop leaves the old table or the new one; nothing is written when no
// record changed. T must be closed afterwards (it still holds the old file). Answers whether the
// table was written.
bool rewrite_records(Table& t, const std::function<void(std::string& rec, uint32_t recno)>& each,
                     const std::function<bool()>& pack = {}) {
  const std::string file = os::read_file(t.path());
  auto u16 = [&](size_t at) { return static_cast<uint32_t>(static_cast<unsigned char>(file[at]) |
                                                           (static_cast<unsigned char>(file[at + 1]) << 8)); };
  auto u32 = [&](size_t at) { return u16(at) | (u16(at + 2) << 16); };
  if (file.size() < 32) throw StepFailed{"The table " + t.path().filename().string() + " is damaged."};
  // The header is little-endian: the record count in four bytes at 4, the header length in two at
  // 8 and the record length in two at 10.
  const uint32_t count = u32(4), hdr = u16(8), len = u16(10);
  // A header has at least 32 bytes and its end mark. The size is worked out in 64 bits so that a
  // large count cannot wrap: a 65-byte header with three records of 10 needs 95 bytes.
  if (hdr < 33 || len == 0 || file.size() < static_cast<uint64_t>(hdr) + static_cast<uint64_t>(count) * len)
    throw StepFailed{"The table " + t.path().filename().string() + " is damaged."};
  std::string out = file.substr(0, hdr);
  out.reserve(file.size() + 1);
  bool changed = false;
  std::string rec;
  for (uint32_t r = 1; r <= count; ++r) {
    // This view stays on the bytes as read, so the comparison below is with the record before any
    // change. EACH must keep the record's length, or every later record would be out of place.
    const std::string_view old(file.data() + hdr + static_cast<size_t>(r - 1) * len, len);
    rec.assign(old);
    each(rec, r);
    if (rec != old) changed = true;
    out += rec;
  }
  uint32_t kept = count;
  // Asked after the last record, so that the answer can rest on what EACH has counted.
  if (pack && pack()) {
    size_t w = hdr;
    kept = 0;
    // Kept records slide down over the dropped ones. With a 65-byte header and records of 10, the
    // second one marked: the first stays at 65, the third moves from 85 to 75, and the text is cut
    // at 85 with two kept. Source and target have equal lengths, so nothing else shifts.
    for (size_t at = hdr; at < out.size(); at += len) {
      if (out[at] == '*') continue;
      if (w != at) out.replace(w, len, out, at, len);
      w += len;
      ++kept;
    }
    out.resize(w);
    if (kept != count) changed = true;
  }
  // An unchanged table keeps its write counter, and so its indexes stay current.
  if (!changed) return false;
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  put32(4, kept);
  put32(16, u32(16) + 1);  // the write counter: indexes of the old content are stale
  // The end-of-file byte of the table format, which the copy of header and records did not
  // include.
  out += '\x1a';
  os::write_atomic(t.path(), out);
  return true;
}

// Writes V into field I of the record bytes REC, cut or padded to the field's width.
void put(const Table& t, std::string& rec, int i, std::string_view v) {
  const table::Field& f = t.fields()[static_cast<size_t>(i)];
  // Replacing exactly the field's width leaves the fields behind it where they are.
  rec.replace(static_cast<size_t>(f.offset), static_cast<size_t>(f.len), fit(v, static_cast<size_t>(f.len)));
}

// Reads from the bytes being rewritten, not from the table's current record as bytes() does. The
// view shows later writes to the same field, so a value that must outlast them is copied.
std::string_view field_of(const Table& t, std::string_view rec, int i) {
  const table::Field& f = t.fields()[static_cast<size_t>(i)];
  return rec.substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.len));
}

class Run {
 public:
  Run(ui::App& app, const ReindexHooks& hooks) : app_(app), hooks_(hooks) {}

  ReindexResult go() {
    // Lasts until go() returns, so Esc stays off during the closing summary or the failure message
    // too.
    keys::EscapeOff no_escape(app_.kb);
    ui::ModuleScope module(app_, "krevfx1");
    // The steps open their tables exclusively, so whatever the program still has open must be
    // closed first.
    ui::kr_close(app_);
    try {
      // The order matters: packing renumbers N&A records, so indexes follow it; the alias step
      // needs those indexes and the collected rows; the patron lines go out before the dues engine
      // writes new ones, and the notes are weighed after it.
      timed("start", [&] { start(); });
      timed("first pass over the N&As", [&] { first_pass(); });
      timed("N&A indexes", [&] { na_indexes(); });
      timed("alias records", [&] { alias_records(); });
      timed("notes: patron lines out", [&] { notes_prepare(); });
      timed("folder indexes", [&] { folder_indexes(); });
      timed("home indexes", [&] { home_indexes(); });
      timed("TRAN refresh", [&] { tran_refresh(); });
      timed("status update (dues engine)", [&] { status_update(); });
      timed("notes: indicators and orphans", [&] { notes_pass(); });
      timed("N&A check", [&] { na_check(); });
      // Stands before the summary, so the run already counts as complete while the summary waits
      // for a key.
      finish();
      summary();
    } catch (const StepFailed& e) {
      // The marker file stays in place on this path, because finish() is what removes it;
      // reindex_pending goes on answering yes.
      failed(e.what);
    } catch (const std::exception& e) {
      failed(e.what());
    }
    ui::kr_close(app_);
    return out_;
  }

 private:
  template <class F>
  void timed(const char* name, F f) {
    // The time is recorded after the step returns, so a step that throws leaves no entry.
    auto t0 = std::chrono::steady_clock::now();
    f();
    out_.step_ms.emplace_back(
        name, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }

  void say(int row, int col, const std::string& text) {
    app_.scr.say(row, col, text, ui::colours::nor(app_));
    app_.scr.refresh();
  }

  // Progress dots: one more each time another K records are done.
  struct Dots {
    long k = 1, next = 1;
    int row = 0, col = 0;
  };
  Dots dots_for(long count, int row, int col) {
    Dots d;
    // Gives nine dots at the most: 95 records make a step of 10 with dots at 10 to 90, and 100
    // records make a step of 11 with dots at 11 to 99. The added 1 keeps the step above zero for a
    // small or empty table.
    d.k = count / 10 + 1;
    d.next = d.k;
    d.row = row;
    d.col = col;
    return d;
  }
  void tick(Dots& d, long done) {
    if (done < d.next) return;
    // Moves on by one step per call, so tick must be called for each record in turn.
    d.next += d.k;
    say(d.row, d.col++, ".");
  }

  void failed(const std::string& what) {
    out_.messages.push_back(what);
    ui::kr_close(app_);
    ui::kr_pop_e(app_, "Reindex and check stopped: " + what +
                           "//It runs again when the folder is next opened.");
  }

  // ---- Step 1 ---------------------------------------------------------------------------

  // A spreadsheet exchange worksheet FILE (krevtel.csv ...) that the user saved after it was
  // written: its .csv is newer than the .xls written by the exchange, or stands alone. It is
  // moved aside under a free name and the run says so.
  void keep_or_delete_worksheets(const std::vector<std::string>& stems) {
    for (const std::string& stem : stems) {
      auto csv = os::find_nocase(app_.cwd, stem + ".csv");
      auto xls = os::find_nocase(app_.cwd, stem + ".xls");
      if (csv) {
        std::error_code ec;
        bool users = !xls || fs::last_write_time(*csv, ec) > fs::last_write_time(*xls, ec);
        if (users) {
          fs::path aside;
          // Looks for the first free name from krevtel_1.csv up to krevtel_999.csv.
          for (int n = 1; n < 1000; ++n) {
            aside = app_.cwd / (stem + "_" + std::to_string(n) + ".csv");
            if (!fs::exists(aside, ec)) break;
          }
          // A hard link keeps the user's file under the new name; only then is the old name
          // dropped, so no file is ever overwritten.
          if (::link(csv->c_str(), aside.c_str()) == 0) {
            os::remove_file(*csv);
            out_.messages.push_back(csv->filename().string() + " was saved after it was written and is kept as " +
                                    aside.filename().string() + ".");
          } else {
            out_.messages.push_back(csv->filename().string() + " was saved after it was written and is kept.");
            // Skips the deletion below, since the user's file still stands under its old name.
            continue;
          }
        }
      }
      // Reached when the .csv is not newer than the .xls, when there is no .csv, or once the
      // user's copy has its new name.
      ui::kr_fdel(app_, stem + ".xls " + stem + ".csv");
    }
  }

  void start() {
    // Written before any table is touched, so a stop from here on leaves the sign that the run
    // must be repeated.
    os::write_atomic(app_.cwd / kRunMark, output::now_dmmmy(app_) + "\r\n");
    keep_or_delete_worksheets({"krevtel", "krevntx", "krevsub"});
    ui::kr_fdel(app_, "krevnax krevntx krevtrx krevpax krev-na1.txt");
    app_.vars.set("m_prvx", std::string(12, '.'));
    // Starts the log empty; first_pass replaces it with the text of this run.
    os::write_atomic(app_.cwd / "krev-na1.txt", "");
    ui::kr_clear(app_);
    ui::kr_stit(app_, 0, "Reindexing files");
    say(3, 0, "Checking/removing invalid N&A records ");
  }

  // ---- Step 2 ---------------------------------------------------------------------------

  struct AliasRow {
    // An alias code, the code of the real record that names it, and the status its alias record
    // should have: y, or d when the real record is D.
    std::string alias, mcode, aok;
  };

  void first_pass() {
    Table na(in_folder(app_, "krevN&A.dbf"), true, "Na");
    const NaSlots f(na);
    RemovalLog log(app_);
    const long count = static_cast<long>(na.reccount());
    Dots d = dots_for(count, 3, 38);
    // The order in which kinds of lines should stand, by first letter: A, N and D share the front,
    // unknown letters come sixth and blank lines last. It decides only whether sorting is needed:
    // E before A compares 3 with 1 and calls for it, while equal ranks are left as they are.
    auto rank = [](std::string_view l) {
      switch (l.empty() ? ' ' : l[0]) {
        case 'A': case 'N': case 'D': return 1;
        case 'F': return 2;
        case 'E': return 3;
        case 'P': return 4;
        case 'G': return 5;
        case ' ': return 7;
        default: return 6;
      }
    };
    rewrite_records(na, [&](std::string& rec, uint32_t) {
      ++out_.read;
      tick(d, out_.read);
      auto at = [&](int i) { return field_of(na, rec, i); };
      const std::string mcode = rtrim(at(f.mcode));
      // A code may be short, but it may not have a blank inside: "AB    " passes and "AB CD " does
      // not. Such a record is logged and marked before any of its other fields are changed, so the
      // log shows it as it was.
      if (mcode.empty() || mcode.find(' ') != std::string::npos || blank(at(f.name))) {
        rec[0] = '*';
        log.add(na.fields(), rec);
        return;
      }
      for (int st : f.stat) put(na, rec, st, "  ");
      // A starting value for every record; notes_pass sets it again from the notes themselves.
      put(na, rec, f.notes, "N");
      {
        std::string_view pc = at(f.pcode);
        size_t p = pc.find_first_not_of(' ');
        // The trimmed code is copied to a string first, because pc looks at the very bytes that
        // put overwrites.
        put(na, rec, f.pcode, p == std::string_view::npos ? std::string() : std::string(pc.substr(p)));
      }
      const std::string pe(at(f.per_ent));
      // Anything other than P or E becomes P.
      put(na, rec, f.per_ent, pe == "P" || pe == "E" ? pe : "P");
      // Line order, and the kind letters of the lines as they will stand.
      names::CommLines lines;
      for (int k = 0; k < 7; ++k) lines[static_cast<size_t>(k)] = std::string(at(f.comm[k]));
      bool ordered = true;
      for (int k = 1; k < 7 && ordered; ++k)
        ordered = rank(lines[static_cast<size_t>(k - 1)]) <= rank(lines[static_cast<size_t>(k)]);
      if (!ordered) {
        lines = names::sort_comm_lines(lines, lines).lines;
        for (int k = 0; k < 7; ++k) put(na, rec, f.comm[k], lines[static_cast<size_t>(k)]);
      }
      std::string comms;
      // One letter per line, a blank for an empty line, so each place in comms matches the comm
      // line of the same number. It is made after sorting for that reason.
      for (const auto& l : lines) comms += l.empty() ? ' ' : l[0];
      put(na, rec, f.comms, comms);
      // The name and address lines closed up.
      std::array<std::string, 5> block = {std::string(at(f.name)), std::string(at(f.addr[0])), std::string(at(f.addr[1])),
                                          std::string(at(f.addr[2])), std::string(at(f.addr[3]))};
      names::close_up_lines({&block[0], &block[1], &block[2], &block[3], &block[4]});
      put(na, rec, f.name, block[0]);
      for (int k = 0; k < 4; ++k) put(na, rec, f.addr[k], block[static_cast<size_t>(k + 1)]);

      const std::string aok(at(f.aok));
      // Records already marked as deleted ask for no alias records and are not counted as checked.
      if (real_status(aok) && rec[0] != '*') {
        ++out_.checked;
        for (int k = 0; k < 3; ++k) {
          std::string a(at(f.alias[k]));
          // Alias and code are kept at full field width, since they are later compared byte by
          // byte and joined into an index key. A real record ABC001 with status D and alias XYZ001
          // gives the row XYZ001, ABC001, d.
          if (!blank(a)) aliases_.push_back({a, std::string(at(f.mcode)), aok == "D" ? "d" : "y"});
        }
      }
      // Status n is what alias_records gives an alias that nothing calls for, so such a record
      // goes out at the next run's first pass.
      if (aok == "n") {
        ++out_.obsolete;
        rec[0] = '*';  // left out when the table is packed
      }
    }, [&] {
      // Packed only when there is something to remove; otherwise the marks of obsolete alias
      // records are not written either.
      return log.count() > 0 || out_.obsolete > 0;
    });
    na.close();
    out_.removed = log.count();
    // With nothing removed this writes an empty file.
    os::write_atomic(app_.cwd / "krev-na1.txt", log.text());
    if (out_.removed > 0) output::kr_fb2(app_, "krev-na1.txt", "N&A invalid entries");
    say(3, 40, "........ " + std::to_string(out_.checked) + " records checked");
  }

  // ---- Step 3 ---------------------------------------------------------------------------

  void na_indexes(bool shown = true) {
    // Needed after every rewrite of the table, because packing changes record numbers and the
    // raised write counter makes the old indexes stale. SHOWN is off for the second build, which
    // comes while another screen is up.
    Table na(in_folder(app_, "krevN&A.dbf"), true, "Na");
    if (shown) say(5, 0, "reindexing file KREVN&A  on MCODE");
    na.index_on(names::kNaIndex1, app_.cwd / "krevN&A1.idx");
    if (shown) say(5, 33, " .............. and on PCODE");
    na.index_on(names::kNaIndex2, app_.cwd / "krevN&A2.idx");
    if (shown) say(5, 61, ", and on ADDR4");
    na.index_on(names::kNaIndex3, app_.cwd / "krevN&A3.idx");
    na.close();
  }

  // ---- Steps 4 and 5 --------------------------------------------------------------------

  Table& open_na_indexed(std::optional<Table>& holder, bool exclusive) {
    // The table lives in the caller's holder, so the reference returned is good for as long as the
    // holder is. Order 1 is the MCODE index, which the seeks and the walks in code order below
    // rely on.
    holder.emplace(in_folder(app_, "krevN&A.dbf"), exclusive, "Na");
    for (const char* ix : {"krevN&A1.idx", "krevN&A2.idx", "krevN&A3.idx"})
      holder->open_index({app_.cwd / ix});
    holder->set_order(1);
    return *holder;
  }

  void alias_records() {
    // The work table, made empty and indexed on alias + mcode + aok.
    const fs::path work = app_.cwd / "tempaL1.dbf";
    const fs::path work_ix = app_.cwd / "tempaL1.idx";
    table::Structure s = {{"ALIAS", 'C', 6}, {"MCODE", 'C', 6}, {"AOK", 'C', 1}};
    // A template in the home folder sets the field widths if there is one; otherwise the structure
    // above is used.
    if (auto tmpl = os::find_nocase(app_.home, "krevaL1.dbf")) {
      Table t(*tmpl, false, "aL1");
      s = t.fields();
    }
    table::DbfFile::create(work, table::checked_structure(s, "tempaL1"));
    {
      Table al(work, true, "aL1");
      for (const AliasRow& r : aliases_)
        al.append({{"alias", Value(r.alias)}, {"mcode", Value(r.mcode)}, {"aok", Value(r.aok)}});
      // Built after the rows are in. The key is alias, code and status in a row, 13 characters
      // with the built-in widths.
      al.index_on("alias + mcode + aok", work_ix);
      std::optional<Table> holder;
      Table& na = open_na_indexed(holder, true);
      const NaSlots f(na);
      const std::string yymd = app_.vars.text("m_yymd");
      const int a_alias = al.field_index("alias"), a_mcode = al.field_index("mcode"),
                a_aok = al.field_index("aok");
      // Step 4: each row settled by a record of the alias, or an alias record appended.
      for (al.go_top(); !al.eof(); al.skip(1)) {
        const std::string A(bytes(al, a_alias)), T(bytes(al, a_mcode)), st(bytes(al, a_aok));
        bool settled = false;
        if (na.seek(Value(A))) {
          // Several records may share a code, so all those with the alias code are tried until one
          // settles the row.
          for (; !na.eof() && bytes(na, f.mcode) == A; na.skip(1)) {
            if (na.deleted()) continue;
            // An alias record keeps its target's code in the first six characters of its name;
            // another target means that it belongs to another row.
            if (bytes(na, f.name).substr(0, 6) != T) continue;
            const std::string aok(bytes(na, f.aok));
            if (aok == st) {
              settled = true;
              break;
            }
            // The right pair with the wrong status: the record is corrected instead of a second
            // one being added. If the real record has become D, its y alias is changed to d here.
            if (aok == "d" || aok == "n" || aok == "y") {
              na.replace_at({{f.aok, Value(st)}, {f.hit_yymd, Value(yymd)}, {f.ccode, Value("zz")}});
              settled = true;
              break;
            }
          }
        }
        if (!settled) {
          names::NaRecord rec = names::alias_record(A, T, yymd);
          // The row's status replaces the one alias_record gave, so that step 5 finds the same
          // key.
          rec.set("aok", st);
          names::append_na(na, rec.fitted());
          ++out_.aliases_added;
        }
      }
      // Step 5: every live or deleted-target alias record needs a row of its own.
      std::vector<uint32_t> visit;
      for (na.go_top(); !na.eof(); na.skip(1)) {
        std::string_view aok = bytes(na, f.aok);
        // The numbers are collected first and the changes made afterwards, so the walk does not
        // run over its own edits. The records just appended are among them.
        if ((aok == "y" || aok == "d") && !na.deleted()) visit.push_back(static_cast<uint32_t>(na.recno()));
      }
      for (uint32_t r : visit) {
        na.go_to(r);
        // Must be put together exactly as the work table's index key, or no row would be found.
        const std::string key = std::string(bytes(na, f.mcode)) + std::string(bytes(na, f.name).substr(0, 6)) +
                                std::string(bytes(na, f.aok));
        bool used = true;
        if (al.seek(Value(key)) && al.current_key() == key) {
          // The first row of the key not yet used.
          for (; !al.eof() && al.current_key() == key; al.skip(1)) {
            if (!al.deleted()) {
              // A row is used up by deleting it. Two alias records with the same key and one row
              // between them: the first takes the row, the second finds it deleted and is dropped.
              al.delete_record();
              used = false;
              break;
            }
          }
        }
        if (used) {
          // Only marked here; the record itself stays until the next run packs it away.
          na.replace_at({{f.aok, Value("n")}});
          ++out_.aliases_dropped;
        }
      }
      na.close();
      al.close();
    }
    os::remove_file(work);
    os::remove_file(work_ix);
  }

  // ---- Step 6 ---------------------------------------------------------------------------

  void notes_prepare() {
    if (!exists_in_folder(app_, "krevnt.dbf")) return;
    Table nt(in_folder(app_, "krevnt.dbf"), true, "Nt");
    const int m = slot(nt, "mcode"), n = slot(nt, "note");
    bool any = false;
    for (uint32_t r = 1; r <= nt.reccount(); ++r) {
      nt.go_to(r);
      if (nt.deleted()) continue;
      // Takes out the placeholder row that notes_pass puts into an empty table, and the "patron of
      // " lines, ten characters with the blank, which the dues engine writes anew.
      if (bytes(nt, m) == "......" || bytes(nt, n).substr(0, 10) == "patron of ") {
        nt.delete_record();
        any = true;
      }
    }
    if (any) nt.pack();
    // The index is built once, by the notes pass after the status update; until then an open
    // that needs it (the payers' notes of the dues engine) finds it stale and builds it itself.
    nt.close();
  }

  // ---- Step 7 ---------------------------------------------------------------------------

  void folder_indexes() {
    struct Ix {
      const char* table;
      const char* file;
      const char* text;
    };
    const Ix list[] = {{"krevpa", "krevpa", "KREVPA   on MCODE etc"},
                       {"krevrp", "krevrp", "KREVRP   on REPORT ID"},
                       {"krevtr", "krevtr", "KREVTR   on MCODE + CAT"},
                       {"krevcf", "krevcf", nullptr}};
    int row = 7;
    for (const Ix& ix : list) {
      // The row moves on even when the table is missing, so each text has its fixed place.
      if (ix.text) say(row++, 16, ix.text);
      if (!exists_in_folder(app_, std::string(ix.table) + ".dbf")) continue;
      Table t(in_folder(app_, std::string(ix.table) + ".dbf"), true, ix.table);
      t.index_on(table::standard_index_key(ix.file)->key, app_.cwd / (std::string(ix.file) + ".idx"));
      t.close();
    }
  }

  void home_indexes() {
    // A hook takes over the step completely, reporting included.
    if (hooks_.home_indexes) {
      hooks_.home_indexes(app_);
      return;
    }
    HomeIndexResult r = krevfx2(app_);
    // A home table that could not be rebuilt is reported, and the run of this folder goes on.
    for (const auto& f : r.failed) out_.messages.push_back("Home index not rebuilt: " + f);
  }

  // ---- Step 8 ---------------------------------------------------------------------------

  // The record of each member code's own N&A: the first real record of the code in index order.
  std::unordered_map<std::string, uint32_t> real_records(Table& na, const NaSlots& f) {
    std::unordered_map<std::string, uint32_t> at;
    at.reserve(na.reccount());
    for (na.go_top(); !na.eof(); na.skip(1)) {
      if (na.deleted()) continue;
      std::string code(bytes(na, f.mcode));
      // emplace leaves an existing entry alone, so the first undeleted record of a code decides.
      // Record numbers start at 1, which leaves 0 free to mean an alias.
      if (real_status(bytes(na, f.aok))) at.emplace(std::move(code), static_cast<uint32_t>(na.recno()));
      else at.emplace(std::move(code), 0);  // the code's first record is an alias: no N&A
    }
    return at;
  }

  void tran_refresh() {
    if (!exists_in_folder(app_, "krevtr.dbf")) return;
    say(11, 0, "Updating TRANs file with N&A's CCODE,  ");
    say(12, 0, "PDIV, PCODE, AOK, FLAGS, CEN, etc     ");
    std::optional<Table> holder;
    Table& na = open_na_indexed(holder, true);
    const NaSlots f(na);
    const auto at = real_records(na, f);
    Table tr(in_folder(app_, "krevtr.dbf"), true, "Tr");
    const char* copied[] = {"ccode", "pcode", "pdiv", "aok", "cen", "flags", "comms", "state"};
    // Runs parallel to the names above; place 3 is aok in both, which the loop below relies on.
    const int na_slot[] = {f.ccode, f.pcode, f.pdiv, f.aok, f.cen, f.flags, f.comms, f.state};
    int tr_slot[8];
    for (int k = 0; k < 8; ++k) tr_slot[k] = slot(tr, copied[k]);
    const int t_mcode = slot(tr, "mcode"), t_stat = slot(tr, "stat");
    const long count = static_cast<long>(tr.reccount());
    Dots d = dots_for(count, 12, 38);
    const bool written = rewrite_records(tr, [&](std::string& rec, uint32_t r) {
      tick(d, r);
      auto it = at.find(std::string(field_of(tr, rec, t_mcode)));
      if (it != at.end() && it->second != 0) {
        na.go_to(it->second);
        for (int k = 0; k < 8; ++k) put(tr, rec, tr_slot[k], bytes(na, na_slot[k]));
      } else {
        // A TRAN whose code has no real N&A gets blanks, and N as its status, so no old copies
        // remain.
        for (int k = 0; k < 8; ++k) put(tr, rec, tr_slot[k], k == 3 ? "N" : "");
      }
      put(tr, rec, t_stat, "");
    });
    tr.close();
    na.close();
    // The index from the folder step went stale with the rewrite. If nothing was written, that
    // index still fits.
    if (written) {
      Table t(in_folder(app_, "krevtr.dbf"), true, "Tr");
      t.index_on(table::standard_index_key("krevtr")->key, app_.cwd / "krevtr.idx");
      t.close();
    }
  }

  // ---- Step 9 ---------------------------------------------------------------------------

  void status_update() {
    Vars& v = app_.vars;
    ui::kr_fdel(app_, "krevnax krevtrx");
    keep_or_delete_worksheets({"krevtel"});
    std::string prvx = v.get("m_prvx").is_text() ? v.text("m_prvx") : std::string(12, '.');
    // Brought to 12 characters first so that the next line has six to replace. The first half goes
    // back to dots and the second half is kept: "ABCDEFGHIJKL" becomes "......GHIJKL".
    prvx = fit(prvx, 12);
    prvx.replace(0, 6, "......");
    v.set("m_prvx", prvx);
    v.set("m_prv_msg", "");
    const std::string stat = krevyymd(v, v.get("m_sta_dmmy"));
    // Checked before stoi is used on its parts; a blank or short text has no year and month to
    // read.
    if (stat.size() != 8 || blank(stat)) throw StepFailed{"The stat-date is not a date."};
    v.set("m_sta_yymd", stat);
    // Months counted from year 0, so that two dates can be compared by subtraction: 20140310 gives
    // 2014 * 12 + 3 = 24171.
    v.set("m_sta_mth", std::stoi(stat.substr(0, 4)) * 12 + std::stoi(stat.substr(4, 2)));
    if (!exists_in_folder(app_, "krevtr.dbf") || !exists_in_folder(app_, "krevpa.dbf")) return;

    ui::kr_clear(app_);
    ui::kr_stit(app_, 0, "Update status information");
    say(8, 13, "Updating TRANsactions to stat-date ");
    say(8, 48, v.text("m_sta_dmmy"));
    say(10, 0, "            at 00001  of 99999");
    // Opened exclusively: the run needs the folder to itself, and a shared table pays for a
    // lock and a look at the header on every write.
    std::optional<Table> holder;
    Table& na = open_na_indexed(holder, true);
    Table tr(in_folder(app_, "krevtr.dbf"), true, "Tr");
    Table pa(in_folder(app_, "krevpa.dbf"), true, "Pa");
    pa.open_index({app_.cwd / "krevpa.idx"});
    pa.set_order(1);
    transactions::DuesSettings s;
    s.stat_yymd = stat;
    s.working_dmmy = v.get("m_dmmy").is_text() ? v.text("m_dmmy") : std::string();
    s.patron = hooks_.patron;
    // Without a hook of its own, the run keeps the payers' "patron of" lines itself, in the
    // notes table opened beside the others (the notes pass after this step sets every N&A's
    // notes indicator from what the notes then hold).
    std::optional<Table> nt;
    // If the caller supplied either of the two functions, neither is replaced and the notes table
    // is not opened here.
    if (!s.patron.add && !s.patron.remove && exists_in_folder(app_, "krevnt.dbf")) {
      nt.emplace(in_folder(app_, "krevnt.dbf"), true, "Nt");
      nt->open_index({app_.cwd / "krevnt.idx"});
      nt->set_order(1);
      // The lambdas hold this plain pointer, so the notes table must stay open until run_all_dues
      // has returned.
      Table* notes = &*nt;
      s.patron.remove = [notes](const std::string& patron, const std::string& mcode, const std::string& cat) {
        names::remove_patron_entry(*notes, nullptr, patron, mcode, cat);
      };
      s.patron.add = [notes](const std::string& patron, const std::string& mcode, const std::string& cat,
                             transactions::Cents rate, int per) {
        names::add_patron_entry(*notes, nullptr, patron, mcode, cat, rate, per);
      };
    }
    char buf[32];
    // The counters are five digits wide, so larger numbers show as 99999.
    std::snprintf(buf, sizeof buf, "%05ld", std::min<long>(static_cast<long>(tr.reccount()), 99999));
    say(10, 38, buf);
    out_.dues = transactions::run_all_dues(tr, pa, &na, s, [&](long n, long) {
      std::snprintf(buf, sizeof buf, "%05ld", std::min<long>(n, 99999));
      say(10, 27, std::string(" ") + buf);
    });
    tr.close();
    pa.close();
    if (nt) nt->close();
    na.close();
  }

  // ---- Step 10 --------------------------------------------------------------------------

  void notes_pass() {
    if (!exists_in_folder(app_, "krevnt.dbf")) return;
    std::optional<Table> holder;
    Table& na = open_na_indexed(holder, true);
    const NaSlots f(na);
    const auto at = real_records(na, f);
    // The status of each real record, read once.
    std::unordered_map<uint32_t, char> status;
    status.reserve(at.size());
    for (const auto& [code, r] : at) {
      if (r == 0) continue;
      na.go_to(r);
      status.emplace(r, bytes(na, f.aok)[0]);
    }
    // The notes rewritten whole without the removed ones; the index is built once at the end.
    bool any_removed = false;
    // The strongest note wins, whatever the order: Y, then !, then Y again leaves !, and one P
    // outranks them all.
    auto weight = [](char c) { return c == 'P' ? 3 : c == '!' ? 2 : c == 'Y' ? 1 : 0; };
    std::unordered_map<uint32_t, char> flag;
    {
      Table nt(in_folder(app_, "krevnt.dbf"), true, "Nt");
      const int m = slot(nt, "mcode"), n = slot(nt, "note");
      rewrite_records(nt, [&](std::string& rec, uint32_t) {
        if (rec[0] == '*') return;
        auto it = at.find(std::string(field_of(nt, rec, m)));
        if (it != at.end() && it->second != 0) {
          const char aok = status[it->second];
          // Notes stay only with a real N&A of status Y or N. Those of a D record, of an alias or
          // of an unknown code are marked below and packed out.
          if (aok == 'Y' || aok == 'N') {
            std::string_view note = field_of(nt, rec, n);
            // The patron test comes first, so a patron line that also holds an exclamation mark
            // counts as P.
            char c = note.substr(0, 10) == "patron of " ? 'P' : note.find('!') != std::string_view::npos ? '!' : 'Y';
            char& best = flag.try_emplace(it->second, 'N').first->second;
            if (weight(c) > weight(best)) best = c;
            return;
          }
        }
        rec[0] = '*';
        ++out_.notes_removed;
        any_removed = true;
      }, [&] { return any_removed; });
      nt.close();
    }
    {
      Table nt(in_folder(app_, "krevnt.dbf"), true, "Nt");
      // Gives an empty table one placeholder row; notes_prepare takes it out at the start of the
      // next run.
      if (nt.reccount() == 0) nt.append({{"mcode", Value("......")}});
      nt.index_on(table::standard_index_key("krevnt")->key, app_.cwd / "krevnt.idx");
      nt.close();
    }
    // Closed because the table is opened again without indexes, as rewrite_records requires.
    na.close();
    // Every real N&A's indicator: N unless a note raised it (step 2 set N, the engine's patron
    // notes may have raised it meanwhile; the notes decide). The table is rewritten whole and
    // its indexes built again.
    Table plain(in_folder(app_, "krevN&A.dbf"), true, "Na");
    const bool written = rewrite_records(plain, [&](std::string& rec, uint32_t r) {
      auto st = status.find(r);
      // Alias records are not in the status map and keep what they have. Record numbers still fit,
      // since this table was not packed after they were read.
      if (st == status.end()) return;
      auto it = flag.find(r);
      put(plain, rec, f.notes, std::string(1, it == flag.end() ? 'N' : it->second));
    });
    plain.close();
    if (written) na_indexes(false);
  }

  // ---- Step 11 --------------------------------------------------------------------------

  void na_check() {
    ui::kr_clear(app_);
    ui::kr_stit(app_, 0, "Check MCODEs");
    say(2, 26, "This step checks MCODEs, GREETINGs and PCODEs");
    say(3, 26, "on your file - well worth the time.");
    std::optional<Table> holder;
    Table& na = open_na_indexed(holder, false);
    // The caller's own check replaces the built-in one; either answers with a number of lines,
    // which the summary shows.
    out_.suspects = hooks_.na_check ? hooks_.na_check(app_, na) : check_na_table(app_, na);
    na.close();
  }

  void finish() {
    // Reached only if no step threw, so the date in m_rein_dmy is that of a full run.
    app_.vars.set("m_rein_dmy", app_.vars.get("m_dmmy"));
    os::remove_file(app_.cwd / kRunMark);
    out_.completed = true;
  }

  // ---- Step 12 --------------------------------------------------------------------------

  void summary() {
    int row = 10;
    const int col = 20;
    if (out_.suspects > 0) {
      say(row++, col, "Please review file krev-na2.txt (MainMenu | F).");
      say(row++, col, "It contains " + std::to_string(out_.suspects) + " line(s) of \"Suspect N&A records\"");
      say(row, col, "Please Note: These N&As now have ");
      // The text before it is 33 characters long and the mark takes three, so the three pieces
      // join up on one row; only the last one moves the row on.
      app_.scr.say(row, col + 33, ":?:", ui::colours::fls(app_));
      say(row++, col + 36, " in their Flags.");
    }
    if (out_.removed > 0) {
      say(row++, col, "Please review file krev-na1.txt (MainMenu | F).");
      say(row++, col, "It contains " + std::to_string(out_.removed) + " line(s) of \"Invalid N&A records\"");
    }
    for (const std::string& m : out_.messages) say(row++, 2, fit(m, 76));
    // Without anything to report, the run ends with no key to press.
    if (out_.suspects > 0 || out_.removed > 0 || !out_.messages.empty())
      ui::krevmsg(app_, "Any ^k^e^y");
  }

  ui::App& app_;
  const ReindexHooks& hooks_;
  ReindexResult out_;
  // Filled by first_pass and used up by alias_records; nothing else passes between those two
  // steps.
  std::vector<AliasRow> aliases_;
};

// ---- The least N&A check ------------------------------------------------------------------

bool code_characters_bad(std::string_view code) {
  // All six places must be used, so a code with trailing blanks is bad.
  if (code.size() < 6 || rtrim(code).size() < 6) return true;
  for (char c : code) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '\'' ||
                    c == '&' || c == '-';
    if (!ok) return true;
  }
  // These three may stand inside a code but not at its start: A-B001 passes, -AB001 does not. A
  // full stop or a digit may come first. Small letters have already failed above.
  return code[0] == '\'' || code[0] == '&' || code[0] == '-';
}

}  // namespace

// True from the moment start() writes the marker until finish() removes it, however the run ended.
bool reindex_pending(const ui::App& app) { return os::find_nocase(app.cwd, kRunMark).has_value(); }

ReindexResult krevfx1(ui::App& app, const ReindexHooks& hooks) {
  Run run(app, hooks);
  return run.go();
}

// NA must have its MCODE index open as order 1, and it is left with order 0.
long check_na_table(ui::App& app, Table& na) {
  const NaSlots f(na);
  const std::string yymd = app.vars.get("m_yymd").is_text() ? app.vars.text("m_yymd") : std::string();
  std::string log;
  long lines = 0;
  auto line = [&](const std::string& code, const std::string& column, const std::string& msg) {
    // The heading is written with the first line, so an empty log means that nothing was found.
    if (lines == 0) {
      std::time_t now = std::time(nullptr);
      std::tm tm{};
      localtime_r(&now, &tm);
      char hms[16];
      std::strftime(hms, sizeof hms, "%H:%M:%S", &tm);
      log += "Checking MCODE, Greeting, Pcode, etc on KREVN&A       " + output::now_dmmmy(app) + " at " + hms + "\r\n";
      log += "\r\nUse Krev to check/fix the following:-\r\n\r\n";
      log += "mcode  name                                                           suggested check/fix\r\n\r\n";
    }
    ++lines;
    log += fit(code, 6) + " " + fit(column, 60) + msg + "\r\n";
  };
  std::vector<uint32_t> visit;
  na.set_order(1);
  // Numbers are collected before anything is changed, so the edits below cannot disturb the walk.
  for (na.go_top(); !na.eof(); na.skip(1))
    if (!na.deleted() && real_status(bytes(na, f.aok))) visit.push_back(static_cast<uint32_t>(na.recno()));
  for (uint32_t r : visit) {
    na.go_to(r);
    bool problem = false;
    const std::string code(bytes(na, f.mcode)), name = rtrim(bytes(na, f.name));
    std::string block = name;
    for (int k = 0; k < 4; ++k) block += " " + rtrim(bytes(na, f.addr[k]));
    // Changes are gathered here and written in one go at the end of the record, or not at all if
    // there are none.
    std::vector<std::pair<int, Value>> set;
    if (blank(bytes(na, f.hit_yymd)) && !yymd.empty()) set.emplace_back(f.hit_yymd, Value(yymd));
    if (block.find_first_of("$%\"") != std::string::npos) {
      problem = true;
      line(code, name, " - N&A contains \" $ or %  ");
    }
    // Blanks are put around the name so that the word counts at either end too, while a name such
    // as Sandy does not match.
    if ((" " + ascii_upper(name) + " ").find(" AND ") != std::string::npos) {
      problem = true;
      line(code, name, " - \"&\" is preferable to \"and\" ");
    }
    std::string cen(bytes(na, f.cen));
    if (cen.find(':') != std::string::npos) {
      // What is put right on the spot is logged but does not count as a problem, so it does not
      // bring the :?: flag.
      line(code, cen, " - \":\" removed from CEN");
      cen.erase(cen.find(':'), 1);
      set.emplace_back(f.cen, Value(cen));
    }
    std::string flags = rtrim(bytes(na, f.flags));
    const std::string tc = trim(cen);
    if (!tc.empty()) {
      const size_t at = flags.find(":" + tc + ":");
      if (at != std::string::npos) {
        line(code, cen + " " + flags, " - CEN removed from FLAGS");
        // One colon is taken along with the code so that the rest stays well formed: ":A:B:"
        // without A becomes ":B:", and ":A:" leaves a lone colon, which the next line clears.
        flags.erase(at + 1, tc.size() + 1);
        if (flags == ":") flags.clear();
      }
    }
    if (code_characters_bad(code)) {
      problem = true;
      line(code, name, " - mcode");
    }
    // The flag is added, never taken away: the greeting and state tests that this check leaves
    // out may be what set it.
    const bool flagged = flags.find(":?:") != std::string::npos;
    // Flags longer than 28 characters have no room for the mark and stay as they are; the log line
    // is written all the same.
    if (problem && !flagged && flags.size() <= 28) flags = names::krevfl05(flags + ":?:", tc);
    // Compared at the field's full width, so trailing blanks alone do not cause a write.
    if (fit(flags, 30) != bytes(na, f.flags)) set.emplace_back(f.flags, Value(flags));
    if (!set.empty()) na.replace_at(set);
  }
  na.set_order(0);
  // Written even when empty, so that a list from an earlier run does not remain.
  os::write_atomic(app.cwd / "krev-na2.txt", log);
  if (lines > 0) output::kr_fb2(app, "krev-na2.txt", "N&A suspect entries");
  // Counts lines, not records: one N&A can give several.
  return lines;
}

}  // namespace krev::reference
