/*
 * Puts a record's repeated fields in a settled order, working on blank-padded text of fixed width,
 * so an emptied line is blanks of full width. The functions that take a source or mode word load
 * lines from the record or the variables, pass them to the sorting or closing-up helpers and write
 * the result back. An unknown word throws before anything is written.
 */
#include "names/comm_lines.h"

#include <algorithm>
#include <stdexcept>

#include "names/text.h"

namespace krev::names {

// Letters are matched in upper case only, so 'a' gets 6 like any unlisted letter.
int comm_class(char kind) {
  switch (kind) {
    case 'A': case 'N': case 'D': return 1;
    case 'F': return 2;
    case 'E': return 3;
    case 'P': return 4;
    case 'G': return 5;
    case 'C': return 6;
    case ' ': return 7;
    default: return 6;
  }
}

SortedComms sort_comm_lines(const CommLines& source, const CommLines& fields, BlankKind blank_kind) {
  const std::string empty(kCommWidth, ' ');
  struct Line {
    std::string text;
    int key;
  };
  std::array<Line, kCommLines> taken;
  for (int i = 0; i < kCommLines; ++i) {
    std::string line = fit(source[i], kCommWidth);
    bool blank_value = trim(std::string_view(line).substr(1)).empty();
    // This runs before the tests for empty and repeated lines, so " note" becomes "Cnote" and is
    // then dropped if an earlier line is already "Cnote".
    if (line[0] == ' ' && !blank_value && blank_kind == BlankKind::keep_as_comment) line[0] = 'C';
    if (line[0] == ' ' || blank_value) line = empty;
    // Only earlier lines are compared, so the first of two equal lines survives. The kind letter
    // counts: "A111" and "D111" both stay.
    for (int j = 0; j < i; ++j)
      if (line != empty && taken[j].text == line) line = empty;
    // The position, 1 to 7, never spills into the class digit: a fax in seventh place gets 27, an
    // e-mail in first place 31.
    taken[i] = {line, comm_class(line[0]) * 10 + i + 1};
  }
  std::stable_sort(taken.begin(), taken.end(), [](const Line& a, const Line& b) { return a.key < b.key; });
  SortedComms out;
  for (int i = 0; i < kCommLines; ++i) {
    out.lines[i] = taken[i].text;
    // The comparison is exact, so a field not padded to full width counts as changed.
    if (fields[i] != out.lines[i]) out.changed = true;
    out.comms += out.lines[i][0];
  }
  return out;
}

bool kr_sort1(NaRecord& rec, Vars& vars, std::string_view source, BlankKind blank_kind) {
  std::string s = lower(trim(source));
  CommLines from;
  if (s == "comm") {
    from = rec.comm;
  } else if (s == "mcomm") {
    for (int i = 0; i < kCommLines; ++i) from[i] = vars.text("mcomm" + std::to_string(i + 1));
  } else {
    throw std::invalid_argument("kr_sort1: unknown source " + std::string(source));
  }
  SortedComms sorted = sort_comm_lines(from, rec.comm, blank_kind);
  rec.comm = sorted.lines;
  rec.comms = sorted.comms;
  vars.set("mcomms", Value(sorted.comms));
  return sorted.changed;
}

void close_up_lines(std::array<std::string*, 5> lines) {
  int filled = 0;
  for (int place = 0; place < 5; ++place) {
    if (trim(*lines[place]).empty()) continue;
    // Without this test a line already in place would be copied onto itself and then blanked.
    if (filled < place) {
      *lines[filled] = *lines[place];
      *lines[place] = std::string(lines[place]->size(), ' ');
    }
    ++filled;
  }
}

void close_up_aliases(std::string_view mcode, std::string& a1, std::string& a2, std::string& a3) {
  auto five = [](std::string_view s) { return fit(s, 6).substr(0, 5); };
  auto clear = [](std::string& s) { s = std::string(s.size(), ' '); };
  auto blank = [](const std::string& s) { return trim(s).empty(); };
  if (five(a1) == five(mcode)) clear(a1);
  if (five(a2) == five(mcode) || five(a2) == five(a1)) clear(a2);
  // Aliases cleared above are blank by now, but whatever they matched is still compared here.
  if (five(a3) == five(mcode) || five(a3) == five(a1) || five(a3) == five(a2)) clear(a3);
  if (blank(a1)) {
    if (!blank(a2)) {
      a1 = a2;
      clear(a2);
    } else if (!blank(a3)) {
      a1 = a3;
      clear(a3);
    }
  }
  // Also completes the case where a2 has just moved into a1: blank, A, B ends as A, B, blank.
  if (blank(a2) && !blank(a3)) {
    a2 = a3;
    clear(a3);
  }
}

void kr_shfl1(std::string_view mode, Vars& vars, NaRecord* rec) {
  std::string m = upper(trim(mode));
  if (m == "N&A MEM") {
    const char* names[5] = {"mname", "maddr1", "maddr2", "maddr3", "maddr4"};
    std::array<std::string, 5> v;
    for (int i = 0; i < 5; ++i) v[i] = fit(vars.text(names[i]), 30);
    close_up_lines({&v[0], &v[1], &v[2], &v[3], &v[4]});
    for (int i = 0; i < 5; ++i) vars.set(names[i], Value(v[i]));
  } else if (m == "N&A FILE") {
    if (!rec) throw std::invalid_argument("kr_shfl1: N&A FILE needs a record");
    close_up_lines(rec->name_block());
  } else if (m == "ALIAS") {
    std::string a1 = fit(vars.text("malias1"), 6), a2 = fit(vars.text("malias2"), 6),
                a3 = fit(vars.text("malias3"), 6);
    close_up_aliases(vars.text("mmcode"), a1, a2, a3);
    vars.set("malias1", Value(a1));
    vars.set("malias2", Value(a2));
    vars.set("malias3", Value(a3));
  } else {
    throw std::invalid_argument("kr_shfl1: unknown mode " + std::string(mode));
  }
}

}  // namespace krev::names
