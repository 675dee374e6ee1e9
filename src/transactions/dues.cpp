#include "transactions/dues.h"

#include <algorithm>
#include <cstdio>

namespace krev::transactions {

namespace {

using Wide = __int128;

// Units of the running amount owed: 336 to the cent, so that a month's share of a rate over any
// period (1, 3, 6 or 12 months) and a day's share (a 28th) are whole.
constexpr Wide kUnits = 336;

struct Ymd {
  int y = 0, m = 0, d = 0;
};

int days_in_month(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  return kDays[m - 1];
}

bool all_blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// A yyyymmdd text; blank reads as 0/0/0 when BLANK_OK, otherwise it is an error.
Ymd parse(std::string_view s, bool blank_ok) {
  if (all_blank(s)) {
    if (blank_ok) return {};
    throw DuesError("blank date");
  }
  bool digits = s.size() == 8 && std::all_of(s.begin(), s.end(), [](char c) {
                  return c >= '0' && c <= '9';
                });
  if (!digits) throw DuesError("not a date: \"" + std::string(s) + "\"");
  auto num = [&](size_t at, size_t len) {
    int v = 0;
    for (size_t i = at; i < at + len; ++i) v = v * 10 + (s[i] - '0');
    return v;
  };
  Ymd r{num(0, 4), num(4, 2), num(6, 2)};
  if (r.m < 1 || r.m > 12 || r.d < 1 || r.d > days_in_month(r.y, r.m))
    throw DuesError("impossible date: \"" + std::string(s) + "\"");
  return r;
}

std::string format(long long y, int m, int d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04lld%02d%02d", y, m, d);
  return buf;
}

// The split of NUM/DEN months into whole years, months and days (rounded halves up: the
// fraction is never negative).
struct Split {
  Wide years, months;
  int days;
};
Split split(Wide num, Wide den) {
  Wide whole = num / den;
  Wide rem = num % den;
  int k = static_cast<int>((2 * rem * 28 + den) / (2 * den));
  return {whole / 12, whole % 12, k};
}

// Rounds units to whole cents, halves away from zero.
Wide to_cents(Wide units) {
  Wide a = units < 0 ? -units : units;
  Wide c = (2 * a + kUnits) / (2 * kUnits);
  return units < 0 ? -c : c;
}

// N28 twenty-eighths of a month rounded to whole months, halves away from zero.
long long round_months(long long n28) {
  long long a = n28 < 0 ? -n28 : n28;
  long long m = (2 * a + 28) / 56;
  return n28 < 0 ? -m : m;
}

std::string cap_day(std::string d) {
  if (d.size() == 8 && d.substr(6) > "28") d.replace(6, 2, "28");
  return d;
}

}  // namespace

long long months28(std::string_view a, std::string_view b) {
  Ymd x = parse(a, true), y = parse(b, true);
  long long months = (static_cast<long long>(y.y) * 12 + y.m) - (static_cast<long long>(x.y) * 12 + x.m);
  return months * 28 + (std::min(28, y.d) - std::min(28, x.d));
}

namespace {

std::string before_wide(std::string_view d, Wide num, Wide den) {
  Ymd x = parse(d, false);
  Split s = split(num, den);
  int day = std::min(28, x.d) - s.days;
  Wide m = s.months, y = s.years;
  if (day < 1) {
    day += 28;
    m += 1;
  }
  Wide month = x.m - m;
  if (month < 1) {
    month += 12;
    y += 1;
  }
  Wide year = x.y - y;
  if (year < 1900) year = 1900;
  return format(static_cast<long long>(year), static_cast<int>(month), day);
}

std::string after_wide(std::string_view d, Wide num, Wide den) {
  Ymd x = parse(d, false);
  Split s = split(num, den);
  int day = std::min(28, x.d) + s.days;
  Wide m = s.months, y = s.years;
  if (day > 28) {
    day -= 28;
    m += 1;
  }
  Wide month = x.m + m;
  if (month > 12) {
    month -= 12;
    y += 1;
  }
  Wide year = x.y + y;
  if (year > 9999) return "";
  return format(static_cast<long long>(year), static_cast<int>(month), day);
}

}  // namespace

std::string months_before(std::string_view d, long long num, long long den) {
  return before_wide(d, num, den);
}

std::string months_after(std::string_view d, long long num, long long den) {
  return after_wide(d, num, den);
}

DuesResult compute_dues(const std::vector<DuesLine>& lines, std::string_view stat_yymd) {
  parse(stat_yymd, false);
  const std::string stat(stat_yymd);
  DuesResult out;
  if (lines.empty()) {
    out.from_yymd = std::string(8, ' ');
    out.pd_to_yymd = std::string(8, ' ');
    out.stat = "  ";
    return out;
  }

  // Step 2: start values.
  const DuesLine& first = lines.front();
  parse(first.yymd, false);
  Cents rate = 0;
  int per = 12;
  std::string rd = std::min(first.yymd, stat);
  std::string lp = rd;
  bool rateless = first.eff != kRateEffect;
  Wide owed = 0;   // D, in units
  Wide paid = 0;   // T, in cents

  auto accrue = [&](std::string_view until) {
    if (rate == 0) return;
    // months x R / P = n28 / 28 x R / P = n28 x R x (12 / P) units.
    owed += static_cast<Wide>(months28(rd, until)) * rate * (12 / per);
  };

  // Step 3: the walk, up to the stat-date.
  size_t i = 0;
  for (; i < lines.size(); ++i) {
    const DuesLine& line = lines[i];
    parse(line.yymd, false);
    if (line.yymd > stat) break;
    const Wide amt = line.amt;
    const bool payment = line.eff == 'R' || line.eff == 'L';
    if (line.eff == kRateEffect) {
      int months = period_months(line.sub);
      if (line.amt < 0) throw DuesError("rate line with a negative amount on " + line.yymd);
      if (line.amt != 0 && months == 0)
        throw DuesError("rate line on " + line.yymd + " names no period: \"" + line.sub + "\"");
      rateless = false;
      accrue(line.yymd);
      rd = line.yymd;
      rate = line.amt;
      per = months;
    } else if (line.eff == 'R' && per > 0) {
      owed -= amt * kUnits;
    } else if (payment && per == 0 && ((owed > 0 && amt > 0) || (owed < 0 && amt < 0))) {
      Wide a = amt * kUnits;
      owed = (owed < 0 ? -owed : owed) <= (a < 0 ? -a : a) ? 0 : owed - a;
    }
    if (payment) {
      paid += amt;
      if (amt > 0) lp = line.yymd;
    }
  }
  out.walked = i;

  // Step 4.
  accrue(stat);

  // Step 5: paid-to date and bill (in units until written).
  std::string pt;
  Wide bill = 0;
  bool has_status = true;
  if (rateless) {
    pt = lp;
    bill = owed;
    has_status = false;
  } else if (rate > 0) {
    // |D| x P / R months, D in units and R in cents.
    const Wide den = kUnits * rate;
    if (owed < 0) {
      pt = after_wide(stat, -owed * per, den);
      if (pt.empty()) {
        pt = kFarPaidTo;
        out.capped = true;
      }
    } else if (owed == 0) {
      pt = stat;
    } else {
      pt = before_wide(stat, owed * per, den);
    }
    if (pt > stat) {
      bill = 0;
    } else {
      // R x ceil(months / P + 0.00001): the months are a whole number of 28ths, so the ceiling
      // of that sum is always the whole periods plus one.
      long long n28 = months28(pt, stat);
      Wide periods = static_cast<Wide>(n28) / (28 * per) + 1;
      bill = periods * rate * kUnits;
    }
  } else if (per == 0) {
    pt = std::max(rd, lp);
    bill = owed;
  } else {
    pt = rd;
    bill = owed;
    has_status = false;
  }

  // Step 6: day 28 at most. Step 7: no bill below 0.50 either way.
  pt = cap_day(pt);
  if ((bill < 0 ? -bill : bill) < 50 * kUnits) bill = 0;

  // Step 8: status.
  std::string status = "  ";
  if (out.capped) {
    status = "+9";
  } else if (has_status) {
    status = status_text(round_months(months28(stat, pt)));
  }

  Wide due = to_cents(bill);
  if (due > kMaxAmount10 || due < kMinAmount10)
    throw DuesError("the bill does not fit its field");
  if (paid > kMaxAmount11 || paid < kMinAmount11)
    throw DuesError("the total paid does not fit its field");

  out.from_yymd = first.yymd;
  out.rate = rate;
  out.per = per;
  out.pd_to_yymd = pt;
  out.tot_due = static_cast<Cents>(due);
  out.stat = status;
  out.tot_amt = static_cast<Cents>(paid);
  return out;
}

}  // namespace krev::transactions
