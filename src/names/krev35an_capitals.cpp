/*
 * Walks the current file from its current record, finds a person's surname through the member code
 * and rewrites it in capitals or mixed case. The name and first address line are joined into one
 * text of 60 characters, changed there and cut apart again at 30, so a change must keep the
 * length. surname_recased decides whether and how a record changes but writes nothing; krev35an
 * asks, writes and counts.
 */
#include "names/krev35an_capitals.h"

#include "names/krev35a_option_c.h"
#include "names/na_table.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/menu.h"
#include "ui/scopes.h"

namespace krev::names {

using table::Table;

namespace {

constexpr size_t kNameWidth = 30;

bool word_mark(char c) { return c == ' ' || c == '.' || c == '\''; }

// The character before position P of the name block: the field boundary counts as a blank.
char before(const std::string& text, size_t p) { return p == kNameWidth ? ' ' : text[p - 1]; }

// Where the surname code CODE begins a word of TEXT (name and first address line), or npos. A
// match never straddles the two fields. The first occurrence that begins a word after the first
// position is taken; otherwise the first after a blank, then after a ".", then after an
// apostrophe; only when none is there, the very first position.
size_t surname_start(const std::string& text, const std::string& code) {
  std::vector<size_t> hits;
  for (size_t p = text.find(code); p != std::string::npos; p = text.find(code, p + 1)) {
    // With code SMIT a match at 28 would end at 32, partly in each field, so it is dropped.
    if (p < kNameWidth && p + code.size() > kNameWidth) continue;
    hits.push_back(p);
  }
  if (hits.empty()) return std::string::npos;
  const size_t first = hits.front();
  // A hit at 0 is not accepted yet: with THOM, "Thomas Thompson" gives hits at 0 and 7, and the
  // search by marks below picks 7.
  if (first > 0 && word_mark(before(text, first))) return first;
  for (char mark : {' ', '.', '\''})
    for (size_t p : hits)
      if (p > 0 && before(text, p) == mark) return p;
  return first == 0 ? 0 : std::string::npos;
}

}  // namespace

std::string surname_code(const std::string& mcode) {
  std::string code = mcode.substr(0, 4);
  for (char& c : code)
    if (c == '.') c = ' ';
  return trim(code);
}

std::string capitalised(const std::string& word) { return upper(word); }

std::string uncapitalised(const std::string& word) {
  std::string out;
  for (size_t i = 0; i < word.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(word[i]);
    if (i == 0) {
      out += word[i];
      continue;
    }
    const char prev = out.back();
    // In SMITH-J the J ends the word and is lowered, while in SMITH-JONES it is kept.
    const bool after_mark = (prev == ' ' || prev == '-' || prev == '\'') && i + 1 < word.size();
    // out holds the letters already lowered, so MCDONALD has become Mc when the D is reached, and
    // the D stays a capital.
    if (after_mark || !is_upper(c) || out == "Mc") out += word[i];
    else out += static_cast<char>(to_lower(c));
  }
  return out;
}

std::optional<std::pair<std::string, std::string>> surname_recased(const NaRecord& rec, bool capitalise) {
  if (!is_real_status(rec.aok) || rec.mcode.empty() || rec.mcode[0] == '.') return std::nullopt;
  const std::string name = rtrim(rec.name);
  if (name.find_first_of(" .") == std::string::npos) return std::nullopt;
  const std::string code = surname_code(rec.mcode);
  if (code.empty()) return std::nullopt;

  const std::string text = pad_right(rec.name, kNameWidth) + pad_right(rec.addr1, kNameWidth);
  // A match in the text as it stands means the code's letters are already capitals there; a match
  // only in the upper-cased text means mixed case. Both give positions in the same text.
  const size_t in_capitals = surname_start(upper(text), code);
  const size_t as_written = surname_start(text, code);
  const size_t start = as_written != std::string::npos ? as_written : in_capitals;
  if (start == std::string::npos) return std::nullopt;
  if (capitalise && as_written != std::string::npos) return std::nullopt;
  if (!capitalise && start + 1 < text.size() && is_lower(static_cast<unsigned char>(text[start + 1])))
    return std::nullopt;

  const size_t field_end = start < kNameWidth ? kNameWidth : text.size();
  // The search starts behind the code, so a blank inside the code does not end the word. For
  // SMITHS at 24 to 29 with PO BOX 12 in the address, the next blank is at 32 and the end is cut
  // back to 30.
  size_t end = text.find(' ', start + code.size());
  if (end == std::string::npos || end > field_end) end = field_end;
  if (start + code.size() > end) end = start + code.size();
  const std::string word = text.substr(start, end - start);
  const std::string recased = capitalise ? capitalised(word) : uncapitalised(word);
  if (recased == word) return std::nullopt;
  const std::string changed = text.substr(0, start) + recased + text.substr(end);
  return std::make_pair(changed.substr(0, kNameWidth), changed.substr(kNameWidth));
}

void krev35an(ui::App& app) {
  ui::ModuleScope scope(app, "krev35an");
  Table* t = app.tables.find("Nxi");
  if (!t) return;
  ui::kr_stit(app, 0, "Name - un/capitalize");
  ui::krevmsg(app, "^Capitalize surnames   ^Uncapitalize surnames   e~Xit");
  const std::string choice = app.vars.text("m_opt");
  if (choice != "C" && choice != "U") return;
  const bool capitalise = choice == "C";
  const screen::Attr nor = ui::colours::nor(app);
  bool just_do = false;
  long n = 0, changed = 0;
  for (; !t->eof(); t->skip()) {
    const NaRecord rec = read_na(*t);
    // Records passed over here are left out of the count on the screen as well.
    if (!is_real_status(rec.aok) || rec.mcode[0] == '.' ||
        rtrim(rec.name).find_first_of(" .") == std::string::npos)
      continue;
    ++n;
    show_at_record(app, 12, 20, n);
    const auto recased = surname_recased(rec, capitalise);
    if (!recased) continue;
    if (!just_do) {
      ui::kr_clrto(app, 14, 0, 18, 79);
      app.scr.say(14, 2, "  Old... " + rec.name + rec.addr1, nor);
      app.scr.say(15, 2, "  New... " + recased->first + recased->second, nor);
      app.scr.say(16, 2, "Mcode... " + rec.mcode, nor);
      ui::krevmsg(app, "^Accept   ^Skip   ^Don't ask, just do   e~Xit");
      const std::string a = app.vars.text("m_opt");
      // S goes on to the next record, A accepts this change, D accepts it and the later ones
      // unasked; anything else ends the walk and keeps the changes already made.
      if (a == "S") continue;
      if (a == "D") just_do = true;
      else if (a != "A") break;
    }
    // Both fields are written together, as the surname may lie in either; the date of last change
    // is left alone.
    t->replace({{"name", Value(recased->first)}, {"addr1", Value(recased->second)}});
    ++changed;
  }
  // Shown again so that a walk that met no candidate still shows 0.
  show_at_record(app, 12, 20, n);
  t->flush();
  ui::kr_clrto(app, 14, 0, 18, 79);
  app.scr.say(14, 2, "Surnames changed: " + std::to_string(changed), nor);
  ui::krevmsg(app, "Any ^k^e^y");
}

}  // namespace krev::names
