#include "names/greeting.h"

#include <vector>

#include "names/text.h"

namespace krev::names {

namespace {

bool in_capitals(const std::string& w);

// Appends word W (tag TAG) as a greeting writes it: surnames, and titles typed in capitals, in
// proper case; a comma stuck to the word before.
void append_word(std::string& g, const std::string& w, char tag) {
  if (tag == ',') {
    if (!g.empty() && g.back() == ' ') g.pop_back();
    g += ", ";
    return;
  }
  g += (tag == 'K' || (tag == 'P' && in_capitals(w)) ? proper(w) : w) + " ";
}

// A word of two letters or more typed all in capitals ("MRS", "DR"): a title so typed is
// written as titles are ("Mrs", "Dr").
bool in_capitals(const std::string& w) {
  int letters = 0;
  for (char ch : w) {
    const auto c = static_cast<unsigned char>(ch);
    if (!is_letter(c)) continue;
    if (to_upper(c) != c) return false;
    ++letters;
  }
  return letters >= 2;
}

// "Sir" and "Dame": knights and dames are greeted by title and first given name.
bool knighthood(const std::string& w) {
  const std::string l = lower(w);
  return l == "sir" || l == "dame";
}

// Joins each "Sir" or "Dame" with the given name after it into one given name ("Sir Robert"),
// so that the patterns greet by it: a word, or in a name typed all in capitals a capital word
// that another follows. Other titles stay, to be greeted with the surname.
void join_knighthoods(std::string& tags, std::vector<std::string>& w) {
  for (size_t i = 0; i + 1 < tags.size(); ++i) {
    if (tags[i] != 'P' || !knighthood(w[i])) continue;
    const char next = tags[i + 1];
    if (next != 'W' && !(next == 'K' && i + 2 < tags.size() && tags[i + 2] == 'K')) continue;
    w[i] = proper(w[i]) + " " + (next == 'K' ? proper(w[i + 1]) : w[i + 1]);
    w.erase(w.begin() + static_cast<long>(i) + 1);
    tags.replace(i, 2, 1, 'W');
  }
}

// Applies pattern row ROW to the first tags.size() words of WORDS from FIRST, appending to G.
void apply(NameTables& t, int row, const std::vector<std::string>& words, size_t first,
           const std::string& tags, std::string& g) {
  for (char c : rtrim(t.patterns.row(row).patt)) {
    if (c == 'M') {
      g += "Messrs ";
    } else if (c == 'S') {
      g += "Mr/s ";
    } else if (c >= '1' && c <= '9') {
      size_t d = static_cast<size_t>(c - '0');
      if (d > tags.size()) break;
      append_word(g, words[first + d - 1], tags[d - 1]);
    }
  }
  t.patterns.count_use(row);
}

// One merge rule at its leftmost place; false when none fits.
bool merge(std::string& tags, std::vector<std::string>& w) {
  auto join = [&](const char* pair, char tag) {
    size_t i = tags.find(pair);
    if (i == std::string::npos) return false;
    w[i] += " " + w[i + 1];
    w.erase(w.begin() + static_cast<long>(i) + 1);
    tags.replace(i, 2, 1, tag);
    return true;
  };
  auto drop = [&](const char* shape, size_t at) {
    size_t i = tags.find(shape);
    if (i == std::string::npos) return false;
    w.erase(w.begin() + static_cast<long>(i + at));
    tags.erase(i + at, 1);
    return true;
  };
  if (join("II", 'I') || join("JJ", 'J') || join("KK", 'K') || join("WW", 'W')) return true;
  if (drop("IW", 0) || drop("WI", 1) || drop("KI", 1)) return true;
  if (ends_with(tags, "SS")) {
    w.erase(w.begin() + static_cast<long>(tags.size()) - 1);
    tags.pop_back();
    return true;
  }
  return drop("SSJ", 1);
}

}  // namespace

std::string kr_grt4(NameTables& t, std::string_view name, std::string_view addr1,
                    std::string_view mcode, std::string_view per_ent, std::string* glast) {
  Tagging tg = kr_grt3(t.noise, name, addr1, mcode, per_ent);
  if (glast) *glast = tg.glast;
  std::vector<std::string> w = tg.words;
  std::string tags = tg.tags.substr(2);
  std::string g;

  if (tg.tags[0] == 'E') {
    g = "Friends at ";
    for (const auto& word : w) append_word(g, word, word == "," ? ',' : 'W');
    int row = t.patterns.find_exact("E/");
    if (row >= 0) t.patterns.count_use(row);
    return rtrim(g);
  }

  w.resize(std::max(w.size(), tags.size()));
  join_knighthoods(tags, w);
  int row = t.patterns.find("P/" + tags);
  while (row < 0 && merge(tags, w)) row = t.patterns.find("P/" + tags);

  if (row >= 0) {
    apply(t, row, w, 0, tags, g);
  } else if (tags.find_first_of("JS") == std::string::npos) {
    g = "odd <" + tags + ">";
  } else {
    // By segments: the tags cut at every joiner.
    size_t first = 0;  // the segment's first word
    size_t at = 0;     // its first tag
    for (;;) {
      size_t j = tags.find('J', at);
      std::string seg = tags.substr(at, j == std::string::npos ? std::string::npos : j - at);
      int r = t.patterns.find("P/" + seg);
      while (r < 0 && ends_with(seg, "S")) {
        seg.pop_back();
        r = t.patterns.find("P/" + seg);
      }
      if (r >= 0) {
        apply(t, r, w, first, seg, g);
      } else {
        g = ltrim(g + " odd <" + seg + "> ");
      }
      if (j == std::string::npos) break;
      g += w[first + (j - at)] + " ";
      first += j - at + 1;
      at = j + 1;
    }
  }
  return rtrim(g);
}

std::string kr_grt1(NameTables& t, const NaRecord& rec, std::optional<std::string> per_ent,
                    std::string* glast) {
  NaRecord r = rec.fitted();
  size_t gpos = r.comms.find('G');
  if (gpos != std::string::npos && gpos < r.comm.size())
    return "Dear " + rtrim(r.comm[gpos].substr(1));

  std::string text;
  if (r.comms.find('P') != std::string::npos) {
    std::vector<std::string> greetings;
    for (const auto& line : r.comm)
      if (line[0] == 'P') greetings.push_back(kr_grt4(t, line.substr(1), "", "", "P", glast));
    size_t n = greetings.size();
    for (size_t i = 0; i < n; ++i) text += greetings[i] + (i + 2 < n ? ", " : " & ");
  }
  if (text.empty()) {
    std::string pe = per_ent ? trim(*per_ent) : trim(r.per_ent);
    if (pe != "P" && pe != "E") pe.clear();
    text = kr_grt4(t, r.name, r.addr1, r.mcode, pe, glast);
  }
  size_t amp = text.rfind('&');
  if (amp != std::string::npos && amp + 2 >= text.size()) text.resize(amp);
  return "Dear " + text;
}

std::string kr_grt6(NameTables& t, NaRecord& rec, std::string* glast) {
  for (const auto& line : rec.comm)
    if (!line.empty() && line[0] == 'P') rec.per_ent = "E";
  std::string salutation = kr_grt1(t, rec, std::nullopt, glast);
  if (rec.per_ent != "P" && rec.per_ent != "E")
    rec.per_ent = starts_with(salutation, "Dear Friends at ") ? "E" : "P";
  return salutation.find("odd <") != std::string::npos ? "greeting, " : "";
}

}  // namespace krev::names
