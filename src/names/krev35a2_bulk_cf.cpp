/*
 * Changes the centre code and the flags of many records in one visit. The user types a condition,
 * which is tested, kept in a memory file and used to pick records; BulkScreen then walks these and
 * applies what stands in four boxes, one record at a time or through to the end. The vet_
 * functions judge the boxes while they are filled in. The cf_ functions compute the new texts
 * without touching the table, and must run in the order centre, removal, addition, storing, since
 * each needs the result before it.
 */
#include "names/krev35a2_bulk_cf.h"

#include <optional>

#include "names/flags.h"
#include "names/krev35a_option_c.h"
#include "names/na_table.h"
#include "platform/expr/expr.h"
#include "platform/keys/keys.h"
#include "platform/settings/mem_file.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "query/condition.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/error_handler.h"
#include "ui/fields.h"
#include "ui/menu.h"
#include "ui/scopes.h"

namespace krev::names {

using table::Table;

namespace {

bool allowed_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '!' || c == '?' || c == ' ';
}

// Every character allowed and no blank before the last one.
bool plain_code(const std::string& box) {
  // Blanks at the end are padding of the box. "A  " and an empty box pass; " A" and "A B" fail.
  const std::string b = rtrim(box);
  for (char c : b)
    if (!allowed_char(c) || c == ' ') return false;
  return true;
}

bool is_capital(char c) { return c >= 'A' && c <= 'Z'; }

// A FLAGS box: a plain code, "*X", "*XY" (two different letters), "**" or "**X".
bool flags_box_ok(const std::string& box) {
  // A lone "*" fails, as do "*AA" and "***". The boxes that accept "***" therefore test for it
  // before they come here.
  const std::string b = rtrim(box);
  if (b.empty() || b[0] != '*') return plain_code(b);
  if (b.size() >= 2 && b[1] == '*') return b.size() == 2 || (b.size() == 3 && is_capital(b[2]));
  if (b.size() == 2) return is_capital(b[1]);
  return b.size() == 3 && is_capital(b[1]) && is_capital(b[2]) && b[1] != b[2];
}

bool filled(const std::string& box) { return !is_blank(box); }
// Two empty boxes count as different, otherwise a form with neither filled in could not pass.
bool differ(const std::string& a, const std::string& b) {
  return (!filled(a) && !filled(b)) || rtrim(a) != rtrim(b);
}

// Takes the code CODE out of TEXT: the code and the colon after it go from between two colons.
void take_code(std::string& text, const std::string& code) {
  // An empty code would search for "::", which is no code.
  if (code.empty()) return;
  // The colons on both sides make it match whole codes: A is not found in ":AB:". From ":A:B:" the
  // two characters "A:" go, leaving ":B:"; from ":A:" a single colon is left, which
  // cf_flags_removed clears.
  const size_t p = text.find(":" + code + ":");
  if (p != std::string::npos) text.erase(p + 1, code.size() + 1);
}

std::string text_of(const Table& t, const char* field) {
  Value v = t.get(field);
  return v.is_text() ? v.text() : std::string();
}

}  // namespace

// Decides whether the walk offers to accept the change or to just do it.
bool CfBoxes::any() const { return filled(old_cen) || filled(new_cen) || filled(old_flag) || filled(new_flag); }

bool vet_ocen(const CfBoxes& b) {
  // The star is not an allowed character, so "***", which clears whatever centre is there, has to
  // be let through before plain_code sees it.
  if (rtrim(b.old_cen) == "***") return true;
  return plain_code(b.old_cen) && !(filled(b.old_cen) && filled(b.new_cen));
}

bool vet_ncen(const CfBoxes& b) {
  // A code to be set as centre cannot be set as flag too, so the two "on" boxes must differ.
  return plain_code(b.new_cen) && !(filled(b.old_cen) && filled(b.new_cen)) && differ(b.new_cen, b.new_flag);
}

bool vet_oflags(const CfBoxes& b) {
  const bool shape = rtrim(b.old_flag) == "***" || flags_box_ok(b.old_flag);
  // Taking off and putting on the same flag is refused. The pair of "on" boxes is looked at again
  // because the flag box may be filled in after the centre box.
  return shape && differ(b.old_flag, b.new_flag) && differ(b.new_cen, b.new_flag);
}

