/*
 * Applies the website's list memberships line by line: kr_w5_a cuts the text into lines and
 * columns, and apply_line finds the member, checks the values, edits and saves. The edits pass
 * through app.vars, where buffer_from_table puts the record and na_save picks it up, so a line
 * must be finished before the next one begins. Lines are applied in file order, and run.emails is
 * updated after each save so that it keeps step with the table. Refused lines join run.lines too,
 * with the reason in their errors column.
 */
#include "interchange/web_format5.h"

#include <algorithm>

#include "interchange/web_review_tools.h"
#include "names/flags.h"
#include "names/na_record.h"
#include "names/na_save.h"
#include "names/na_table.h"
#include "platform/os/files.h"
#include "platform/table/table.h"
#include "platform/value/date.h"
#include "platform/value/text.h"
#include "ui/tables.h"

namespace krev::interchange {

namespace fs = std::filesystem;

// One pass with a single in-quotes state. The result starts with one empty field, so an empty line
// gives one field and a trailing comma gives a last empty one. A quote opens quoting in mid-field
// too: ab"c,d" is the one field abc,d. An unclosed quote takes the rest of the line, commas
// included.
std::vector<std::string> csv_fields(std::string_view line) {
  std::vector<std::string> out(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // Steps over the second quote of the pair, which would otherwise be read as the closing one.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') { out.back() += '"'; ++i; }
      else if (c == '"') quoted = false;
      else out.back() += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

std::string list_flags(const std::string& flags, const std::string lists[3]) {
  // The codes of the stored flags, then the list codes set or cleared.
  std::vector<std::string> codes;
  std::string code;
  // The added colon closes a last code that has none after it; the empty pieces this or a doubled
  // colon makes are dropped.
  for (char c : flags + ":") {
    if (c == ':') { if (!trim(code).empty()) codes.push_back(trim(code)); code.clear(); }
    else code += c;
  }
  // Each list code is erased and, if wanted, put back at the end, so it stands once and after the
  // other codes: ":1:2:V:" with NO, YES and empty becomes ":V:2:".
  for (int i = 0; i < 3; ++i) {
    const std::string want = upper(trim(lists[i]));
    const std::string flag(1, static_cast<char>('1' + i));
    std::erase(codes, flag);
    // The original text is searched because the code has just been erased from codes; the colons
    // keep "1" from matching inside a longer code.
    if (want == "YES" || (want != "NO" && flags.find(":" + flag + ":") != std::string::npos)) codes.push_back(flag);
  }
  std::string text = ":";
  for (const std::string& c : codes) text += c + ":";
  return text;
}

namespace {

// Whether TEXT is an existing date written yyyymmdd.
bool real_ymd_text(const std::string& text) {
  // The digit test comes before std::stoi, which would throw on letters and accept a sign or
  // leading blanks.
  if (text.size() != 8 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  return Date::valid_ymd(std::stoi(text.substr(0, 4)), std::stoi(text.substr(4, 2)), std::stoi(text.substr(6, 2)));
}

table::Table& na_table5(ui::App& app) {
  if (table::Table* t = app.tables.find("Na")) {
    app.tables.select("Na");
    return *t;
  }
  app.tables.select(0);
  return ui::open_direct(app, names::kNaOpenText, false);
}

void note(ui::App& app, const std::string& mcode, const std::string& text) {
  table::Table* nt = app.tables.find("nt");
  if (!nt) {
    app.tables.select(0);
    nt = &ui::open_direct(app, "krevnt index krevnt alias nt", false);
  }
  // The note carries the working date from app.vars, not the bounce date of the line.
  nt->append({{"mcode", Value(mcode)}, {"yymd", Value(app.vars.text("m_yymd"))},
              {"dmy", Value(app.vars.text("m_dmmy"))}, {"note", Value(text)}});
  app.tables.select("Na");
}

void apply_line(ui::App& app, WebRun& run, WebLine& l) {
  std::string mcode = upper(trim(l["mcode"]));
  // The unique id is tried only when the code is empty; a code that is given but not found refuses
  // the line even if its unique id is known.
  if (mcode.empty()) {
    auto it = run.by_unique_id.find(upper(trim(l["unq_id"])));
    if (it != run.by_unique_id.end()) mcode = it->second;
  }
  table::Table& na = na_table5(app);
  na.set_order(1);
  if (mcode.empty() || !na.seek(Value(mcode))) { l["errors"] = "No such member."; return; }
  // Taken before the save, because the old e-mail lines are needed afterwards to clear their
  // entries from run.emails.
  const names::NaRecord before = names::read_na(na);
  const std::string aok = trim(before.aok);
  if (aok != "Y" && aok != "N") { l["errors"] = "No such member."; return; }
  l["mcode"] = mcode;
  names::buffer_from_table(app, na);
  Vars& v = app.vars;
  const std::string email = clean_email(l["email"]);
  std::string errors;
  // The member's e-mail line: the one holding this e-mail, else its first.
  int at = 0, first = 0;
  // The loop runs to the end, so first is the earliest e-mail line and at is the last one holding
  // this address.
  for (int i = 1; i <= names::kCommLines; ++i) {
    const std::string t = trim(v.text("mcomm" + std::to_string(i)));
    if (t.empty() || t[0] != 'E') continue;
    if (!first) first = i;
    if (ascii_lower(t.substr(1)) == email) at = i;
  }
  const bool bounced = !trim(l["bounce_ymd"]).empty();
  std::string done;
  // A list that is neither YES, NO nor empty, or a bounce date that is not a date, is not guessed
  // at: the line is left for the user, nothing applied.
  for (const char* list : {"elist1", "elist2", "elist3"}) {
    const std::string want = upper(trim(l[list]));
    if (!want.empty() && want != "YES" && want != "NO") errors = kr_errst(errors, list);
  }
  if (bounced && !real_ymd_text(trim(l["bounce_ymd"]))) errors = kr_errst(errors, "bounce_ymd");
  if (!errors.empty()) {
    l["errors"] = errors;
    return;
  }
  // An e-mail line holds the kind letter and at most 49 characters; a longer address would be
  // stored cut, so it is refused like a malformed one.
  if (!email.empty() && (!email_form_ok(email) || email.size() + 1 > static_cast<size_t>(names::kCommWidth))) {
    errors = kr_errst(errors, "email");
  } else if (bounced) {
    // A bounce clears only the line holding that very address. If the member has another one by
    // now, it stays, and the lists are still applied.
    if (at) {
      v.set("mcomm" + std::to_string(at), "");
      done = "OK. Bounced.";
    } else {
      done = "OK. No such email to bounce.";
    }
  } else if (!email.empty() && !at) {
    // The first e-mail line is overwritten; a member without one gets the first blank line. With
    // neither, the whole line is refused, lists included.
    int target = first;
    if (!target)
      for (int i = 1; i <= names::kCommLines && !target; ++i)
        if (trim(v.text("mcomm" + std::to_string(i))).empty()) target = i;
    if (!target) {
      errors = kr_errst(errors, "no free line");
    } else {
      const std::string old = trim(v.text("mcomm" + std::to_string(target)));
      if (!old.empty()) l["old_email"] = old.substr(1);
      v.set("mcomm" + std::to_string(target), "E" + email);
      done = "OK. Email changed.";
    }
  }
  if (!errors.empty()) { l["errors"] = errors; return; }
  const std::string lists[3] = {l["elist1"], l["elist2"], l["elist3"]};
  // The run's mark is added as one more code. Both sides bring a colon, so krevfl05 gets text such
  // as ":1:3::SUB1:".
  v.set("mflags", names::krevfl05(list_flags(trim(v.text("mflags")), lists) + ":" + run.mark + ":",
                                  trim(v.text("mcen"))));
  v.set("op1", "M");
  names::na_save(app);
  na.set_order(1);
  if (na.seek(Value(mcode))) {
    const names::NaRecord after = names::read_na(na);
    for (int i = 0; i < names::kCommLines; ++i) {
      const std::string b = trim(before.comm[static_cast<size_t>(i)]), a = trim(after.comm[static_cast<size_t>(i)]);
      // Remove comes before add, so an unchanged address ends up present. The line number is i +
      // 1, to match the mcomm numbering from 1.
      if (!b.empty() && b[0] == 'E') run.emails.remove(b.substr(1), mcode, i + 1);
      if (!a.empty() && a[0] == 'E') run.emails.add(a.substr(1), mcode, i + 1);
    }
  }
  if (bounced && at) note(app, mcode, "BOUNCED: " + email);
  l["errors"] = done.empty() ? "OK. Lists set." : done;
}

}  // namespace

void kr_w5_a(ui::App& app, WebRun& run) {
  const auto file = os::find_nocase(app.cwd, "KR_W2K2.CSV");
  const std::string text = file ? os::read_file(*file) : std::string();
  static const char* const cols[] = {"unq_id", "mcode", "ccode", "pcode", "email", "fname",
                                     "lname", "elist1", "elist2", "elist3", "bounce_ymd"};
  size_t at = 0;
  while (at < text.size()) {
    // In a CR LF pair the CR ends the line and the LF leaves an empty one, skipped below. A quoted
    // value therefore cannot run over a line end.
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    const std::string line = kr_trans(text.substr(at, end - at));
    at = end + 1;
    if (line.empty()) continue;
    const std::vector<std::string> f = csv_fields(line);
    WebLine l;
    for (size_t i = 0; i < 11; ++i) l[cols[i]] = i < f.size() ? trim(f[i]) : "";
    if (ascii_lower(l["unq_id"]) == "unq_id") continue;  // a heading line
    // A line cut short, or with values beyond the eleven columns (an unquoted comma shifts
    // every value after it), is not applied: its values may stand in the wrong columns.
    size_t used = f.size();
    while (used > 11 && trim(f[used - 1]).empty()) --used;
    // Only empty values beyond the eleventh are discounted, so a short line keeps its own count
    // and is reported with it.
    if (used != 11) {
      l["errors"] = "Line has " + std::to_string(used) + " columns, not 11.";
      run.lines.push_back(l);
      continue;
    }
    apply_line(app, run, l);
    run.lines.push_back(l);
  }
}

}  // namespace krev::interchange
