#!/usr/bin/env python3
"""Writes data/reference/krevtz.txt, the readable text of the telephone time-zone table, and
data/reference/krevtz_periods.txt, the seven summer-time periods the installer puts in
krevtz.mem. Run by hand when the sources change; the program never runs it.

Sources (Debian packages):
  zones by country   tzdata: /usr/share/zoneinfo/zone.tab
  offsets and rules  tzdata through Python's zoneinfo (tz_transitions.py): the standard offset
                     of each zone and its summer-time interval in the reference year, whose two
                     days give the rule ("last Sun Mar") that the program moves from year to
                     year; a rule is kept only when, moved that way, it gives the zone's own
                     transitions in every year from the reference year to 2040
  phone starts       python3-phonenumbers (libphonenumber's metadata): the prefixes of national
                     numbers that one zone of the country alone covers, up to four digits; the
                     country's blank row is the zone most prefixes lead to. Australia, the home
                     country, is given by its trunk areas and states below, as the metadata
                     leaves its areas 07 and 08 to longer prefixes.
Zones that no row can reach (a second zone with no phone start of its own) are not shipped;
zones whose rule the seven periods cannot express are shipped without summer time and listed in
the header of krevtz.txt.
Usage: gen_timezones.py [REFERENCE_YEAR]
"""
import calendar
import datetime as dt
import os
import sys
import zoneinfo

sys.path.insert(0, "/usr/lib/python3/dist-packages")
import phonenumbers.tzdata as phone_tz  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import tz_transitions  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(HERE))
REF = os.path.join(ROOT, "data", "reference")
LAST_YEAR = 2040
# The periods are written for this year, so that every working date from ten years before it
# reads their two-digit years in the right century; the first folder open rolls them on.
PERIOD_YEAR = 2014
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
DAYS = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]

# Australia by trunk area: national-number start, zone, state.
AU_ROWS = [("", "Australia/Sydney", ""), ("2", "Australia/Sydney", "NSW"), ("3", "Australia/Melbourne", "VIC"),
           ("36", "Australia/Hobart", "TAS"), ("7", "Australia/Brisbane", "QLD"), ("8", "Australia/Adelaide", "SA"),
           ("889", "Australia/Darwin", "NT"), ("89", "Australia/Perth", "WA")]


def rule(d):
    """The rule of a date: (week, weekday, month), week 1-4 or 5 for 'last'."""
    last = calendar.monthrange(d.year, d.month)[1]
    week = 5 if last - d.day < 7 else (d.day + 6) // 7
    return week, d.weekday(), d.month


def rule_text(r):
    week, wd, m = r
    word = "last" if week == 5 else str(week) + {1: "st ", 2: "nd ", 3: "rd ", 4: "th "}[week]
    return f"{word} {DAYS[wd]} {MONTHS[m - 1]}"


def apply(r, year):
    week, wd, m = r
    first = dt.date(year, m, 1)
    d = 1 + (wd - first.weekday()) % 7
    last = calendar.monthrange(year, m)[1]
    day = (d + 28 if d + 28 <= last else d + 21) if week == 5 else d + (week - 1) * 7
    return dt.date(year, m, day)


def period_in(rules, year):
    """The period of the rule pair current or next on 1 July of YEAR, as the program rolls it."""
    start_r, end_r = rules
    start = apply(start_r, year)
    end = apply(end_r, year if end_r[2] >= start_r[2] else year + 1)
    if end < dt.date(year, 7, 1):
        start, end = apply(start_r, year + 1), apply(end_r, year + 1 if end_r[2] >= start_r[2] else year + 2)
    return start, end


def tz_period_in(ivs, year):
    mid = dt.date(year, 7, 1)
    for a, b in ivs:
        if b >= mid:
            return (a, b) if a < dt.date(year + 1, 7, 1) else None
    return None


def zone_facts(zone, year):
    """(standard offset in hours, rule pair or None, why not) for the reference year."""
    tz = zoneinfo.ZoneInfo(zone)
    ivs_raw, step = tz_transitions.intervals(zone, year - 1, LAST_YEAR + 1)
    ivs = [(dt.date(a.year, a.month, a.day), dt.date(b.year, b.month, b.day)) for a, b in ivs_raw]
    jan = dt.datetime(year, 1, 15, 12, tzinfo=dt.timezone.utc).astimezone(tz).utcoffset()
    jul = dt.datetime(year, 7, 15, 12, tzinfo=dt.timezone.utc).astimezone(tz).utcoffset()
    std = min(jan, jul).total_seconds() / 3600
    here = tz_period_in(ivs, year)
    if here is None:
        later = [tz_period_in(ivs, y) for y in range(year, LAST_YEAR + 1)]
        return std, None, "" if not any(later) else "summer time only in some years"
    if step != 60:
        return std, None, f"the clocks move {step} minutes"
    rules = (rule(here[0]), rule(here[1]))
    for y in range(year, LAST_YEAR + 1):
        if tz_period_in(ivs, y) != period_in(rules, y):
            return std, None, f"its days follow no week-of-the-month rule ({y})"
    days = (here[1] - here[0]).days
    if not 28 <= days <= 250:
        return std, None, f"a period of {days} days"
    return std, rules, ""


def countries():
    out = {}
    with open(os.path.join(REF, "krevctry.txt"), encoding="latin-1") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            p = line.rstrip("\n").split("|")
            out[p[0]] = p[4]
    return out


