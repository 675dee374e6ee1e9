// The shipped time zones against the tz database of the machine: for every zone of krevtz.txt and
// every year, the summer-time period that the program works out from the zone's STC (the shipped
// period moved by its rule to the year, as the yearly roll moves it) is the zone's own summer
// time to the day, or both have none.
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dates/summertime.h"
#include "platform/value/date_forms.h"
#include "platform/value/text.h"
#include "support/driver.h"

namespace krev::reference {
namespace {

const std::string kData = KREV_DATA_DIR;
constexpr int kFirstYear = 2000, kLastYear = 2040, kRuleYear = 2026;

struct ShippedZone {
  std::string stc;
  bool inexpressible = false;
};

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string f;
  std::istringstream in(s);
  while (std::getline(in, f, sep)) out.push_back(f);
  if (!s.empty() && s.back() == sep) out.emplace_back();
  return out;
}

std::string run_command(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// The period current or next on 1 July of YEAR among INTERVALS ("yyyymmdd-yyyymmdd"), or "".
std::string tz_period(const std::vector<std::string>& intervals, int year) {
  const std::string mid = std::to_string(year) + "0701", next = std::to_string(year + 1) + "0701";
  for (const std::string& iv : intervals) {
    const std::string from = iv.substr(0, 8), to = iv.substr(9, 8);
    if (to >= mid) return from < next ? from + "-" + to : std::string();
  }
  return "";
}

TEST(TimeZoneData, SummerTimeAgreesWithTheTzDatabaseForEveryShippedZone) {
  if (run_command("python3 -c 'import zoneinfo; zoneinfo.ZoneInfo(\"Europe/Paris\"); print(1)' 2>/dev/null") != "1\n")
    GTEST_SKIP() << "python3 with zoneinfo and a tz database is not on this machine: the agreement is not checked";

  std::map<std::string, ShippedZone> zones;
  std::set<std::string> listed;
  std::ifstream rows(kData + "/reference/krevtz.txt");
  ASSERT_TRUE(rows) << "krevtz.txt";
  for (std::string line; std::getline(rows, line);) {
    if (line.rfind("#   inexpressible ", 0) == 0) {
      const std::string z = line.substr(18, line.find(':') - 18);
      listed.insert(z);
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = split(line, '|');
    ASSERT_EQ(f.size(), 6u) << line;
    const std::string& zone = f[5];
    auto [it, fresh] = zones.emplace(zone, ShippedZone{f[4]});
    EXPECT_TRUE(fresh || it->second.stc == f[4]) << zone << " has two summer-time codes";
  }
  ASSERT_GT(zones.size(), 250u);
  std::string periods;
  std::ifstream pf(kData + "/reference/krevtz_periods.txt");
  for (std::string line; std::getline(pf, line);)
    if (!line.empty() && line[0] != '#') periods = pad_right(line, 84);
  ASSERT_EQ(periods.size(), 84u);

  std::string command = "python3 '" + kData + "/../tools/gen/tz_transitions.py' " + std::to_string(kFirstYear - 1) +
                        " " + std::to_string(kLastYear + 1);
  for (const auto& [zone, _] : zones) command += " '" + zone + "'";
  std::map<std::string, std::vector<std::string>> tz;
  std::istringstream out(run_command(command));
  for (std::string line; std::getline(out, line);) {
    const std::vector<std::string> f = split(line, '|');
    ASSERT_EQ(f.size(), 3u) << line;
    ASSERT_NE(f[1], "?") << f[0] << " is not in the machine's tz database";
    tz[f[0]] = f[2].empty() ? std::vector<std::string>{} : split(f[2], ' ');
  }
  ASSERT_EQ(tz.size(), zones.size());

  // The program's period of STC in YEAR: the shipped periods rolled from their year to 1 July of
  // YEAR one year at a time, as the yearly roll at each folder open moves them.
  const int shipped_year = 2000 + std::stoi(periods.substr(0, 2));
  std::map<int, std::string> by_year;
  by_year[shipped_year] = dates::roll_summer_periods(test::working_vars(std::to_string(shipped_year) + "0701"), periods);
  for (int y = shipped_year + 1; y <= kLastYear; ++y)
    by_year[y] = dates::roll_summer_periods(test::working_vars(std::to_string(y) + "0701"), by_year[y - 1]);
  for (int y = shipped_year - 1; y >= kFirstYear; --y)
    by_year[y] = dates::roll_summer_periods(test::working_vars(std::to_string(y) + "0701"), by_year[y + 1]);
  auto program_period = [&](const std::string& stc, int year) -> std::string {
    if (is_blank(stc)) return "";
    const std::string p = by_year[year].substr(static_cast<size_t>(12 * std::stoi(stc) - 12), 12);
    return is_blank(p) ? "" : "20" + p.substr(0, 6) + "-20" + p.substr(6, 6);
  };

  int whole = 0;
  std::vector<std::string> earlier_rules;
  std::set<std::string> not_expressed;
  for (const auto& [zone, z] : zones) {
    int last_bad = 0;
    for (int y = kFirstYear; y <= kLastYear; ++y)
      if (program_period(z.stc, y) != tz_period(tz[zone], y)) last_bad = y;
    if (last_bad == 0) ++whole;
    else if (last_bad < kRuleYear) earlier_rules.push_back(zone + " (from " + std::to_string(last_bad + 1) + ")");
    else not_expressed.insert(zone);
  }
  // Only the zones listed as beyond the seven periods disagree under their present rules.
  EXPECT_EQ(not_expressed, listed);
  std::string history;
  for (const std::string& z : earlier_rules) history += " " + z;
  std::printf("[ agreement ] %d zones agree in every year %d-%d; %zu agree from the year their present rule "
              "began:%s; %zu cannot be expressed\n",
              whole, kFirstYear, kLastYear, earlier_rules.size(), history.c_str(), not_expressed.size());
}

}  // namespace
}  // namespace krev::reference
