/*
 * Lists one member's payment lines in a chosen order and adds up the amounts of those the user
 * tags. krev81a reads the order key, has member_lines copy the live lines out of Pa, sorts the
 * copies with show_all_order and hands them to ShowAllList. Its loop redraws the rows and footer,
 * asks for a key, then tags or moves, until X. Since the list works on copies, the position of Pa
 * does not matter while it is open.
 */
#include "transactions/show_all.h"

#include <algorithm>
#include <tuple>

#include "platform/keys/keys.h"
#include "platform/table/table.h"
#include "platform/value/date_forms.h"
#include "platform/value/text.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/menu.h"
#include "ui/tables.h"

namespace krev::transactions {

using table::Table;

namespace {

// The list fills screen rows 4 to 19. draw_frame draws its rules on rows 3 and 20 with fixed
// numbers, so both places must change together.
constexpr int kTopRow = 4, kRows = 16;

// A field that does not hold text reads as "", so callers need no type check.
std::string text_of(const Table& t, const std::string& field) {
  Value v = t.get(field);
  return v.is_text() ? v.text() : std::string();
}

// A field of a line for ordering: texts as stored.
std::string part(const PaLine& l, char f) {
  // Both sides of a comparison are fitted to the same width, so a short text and its padded form
  // count as equal.
  switch (f) {
    case 'c': return fit(l.cat, 1);
    case 'y': return fit(l.yymd, 8);
    case 'e': return fit(l.eff, 1);
    case 'i': return fit(l.ind, 1);
    case 's': return fit(l.sub, 5);
    case 'v': return fit(l.via, 6);
    default: return "";
  }
}

// The fields of each order, "a" standing for the amount.
const char* fields_of(char key) {
  // Letters are compared from left to right, a later one only when those before it tie. V leaves
  // out cat, eff and sub, so lines that differ only there keep the order they arrived in.
  switch (key) {
    case 'A': return "aceyis";
    case 'C': return "cyeisa";
    case 'D': return "yceisa";
    case 'E': return "eiacys";
    case 'I': return "icyesa";
    case 'S': return "scyeia";
    case 'V': return "vyia";
    default: return "";
  }
}

}  // namespace

// This is also the test for a valid key: krev81a returns when the text is empty. A key with a
// heading but no entry in fields_of would show its lines unsorted.
std::string show_all_heading(char key) {
  switch (key) {
    case 'A': return "str(amt,12,2) + cat + dmy + eff + ind + sub";
    case 'C': return "cat + dmy + eff + ind + sub + str(amt,12,2)";
    case 'D': return "dmy + cat + eff + ind + sub + str(amt,12,2)";
    case 'E': return "eff + ind + str(amt,12,2) + cat + dmy + sub";
    case 'I': return "ind + cat + dmy + eff + sub + str(amt,12,2)";
    case 'S': return "sub + cat + dmy + eff + ind + str(amt,12,2)";
    case 'V': return "via + dmy + ind + str(amt,12,2)";
    default: return "";
  }
}

void show_all_order(std::vector<PaLine>& lines, char key) {
  const std::string fields = fields_of(key);
  // The first differing field decides. Under E, two lines with eff R and ind C tie on both, and
  // the amount then puts -3000 cents before -300. Full ties must give false, as the sort needs a
  // strict ordering.
  std::stable_sort(lines.begin(), lines.end(), [&](const PaLine& a, const PaLine& b) {
    for (char f : fields) {
      if (f == 'a') {
        if (a.amt != b.amt) return a.amt < b.amt;
        continue;
      }
      const std::string pa = part(a, f), pb = part(b, f);
      if (pa != pb) return pa < pb;
    }
    return false;
  });
}

// The widths must agree with the column headings in draw_frame: sub starts at column 46, and its 5
// characters plus two blanks put via at 53. N counts from 1.
std::string show_all_row(const std::string& m_cats, const Vars& vars, const PaLine& l, int n,
                         int total, bool tagged) {
  // An empty category becomes a blank rather than the null character that cat[0] would give.
  const char cat = l.cat.empty() ? ' ' : l.cat[0];
  return std::string(tagged ? " T " : "   ") + category_name(m_cats, cat) + " " +
         fit(kr_dmmmy(vars, Value(l.yymd)), 7) + amount_picture(l.amt, "99,999,999.99") + "  " +
         fit(l.eff, 1) + "   " + fit(l.ind, 1) + "  " + fit(l.sub, 5) + "  " + fit(l.via, 6) +
         pad_left(std::to_string(n), 6) + " of " + std::to_string(total);
}

namespace {

// Needs at least one line, because the footer and the tagging index the highlighted line without a
// check. Between keys, 0 <= top_ <= hl_ < number of lines, and hl_ is at most 15 below top_; move
// keeps this true.
class ShowAllList {
 public:
  ShowAllList(TranScreen& s, std::vector<PaLine> lines, char key)
      : s_(s), app_(s.app), lines_(std::move(lines)), tags_(lines_.size(), false), key_(key) {}

