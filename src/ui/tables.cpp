/*
 * Opens, closes, deletes and packs tables in the app's work areas, and finds records by key. An
 * open line such as "cust index a,b alias c" is split by parse_open_text, its file names pass
 * through kr_path, and open_direct hands the result to app.tables; kr_use adds waiting and
 * retrying for a busy or missing file. Packing and searching work on the selected table and do
 * nothing when there is none. Scope guards undo what is changed for a message or an open.
 */
#include "ui/tables.h"
#include "platform/value/text.h"

#include <optional>

#include "platform/keys/keys.h"
#include "platform/os/files.h"
#include "platform/table/dbf.h"
#include "platform/table/table.h"
#include "platform/table/workareas.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/quit.h"
#include "ui/scopes.h"

namespace krev::ui {

namespace {

using table::Table;

// Splits a list separated by commas and/or blanks.
std::vector<std::string> split_list(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == ',' || c == ' ' || c == '\t') {
      // Runs of separators give no empty entries: "a, b,,c" yields a, b and c.
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// The position of WORD as a whole word (blank before and after, any case) from FROM.
size_t find_word(const std::string& text, const std::string& word, size_t from = 0) {
  const std::string l = ascii_lower(text);
  const std::string w = " " + word + " ";
  // The padding lets the word match at either end of the text. It also shifts everything by one,
  // so the blank found before the word has the same index as the word itself in the unpadded text;
  // in "cust index a" both are 5.
  size_t at = (" " + l + " ").find(w, from);
  return at;  // in the padded text, the blank before the word is at AT - 1 of TEXT + 1
}

// Only the part after the last separator counts: "data.old/cust" has no extension.
bool has_extension(const std::string& name) {
  size_t sep = name.find_last_of("\\/");
  std::string last = sep == std::string::npos ? name : name.substr(sep + 1);
  return last.find('.') != std::string::npos;
}

void show_box(App& app, const std::string& text) {
  const int width = static_cast<int>(text.size()) + 4;
  // Centred on 80 columns with a border and a blank on each side: a text of 22 makes a box 26 wide
  // from column 27 to 52, the text starting at 29. A text too long for the screen starts at column
  // 0.
  const int left = std::max(0, (80 - width) / 2);
  kr_box(app, 11, left, 13, left + width - 1, "", colours::hdg(app));
  app.scr.say(12, left + 2, text, colours::hdg(app));
}

}  // namespace

OpenText parse_open_text(const std::string& text) {
  OpenText o;
  std::string t = text;
  for (auto& c : t)
    if (c == '\t') c = ' ';
  // The alias: the text after the first " alias ", trimmed.
  const std::string l = ascii_lower(t);
  // The alias is cut off first, so the index list cannot swallow it. 7 is the length of " alias "
  // with its blanks.
  size_t a = l.find(" alias ");
  std::string head = t;
  if (a != std::string::npos) {
    o.has_alias = true;
    o.alias = trim(t.substr(a + 7));
    head = t.substr(0, a);
  }
  // The index list: after the word "index".
  size_t ix = find_word(head, "index");
  std::string table_part = head;
  if (ix != std::string::npos) {
    table_part = head.substr(0, ix);  // padded position - 1 + 1
    // Skips the five letters of "index"; min() keeps the start inside the text.
    std::string list = head.substr(std::min(head.size(), ix + 5));
    for (const auto& n : split_list(list)) o.indexes.push_back(n);
  }
  o.table = trim(table_part);
  return o;
}

std::filesystem::path kr_path(const App& app, const std::string& name, const std::string& ext) {
  std::string n = trim(name);
  if (!ext.empty() && !has_extension(n)) n += ext;
  fs::path p = os::resolve(app.home, app.cwd, n);
  std::error_code ec;
  // Both sides are made canonical before comparing, so ".." steps and links in the existing part
  // of the path are resolved. A relative path that is empty or begins with ".." is refused; the
  // path returned is the one before this step.
  fs::path home = fs::weakly_canonical(app.home, ec);
  fs::path full = fs::weakly_canonical(p, ec);
  fs::path rel = full.lexically_relative(home);
  if (n.empty() || rel.empty() || *rel.begin() == "..")
    throw NameRefused("The name " + name + " leads outside the home folder.");
  return p;
}

// Words outside these four, and an empty text, mean shared use.
bool exclusive_mode(const std::string& lexc) {
  std::string m = ascii_upper(trim(lexc));
  return m == "EX" || m == "EXC" || m == "YES" || m == "ON";
}

table::Table& open_direct(App& app, const std::string& text, std::optional<bool> exclusive) {
  OpenText o = parse_open_text(text);
  fs::path p = kr_path(app, o.table, ".dbf");
  // The home folder is on the search path of bare names.
  if (!fs::exists(p) && o.table.find_first_of("\\/") == std::string::npos) {
    // Tried only for a name without a folder that is not found at its first place. The letter case
    // is ignored, and with no match p stays as it was, leaving the open to report it.
    if (auto h = os::find_nocase(app.home, fs::path(p).filename().string())) p = *h;
  }
  std::vector<table::IndexSpec> indexes;
  for (const auto& i : o.indexes) indexes.push_back({kr_path(app, i, ".idx"), "", false});
  app.tables.set_variables(&app.vars);
  return app.tables.open(p, indexes, o.alias, exclusive);
}

void kr_use(App& app, const std::string& lfile, const std::string& lexc) {
  OpenText o = parse_open_text(lfile);
  // kr_qt throws, so the code below can count on an alias.
  if (!o.has_alias || o.alias.empty()) kr_qt(app, "Kr_use alias error.//Please contact Ulvan.");
  const bool wanted = exclusive_mode(lexc);
  if (app.tables.select(o.alias)) {
    // If the default mode already is the wanted one, the open table is only rewound. Otherwise its
    // area stays selected and the open below takes place there.
    if (app.tables.exclusive_default() == wanted) {
      app.tables.current()->go_top();
      return;
    }
  } else {
    app.tables.select(0);
  }
  const bool old_default = app.tables.exclusive_default();
  const int row = app.scr.cursor_row(), col = app.scr.cursor_col();
  app.tables.set_exclusive_default(wanted);
  // Runs on success, on Esc and on other exceptions alike, so the wanted mode lasts only for this
  // open. The cursor is moved back only while output goes to the screen.
  OnExit restore([&app, old_default, row, col] {
    if (app.scr.device() == screen::Screen::Device::screen) app.scr.move_cursor(row, col);
    app.tables.set_exclusive_default(old_default);
  });
  for (;;) {
    try {
      // A busy or missing table leads to another try; other errors pass to the caller.
      open_direct(app, lfile);
      return;
    } catch (const table::TableBusy&) {
    } catch (const table::TableMissing&) {
    }
    ring_bell(app);
    std::optional<keys::Key> k;
    {
      SavedScreen picture(app);
      // Five steps, 4 down to 0. The picture is put back after each, so no part of an old box
      // shows round the next one.
      for (int n = 4; n >= 0; --n) {
        show_box(app, "Please wait " + std::to_string(n) + " seconds.");
        app.kb.read(1, false);  // a key shortens the step
        picture.restore();
      }
      show_box(app, "File " + lfile + " busy/missing.  Any key to retry or Esc.");
      k = app.kb.read(0, false);
    }
    // Tested after the block has closed, so the caller's picture is already back when the tables
    // are closed and the program ends.
    if (k && k->code == keys::kEsc) {
      app.tables.close_all();
      throw ProgramEnd{0};
    }
  }
}

void kr_close(App& app, const std::string& llaliases) {
  auto list = split_list(llaliases);
  if (list.empty()) {
    app.tables.close_all();
  } else {
    for (const auto& a : list) app.tables.close(a);
  }
  // Done in both cases, so the caller must select an area again before using a table that stayed
  // open.
  app.tables.select(0);
}

void kr_fdel(App& app, const std::string& lfiles) {
  auto remove_one = [&](const std::string& name) {
    fs::path p = kr_path(app, name);
    std::error_code ec;
    // Names that match no regular file are passed over quietly, which lets the loop below try
    // several endings for one name.
    if (!fs::is_regular_file(p, ec)) return;
    auto busy = [&] {
      std::string ext = ascii_lower(p.extension().string());
      if (ext == ".dbf") return table::in_use(p);
      // A memo file is judged by the table of the same name beside it: notes.fpt counts as busy
      // while notes.dbf is in use.
      if (ext == ".fpt" || ext == ".dbt") {
        fs::path d = p;
        d.replace_extension(".dbf");
        if (auto f = os::find_nocase(p.parent_path(), d.filename().string())) return table::in_use(*f);
      }
      return false;
    };
    // Repeats until the file is gone: after each message the test and the removal are tried
    // afresh.
    for (;;) {
      bool failed = busy();
      if (!failed) {
        try {
          os::remove_file(p);
        } catch (const os::FileError&) {
          failed = true;
        }
      }
      if (!failed) break;
      BindingsScope aside(app);
      kr_pop_m(app, "The file " + name + " needs to be closed.");
    }
  };
  for (const auto& name : split_list(lfiles)) {
    remove_one(name);
    // "orders" removes orders, orders.dbf, orders.idx and orders.fpt, as far as they exist.
    for (const char* ext : {".dbf", ".idx", ".fpt"}) remove_one(name + ext);
  }
}

void kr_pack(App& app) {
  Table* t = app.tables.current();
  if (!t) return;
  BindingsScope aside(app);
  // What is needed to open the table again is copied while it is still open; at most three indexes
  // are carried over.
  const int area = app.tables.selected();
  const bool exclusive = t->exclusive();
  const std::string filter = t->filter();
  const bool hide = t->hide_deleted();
  const fs::path path = t->path();
  const std::string alias = t->alias();
  std::vector<table::IndexSpec> indexes;
  for (int i = 1; i <= t->index_count() && i <= 3; ++i)
    indexes.push_back({t->index(i).path(), t->index(i).key_text(), t->index(i).unique()});
  auto reopen = [&](bool excl) -> Table& {
    app.tables.select(area);
    Table& r = app.tables.open(path, indexes, alias, excl);
    return r;
  };
  Table* work = t;
  // The pack is done in exclusive use, so a shared table is closed and opened again first. If that
  // fails, it is reopened shared and the error goes on to the caller.
  if (!exclusive) {
    app.tables.close();
    try {
      work = &reopen(true);
    } catch (const table::TableError&) {
      reopen(false);  // left as it was
      throw;
    }
  }
  work->pack();
  app.tables.close();
  // Opened in the caller's own mode again; the filter and the hiding of deleted records are set
  // anew, and the table stands at its first record.
  Table& r = reopen(exclusive);
  r.set_hide_deleted(hide);
  r.set_filter(filter);
  r.go_top();
}

// Shortens the key from the right until a seek succeeds: "smyth" is tried as smyth, smyt, smy, sm,
// s. The caller's string is changed to the part that matched; if even one letter fails, the table
// goes to the top.
void krevseek(App& app, std::string& llkey) {
  Table* t = app.tables.current();
  if (!t) return;
  while (!t->seek(Value(llkey))) {
    if (llkey.size() > 1) {
      llkey.pop_back();
    } else {
      t->go_top();
      return;
    }
  }
}

void kr_fnd(App& app, const std::string& ldel, std::string& lkey) {
  Table* t = app.tables.current();
  if (!t) return;
  lkey = trim(lkey);
  t->go_bottom();
  if (!t->eof()) {
    std::string last = t->current_key();
    bool begins = last.compare(0, lkey.size(), lkey) == 0;
    // A key beyond the last one is replaced by the last key without its trailing blanks: "zz"
    // becomes "smith" if that is the last, so the search starts from the end of the table.
    if (!begins && lkey > last) {
      while (!last.empty() && last.back() == ' ') last.pop_back();
      lkey = last;
    }
  }
  while (!t->seek(Value(lkey))) {
    if (lkey.size() > 1) {
      lkey.pop_back();
    } else if (lkey.size() == 1 && static_cast<unsigned char>(lkey[0]) >= 33 &&
               static_cast<unsigned char>(lkey[0]) <= 90) {
      // A single character that fails steps down one code at a time, Q to P to O, towards the
      // nearest lower key. Codes outside 33 to 90, small letters among them, go straight to the
      // top.
      lkey[0] = static_cast<char>(lkey[0] - 1);
    } else {
      t->go_top();
      break;
    }
  }
  // Unless the caller passes "*", deleted records are skipped forwards; if none is left before the
  // end, the last record is taken.
  if (ldel != "*") {
    while (!t->eof() && t->deleted()) t->skip();
    if (t->eof()) t->go_bottom();
  }
}

}  // namespace krev::ui
