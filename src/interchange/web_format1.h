// Format 1 of the website files: the mailing list's notification e-mail KR_WEBIN.TXT, with its
// sections of new subscribers (with the details they gave), unsubscribes and bounces. This
// reads it into one entry per listed e-mail address, tidies and checks each entry, and puts the
// entries in the order in which they are reviewed: new subscribers, then unsubscribes, then
// bounces, each by member code.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "interchange/web_report.h"
#include "interchange/web_review_tools.h"

namespace krev::interchange {

struct Format1Entry {
  std::string action;  // "NEW", "UNSUB" or "BOUNCE"
  std::string mcode, ccode, state, pcode, fname, lname, name, addrs, phone, email, errors;
  bool dropped = false;  // marked deleted in the error review: neither applied nor reported

  WebLine report_line() const;
};

// What the entry check consults.
struct Format1Checks {
  std::string home;  // the home country's code
  std::function<std::string(const std::string& upper_name)> country_by_name;
  std::function<bool(const std::string& ccode)> country_exists;
  StateLookup state_of;
  // The phone laid out for the country, "" when it cannot be.
  std::function<std::string(const std::string& ccode, const std::string& phone)> phone_format;
  // The error words of the member-code check for a code and a name ("" when none).
  std::function<std::string(const std::string& mcode, const std::string& name)> code_findings;
};

// The entries of the text of KR_WEBIN.TXT (lines of any end, UTF-8 or Windows-1252), before
// the entry check. Characters that could not be made plain are added to UNKNOWN.
std::vector<Format1Entry> read_format1(std::string_view text, const Format1Checks& checks,
                                       std::vector<std::string>* unknown = nullptr);

// The entry check: tidies ENTRY and rewrites its error words.
void check_format1_entry(Format1Entry& entry, const Format1Checks& checks);

// Sorts the entries by action (NEW, UNSUB, BOUNCE) and member code, keeping the file's order
// among equals.
void order_format1(std::vector<Format1Entry>& entries);

}  // namespace krev::interchange