  void run() {
    const int n = static_cast<int>(lines_.size());
    // The window opens on the last 16 lines with the bar on its top row: 22 lines give top_ = 6,
    // so the first row shown is number 7. With 16 lines or fewer it opens at the first.
    top_ = std::max(0, n - kRows);
    hl_ = top_;
    draw_frame();
    for (;;) {
      draw_rows();
      draw_footer();
      ui::krevmsg(app_, menu());
      const std::string opt = app_.vars.text("m_opt");
      const char k = opt.empty() ? 'X' : opt[0];
      if (k == 'X') break;
      if (k == 'T') {
        // The tag is flipped first, so the sign follows its new state. Untagging a refund of -300
        // cents subtracts -300 and so raises the total.
        tags_[static_cast<size_t>(hl_)] = !tags_[static_cast<size_t>(hl_)];
        total_ += tags_[static_cast<size_t>(hl_)] ? lines_[static_cast<size_t>(hl_)].amt
                                                  : -lines_[static_cast<size_t>(hl_)].amt;
        continue;
      }
      move(k);
    }
    ui::kr_clear(app_);
  }

 private:
  // The mark before an item is "|" instead of "^" when that move would change nothing: down on the
  // last line, up on the first, or Bar-to-top when the bar is already there.
  std::string menu() const {
    const int n = static_cast<int>(lines_.size());
    const bool first = hl_ <= 0, last = hl_ >= n - 1, on_top = hl_ == top_;
    std::string m;
    m += last ? "|" : "^";
    m += ui::glyph::kDown;
    m += "pg";
    m += first ? "|" : "^";
    m += ui::glyph::kUp;
    m += "  ";
    m += on_top ? "|" : "^";
    m += "Bar-to-top  ^Tag  e~Xit";
    return m;
  }

  void move(char k) {
    const int n = static_cast<int>(lines_.size());
    const int row = hl_ - top_;
    switch (k) {
      case ui::glyph::kUp:
        if (hl_ > 0) {
          --hl_;
          if (row == 0) top_ = hl_;
        }
        break;
      case ui::glyph::kDown:
        if (hl_ < n - 1) {
          ++hl_;
          if (row >= kRows - 1) top_ = hl_ - (kRows - 1);
        }
        break;
      case 'B': top_ = hl_; break;
      // The first press takes the bar to the top of the window; from there the next goes back 15
      // lines, so one line stays in view.
      case ui::glyph::kPgUp:
        if (hl_ > 0) {
          if (row > 0) hl_ = top_;
          else hl_ = top_ = std::max(0, top_ - (kRows - 1));
        }
        break;
      // The mirror of page up. With 22 lines and the bar at index 0, the first press moves it to
      // index 15; the second sets top_ to 15 and stops the bar at index 21.
      case ui::glyph::kPgDn:
        if (hl_ < n - 1) {
          if (row < kRows - 1) {
            hl_ = std::min(n - 1, top_ + kRows - 1);
          } else {
            top_ = top_ + kRows - 1;
            hl_ = std::min(n - 1, top_ + kRows - 1);
          }
        }
        break;
      default: ui::ring_bell(app_); break;
    }
  }

  void draw_frame() {
    const screen::Attr h = ui::colours::hdg(app_);
    ui::kr_clear(app_);
    app_.scr.say(0, 0, "P&Rs SEQUENCED ON " + show_all_heading(key_), h);
    app_.scr.say(2, 3, "cat", h);
    app_.scr.say(2, 17, "dmy", h);
    app_.scr.say(2, 34, "amt", h);
    app_.scr.say(2, 38, "eff", h);
    app_.scr.say(2, 42, "ind", h);
    app_.scr.say(2, 46, "sub", h);
    app_.scr.say(2, 53, "via", h);
    app_.scr.say(2, 61, "P&R #", h);
    ui::kr_box(app_, 3, 0, 3, 79);
    ui::kr_box(app_, 20, 0, 20, 79);
    ui::kr_box(app_, 22, 0, 22, 79);
    app_.scr.say(21, 2, "Tagged Total", h);
    std::string name;
    // A result of 0 means no N&A record was found, and the name stays blank. Otherwise Na is left
    // on the member's record.
    if (const long at = s_.find_na(s_.mcode()); at != 0) {
      s_.na->go_to(static_cast<uint32_t>(at));
      name = trim(text_of(*s_.na, "name"));
    }
    app_.scr.say(21, 40, fit(name, 38), ui::colours::nor(app_));
  }

