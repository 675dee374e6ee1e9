/*
 * Keeps open tables in a map from area number to table, together with the number of the selected
 * area. Most calls look up the selected table and pass the request on, or return a neutral value
 * when the area is empty. Aliases are resolved by scanning the map, so an alias has to be unique,
 * which open checks before it adds a table.
 */
#include "platform/table/workareas.h"

#include "platform/table/table.h"
#include "platform/value/text.h"

namespace krev::table {

struct WorkAreas::Impl {
  std::map<int, std::unique_ptr<Table>> areas;
  int selected = 1;

  Table* at(int n) const {
    auto it = areas.find(n);
    return it == areas.end() ? nullptr : it->second.get();
  }
  Table* cur() const { return at(selected); }
};

WorkAreas::WorkAreas() : impl_(std::make_unique<Impl>()) {}
// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
WorkAreas::~WorkAreas() = default;

int WorkAreas::selected() const { return impl_->selected; }

void WorkAreas::select(int area) {
  if (area > 0) {
    impl_->selected = area;
    return;
  }
  int n = 1;
  while (impl_->at(n)) ++n;
  impl_->selected = n;
}

int WorkAreas::area_of(const std::string& alias) const {
  // Aliases compare without regard to ASCII case; 0 can mean "not found" because selectable areas
  // start at 1.
  const std::string a = ascii_lower(alias);
  for (const auto& [n, t] : impl_->areas)
    if (t && ascii_lower(t->alias()) == a) return n;
  return 0;
}

bool WorkAreas::select(const std::string& alias) {
  int n = area_of(alias);
  if (n == 0) return false;
  impl_->selected = n;
  return true;
}

Table* WorkAreas::current() { return impl_->cur(); }
Table* WorkAreas::area(int n) { return impl_->at(n); }

Table* WorkAreas::find(const std::string& alias) {
  int n = area_of(alias);
  return n ? impl_->at(n) : nullptr;
}

void WorkAreas::close_all() {
  for (auto& [n, t] : impl_->areas) {
    // One table's failure to close must not keep the others open, so it is swallowed.
    try {
      if (t) t->close();
    } catch (...) {
    }
  }
  impl_->areas.clear();
  impl_->selected = 1;
}

void WorkAreas::close() {
  auto it = impl_->areas.find(impl_->selected);
  if (it == impl_->areas.end()) return;
  // The table leaves the map before it is closed, so the area is empty even if close throws.
  std::unique_ptr<Table> t = std::move(it->second);
  impl_->areas.erase(it);
  t->close();
}

bool WorkAreas::close(const std::string& alias) {
  int n = area_of(alias);
  if (n == 0) return false;
  std::unique_ptr<Table> t = std::move(impl_->areas[n]);
  impl_->areas.erase(n);
  t->close();
  return true;
}

Table& WorkAreas::open(const std::filesystem::path& path, const std::vector<IndexSpec>& indexes,
                       const std::string& alias, std::optional<bool> exclusive) {
  // Closing first frees the old table's alias for reuse in this area. The new table enters the map
  // only after its indexes are open and it stands at the top, so a failure leaves the area empty.
  close();
  std::string a = alias.empty() ? path.stem().string() : alias;
  if (area_of(a) != 0) throw TableError("Alias " + a + " is already in use.");
  auto t = std::make_unique<Table>(path, exclusive.value_or(exclusive_default_), a, this);
  for (const auto& ix : indexes) t->open_index(ix);
  if (!indexes.empty()) t->set_order(1);
  t->go_top();
  Table& ref = *t;
  impl_->areas[impl_->selected] = std::move(t);
  return ref;
}

void WorkAreas::flush() {
  for (auto& [n, t] : impl_->areas)
    if (t) t->flush();
}

int WorkAreas::order() const { Table* t = impl_->cur(); return t ? t->order() : 0; }
void WorkAreas::set_order(int n) { if (Table* t = impl_->cur()) t->set_order(n); }
std::string WorkAreas::filter() const { Table* t = impl_->cur(); return t ? t->filter() : std::string(); }
void WorkAreas::set_filter(const std::string& e) { if (Table* t = impl_->cur()) t->set_filter(e); }
long WorkAreas::recno() const { Table* t = impl_->cur(); return t ? static_cast<long>(t->recno()) : 0; }
long WorkAreas::reccount() const { Table* t = impl_->cur(); return t ? static_cast<long>(t->reccount()) : 0; }
bool WorkAreas::eof() const { Table* t = impl_->cur(); return t ? t->eof() : true; }
void WorkAreas::go_to(long recno) {
  // Numbers below 1 become 0, since a negative one would wrap to a huge unsigned record number.
  if (Table* t = impl_->cur()) t->go_to(recno < 1 ? 0u : static_cast<uint32_t>(recno));
}
void WorkAreas::go_past_end() { if (Table* t = impl_->cur()) t->go_past_end(); }

}  // namespace krev::table