bool vet_nflags(const CfBoxes& b) {
  // Three stars mean every flag, which makes sense for taking off but not for putting on.
  const bool shape = rtrim(b.new_flag) != "***" && flags_box_ok(b.new_flag);
  return shape && differ(b.old_flag, b.new_flag) && differ(b.new_cen, b.new_flag);
}

std::string cf_new_centre(const CfBoxes& b, const std::string& cen) {
  std::string out = rtrim(cen);
  const std::string off = rtrim(b.old_cen);
  // With "A" in the off box, centre A becomes empty and centre B stays B. A code in the on box
  // then replaces either.
  if (off == "***" || off == out) out.clear();
  if (filled(b.new_cen)) out = rtrim(b.new_cen);
  return out;
}

std::string cf_flags_removed(const CfBoxes& b, const std::string& flags, const std::string& new_cen) {
  std::string text = rtrim(flags);
  const std::string off = rtrim(b.old_flag);
  if (off == "***") {
    text.clear();
  } else if (!off.empty() && off[0] == '*') {
    // The letters behind ":*" form one group, taken out singly. In ":A:*XY:" the group is "XY:";
    // the box "*X" leaves ":A:*Y:".
    const size_t star = text.find(":*");
    if (star != std::string::npos && off.size() >= 2) {
      std::string group = text.substr(star + 2);
      // For "*X" both characters are the same X, and the second search normally finds nothing
      // more. For "*XY" they are the two letters.
      for (char c : {off[1], off.back()}) {
        const size_t p = group.find(c);
        if (p != std::string::npos) group.erase(p, 1);
      }
      // Without letters the star goes as well: ":A:*XY:" less "*XY" is cut after the colon before
      // the star and gives ":A:".
      if (group.empty() || group == ":") text = text.substr(0, star + 1);
      else text = text.substr(0, star + 2) + group;
    }
  } else {
    take_code(text, off);
  }
  // A code does not stand as centre and flag at once. With centre B to be set, flags ":B:" shrink
  // to ":" and then to nothing.
  take_code(text, rtrim(new_cen));
  if (rtrim(b.old_cen) != "***") take_code(text, rtrim(b.old_cen));
  // A single colon encloses no code and is stored as no flags.
  if (text.size() <= 1) text.clear();
  return text;
}

std::string cf_flag_added(const CfBoxes& b, const std::string& text, const std::string& new_cen) {
  const std::string on = rtrim(b.new_flag);
  // Nothing to add, or the code is already the record's centre.
  if (on.empty() || on == rtrim(new_cen)) return text;
  if (text.find(":" + on + ":") != std::string::npos) return text;
  if (on[0] == '*' && on.size() >= 2 && on[1] != '*') {
    const size_t star = text.find(":*");
    if (star != std::string::npos) {
      const std::string group = text.substr(star + 2);
      bool all = true;
      // The star group may hold the letters in another order: "*XY" is already there in ":*YX:",
      // though the search for the whole code missed it.
      for (size_t i = 1; i < on.size(); ++i) all = all && group.find(on[i]) != std::string::npos;
      if (all) return text;
    }
  }
  // The text keeps a colon at both ends: an empty text and A give ":A:", and ":A:" and B give
  // ":A:B:". A new star group is put at the end even beside an older one, as in ":*X:*Y:", and
  // goes to krevfl05 in that form.
  return (text.empty() ? std::string(":") : text) + on + ":";
}

bool cf_flags_fit(const std::string& text) {
  return text.empty() || (text.size() <= 30 && text.front() == ':' && text.back() == ':');
}

std::string cf_flags_stored(const std::string& removed, const std::string& new_text, const std::string& new_cen) {
  // Nothing was added or edited, so the text is only padded. Otherwise krevfl05 makes the stored
  // form.
  if (new_text == removed) return pad_right(removed, kFlagsWidth);
  return krevfl05(new_text, new_cen);
}

namespace {

// The selected table as the condition test walks it.
class TableTrial : public query::TrialTable {
 public:
  // Keeps a reference to the live table. Moves made by the condition test are moves of that table,
  // so nobody may count on its position afterwards; the walk starts from the top for that reason.
  explicit TableTrial(Table& t) : t_(t) {}
  const expr::Env& record() const override { return t_; }
  void go_top() override { t_.go_top(); }
  void skip() override { t_.skip(); }
  bool eof() const override { return t_.eof(); }

