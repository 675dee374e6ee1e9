#include "reports/member_stats.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace krev::reports {

Bucket status_bucket(std::string_view stat) {
  if (stat.size() < 2) return Bucket::none;
  const char sign = stat[0], digit = stat[1];
  if (digit < '0' || digit > '9') return Bucket::none;
  if (sign == '+') return Bucket::current;
  if (sign != '-') return Bucket::none;
  if (digit == '1') return Bucket::od_1m;
  if (digit >= '2' && digit <= '4') return Bucket::od_2_4m;
  if (digit >= '5') return Bucket::od_5_9m;
  return Bucket::none;
}

namespace {

int last_day(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  return days[m - 1];
}

}  // namespace

std::string comparison_date(std::string_view s) {
  if (s.size() != 8 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) return "";
  int y = std::stoi(std::string(s.substr(0, 4))), m = std::stoi(std::string(s.substr(4, 2))),
      d = std::stoi(std::string(s.substr(6, 2)));
  if (m < 1 || m > 12 || d < 1 || d > last_day(y, m)) return "";
  const bool month_end = d == last_day(y, m);
  if (--m == 0) {
    m = 12;
    --y;
  }
  d = month_end ? last_day(y, m) : std::min(d, last_day(y, m));
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
  return buf;
}

long StatCounts::percent() const {
  const long t = total();
  if (t == 0) return 0;
  return (overdue() * 200 + t) / (2 * t);
}

void StatCounts::add(Bucket b, bool is_new) {
  switch (b) {
    case Bucket::current: ++current; break;
    case Bucket::od_1m: ++od_1m; break;
    case Bucket::od_2_4m: ++od_2_4m; break;
    case Bucket::od_5_9m: ++od_5_9m; break;
    case Bucket::none: break;
  }
  if (is_new) ++fresh;
}

void StatCounts::add(const StatCounts& o) {
  current += o.current;
  od_1m += o.od_1m;
  od_2_4m += o.od_2_4m;
  od_5_9m += o.od_5_9m;
  fresh += o.fresh;
}

std::vector<StatRow> member_stat_rows(std::vector<StatInput> trans) {
  std::stable_sort(trans.begin(), trans.end(), [](const StatInput& a, const StatInput& b) {
    return a.ccode != b.ccode ? a.ccode < b.ccode : a.state < b.state;
  });
  std::vector<StatRow> rows;
  StatRow country{StatRow::country, "", "***", {}}, grand{StatRow::grand, "", "***", {}};
  for (size_t i = 0; i < trans.size(); ++i) {
    const StatInput& t = trans[i];
    if (rows.empty() || rows.back().kind != StatRow::line || rows.back().ccode != t.ccode ||
        rows.back().state != t.state) {
      if (!rows.empty() && rows.back().ccode != t.ccode) {
        rows.push_back(country);
        grand.counts.add(country.counts);
        country.counts = {};
      }
      rows.push_back({StatRow::line, t.ccode, t.state, {}});
      country.ccode = t.ccode;
    }
    rows.back().counts.add(status_bucket(t.stat), t.is_new);
    country.counts.add(status_bucket(t.stat), t.is_new);
  }
  if (!trans.empty()) {
    rows.push_back(country);
    grand.counts.add(country.counts);
  }
  rows.push_back(grand);
  return rows;
}

}  // namespace krev::reports
