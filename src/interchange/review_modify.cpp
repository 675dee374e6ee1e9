/*
 * Lets the user edit a copy of our N&A record on a form and puts it back once the record checks
 * pass. review_modify splits every communication line into a kind letter and its text, checks both
 * as the fields are left, joins them again after the read and hands the copy to modify_checks.
 * That answers error words and corrects the copy on the way, so a retry starts from the corrected
 * values. With no words left, save_modified tidies the copy, writes it into our record and dates
 * it if something changed. Leaving by Esc, or by X at the error message, discards the copy.
 */
#include "interchange/review_modify.h"

#include <functional>

#include "interchange/kr_nai_3_normalise.h"
#include "names/comm_lines.h"
#include "names/flags.h"
#include "names/na_table.h"
#include "names/phone_formats.h"
#include "platform/keycodes/key_codes.h"
#include "platform/value/text.h"
#include "platform/value/vars.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/fields.h"
#include "ui/menu.h"

namespace krev::interchange {

using names::NaRecord;

namespace {

// The member-code characters of Mod: first a letter, a digit, "-" or "."; the others also "&",
// "'" or a blank, with no blank inside the code once trailing blanks are dropped.
bool mod_code_ok(const std::string& code) {
  // Trailing blanks are field padding and are dropped first, so a code that is blank throughout
  // ends up empty and is refused.
  const std::string t = rtrim(code);
  if (t.empty()) return false;
  for (size_t i = 0; i < t.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(t[i]);
    // The test for c < 128 keeps accented letters of the upper half out, whatever is_letter says
    // of them. "&" and "'" pass from the second character on: "O'BRI1" is good, "'OBRI1" is not.
    const bool ok = (c < 128 && (is_letter(c) || is_digit(c))) || c == '-' || c == '.' ||
                    (i > 0 && (c == '&' || c == '\''));
    if (!ok) return false;
  }
  return true;
}

// Drops leading blanks, cuts each run of blanks to one and trims the end: "  2   Main St" becomes
// "2 Main St".
std::string squeeze(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  return rtrim(out);
}

// Blanks at either end do not count, as both sides are trimmed before the search.
bool inner_blank(const std::string& s) { return trim(s).find(' ') != std::string::npos; }

// The kinds whose text has to start with a digit or "(" and is laid out by kr_comm1.
bool phone_kind(char k) { return k == 'A' || k == 'N' || k == 'D' || k == 'F'; }

}  // namespace

// P is also in the general list, so the person test has to come before it. A blank letter passes,
// since an unused line has none.
std::string kind_refusal(char kind, const std::string& per_ent) {
  if (kind == 'P' && per_ent == "P") return "P lines only allowed in ENTITIES";
  if (kind == ' ' || std::string("ANDFEPGC").find(kind) != std::string::npos) return "";
  return "Must be ANDFEPG or C";
}

// Words are added in the order of the tests and a failed test does not stop the later ones, so one
// pass reports them together. Corrections are made even when words are answered.
std::string modify_checks(NaRecord& e, const NaRecord& ours, const std::string& their_code, bool country_known,
                          const std::function<bool(const std::string&)>& code_held) {
  std::string w;
  auto word = [&](const std::string& s) { w += s + ", "; };
  if (!country_known) word("ccode");
  if (!is_blank(e.pcode) && (e.pcode[0] == ' ' || e.pcode.find('"') != std::string::npos)) word("pcode");
  if (e.aok != "D" && e.aok != "Y" && e.aok != "N") word("aok");
  // The fallback has to come before the code is tested, or a blank code would be refused as
  // "mcode".
  if (is_blank(e.mcode)) e.set("mcode", their_code);
  if (!mod_code_ok(e.mcode)) {
    // A changed code is refused while the member has statistics in one of the stat fields or
    // notes, or when another record holds the code. An unchanged code skips these tests.
    word("mcode");
  } else if (e.mcode != ours.mcode) {
    for (const std::string* s : {&ours.stat_a, &ours.stat_b, &ours.stat_f, &ours.stat_l, &ours.stat_m, &ours.stat_n,
                                 &ours.stat_p, &ours.stat_r, &ours.stat_s})
      if (!is_blank(*s)) {
        word("TRANs");
        break;
      }
    // A blank notes field counts as having notes here, since just "N" passes.
    if (fit(ours.notes, 1) != "N") word("notes");
    if (code_held(e.mcode)) word("duplicate");
  }
  const std::string* al[] = {&e.alias1, &e.alias2, &e.alias3};
  for (int i = 0; i < 3; ++i)
    if (!is_blank(*al[i]) && !mod_code_ok(*al[i])) word("alias" + std::to_string(i + 1));
  std::string* lines[] = {&e.addr1, &e.addr2, &e.addr3, &e.addr4};
  for (int i = 0; i < 4; ++i) {
    // The earlier of two equal lines is blanked and the later one stays. The comparison uses the
    // text as typed, so it has to be done before the squeezing below.
    bool repeat = !is_blank(*lines[i]) && *lines[i] == e.name;
    for (int j = i + 1; j < 4 && !repeat; ++j) repeat = !is_blank(*lines[i]) && *lines[i] == *lines[j];
    if (repeat) *lines[i] = fit("", 30);
  }
  std::string* block[] = {&e.name, &e.addr1, &e.addr2, &e.addr3, &e.addr4};
  const std::string pc = trim(e.pcode);
  for (int i = 0; i < 5; ++i) {
    *block[i] = fit(squeeze(*block[i]), 30);
    // Measures the line as it reads with the postcode in place of "@" and without "^". A line of
    // 28 characters with one "@" and postcode 2000 comes to 27 + 4 = 31, over the limit of 30.
    std::string shown;
    for (char c : *block[i]) {
      if (c == '@') shown += pc;
      else if (c != '^') shown += c;
    }
    if (trim(shown).size() > 30) word("long @line");
  }
  // The first line that is not blank stands as the name, so it may hold neither "@" nor "^". A
  // block that is blank throughout gets the same word.
  const std::string* first = nullptr;
  for (const std::string* b : block)
    if (!is_blank(*b)) {
      first = b;
      break;
    }
  if (!first || first->find('@') != std::string::npos || first->find('^') != std::string::npos) word("name");
  // Counts over the four address lines together: a postcode needs exactly one "@", and without a
  // postcode there may be none.
  int ats = 0;
  for (int i = 0; i < 4; ++i)
    for (char c : *lines[i]) ats += c == '@';
  if (!pc.empty() && ats == 0) word("no @");
  else if ((ats > 0 && pc.empty()) || ats > 1) word("too many @s");
  for (int i = 0; i < 4; ++i) {
    // A caret is good just once and as the first character of its line; one bad line is enough for
    // the word.
    const size_t at = lines[i]->find('^');
    if (at != std::string::npos && (at != 0 || lines[i]->find('^', 1) != std::string::npos)) {
      word("bad ^");
      break;
    }
  }
  bool quote = false;
  for (const std::string* b : block) quote = quote || b->find('"') != std::string::npos;
  for (const std::string& l : e.comm) quote = quote || l.find('"') != std::string::npos;
  quote = quote || e.cen.find('"') != std::string::npos || e.flags.find('"') != std::string::npos;
  if (quote) word("punct");
  if (inner_blank(e.pdiv) || e.pdiv.find('"') != std::string::npos) word("pdiv");
  int g_lines = 0;
  for (int i = 0; i < names::kCommLines; ++i) {
    const std::string& l = e.comm[static_cast<size_t>(i)];
    if (is_blank(l)) continue;
    const char k = l[0];
    // The second character decides whether the text suits its kind: E, P, G and C need something
    // there, a phone kind needs a digit or "(", and P or G must not start that way. "A02 9999"
    // passes, "Aabc" does not.
    const char second = l.size() > 1 ? l[1] : ' ';
    const bool digitish = is_digit(static_cast<unsigned char>(second)) || second == '(';
    bool ok = (std::string("EPGC").find(k) != std::string::npos && second != ' ') || (phone_kind(k) && digitish);
    if ((k == 'P' || k == 'G') && digitish) ok = false;
    if (!ok) word("comm" + std::to_string(i + 1));
    if (k == 'G') ++g_lines;
  }
  if (g_lines > 1) word(">1 G:line");
  if (!is_blank(e.cen) && (inner_blank(e.cen) || e.cen.find(':') != std::string::npos)) word("cen");
  e.set("flags", ltrim(e.flags));
  return w;
}

std::string modify_error_message(const std::string& words) {
  std::string list = words;
  // The closing ", " becomes a full stop, so "aok, pcode, " reads "aok, pcode.". The limit of 50
  // below counts that stop.
  if (list.size() >= 2 && list.compare(list.size() - 2, 2, ", ") == 0) list = list.substr(0, list.size() - 2) + ".";
  if (list.size() > 50) list = " too many to detail.";
  return "*Errors: " + list + "   ~Retry   e^Xit";
}

// The edit comes by value, so the tidying here does not reach the caller's copy.
bool save_modified(NaRecord& ours, NaRecord e, const std::string& yymd) {
  Vars v;
  v.set("mmcode", e.mcode);
  v.set("malias1", e.alias1);
  v.set("malias2", e.alias2);
  v.set("malias3", e.alias3);
  // kr_shfl1 works on named variables, hence the copying into V before the call and back after it.
  names::kr_shfl1("ALIAS", v);
  e.set("alias1", v.text("malias1"));
  e.set("alias2", v.text("malias2"));
  e.set("alias3", v.text("malias3"));
  names::close_up_lines(e.name_block());
  // Both sides are put in capitals, so a change of case alone is written but does not count as a
  // change.
  auto key = [](const NaRecord& r) {
    return upper(r.ccode + r.pcode + r.mcode + r.alias1 + r.alias2 + r.alias3 + r.pdiv + r.aok + rtrim(r.name) +
                 rtrim(r.addr1) + rtrim(r.addr2) + rtrim(r.addr3) + rtrim(r.addr4));
  };
  // Has to be worked out before the loop below overwrites our record, or both keys would be equal.
  bool changed = key(e) != key(ours);
  for (const char* f : {"ccode", "pcode", "mcode", "alias1", "alias2", "alias3", "pdiv", "aok", "name", "addr1",
                        "addr2", "addr3", "addr4"})
    ours.set(f, e.field(f));
  for (int i = 0; i < names::kCommLines; ++i) v.set("mcomm" + std::to_string(i + 1), e.comm[static_cast<size_t>(i)]);
  if (names::kr_sort1(ours, v, "mcomm")) changed = true;
  // The flags are normalised together with the centre code and compared in that form, before
  // either is stored.
  const std::string flags = fit(names::krevfl05(e.flags, e.cen), 30);
  if (fit(e.cen, 3) != ours.cen || flags != ours.flags) changed = true;
  ours.set("cen", e.cen);
  ours.set("flags", flags);
  if (changed) ours.set("hit_yymd", yymd);
  return changed;
}

void review_modify(ui::App& app, NaRecord& ours, const NaRecord& theirs, const NaSet& set, const std::string& yymd) {
  // The copy and the split lines live outside the loop, so that a retry keeps what was typed.
  NaRecord e = ours;
  std::array<std::string, names::kCommLines> kinds, texts;
  for (int i = 0; i < names::kCommLines; ++i) {
    // The lines must hold at least one character: substr from position 1 throws on an empty
    // string.
    kinds[static_cast<size_t>(i)] = e.comm[static_cast<size_t>(i)].substr(0, 1);
    texts[static_cast<size_t>(i)] = e.comm[static_cast<size_t>(i)].substr(1, 49);
  }
  const int c = 15;
  for (;;) {
    ui::kr_clrto(app, 24, 0, 24, 79);
    app.scr.say(24, 1, "Modifying", ui::colours::hdg(app));
    ui::Form f(app);
    auto err = [&](const std::string& text) {
      ui::kr_clrto(app, 24, 0, 24, 79);
      app.scr.say(24, 1, text, ui::colours::fls(app));
    };
    f.text(3, c, e.ccode, 2).capitals();
    f.text(4, c, e.pcode, 8).capitals();
    f.text(5, c, e.aok, 1).capitals();
    f.text(6, c + 7, e.alias1, 6).capitals();
    f.text(6, c + 14, e.alias2, 6).capitals();
    f.text(6, c + 21, e.alias3, 6).capitals();
    f.text(7, c, e.name, 30).first_capital();
    f.text(8, c, e.addr1, 30);
    f.text(9, c, e.addr2, 30);
    f.text(10, c, e.addr3, 30);
    f.text(11, c, e.addr4, 30);
    f.text(12, c, e.pdiv, 4).capitals();
    for (int i = 0; i < names::kCommLines; ++i) {
      std::string& kind = kinds[static_cast<size_t>(i)];
      std::string& text = texts[static_cast<size_t>(i)];
      // The checks keep references to the kind and text entries, which stay valid because both
      // arrays outlive the form.
      f.text(13 + i, c, kind, 1).capitals().check([&app, &kind, &ours, err]() -> ui::Verdict {
        if (ui::check_exempt(app)) return true;
        const std::string why = kind_refusal(fit(kind, 1)[0], fit(ours.per_ent, 1));
        if (why.empty()) return true;
        err(why);
        return ui::kr_pg(app, false);
      });
      f.text(13 + i, c + 1, text, 49).picture("@S29").check([&app, &kind, &text, &e, err]() -> ui::Verdict {
        if (ui::check_exempt(app)) return true;
        text = fit(ltrim(text), 49);
        const char k = fit(kind, 1)[0];
        const bool digitish = !is_blank(text) && (is_digit(static_cast<unsigned char>(text[0])) || text[0] == '(');
        // These texts pass as they stand. Phone kinds go on to the layout, which uses the country
        // code as edited on this form; what is left, such as an E line without "@", moves back by
        // one field.
        if (is_blank(text) || ((k == 'P' || k == 'G') && !digitish) || (k == 'E' && text.find('@') != std::string::npos) ||
            k == 'C')
          return true;
        if (phone_kind(k)) {
          const std::string laid = names::kr_comm1(app, e.ccode, rtrim(text));
          if (!is_blank(laid)) {
            text = fit(laid, 49);
            return true;
          }
          err("Either modify/delete/<Esc> or <F2> to review Phone/Fax formats");
          return ui::kr_pg(app, false);
        }
        return ui::Verdict::move(-1);
      });
    }
    f.text(20, c, e.cen, 3).capitals();
    f.text(21, c, e.flags, 30).capitals();
    if (ui::kr_read(app, f) == ui::ReadEnd::escape) return;
    for (int i = 0; i < names::kCommLines; ++i) {
      const std::string& t = texts[static_cast<size_t>(i)];
      // A blank text takes its kind letter with it, so a letter typed alone leaves a blank line.
      e.comm[static_cast<size_t>(i)] = fit((is_blank(t) ? std::string(" ") : fit(kinds[static_cast<size_t>(i)], 1)) + t, 50);
    }
    const bool known = names::find_country(app, e.ccode).has_value();
    const std::string words = modify_checks(e, ours, theirs.mcode, known, [&](const std::string& code) {
      // Our own record is told apart by its address, so OURS has to be the element of the table
      // and not a copy.
      const long held = set.holding(code);
      return held >= 0 && &set.recs[static_cast<size_t>(held)] != &ours;
    });
    if (words.empty()) {
      save_modified(ours, e, yymd);
      return;
    }
    ui::krevmsg(app, modify_error_message(words));
    if (app.vars.text("m_opt") == "X" || app.kb.last_key() == keys::kEsc) return;
    // WORDS is not empty here and ends in ", ", so taking off two characters cannot underflow.
    std::string list = words.substr(0, words.size() - 2);
    ui::kr_clrto(app, 24, 0, 24, 79);
    app.scr.say(24, 1, "Retrying:" + list.substr(0, 68), ui::colours::fls(app));
  }
}

}  // namespace krev::interchange
