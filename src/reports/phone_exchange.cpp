/*
 * Sends the contact lines of the extract's members out as sheet rows and writes edited ones back
 * to the N&A table, as the callbacks of run_sheet_exchange. sheet_rows gathers phone_rows of each
 * record and sorts them; apply later takes the rows read back, counts the unchanged ones and tests
 * the rest before writing. The link between the two passes is in each row: member code, line
 * position and old text.
 */
#include "reports/phone_exchange.h"

#include <algorithm>
#include <memory>

#include "names/na_table.h"
#include "platform/table/table.h"
#include "platform/value/text.h"

namespace krev::reports {

namespace {

// Lines of kinds P, G and C are not sent out, but apply accepts them through the wider set, so a
// sent line may come back as one of them.
constexpr const char* kPhoneKinds = "ADNFE";
constexpr const char* kLineKinds = "ANDFEPGC";

// Indexes the rows built here and the rows read back, so its order must stay that of columns().
enum Col { kNew, kCcode, kPcode, kMcode, kAddr, kComm, kOld };

}  // namespace

std::string last_address_line(const names::NaRecord& rec) {
  for (const std::string* line : {&rec.addr4, &rec.addr3, &rec.addr2})
    if (!line->empty() && (*line)[0] != ' ') return *line;
  return rec.addr1;
}

std::vector<std::vector<Value>> phone_rows(const names::NaRecord& rec) {
  std::vector<std::vector<Value>> rows;
  if (rec.aok == "D") return rows;
  const std::string addr = last_address_line(rec);
  for (int i = 0; i < names::kCommLines; ++i) {
    const std::string& line = rec.comm[static_cast<size_t>(i)];
    if (line.empty() || std::string_view(kPhoneKinds).find(line[0]) == std::string_view::npos) continue;
    // The line goes in twice so that an untouched row compares equal in changed. Skipped lines
    // still count: kinds A, P, E give positions 1 and 3.
    rows.push_back({Value(line), Value(rec.ccode), Value(rec.pcode), Value(rec.mcode), Value(addr),
                    Value(std::to_string(i + 1)), Value(line)});
  }
  return rows;
}

SheetExchange::Texts PhoneExchange::texts() const {
  return {"krevtel1", "*Bulk changes to N&As Phone/Fax/Email info", "krevnax.dbf", "krevtel", "column 1 only",
          "N&As ", "Standardize N&As Phone/Fax numbers"};
}

std::vector<SheetColumn> PhoneExchange::columns() const {
  return {{"new", 50}, {"ccode", 5}, {"pcode", 8}, {"mcode", 6}, {"addr", 30}, {"comm", 1}, {"old", 50}};
}

std::vector<std::vector<Value>> PhoneExchange::sheet_rows(ui::App& app) {
  std::vector<std::vector<Value>> rows;
  for_each_record(app, "krevnax", "NAX", [&](const table::Table& t) {
    for (auto& r : phone_rows(names::read_na(t))) rows.push_back(std::move(r));
  });
  // phone_rows sends no empty line, so substr(1) stays in range; ties keep extract and line order.
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    const std::string& ca = a[kCcode].text();
    const std::string& cb = b[kCcode].text();
    if (ca != cb) return ca < cb;
    return a[kNew].text().substr(1) < b[kNew].text().substr(1);
  });
  return rows;
}

bool PhoneExchange::changed(const SheetRow& row) const { return row.at(kNew) != row.at(kOld); }

ExchangeOutcome PhoneExchange::apply(ui::App& app, const std::vector<SheetRow>& rows) {
  ExchangeOutcome out;
  const auto na_table = open_na_for_exchange(app, true);
  table::Table& na = *na_table;
  const std::string today = fit(trim(app.vars.text("m_yymd")), 8);
  for (const SheetRow& row : rows) {
    if (!changed(row)) {
      ++out.unchanged;
      continue;
    }
    const std::string mcode = fit(row.at(kMcode), 6);
    const std::string& comm = row.at(kComm);
    const std::string& line = row.at(kNew);
    auto pass = [&](const std::string& why) {
      out.passed_over.push_back({row.line, rtrim(mcode) + " comm " + comm, why});
    };
    if (!na.seek(Value(mcode)) || names::read_na(na).mcode != mcode) {
      pass("no N&A of this member code");
      continue;
    }
    names::NaRecord rec = names::read_na(na);
    if (names::is_alias(rec)) {
      pass("an alias record, not a member");
      continue;
    }
    // Must come before the digit is used as an index: '1' to '7' become 0 to 6.
    if (comm.size() != 1 || comm[0] < '1' || comm[0] > '7') {
      pass("the position \"" + comm + "\" is not 1 to 7");
      continue;
    }
    if (line.empty()) {
      pass("the new line is empty (no line is deleted through the sheet)");
      continue;
    }
    if (std::string_view(kLineKinds).find(line[0]) == std::string_view::npos) {
      pass("the new line does not begin with a kind letter A N D F E P G C");
      continue;
    }
    // The work table cuts every value to its column; a longer line would be stored cut.
    const size_t typed_size = rtrim(row.typed.at(kNew)).size();
    if (typed_size > static_cast<size_t>(names::kCommWidth)) {
      pass("the new line has " + std::to_string(typed_size) + " characters; a line holds at most " +
           std::to_string(names::kCommWidth));
      continue;
    }
    std::string& at = rec.comm[static_cast<size_t>(comm[0] - '1')];
    // A second changed row for the same line normally stops here too, as the first has replaced
    // the old text.
    if (at != fit(row.at(kOld), names::kCommWidth)) {
      pass("the N&A's line was changed after the sheet was written");
      continue;
    }
    at = fit(line, names::kCommWidth);
    std::string comms;
    // Runs after the new line is in place; an empty line gives a blank, so each letter keeps its
    // line's position.
    for (const std::string& c : rec.comm) comms += c.empty() ? ' ' : c[0];
    rec.set("comms", comms);
    rec.set("hit_yymd", today);
    names::write_na(na, rec);
    ++out.applied;
  }
  na.close();
  return out;
}

bool PhoneExchange::step4(ui::App& app) {
  app.vars.set("m_file", std::string("KREVN&A"));
  // The keys are only queued here and stay pending for the next keyboard read, when m_file is
  // already set.
  app.kb.type("XCP");
  return true;
}

void krevtel1(ui::App& app) {
  PhoneExchange x;
  run_sheet_exchange(app, x);
}

}  // namespace krev::reports
