/*
 * Takes the website's payments through three passes over one list: match each line to a member and
 * check its values, sort by member code and category, then add the payments and have the dues
 * recomputed. The errors column also steers the work, since the last pass skips a line that
 * already has text there or has no member code. The checks of the last pass look in the payment
 * table itself, so they see what earlier lines of the same run have added.
 */
#include "interchange/web_format6.h"

#include <algorithm>
#include <map>

#include "interchange/web_format5.h"
#include "interchange/web_review_tools.h"
#include "names/na_record.h"
#include "names/na_table.h"
#include "platform/os/files.h"
#include "platform/table/table.h"
#include "platform/value/date.h"
#include "platform/value/date_forms.h"
#include "platform/value/text.h"
#include "transactions/krev70a_tran_screen.h"
#include "transactions/records.h"
#include "transactions/tran_table.h"
#include "ui/tables.h"

namespace krev::interchange {

namespace {

// The order is the column order of the file: payment_lines gives field i the name at position i,
// so the x names must stay to hold their places.
const char* const kColumns[] = {"x1", "unq_id", "yymd", "amt", "x2", "x3", "cat", "x4", "x5", "proc_ref"};
constexpr size_t kNoteWidth = 80;
constexpr size_t kProcRefWidth = 70;

bool real_yymd(const std::string& yymd) {
  // Length and digits are tested first, so that std::stoi gets only digits and cannot throw.
  if (yymd.size() != 8 || !std::all_of(yymd.begin(), yymd.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  return Date::valid_ymd(std::stoi(yymd.substr(0, 4)), std::stoi(yymd.substr(4, 2)), std::stoi(yymd.substr(6, 2)));
}

// The table of ALIAS in the current folder, opened shared from TEXT when it is not open.
table::Table& use(ui::App& app, const std::string& alias, const std::string& text) {
  // A table that is already open is returned without touching the selected area; after opening
  // one, the area selected before is put back.
  if (table::Table* t = app.tables.find(alias)) return *t;
  const int area = app.tables.selected();
  app.tables.select(0);
  table::Table& t = ui::open_direct(app, text, false);
  app.tables.select(area);
  return t;
}

// How many live N&As (status Y or N) hold each unique id.
std::map<std::string, int> unique_id_holders(ui::App& app) {
  // The whole table is read because run.by_unique_id gives one member code for an id and so cannot
  // show that two members share it.
  std::map<std::string, int> n;
  table::Table& t = names::use_na_table(app);
  const uint32_t count = t.reccount();
  for (uint32_t r = 1; r <= count; ++r) {
    t.go_to(r);
    if (t.deleted()) continue;
    const std::string aok = trim(t.get("aok").text());
    if (aok != "Y" && aok != "N") continue;
    // Put in capitals like the ids from payment_lines, or the lookups in kr_w6_a would miss.
    const std::string id = upper(trim(t.get("unq_id").text()));
    if (!id.empty()) ++n[id];
  }
  return n;
}

// Whether PA (krevpa in its index order) holds a line whose key begins with KEY.
bool has_line(table::Table& pa, const std::string& key) {
  // The key found is compared as well, so a seek that stops on a neighbouring key does not count
  // as a match.
  return pa.seek(Value(key), true) && !pa.eof() && pa.current_key().compare(0, key.size(), key) == 0;
}

}  // namespace

std::vector<WebLine> payment_lines(const std::string& text) {
  std::vector<WebLine> out;
  size_t at = 0;
  bool first = true;
  while (at < text.size()) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    const std::string line = kr_trans(text.substr(at, end - at));
    at = end + 1;
    if (trim(line).empty()) continue;
    const std::vector<std::string> f = csv_fields(line);
    WebLine l;
    // Missing columns become empty and values after the tenth are dropped; unlike format 5, the
    // number of columns is not a reason to refuse a line.
    for (size_t i = 0; i < std::size(kColumns); ++i) l[kColumns[i]] = i < f.size() ? trim(f[i]) : "";
    l["unq_id"] = upper(l["unq_id"]);
    // Only the first line that is not blank can be a heading. The id is in capitals by now, hence
    // the lowering before the comparison.
    const bool heading = first && ascii_lower(l["unq_id"]) == "unq_id";
    first = false;
    if (heading) continue;
    if (l["proc_ref"].size() > kProcRefWidth) l["proc_ref"].resize(kProcRefWidth);
    out.push_back(l);
  }
  return out;
}

std::string payment_refusal(const WebLine& line) {
  auto get = [&](const char* k) {
    const auto it = line.find(k);
    return it == line.end() ? std::string() : trim(it->second);
  };
  if (get("unq_id").empty()) return "No unq_id on this line.";
  if (!real_yymd(get("yymd"))) return "Payment date is not a real date.";
  transactions::Cents c = 0;
  // The empty test stands beside parse_amount so that a blank amount is refused whatever the
  // parser makes of it.
  if (!transactions::parse_amount(get("amt"), c) || get("amt").empty()) return "Amount is not a number.";
  if (c <= 0) return "Amount is not above 0.";
  const std::string cat = get("cat");
  // Refuses only a small letter whose capital is a category. Other values, such as "Z" or two
  // letters, pass here and end as "No TRANs for this mcode+cat."
  if (cat.size() == 1 && cat[0] >= 'a' && cat[0] <= 'z' && transactions::is_category(static_cast<char>(cat[0] - 'a' + 'A')))
    return "Category must be a capital letter.";
  return "";
}

void kr_w6_a(ui::App& app, WebRun& run) {
  Vars& v = app.vars;
  const auto file = os::find_nocase(app.cwd, kPaymentsFile);
  std::vector<WebLine> lines = payment_lines(file ? os::read_file(*file) : std::string());
  const std::map<std::string, int> holders = unique_id_holders(app);

  // Each line's member, or why it has none or cannot be a payment.
  for (WebLine& l : lines) {
    // The report columns are filled before any test, so refused lines show them too.
    l["mcode"] = "";
    l["dmy"] = kr_dmmmy(v, Value(l["yymd"]));
    l["eff"] = "R";
    l["ind"] = "O";
    l["sub"] = run.mark;
    l["errors"] = "";
    const std::string id = l["unq_id"];
    if (id.empty()) {
      l["errors"] = "No unq_id on this line.";
      continue;
    }
    const auto held = holders.find(id);
    const auto member = run.by_unique_id.find(id);
    if (held == holders.end() || member == run.by_unique_id.end()) {
      l["errors"] = "Cannot find unq_id on N&A file.";
      continue;
    }
    if (held->second > 1) {
      l["errors"] = "unq_id held by more than one N&A.";
      continue;
    }
    // Set even when the values are then refused, so that the line is reported beside its member's
    // others.
    l["mcode"] = member->second;
    l["errors"] = payment_refusal(l);
  }
  // The sort must be stable: lines of one member and category keep their file order, so of two
  // payments on the same day the earlier line is the one added.
  std::stable_sort(lines.begin(), lines.end(), [](const WebLine& a, const WebLine& b) {
    return std::make_pair(a.at("mcode"), a.at("cat")) < std::make_pair(b.at("mcode"), b.at("cat"));
  });

  table::Table& pa = use(app, "Pa", transactions::kPaOpenText);
  pa.set_hide_deleted(false);
  pa.set_order(1);
  table::Table& tr = use(app, "Tr", transactions::kTranOpenText);
  tr.set_order(1);
  table::Table& nt = use(app, "Nt", "krevnt index krevnt alias Nt");
  table::Table* na = &names::use_na_table(app);
  transactions::DuesSettings dues;
  dues.stat_yymd = v.text("m_sta_yymd");
  dues.working_dmmy = v.text("m_dmmy");
  dues.patron = transactions::patron_note(app);

  for (WebLine& l : lines) {
    if (l["mcode"].empty() || !l["errors"].empty()) continue;
    // The code is brought to 6 characters because it is the first part of the index keys sought
    // below, with the category as the seventh.
    const std::string mcode = fit(l["mcode"], 6), cat = l["cat"], yymd = l["yymd"];
    if (cat.size() != 1) {  // never a category of a TRAN, and never cut to one
      l["errors"] = "No TRANs for this mcode+cat.";
      continue;
    }
    // The key is member, category, date, effect and kind, as in SMITJ1 A 20140115 R O run
    // together. The amount is not in it, so 25.00 on the day of an added 60.00 is a duplicate,
    // while a cash line of that day is not.
    if (has_line(pa, mcode + cat + yymd + "RO")) {
      l["errors"] = "Duplicate payment.";
      continue;
    }
    if (!has_line(pa, mcode + cat)) {
      l["errors"] = "No TRANs for this mcode+cat.";
      continue;
    }
    transactions::Cents cents = 0;
    // The result needs no test, because payment_refusal has already parsed this amount and found
    // it above 0.
    transactions::parse_amount(l["amt"], cents);
    pa.append({{"mcode", Value(mcode)},
               {"cat", Value(cat)},
               {"amt", Value(static_cast<double>(cents) / 100.0)},
               {"yymd", Value(yymd)},
               {"dmy", Value(l["dmy"])},
               {"eff", Value("R")},
               {"ind", Value("O")},
               {"sub", Value(run.mark)},
               {"via", Value(mcode)}});
    l["errors"] = "OK.";
    if (!l["proc_ref"].empty()) {
      // With a one-letter category the words before the reference take 22 characters, so 58 of its
      // at most 70 fit into the note.
      std::string note = "Proc_ref for CAT " + trim(cat) + " is " + l["proc_ref"];
      if (note.size() > kNoteWidth) note.resize(kNoteWidth);
      nt.append({{"mcode", Value(mcode)}, {"dmy", Value(l["dmy"])}, {"yymd", Value(yymd)}, {"note", Value(note)}});
    }
    // The member's TRAN of the category as the new line leaves it.
    if (tr.seek(Value(mcode + cat)) && tr.current_key().substr(0, 7) == mcode + cat) {
      // The payment and its note are already written here, so a DuesError changes only the
      // outcome, which still begins with "OK.", and the run goes on with the next line.
      try {
        transactions::run_dues(tr, pa, na, dues);
      } catch (const transactions::DuesError& e) {
        l["errors"] = std::string("OK. TRAN left to reindex: ") + e.what();
        // The fixed words take 26 of the 30 characters, which leaves 4 for the reason.
        if (l["errors"].size() > 30) l["errors"].resize(30);
      }
    }
  }
  run.lines = std::move(lines);
}

}  // namespace krev::interchange