 private:
  Table& t_;
};

// Holds the state of one visit: the condition, the boxes, which keep their contents from record to
// record and from walk to walk, and whether a record was changed. The app and the table are
// references and must outlive it.
class BulkScreen {
 public:
  BulkScreen(ui::App& app, Table& t) : app_(app), t_(t) {}

  void run() {
    load_condition();
    // The maintainer's look at the condition as rewritten: F5, once per visit.
    ui::BindingsScope bindings(app_);
    if (ui::maintainer_mode(app_)) {
      app_.kb.bind(keys::kF5, [this] {
        if (f5_used_) return;
        // Set before the window opens, so F5 pressed again while it waits for a key does not open
        // a second one.
        f5_used_ = true;
        show_rewritten();
      });
    }
    draw_frame();
    for (;;) {
      // Drawn again on each pass, because the walk shows its records over the rows of the help.
      draw_condition();
      draw_help();
      ui::krevmsg(app_, "^Mod-content   ^Continue   e~Xit");
      const std::string a = app_.vars.text("m_opt");
      if (a == "M") modify_condition();
      else if (a == "C") walk_from_start();
      else break;
    }
    // Just a visit that changed a record of the main file has copies to bring up to date.
    if (touched_ && trim(app_.vars.text("m_file", kNaFile)) == kNaFile) refresh_tran_copies(app_);
  }

 private:
  std::filesystem::path mem_path() const { return app_.cwd / kCfMemFile; }

  void save_condition() {
    Vars v;
    v.set("minc", Value(minc_));
    mem_save(mem_path(), v, "minc");
  }

  void load_condition() {
    if (!std::filesystem::exists(mem_path())) {
      minc_ = std::string(180, ' ');
      save_condition();
    } else {
      Vars v;
      mem_restore(mem_path(), v);
      minc_ = v.text("minc");
    }
    // Three screen lines of 60. The substr calls at 60 and 120 rely on this length, whatever the
    // memory file held.
    minc_ = pad_right(minc_, 180).substr(0, 180);
  }

  // The condition rewritten, or nullopt when it does not test as empty or logical.
  std::optional<std::string> tested_condition() {
    // Emptied first, so that a word about dates found below comes from this rewriting and not from
    // an earlier one.
    app_.vars.set("errs", std::string());
    const std::string fixed = query::krevprs1(app_, trim(minc_));
    const bool dates_fault = app_.vars.text("errs").find("dates") != std::string::npos;
    app_.vars.release("errs");
    if (dates_fault) return std::nullopt;
    // Empty is a valid result and selects every real record; it must not be confused with nullopt,
    // which means the condition is wrong.
    if (is_blank(fixed)) return std::string();
    TableTrial trial(t_);
    const char type = query::krevtst2(app_, fixed, trial);
    if (type != 'E' && type != 'L') return std::nullopt;
    return fixed;
  }

  void show_rewritten() {
    // 225 is three rows of 75, so the three cuts below stay inside the text.
    const std::string fixed = pad_right(query::krevprs1(app_, minc_), 225);
    const int w = app_.scr.open_window(screen::WindowSpec::at(6, 1, 11, 78)
                                           .with_border(screen::Border::double_)
                                           .with_title(" DMY-things transformed into YYMD-things ")
                                           .with_attr(ui::colours::hdg(app_)));
    for (int i = 0; i < 3; ++i) app_.scr.say(i + 1, 1, fixed.substr(static_cast<size_t>(i) * 75, 75), ui::colours::hdg(app_));
    ui::kr_ink(app_, "", "0");
    app_.scr.close_window(w);
  }

  void draw_frame() {
    ui::kr_clear(app_);
    ui::kr_stit(app_, 0, "Cen-&-Flags - delete/add");
    app_.scr.say(2, 1, trim(app_.vars.text("m_file", kNaFile)), ui::colours::inv(app_));
    app_.scr.say(2, 9, "is current file -" + form_999999(static_cast<long>(app_.vars.number("last_rec"))) + " records.",
                 ui::colours::nor(app_));
    app_.scr.say(4, 0, " content       ", ui::colours::nor(app_));
  }

  void draw_condition() {
    for (int i = 0; i < 3; ++i)
      app_.scr.say(4 + i, 15, minc_.substr(static_cast<size_t>(i) * 60, 60), ui::colours::fld(app_));
  }