def zones_by_country():
    out = {}
    with open("/usr/share/zoneinfo/zone.tab", encoding="utf-8") as f:
        for line in f:
            if line.startswith("#"):
                continue
            p = line.rstrip("\n").split("\t")
            out.setdefault(p[0], []).append(p[2])
    return out


def canonical(zone):
    path = os.path.realpath(os.path.join("/usr/share/zoneinfo", zone))
    return os.path.relpath(path, "/usr/share/zoneinfo")


def phone_rows(cc, idd, zones):
    """[(start, zone, state)] for a country of several zones."""
    if cc == "AU":
        return AU_ROWS
    real = {canonical(z): z for z in zones}
    prefixes, counts = {}, {}
    for key, tzs in phone_tz.TIMEZONE_DATA.items():
        if not key.startswith(idd) or len(tzs) != 1:
            continue
        z = real.get(canonical(tzs[0]))
        if z is None:
            continue
        counts[z] = counts.get(z, 0) + 1
        start = key[len(idd):]
        if 1 <= len(start) <= 4 and start.isdigit():
            prefixes[start] = z
    default = max(zones, key=lambda z: (counts.get(z, 0), -zones.index(z)))
    rows = [("", default, "")]
    for start in sorted(prefixes, key=lambda s: (len(s), s)):
        parent = default
        for n in range(len(start) - 1, 0, -1):
            if start[:n] in prefixes and any(r[0] == start[:n] for r in rows):
                parent = prefixes[start[:n]]
                break
        if prefixes[start] != parent:
            rows.append((start, prefixes[start], ""))
    return rows


def zone_name(zone):
    name = zone
    while len(name) > 24 and "/" in name:
        name = name.split("/", 1)[1]
    return name[:24]


def gmt_text(hours):
    return f"{round(hours, 1):.1f}"


def main():
    year = int(sys.argv[1]) if len(sys.argv) > 1 else 2026
    ctry = countries()
    by_cc = zones_by_country()
    facts, rows, unreached, odd_offsets = {}, [], [], []
    for cc in sorted(ctry):
        zones = by_cc.get(cc)
        if not zones:
            continue
        chosen = [("", zones[0], "")] if len(zones) == 1 else phone_rows(cc, ctry[cc], zones)
        unreached += [z for z in zones if z not in {r[1] for r in chosen} and canonical(z) not in
                      {canonical(r[1]) for r in chosen}]
        for start, zone, state in chosen:
            if zone not in facts:
                facts[zone] = zone_facts(zone, year)
            rows.append((cc, start, state, zone))
    pairs = {}
    for zone, (_, rules, _) in facts.items():
        if rules:
            pairs[rules] = pairs.get(rules, 0) + 1
    ranked = sorted(pairs, key=lambda r: (-pairs[r], r))
    stc = {r: str(i + 1) for i, r in enumerate(ranked[:7])}
    inexpressible = sorted((z, why) for z, (_, r, why) in facts.items() if why)
    inexpressible += sorted((z, "an eighth rule") for z, (_, r, _) in facts.items() if r and r not in stc)

    with open(os.path.join(REF, "krevtz.txt"), "w", encoding="latin-1", newline="\n") as f:
        f.write("# Telephone time zones (table krevtz): tz_ccode|tz_ac1|tz_state|tz_gmt|tz_stc|tz_zone\n")
        f.write("# Generated by tools/gen/gen_timezones.py from tzdata (zone.tab, zoneinfo) and\n")
        f.write(f"# python3-phonenumbers; do not edit by hand. Rules of {year}; periods in krevtz_periods.txt:\n")
        for r, n in sorted(stc.items(), key=lambda kv: kv[1]):
            f.write(f"#   STC {n}: {rule_text(r[0])} - {rule_text(r[1])}\n")
        f.write("# Shipped without summer time, as the seven periods cannot express their rule:\n")
        for z, why in inexpressible:
            f.write(f"#   inexpressible {z}: {why}\n")
        for z in sorted(facts):
            h = facts[z][0]
            if abs(h * 10 - round(h * 10)) > 1e-6:
                f.write(f"#   offset {z}: {h:+.2f} hours, shown to a tenth\n")
        f.write(f"# Zones no phone start reaches, not shipped: {len(unreached)}\n")
        for cc, start, state, zone in rows:
            std, rules, _ = facts[zone]
            code = stc.get(rules, "") if rules else ""
            f.write(f"{cc}|{start}|{state}|{gmt_text(std)}|{code}|{zone_name(zone)}\n")
    periods = ""
    for r, n in sorted(stc.items(), key=lambda kv: kv[1]):
        a, b = period_in(r, PERIOD_YEAR)
        periods += f"{a:%y%m%d}{b:%y%m%d}"
    periods = periods.ljust(84)
    with open(os.path.join(REF, "krevtz_periods.txt"), "w", encoding="latin-1", newline="\n") as f:
        f.write("# The seven summer-time periods (tz_stcs of krevtz.mem), first and last day as yymmdd;\n")
        f.write(f"# generated by tools/gen/gen_timezones.py with krevtz.txt; the periods of {PERIOD_YEAR}.\n")
        f.write(periods + "\n")
    print(f"{len(rows)} rows, {len(stc)} periods, {len(inexpressible)} zones without their summer time")


if __name__ == "__main__":
    main()
