/*
 * Rebuilds index files table by table from a fixed list of table, index file and key expression.
 * The list is made once, on first use, and the rebuild walks it in runs of neighbouring rows with
 * the same table name, so one opening serves all the indexes of that run. An exception from one
 * table becomes a line of the result and the loop goes on.
 */
#include "reference/home_index.h"

#include <exception>
#include <optional>

#include "output/catalogue.h"
#include "platform/keys/keys.h"
#include "platform/os/files.h"
#include "platform/table/table.h"
#include "ui/tables.h"

namespace krev::reference {

const std::vector<HomeIndex>& home_indexes() {
  static const std::vector<HomeIndex> list = [] {
    // The result is dereferenced untested, so a file name passed here must be one that
    // standard_index_key knows.
    auto standard = [](const char* file) { return table::standard_index_key(file)->key; };
    return std::vector<HomeIndex>{
        {"krevctry", "krevcn", standard("krevcn")},
        {"krevctry", "krevctry", standard("krevctry")},
        {"krevext", "krevext",
         "file + field + STR(seq_no, 3) + STR(LEN(TRIM(sample)), 3)"},
        {"krevpc", "krevpca", standard("krevpca")},
        {"krevpc", "krevpcn", standard("krevpcn")},
        {"krevpd", "krevpd1", standard("krevpd1")},
        {"krevpd", "krevpd2", standard("krevpd2")},
        {"krevtz", "krevtz", standard("krevtz")},
        {"kr_attrs", "kr_attrs", standard("kr_attrs")},
        {"kr_comms", "kr_comms", standard("kr_comms")},
        {"kr_help", "kr_help", standard("kr_help")},
        {"kr_nse", "kr_nse_a", standard("kr_nse_a")},
        {"kr_nse", "kr_nse_p", standard("kr_nse_p")},
        {"kr_nse", "kr_nse_u", standard("kr_nse_u")},
        {"kr_nse", "kr_nse_w", standard("kr_nse_w")},
        {"kr_texts", "kr_texts", output::catalogue_description_key()},
    };
  }();
  return list;
}

namespace {

// Builds the index files of one table, each beside the old one and renamed into place by the
// table store's index_on.
void rebuild_table(ui::App& app, const fs::path& dbf, const std::string& name,
                   const std::vector<const HomeIndex*>& files) {
  if (name == "kr_help") {
    // The help table is shared by every copy; kr_use waits while another holds it.
    ui::kr_use(app, "\\krev02\\kr_help alias Hlp", "EXC");
    table::Table* t = app.tables.find("Hlp");
    for (const HomeIndex* h : files) t->index_on(h->key, app.home / (std::string(h->file) + ".idx"));
    t->close();
    ui::kr_close(app, "Hlp");
    return;
  }
  table::Table t(dbf, true, name);
  for (const HomeIndex* h : files) t.index_on(h->key, app.home / (std::string(h->file) + ".idx"));
  t.close();
}

}  // namespace

HomeIndexResult krevfx2(ui::App& app) {
  ui::kr_close(app);
  keys::EscapeOff no_escape(app.kb);
  HomeIndexResult out;
  const auto& list = home_indexes();
  for (size_t i = 0; i < list.size();) {
    const std::string name = list[i].table;
    std::vector<const HomeIndex*> files;
    // Rows of one table must stand together in the list: the four kr_nse rows make one group, but
    // a row placed elsewhere would open the table again.
    for (; i < list.size() && name == list[i].table; ++i) files.push_back(&list[i]);
    std::optional<fs::path> dbf = os::find_nocase(app.home, name + ".dbf");
    if (!dbf) continue;
    try {
      rebuild_table(app, *dbf, name, files);
      // Counted only once the whole group is through: a table that fails at its third index adds
      // nothing, though two were built.
      out.built += static_cast<int>(files.size());
    } catch (const std::exception& e) {
      out.failed.push_back(name + ": " + e.what());
      // If index_on threw on the help table, its alias is still open; the local Table of the other
      // branch ends with its scope.
      ui::kr_close(app, "Hlp");
    }
  }
  return out;
}

}  // namespace krev::reference