  void draw_help() {
    const screen::Attr hdg = ui::colours::hdg(app_);
    ui::kr_clrto(app_, 8, 0, 23, 79);
    const std::string rule(78, '\xC4');
    app_.scr.say(8, 1, rule, hdg);
    app_.scr.say(9, 1, " Define the content of the current file that you wish to alter, using ! left() ", hdg);
    app_.scr.say(10, 1, " upper() subs() FIELDs < = > == # $ () + and or numbers [strings] [dates] etc. ", hdg);
    app_.scr.say(11, 1, rule, hdg);
    static const char* sizes[] = {
        " FIELDs   2 ccode    6 alias1-3   30 addr1-4     3 cen    2 stat_   7 hit_dmy  ",
        " size &   8 pcode    1 aok         4 pdiv       30 flags    A B F              ",
        " name     3 state   30 name       50 comm1-7     1 notes    L M N              ",
        "          6 mcode                  7 comms       5 unq_id   P R S              ",
    };
    for (int i = 0; i < 4; ++i) app_.scr.say(13 + i, 1, sizes[i], hdg);
    ui::kr_box(app_, 13, 58, 16, 58);
    ui::kr_box(app_, 13, 78, 16, 78);
    app_.scr.say(17, 1, rule, hdg);
  }

  void modify_condition() {
    for (;;) {
      std::string l1 = minc_.substr(0, 60), l2 = minc_.substr(60, 60), l3 = minc_.substr(120, 60);
      // F2 in the condition: the F2 pop-up with the calendar and the calculator.
      ui::BindingsScope f2(app_);
      app_.kb.bind(keys::kF2, [this] {
        if (ui::f2::popup_allowed(app_)) ui::f2::popup(app_);
        else ui::ring_bell(app_);
      });
      ui::Form f(app_);
      f.text(4, 15, l1, 60).name("minc");
      f.text(5, 15, l2, 60).name("minc");
      f.text(6, 15, l3, 60).name("minc");
      if (ui::kr_read(app_, f) == ui::ReadEnd::escape) {
        // Reads back the last condition that passed, since minc_ may hold a wrong one from the
        // round before.
        load_condition();
        return;
      }
      const std::string typed = pad_right(l1, 60) + pad_right(l2, 60) + pad_right(l3, 60);
      // Each line is padded to 60 before joining, so words keep their columns. Leading blanks go,
      // which moves the whole text to the left, and the padding makes up the 180 again.
      minc_ = pad_right(ltrim(typed), 180).substr(0, 180);
      draw_condition();
      // The file is written after the test alone, so it keeps the last good condition while a
      // wrong one is being corrected.
      if (tested_condition()) {
        save_condition();
        return;
      }
      ui::krevmsg(app_, "*Content wrong,   ~Retry   e^Xit");
      if (app_.vars.text("m_opt") != "R") {
        load_condition();
        return;
      }
    }
  }

  bool satisfies(const std::optional<expr::Expr>& cond) {
    // Deleted records and those without a real status are passed over even when the condition is
    // empty.
    if (!is_real_status(text_of(t_, "aok")) || t_.deleted()) return false;
    if (!cond) return true;
    // A condition that fails on one record's values counts as not met there, and the walk goes on.
    try {
      return cond->test(t_);
    } catch (const std::exception&) {
      return false;
    }
  }