  void draw_rows() {
    const screen::Attr h = ui::colours::hdg(app_), inv = ui::colours::inv(app_),
                       warn = ui::colours::fls(app_);
    const std::string cats = app_.vars.text("m_cats");
    const int n = static_cast<int>(lines_.size());
    // A window near the end may fill fewer than 16 rows: with 22 lines and top_ = 15, only 7 are
    // drawn, and the old text below them must go.
    app_.scr.clear_rect(kTopRow, 0, kTopRow + kRows - 1, 79, ui::colours::nor(app_));
    for (int i = top_; i < n && i < top_ + kRows; ++i) {
      const int row = kTopRow + i - top_;
      const bool tagged = tags_[static_cast<size_t>(i)];
      const std::string t = show_all_row(cats, app_.vars, lines_[static_cast<size_t>(i)], i + 1, n, tagged);
      app_.scr.say(row, 0, t, i == hl_ ? inv : h);
      // Drawn after the whole row, so that the mark keeps its own colour even on the highlighted
      // line.
      if (tagged) app_.scr.say(row, 0, " T ", warn);
    }
  }

  void draw_footer() {
    app_.scr.say(21, 18, amount_picture(total_, "9999,999,999.99"), ui::colours::nor(app_));
    app_.scr.clear_rect(1, 0, 1, 79, ui::colours::nor(app_));
    const PaLine& l = lines_[static_cast<size_t>(hl_)];
    const std::string description = centre_description(l);
    const std::string legend = legend_text(l, description);
    // The legend is right-aligned to column 58 with a description and 53 without. A legend of 20
    // characters and no description starts at column 34; one too long for the space starts at
    // column 0.
    const int end = description.empty() ? 53 : 58;
    app_.scr.say(1, std::max(0, end - static_cast<int>(legend.size()) + 1), legend,
                 ui::colours::nor(app_));
  }

  // The centre or flag that a payment's text names, from the centre-and-flag table.
  std::string centre_description(const PaLine& l) {
    const std::string code = text_centre_code(l.sub);
    if (trim(code).empty() || l.eff == "/") return "";
    // Opening Cf changes the selected area, so the old one is remembered and selected again below,
    // after a failure too.
    const int area = app_.tables.selected();
    std::string out;
    try {
      Table* cf = app_.tables.find("Cf");
      if (!cf) {
        app_.tables.select(0);
        cf = &ui::open_direct(app_, "krevcf index krevcf alias Cf", false);
      }
      if (cf->seek(Value(code))) out = trim(text_of(*cf, "cf_ln1"));
    } catch (const std::exception&) {
      // A failed open or lookup costs only the description; the legend is still drawn.
      out.clear();
    }
    app_.tables.select(area);
    return out;
  }

  TranScreen& s_;
  ui::App& app_;
  std::vector<PaLine> lines_;
  std::vector<bool> tags_;
  char key_;
  int top_ = 0, hl_ = 0;
  Cents total_ = 0;
};

// The member's live lines of every category, the payer equal to the member blanked.
std::vector<PaLine> member_lines(TranScreen& s) {
  std::vector<PaLine> out;
  Table& pa = *s.pa;
  const long at = pa.recno();
  const std::string code = fit(s.mcode(), 6);
  // The scan relies on order 1 keeping a member's lines together. The key starts with the code, so
  // seeking the code alone finds the first line of whichever category comes first.
  pa.set_order(1);
  if (pa.seek(Value(code))) {
    for (; !pa.eof() && text_of(pa, "mcode") == code; pa.skip(1)) {
      if (pa.deleted()) continue;
      PaLine l;
      l.mcode = code;
      l.cat = text_of(pa, "cat");
      l.yymd = text_of(pa, "yymd");
      l.eff = text_of(pa, "eff");
      l.ind = text_of(pa, "ind");
      l.sub = text_of(pa, "sub");
      // Six blanks sort ahead of letters and digits, so the member's own lines lead in the V
      // order.
      l.via = fit(text_of(pa, "via"), 6) == code ? std::string(6, ' ') : text_of(pa, "via");
      try {
        l.amt = field_cents(pa, "amt");
      } catch (const table::TableError&) {
        // An amount that cannot be read is listed as zero instead of ending the whole list.
        l.amt = 0;
      }
      l.recno = pa.recno();
      out.push_back(std::move(l));
    }
  }
  pa.go_to(static_cast<uint32_t>(at));
  return out;
}

}  // namespace

void krev81a(TranScreen& s) {
  ui::App& app = s.app;
  ui::krevmsg(app, "Show-all P&Rs by  ^Amount  ^Category  ^Date  ^Eff  ^Ind  ^Sub  ^Via  e~Xit");
  const std::string opt = app.vars.text("m_opt");
  const char k = opt.empty() ? 'X' : opt[0];
  if (show_all_heading(k).empty()) return;
  std::vector<PaLine> lines = member_lines(s);
  if (lines.empty()) {
    ui::ring_bell(app);
    return;
  }
  show_all_order(lines, k);
  // Read before the list runs and handed to the redraw afterwards, so the P&R panel gets the
  // highlight that was set on entry.
  const long hl = static_cast<long>(app.vars.number("m_hl_parec"));
  ShowAllList(s, std::move(lines), k).run();
  s.draw(TranScreen::Focus::pa, hl);
}

}  // namespace krev::transactions
