/*
 * Turns the current member extract into two files for the web: one row per qualifying TRAN of each
 * live member, and one row per e-mail line of each live member. Both writers walk the extract in
 * work area 1 from the top, work out the member's own columns once and copy them into every row
 * they append to a work table. That table is closed before write_files makes the finished files
 * from it. The functions that decide single columns take plain values and touch no table, so they
 * can be checked on their own.
 */
#include "reports/website_files.h"

#include <fcntl.h>

#include <array>

#include "names/full_name.h"
#include "names/greeting.h"
#include "names/na_table.h"
#include "names/name_tables.h"
#include "names/patron_notes.h"
#include "platform/os/env.h"
#include "platform/table/dbf.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "reports/write_files.h"
#include "transactions/records.h"
#include "transactions/tran_table.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/tables.h"

namespace krev::reports {

// kr_k2w1 fills these columns by name, in small letters, and builds its on-screen field list from
// this layout, so a new column shows there by itself but needs its value added to the row. The
// N(9,2) columns are the reason for fits_amount_column, which must change with their width.
table::Structure subscribers_layout() {
  return {{"TYPE", 'C', 3, 0},        {"UNQ_ID", 'C', 5, 0},     {"MCODE", 'C', 6, 0},
          {"F_NAME", 'C', 50, 0},     {"L_NAME", 'C', 50, 0},    {"EMAIL", 'C', 50, 0},
          {"ORGZ", 'C', 30, 0},       {"ADDR1", 'C', 30, 0},     {"ADDR2", 'C', 30, 0},
          {"CITY", 'C', 30, 0},       {"STATE", 'C', 8, 0},      {"PCODE", 'C', 8, 0},
          {"CCODE", 'C', 2, 0},       {"PHONE", 'C', 50, 0},     {"PLAN", 'C', 3, 0},
          {"BILLER", 'C', 1, 0},      {"SUB_AMT", 'N', 9, 2},    {"FQUCY", 'N', 2, 0},
          {"CANC_YMD", 'C', 8, 0},    {"INVD_YMD", 'C', 8, 0},   {"BAL_OS", 'N', 9, 2},
          {"NEXT_YMD", 'C', 8, 0},    {"PMT_METHOD", 'C', 2, 0}, {"PP_EML", 'C', 50, 0},
          {"DD_REQ_YMD", 'C', 8, 0},  {"DD_REC_YMD", 'C', 8, 0}, {"DD_AC_NAME", 'C', 60, 0},
          {"DD_BSB", 'C', 6, 0},      {"DD_AC_NUM", 'C', 20, 0}, {"CC_TYPE", 'C', 10, 0},
          {"CC_NAME", 'C', 60, 0},    {"CC_NUM", 'C', 20, 0},    {"CC_CVV", 'C', 3, 0},
          {"CC_EXP_MY", 'C', 7, 0},   {"CREATE_YMD", 'C', 8, 0}, {"UPDATE_YMD", 'C', 8, 0}};
}

// The field list that kr_k2w2 shows is typed out by hand and has to be kept in step with this
// layout. BOUNCE_YMD gets no value from kr_k2w2.
table::Structure email_list_layout() {
  return {{"UNQ_ID", 'C', 5, 0},  {"MCODE", 'C', 6, 0},  {"CCODE", 'C', 2, 0},  {"PCODE", 'C', 8, 0},
          {"EMAIL", 'C', 50, 0},  {"F_NAME", 'C', 50, 0}, {"L_NAME", 'C', 50, 0}, {"ELIST1", 'C', 3, 0},
          {"ELIST2", 'C', 3, 0},  {"ELIST3", 'C', 3, 0},  {"BOUNCE_YMD", 'C', 8, 0}};
}

namespace {

// NOTE split at its underscores when it begins with PREFIX and holds exactly PARTS - 1 of them.
std::optional<std::vector<std::string>> note_parts(const std::string& note, const char* prefix, size_t parts) {
  // Only trailing blanks go before the prefix test, so a note must begin with the prefix itself,
  // in capitals.
  const std::string t = rtrim(note);
  if (t.rfind(prefix, 0) != 0) return std::nullopt;
  // Starts with one empty part, so out.back() is valid for the first character. Empty parts are
  // kept: "DD__123_45" gives "DD", "", "123" and "45", which still counts as four.
  std::vector<std::string> out(1);
  for (char c : t) {
    if (c == '_') out.emplace_back();
    else out.back() += c;
  }
  // An exact count is asked for, so a name that itself holds an underscore makes one part too many
  // and the note is passed over rather than read with its parts shifted.
  if (out.size() != parts) return std::nullopt;
  for (std::string& p : out) p = trim(p);
  return out;
}

}  // namespace

std::optional<DebitNote> debit_note(const std::string& note) {
  const auto p = note_parts(note, "DD_", 4);
  if (!p) return std::nullopt;
  // Part 0 is the "DD" of the prefix; the values begin at part 1. An empty name is allowed here
  // and is replaced by the member's full name in note_columns.
  return DebitNote{(*p)[1], (*p)[2], (*p)[3]};
}

std::optional<CardNote> card_note(const std::string& note) {
  const auto p = note_parts(note, "CC_", 5);
  if (!p) return std::nullopt;
  return CardNote{(*p)[1], (*p)[2], (*p)[3], (*p)[4]};
}

std::string card_expiry(const std::string& mmyy) {
  const std::string e = trim(mmyy);
  if (e.empty()) return "";
  // Takes the first two and the last two characters, so "0914" and "09/14" both give "09/2014",
  // which just fills the 7 characters of CC_EXP_MY. The century is fixed at 20.
  return e.substr(0, 2) + "/20" + (e.size() >= 2 ? e.substr(e.size() - 2) : e);
}

WebAddress web_address(const names::NaRecord& rec, bool name_took_addr1, const names::AtLine& at) {
  const std::array<const std::string*, 4> lines{&rec.addr1, &rec.addr2, &rec.addr3, &rec.addr4};
  auto line = [&](int n) { return rtrim(*lines[static_cast<size_t>(n - 1)]); };
  auto has_digit = [](const std::string& s) { return s.find_first_of("0123456789") != std::string::npos; };
  WebAddress w;
  int f = name_took_addr1 ? 2 : 1;
  // The town taken from the line above the parsed one makes that line the city line.
  const int l = at.line - (at.city_from_above ? 2 : 1);
  // Three free lines fill all three columns, so the first is the organisation even if it holds a
  // digit. With fewer, a digit marks the line as a street address and it goes to addr1 instead.
  if ((f == 1 && l == 3) || (l >= f && !has_digit(line(f)))) w.orgz = line(f++);
  if (l >= f) w.addr1 = line(f++);
  if (l >= f) w.addr2 = line(f);
  return w;
}

bool qualifying_tran(int per, long long rate_cents, long long tot_due_cents) {
  // The limits are strict: a rate of exactly 1.00 with 5.00 due does not qualify. A period of 0
  // never does, whatever is owed.
  return per > 0 && (rate_cents > 100 || tot_due_cents > 500);
}

TranColumns tran_columns(char cat, const std::string& cc_dd, int per, long long rate_cents,
                         long long tot_due_cents, const std::string& pd_to_yymd,
                         const std::string& dd_bsb, const std::string& cc_num) {
  TranColumns c;
  const std::string how = trim(cc_dd);
  c.plan = std::string(1, cat);
  c.biller = how == "DD" ? "" : "W";
  c.sub_amt_cents = rate_cents;
  // Payments a year from months per payment: 3 gives 4, 12 gives 1. The test keeps a period of 0
  // from dividing.
  c.fqucy = per > 0 ? 12 / per : 0;
  c.bal_os_cents = tot_due_cents;
  c.next_ymd = trim(pd_to_yymd);
  // The payment method needs the details as well as the code: DD without a branch from the notes,
  // or CC without a card number, falls to CQ. The biller above follows the code alone.
  if (how == "DD" && !trim(dd_bsb).empty()) c.pmt_method = "DD";
  else if (how == "CC" && !trim(cc_num).empty()) c.pmt_method = "CC";
  else c.pmt_method = "CQ";
  return c;
}

std::string list_member(const std::string& flags, char code) {
  // The colons on both sides make it a match of the whole code: '1' is found in ":1:3:" but not in
  // ":12:".
  return flags.find(std::string(":") + code + ":") != std::string::npos ? "YES" : "NO";
}

namespace {

// Makes every file whose name begins with one of the guarded stems (compared without regard to
// letter case) readable and writable by its owner only, as it is created or opened for writing.
class OwnerOnlyFiles : public os::EnvWrapper {
 public:
  // The stems must come in small letters, since guarded() lowers only the file name it compares
  // them with.
  OwnerOnlyFiles(os::Env& target, std::vector<std::string> stems)
      : os::EnvWrapper(target), stems_(std::move(stems)) {}
  int open(const fs::path& path, int flags, mode_t mode) override {
    // An open for reading only carries none of these flags, so it leaves the permissions as they
    // are.
    const bool guard = guarded(path) && (flags & (O_WRONLY | O_RDWR | O_CREAT)) != 0;
    // Both steps are needed. The narrowed mode means a new file is never open to others, not even
    // for a moment; but the mode counts only when a file is created, so fchmod does the same for
    // one that already exists.
    const int fd = target().open(path, flags, guard ? (mode & 0600) : mode);
    if (fd >= 0 && guard) target().fchmod(fd, 0600);
    return fd;
  }