  void walk_from_start() {
    const std::optional<std::string> fixed = tested_condition();
    if (!fixed) {
      ui::krevmsg(app_, "*Content wrong.  Any ^k^e^y");
      return;
    }
    std::optional<expr::Expr> cond;
    if (!fixed->empty()) cond = expr::Expr::compile(*fixed);
    const int order = t_.order();
    // The count needs no sequence, so it runs without an index; the former order is put back for
    // the walk.
    t_.set_order(0);
    long rec_cnt = 0;
    for (t_.go_top(); !t_.eof(); t_.skip())
      if (satisfies(cond)) ++rec_cnt;
    t_.set_order(order);
    if (rec_cnt == 0) {
      ui::krevmsg(app_, "*No records selected.  Any ^k^e^y");
      return;
    }
    long counter = 0;
    bool just_do = false;
    bool started = false;
    // Starting with a step down makes the first pass find the first record, by the same path as
    // later steps.
    char step = ui::glyph::kDown;
    for (;;) {
      if (step == ui::glyph::kDown) {
        // With a condition, the last match ends the walk without reading the rest of the table.
        // rec_cnt was counted before any change.
        if (cond && counter >= rec_cnt) break;
        if (!started) t_.go_top();
        else t_.skip();
        started = true;
        while (!t_.eof() && !satisfies(cond)) t_.skip();
        if (t_.eof()) break;
        ++counter;
      } else if (step == ui::glyph::kUp) {
        const long here = t_.recno();
        t_.skip(-1);
        while (!t_.bof() && !satisfies(cond)) t_.skip(-1);
        if (t_.bof()) {
          // Up is offered from the second record on, but changes made on the way can leave no
          // earlier record that still meets the condition. The walk then ends on the record it
          // came from.
          if (here > 0) t_.go_to(static_cast<uint32_t>(here));
          break;
        }
        --counter;
      }
      show_record(counter, rec_cnt);
      // After D no key is read: a record is changed, shown with its new values and left for the
      // next, until the walk runs out.
      if (just_do) {
        if (!apply_change()) break;
        show_record(counter, rec_cnt);
        step = ui::glyph::kDown;
        continue;
      }
      // The arrows as hot keys; X is the default, so Enter and Esc end the walk.
      std::string line = "<\x19\x18>";
      line += boxes_.any() ? "   <A>ccept   <M>od-off-on   <D>on't ask,just do   e<X>it" : "   <M>od-off-on   e<X>it";
      ui::kr_mnu(app_, 24, 0, "", "", line, 79);
      // Has to offer the same letters as the menu line above: A and D need something in the boxes.
      std::string keyset = boxes_.any() ? "AMDX" : "MX";
      keyset += static_cast<char>(keys::kDown);
      if (counter > 1) keyset += static_cast<char>(keys::kUp);
      const std::string a = ui::kr_ink(app_, keyset, "0");
      const char k = a.empty() ? 'X' : a[0];
      if (k == 'X' || k == static_cast<char>(keys::kEsc) || k == static_cast<char>(keys::kEnter)) break;
      // Zero keeps the walk on this record, so after M or A it is drawn again with the new boxes
      // or values, and the menu is chosen afresh.
      step = 0;
      if (k == static_cast<char>(keys::kDown)) step = ui::glyph::kDown;
      else if (k == static_cast<char>(keys::kUp)) step = ui::glyph::kUp;
      else if (k == 'M') read_boxes();
      else if (k == 'A') {
        if (!apply_change()) break;
      } else if (k == 'D') {
        just_do = true;
        if (!apply_change()) break;
        step = ui::glyph::kDown;
      }
    }
  }

  // Shows the current record with the boxes.
  void show_record(long counter, long rec_cnt) {
    const screen::Attr nor = ui::colours::nor(app_), hdg = ui::colours::hdg(app_);
    ui::kr_clrto(app_, 8, 0, 23, 79);
    const std::string rule(80, '\xC4');
    app_.scr.say(8, 0, rule, hdg);
    app_.scr.say(9, 1, "N&A record   " + form_999999(counter) + "  of  " + std::to_string(rec_cnt), nor);
    const NaRecord rec = read_na(t_);
    if (rec.aok == "N" || rec.aok == "D") app_.scr.say(10, 1, "*", ui::colours::fls(app_));
    app_.scr.say(10, 2, rtrim(rec.name), nor);
    int row = 11;
    const std::string pcode = rtrim(rec.pcode);
    for (const std::string* line : {&rec.addr1, &rec.addr2, &rec.addr3, &rec.addr4}) {
      // Empty lines are skipped, so the address closes up. At most four lines and the country fill
      // rows 11 to 15, just above the headings on row 16.
      if (is_blank(*line)) continue;
      std::string l;
      for (char c : *line) {
        if (c == '^') continue;
        if (c == '@') l += pcode;
        else l += c;
      }
      app_.scr.say(row++, 2, trim(l), nor);
    }
    if (const auto country = find_country(app_, rec.ccode)) app_.scr.say(row, 2, trim(country->first), nor);
    app_.scr.say(16, 50, "off", hdg);
    app_.scr.say(16, 56, "on", hdg);
    app_.scr.say(17, 2, fit(rec.cen, 3), ui::colours::fld(app_));
    app_.scr.say(17, 6, "<" + std::string(31, '\xC4') + " CEN " + std::string(4, '\xC4') + ">", hdg);
    app_.scr.say(19, 2, fit(rec.flags, 30), ui::colours::fld(app_));
    app_.scr.say(19, 33, "<" + std::string(3, '\xC4') + " FLAGS " + std::string(3, '\xC4') + ">", hdg);
    ui::Form f(app_);
    // The same binding serves for showing and for reading, so places and checks cannot drift
    // apart.
    bind_boxes(f);
    f.show();
    app_.scr.say(21, 0, rule, hdg);
  }

