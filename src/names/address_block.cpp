/*
 * Turns one name-and-address record into label rows and publishes them in the array gn_a. kr_n_a1
 * reads the current record and looks up its country, address_block lays both out without touching
 * the application, and store_address_block copies the rows below a row of counts. Rows must be
 * pushed in their final order, because the merging of persons looks only at the last row and the
 * copy keeps the order.
 */
#include "names/address_block.h"

#include "names/na_table.h"
#include "platform/table/table.h"
#include "platform/table/workareas.h"
#include "platform/value/text.h"

namespace krev::names {

namespace {

constexpr int kPersonLines = 5;     // comm1 .. comm5; lines 6 and 7 never reach a label
constexpr size_t kMergedWidth = 28;  // two texts joined by ", " stay within 30 characters
constexpr int kBlockRows = 15;

std::string without_carets(std::string s) {
  std::string out;
  for (char c : s)
    if (c != '^') out += c;
  return out;
}

}  // namespace

int AddressBlock::persons() const {
  int n = 0;
  for (const AddressRow& r : rows) n += r.kind == 'P';
  return n;
}

int AddressBlock::others() const { return static_cast<int>(rows.size()) - persons(); }

AddressBlock address_block(const NaRecord& rec, std::string_view homes,
                           const std::optional<std::string>& cname) {
  AddressBlock b;
  for (int i = 0; i < kPersonLines; ++i) {
    const std::string& line = rec.comm[static_cast<size_t>(i)];
    if (line.empty() || line[0] != 'P') continue;
    std::string text = rtrim(line.substr(1));
    // The last row's length includes earlier merges: 14 + 14 = 28 joins into 30 characters, and a
    // further 10 would make 40, so that text starts a new row.
    if (!b.rows.empty() && b.rows.back().kind == 'P' && b.rows.back().text.size() + text.size() <= kMergedWidth)
      b.rows.back().text += ", " + text;
    else
      b.rows.push_back({'P', text});
  }
  b.rows.push_back({'N', rtrim(rec.name)});
  const std::string pcode = rtrim(rec.pcode);
  for (const std::string* line : {&rec.addr1, &rec.addr2, &rec.addr3, &rec.addr4}) {
    if (is_blank(*line)) continue;
    std::string s;
    for (char c : *line) {
      if (c == '@') s += pcode;
      else s += c;
    }
    b.rows.push_back({'N', trim(without_carets(s))});
  }
  const std::string code = trim(rec.ccode);
  // Commas around both sides make this a whole-code match: ",U," is not found in ",AU,", while
  // ",GB," is found in ",AU,GB,".
  const bool home = ("," + trim(homes) + ",").find("," + code + ",") != std::string::npos;
  if (!home && cname) b.rows.push_back({'C', rtrim(*cname)});
  return b;
}

void store_address_block(Vars& vars, const AddressBlock& block) {
  Array a = Array::two(kBlockRows, 2);
  for (Value& v : a.items) v = std::string();
  a.at(1, 1) = Value(block.persons());
  a.at(1, 2) = Value(block.others());
  int r = 2;
  for (const AddressRow& row : block.rows) {
    // address_block gives at most 5 + 1 + 4 + 1 = 11 rows, which end at row 12; the bound matters
    // for a longer block built elsewhere.
    if (r > kBlockRows) break;
    a.at(r, 1) = std::string(1, row.kind);
    a.at(r, 2) = row.text;
    ++r;
  }
  vars.set("gn_a", a);
}

AddressBlock kr_n_a1(ui::App& app) {
  table::Table* t = app.tables.current();
  NaRecord rec = t ? read_na(*t) : NaRecord().fitted();
  std::optional<std::string> cname;
  if (auto row = find_country(app, rec.ccode)) cname = row->first;
  AddressBlock b = address_block(rec, app.vars.text("m_homes"), cname);
  store_address_block(app.vars, b);
  return b;
}

}  // namespace krev::names