 private:
  bool guarded(const fs::path& path) const {
    const std::string name = ascii_lower(path.filename().string());
    // Matching the beginning of the name covers the work table, whose name is the stem and "w", as
    // well as finished files with any ending.
    for (const std::string& s : stems_)
      if (name.rfind(s, 0) == 0) return true;
    return false;
  }
  std::vector<std::string> stems_;
};

void working_box(ui::App& app, const std::string& title) {
  ui::kr_clear(app);
  ui::kr_stit(app, 0, title);
  ui::kr_box(app, 7, 17, 14, 66, "", ui::colours::hdg(app));
  app.scr.say(10, 30, "Working.   ", ui::colours::hdg(app));
  app.scr.say(11, 30, "Please wait", ui::colours::hdg(app));
}

// Amounts stay whole cents through all comparisons and turn into decimals only here, on their way
// into a column.
Value money(long long cents) { return Value(static_cast<double>(cents) / 100.0); }

// Whether an amount fits the file's N(9,2) columns (999999.99 down to -99999.99).
bool fits_amount_column(long long cents) { return cents <= 99999999 && cents >= -9999999; }

// A live member: not deleted, with an e-mail line.
bool live(const names::NaRecord& rec) { return rec.aok != "D" && rec.comms.find('E') != std::string::npos; }

// The member's name columns: the greeting without "Dear ", and the surname words worked out for
// it. A greeting from a G line works out no surname; the surname of the member's own name stands
// in for it, so that the column never keeps another member's.
std::pair<std::string, std::string> web_names(names::NameTables& t, const names::NaRecord& rec) {
  std::string glast;
  const std::string greeting = names::kr_grt1(t, rec, {}, &glast);
  // Drops the five characters of "Dear ", so "Dear John" gives "John"; a greeting no longer than
  // that gives an empty first name.
  std::string first = greeting.size() > 5 ? greeting.substr(5) : std::string();
  if (rec.comms.find('G') != std::string::npos) glast = names::kr_grt3(t.noise, rec.name, rec.addr1, rec.mcode, rec.per_ent).glast;
  return {rtrim(first), rtrim(glast)};
}

// The text of the first communication line of one of KINDS, tried kind by kind.
std::string first_line_of(const names::NaRecord& rec, const std::string& kinds) {
  // The order of KINDS outranks the order of the lines: with "DAN", a D line is taken even when an
  // A line stands before it.
  for (char k : kinds)
    for (const std::string& c : rec.comm)
      if (!c.empty() && c[0] == k) return rtrim(c.substr(1));
  return "";
}

using Row = std::vector<std::pair<std::string, Value>>;

// What the member's notes give the subscribers file (the latest note of each kind wins).
struct NoteColumns {
  // Besides filling their own columns, dd_bsb and cc_num decide in tran_columns whether the
  // payment method can be DD or CC.
  std::string dd_rec_ymd, dd_ac_name, dd_bsb, dd_ac_num;
  std::string cc_type, cc_name, cc_num, cc_exp_my;
};

NoteColumns note_columns(table::Table* nt, const std::string& mcode, const std::string& full_name) {
  NoteColumns n;
  if (!nt) return n;
  // Codes are stored six wide, so the key is brought to exactly six characters for both the seek
  // and the comparison that ends the loop.
  const std::string key = pad_right(mcode, 6).substr(0, 6);
  if (!nt->seek(Value(key))) return n;
  // Relies on the index keeping a member's notes together: the seek lands on the first of them and
  // the loop stops at the first record of another code.
  for (; !nt->eof() && nt->get("mcode").text().substr(0, 6) == key; nt->skip()) {
    if (nt->deleted()) continue;
    const std::string text = nt->get("note").text();
    // A later note replaces all the values of its kind together, so the details of two accounts or
    // two cards are never mixed. A debit note leaves the card values alone, and the other way
    // round.
    if (auto d = debit_note(text)) {
      n.dd_rec_ymd = trim(nt->get("yymd").text());
      n.dd_ac_name = d->name.empty() ? full_name : d->name;
      n.dd_bsb = d->branch;
      n.dd_ac_num = d->account;
    } else if (auto c = card_note(text)) {
      n.cc_type = c->type;
      n.cc_num = c->number;
      n.cc_exp_my = card_expiry(c->expiry);
      n.cc_name = c->holder.empty() ? full_name : c->holder;
    }
  }
  return n;
}

// Opens FOLDER/NAME.dbf with its index file NAME.idx into T for reading, when the table is there
// (an index file that is missing or stale is rebuilt by the table store).
void open_with_index(std::optional<table::Table>& t, const fs::path& folder, const std::string& name,
                     const std::string& alias) {
  // A missing table leaves T empty, which the caller must test: without notes their columns are
  // blank, without TRANs no rows are written.
  if (!fs::exists(folder / (name + ".dbf"))) return;
  t.emplace(folder / (name + ".dbf"), false, alias);
  t->open_index({folder / (name + ".idx"), ""});
  // Marked records come through, so every loop over these tables has to skip them with deleted().
  t->set_hide_deleted(false);
}

}  // namespace

// Writes the subscribers file. A live member without a qualifying TRAN gets no row, and one with
// several gets a row for each, with the same name, address and note columns.
void kr_k2w1(ui::App& app) {
  // The rows hold bank account and card numbers. The wrapper must be in force before the work
  // table is created, and it stays so until the function returns, so that files opened by
  // write_files are covered too.
  OwnerOnlyFiles private_files(os::current(), {ascii_lower(kSubscribersFile)});
  os::ScopedEnv guard(private_files);
  working_box(app, "Write Krev2Web \"subscribers\" file");
  Vars& v = app.vars;
  names::NameTables names_ = names::load_name_tables(app.home);
  const fs::path work = app.cwd / (std::string(kSubscribersFile) + "w.dbf");
  // Removes a work table left from an earlier run before the new one is created under the same
  // name.
  ui::kr_fdel(app, std::string(kSubscribersFile) + "w");
  table::DbfFile::create(work, subscribers_layout());
  std::vector<std::string> too_wide;
  {
    // The tables live only inside this block, so the work table is closed before write_files is
    // given it.
    std::optional<table::Table> tr, nt;
    open_with_index(tr, app.cwd, transactions::kTranTableName, "Tr~");
    open_with_index(nt, app.cwd, names::kNotesTableName, "Nt~");
    table::Table out(work, true, "Wk~");
    app.tables.select(1);
    table::Table* ex = app.tables.current();
    long progress = 0;
    // Without an open extract no rows are added, but the files are still written, empty.
    if (ex) {
      for (ex->go_top(); !ex->eof(); ex->skip()) {
        ui::kr_pcnt1(app, progress, 14, 28);
        const names::NaRecord rec = names::read_na(*ex);
        if (!live(rec)) continue;
        const auto [first, last] = web_names(names_, rec);
        const std::string full = names::kr_grt2(names_.noise, rec.mcode, rec.name, rec.addr1);
        // A full name that ends in a blank is the sign that it runs on into the first address
        // line. It has to be read before rtrim removes it, and goes to both parse_at_line and
        // web_address so that they agree on where the address begins.
        const bool took_addr1 = !full.empty() && full.back() == ' ';
        const names::AtLine at =
            names::parse_at_line({rec.addr1, rec.addr2, rec.addr3, rec.addr4}, rec.pcode, took_addr1);
        const WebAddress addr = web_address(rec, took_addr1, at);
        const NoteColumns notes = note_columns(nt ? &*nt : nullptr, rec.mcode, rtrim(full));
        // The columns shared by all the member's rows, worked out once before the TRANs are read.
        // The phone is the first D line, failing that the first A line, then the first N line.
        const Row member{{"type", Value("REP")},
                         {"unq_id", Value(rec.unq_id)},
                         {"mcode", Value(rec.mcode)},
                         {"f_name", Value(first)},
                         {"l_name", Value(last)},
                         {"email", Value(first_line_of(rec, "E"))},
                         {"orgz", Value(addr.orgz)},
                         {"addr1", Value(addr.addr1)},
                         {"addr2", Value(addr.addr2)},
                         {"city", Value(at.city)},
                         {"state", Value(windows_letters(v, upper(at.state)))},
                         {"pcode", Value(rec.pcode)},
                         {"ccode", Value(rec.ccode)},
                         {"phone", Value(first_line_of(rec, "DAN"))},
                         {"dd_rec_ymd", Value(notes.dd_rec_ymd)},
                         {"dd_ac_name", Value(notes.dd_ac_name)},
                         {"dd_bsb", Value(notes.dd_bsb)},
                         {"dd_ac_num", Value(notes.dd_ac_num)},
                         {"cc_type", Value(notes.cc_type)},
                         {"cc_name", Value(notes.cc_name)},
                         {"cc_num", Value(notes.cc_num)},
                         {"cc_exp_my", Value(notes.cc_exp_my)}};
        if (!tr) continue;
        const std::string key = pad_right(rec.mcode, 6).substr(0, 6);
        if (!tr->seek(Value(key))) continue;
        for (; !tr->eof() && tr->get("mcode").text().substr(0, 6) == key; tr->skip()) {
          if (tr->deleted()) continue;
          const int per = static_cast<int>(tr->get("per").number());
          const long long rate = transactions::field_cents(*tr, "rate");
          const long long due = transactions::field_cents(*tr, "tot_due");
          if (!qualifying_tran(per, rate, due)) continue;
          const std::string cat = tr->get("cat").text();
          // The amounts are tested before anything is appended, so a TRAN that doesn't fit is left
          // out whole. It is noted as code and category and reported after the loop, so that one
          // such TRAN doesn't hold up the rest.
          if (!fits_amount_column(rate) || !fits_amount_column(due)) {
            too_wide.push_back(rtrim(rec.mcode) + "/" + cat);
            continue;
          }
          // An empty category is passed as a blank, since cat[0] of an empty string would be a NUL
          // character.
          const TranColumns c = tran_columns(cat.empty() ? ' ' : cat[0], tr->get("cc_dd").text(), per, rate, due,
                                             tr->get("pd_to_yymd").text(), notes.dd_bsb, notes.cc_num);
          // Each TRAN starts from a fresh copy, so nothing of one row carries over into the next.
          Row row = member;
          row.insert(row.end(), {{"plan", Value(c.plan)},
                                 {"biller", Value(c.biller)},
                                 {"sub_amt", money(c.sub_amt_cents)},
                                 {"fqucy", Value(c.fqucy)},
                                 {"bal_os", money(c.bal_os_cents)},
                                 {"next_ymd", Value(c.next_ymd)},
                                 {"pmt_method", Value(c.pmt_method)}});
          out.append(row);
        }
      }
      // Puts the extract back on its first record, as the loop has run it to the end.
      ex->go_top();
    }
  }
  if (!too_wide.empty()) {
    std::string list;
    for (const std::string& t : too_wide) list += (list.empty() ? "" : ", ") + t;
    ui::kr_pop_m(app, "Not written: an amount too wide for sub_amt or bal_os (9 places) in " + list);
  }
  std::vector<std::string> fields;
  std::string line;
  for (const table::Field& f : subscribers_layout()) {
    const std::string name = ascii_lower(f.name);
    // Wraps the field list to lines of at most 66 characters; the 2 counts the comma and blank
    // that follow each name.
    if (line.size() + name.size() + 2 > 66) {
      fields.push_back(line);
      line.clear();
    }
    line += name + ", ";
  }
  // Takes the last comma and blank off. The loop always adds a name after clearing the line, so
  // there are at least two characters to remove.
  fields.push_back(line.substr(0, line.size() - 2));
  write_files(app, work,
              {kSubscribersFile, "Three files written suitable for Web transaction lists...", fields, "",
               kSubscribersDescription});
}

// Needs neither TRANs nor notes: every live member is written, whatever is owed. The rows carry no
// account or card details, so the files are opened without the owner-only wrapper.
void kr_k2w2(ui::App& app) {
  working_box(app, "Write Krev2Web \"email 123\" file");
  names::NameTables names_ = names::load_name_tables(app.home);
  const fs::path work = app.cwd / (std::string(kEmailListFile) + "w.dbf");
  ui::kr_fdel(app, std::string(kEmailListFile) + "w");
  table::DbfFile::create(work, email_list_layout());
  {
    table::Table out(work, true, "Wk~");
    app.tables.select(1);
    table::Table* ex = app.tables.current();
    long progress = 0;
    if (ex) {
      for (ex->go_top(); !ex->eof(); ex->skip()) {
        ui::kr_pcnt1(app, progress, 14, 28);
        const names::NaRecord rec = names::read_na(*ex);
        if (!live(rec)) continue;
        const auto [first, last] = web_names(names_, rec);
        const Row member{{"unq_id", Value(rec.unq_id)}, {"mcode", Value(rec.mcode)},
                         {"ccode", Value(rec.ccode)},   {"pcode", Value(rec.pcode)},
                         {"f_name", Value(first)},      {"l_name", Value(last)},
                         {"elist1", Value(list_member(rec.flags, '1'))},
                         {"elist2", Value(list_member(rec.flags, '2'))},
                         {"elist3", Value(list_member(rec.flags, '3'))}};
        for (const std::string& c : rec.comm) {
          // Every e-mail line gets its own row, where the subscribers file takes only the first. A
          // live member has an E among the communications, and the letter itself is cut off before
          // the address is stored.
          if (c.empty() || c[0] != 'E') continue;
          Row row = member;
          row.emplace_back("email", Value(rtrim(c.substr(1))));
          out.append(row);
        }
      }
      ex->go_top();
    }
  }
  write_files(app, work,
              {kEmailListFile, "Three files written suitable for Web email 123 lists ...",
               {"unq_id, mcode, ccode, pcode, email, f_name, l_name,", "elist1, elist2, elist3, bounce_ymd"}, "",
               kEmailListDescription});
}

}  // namespace krev::reports