  void bind_boxes(ui::Form& f) {
    f.text(17, 50, boxes_.old_cen, 3).name("old_cen").capitals().check([this] { return check(vet_ocen(boxes_)); });
    f.text(17, 56, boxes_.new_cen, 3).name("new_cen").capitals().check([this] { return check(vet_ncen(boxes_)); });
    f.text(19, 50, boxes_.old_flag, 3).name("old_flag").capitals().check([this] { return check(vet_oflags(boxes_)); });
    f.text(19, 56, boxes_.new_flag, 3).name("new_flag").capitals().check([this] { return check(vet_nflags(boxes_)); });
  }

  ui::Verdict check(bool ok) {
    // An exempt moment passes without a bell even when the box is wrong.
    if (ui::check_exempt(app_) || ok) return true;
    ui::ring_bell(app_);
    return false;
  }

  void read_boxes() {
    ui::krevmsg(app_, "Fill in `0 or `1 CEN boxes and/or `0, `1 or `2 FLAGS boxes");
    ui::Form f(app_);
    bind_boxes(f);
    ui::kr_read(app_, f);
    for (std::string* b : {&boxes_.old_cen, &boxes_.new_cen, &boxes_.old_flag, &boxes_.new_flag})
      *b = pad_right(*b, 3).substr(0, 3);
  }

  // The change on the current record; false when the user gave up (never: Esc in the fit keeps
  // the flags), kept for the walk's flow.
  bool apply_change() {
    const std::string cen = text_of(t_, "cen"), flags = text_of(t_, "flags");
    // Comes first because both flag steps need the resulting centre, which is the record's own
    // when the boxes leave it alone.
    const std::string new_cen = cf_new_centre(boxes_, cen);
    const std::string removed = cf_flags_removed(boxes_, flags, new_cen);
    std::string text = cf_flag_added(boxes_, removed, new_cen);
    // Repeats until the text fits or is emptied; an emptied one clears the flags.
    while (!text.empty() && !cf_flags_fit(text)) {
      ui::ring_bell(app_);
      // Four characters wider than the field of 30, so that the user sees what has to go.
      std::string edit = pad_right(text, 34).substr(0, 34);
      app_.scr.say(20, 12, "<" + std::string(10, '\xC4') + " edit to fit" + std::string(10, '\xC4') + ">",
                   ui::colours::inv(app_));
      ui::Form f(app_);
      f.text(19, 2, edit, 34).name("flags").capitals();
      const ui::ReadEnd end = ui::kr_read(app_, f);
      ui::kr_clrto(app_, 20, 0, 20, 79);
      if (end == ui::ReadEnd::escape) {
        // Esc gives up the flags alone: the old text is taken back, while a change of the centre
        // is still written below.
        text = rtrim(flags);
        break;
      }
      text = trim(edit);
    }
    const std::string stored = cf_flags_stored(removed, text, new_cen);
    std::vector<std::pair<std::string, Value>> values;
    // Both sides are compared at full field width, since the table returns padded text. A field
    // that stays the same is not written, and a record without a difference leaves touched_ as it
    // was.
    if (pad_right(new_cen, 3) != cen) values.push_back({"cen", Value(new_cen)});
    if (pad_right(stored, kFlagsWidth) != flags) values.push_back({"flags", Value(stored)});
    if (!values.empty()) {
      t_.replace(values);
      touched_ = true;
    }
    return true;
  }

  ui::App& app_;
  Table& t_;
  std::string minc_;
  CfBoxes boxes_{"   ", "   ", "   ", "   "};
  bool touched_ = false;
  bool f5_used_ = false;
};

}  // namespace

// Does nothing when no table has the alias Nxi. The first index, if there is one, sets the
// sequence of the walk, and the flush follows once the visit has made its last change.
void krev35a2(ui::App& app) {
  ui::ModuleScope scope(app, "krev35a2");
  Table* t = app.tables.find("Nxi");
  if (!t) return;
  if (t->index_count() > 0) t->set_order(1);
  BulkScreen(app, *t).run();
  t->flush();
}

}  // namespace krev::names
