#!/usr/bin/env python3
"""Summer-time intervals of tz database zones, from the machine's tz database (Python's
zoneinfo). Used by gen_timezones.py and by the summer-time agreement test.

An interval is a run of time during which the zone's offset is above the offset before it
began: its first day is the local date, on the clock in force just before, of the change that
puts the clocks forward, and its last day the local date, on the summer clock, of the change that
puts them back. Days are yyyymmdd.

Usage: tz_transitions.py FIRST_YEAR LAST_YEAR ZONE...
Prints one line per zone: ZONE|STEP_MINUTES|START-END START-END ... ("ZONE|0|" when the zone
keeps one offset; "ZONE|?|" when the machine does not know it). ZONE may also be the last part(s)
of a zone's name ("Argentina/Buenos_Aires").
"""
import datetime as dt
import sys
import zoneinfo

UTC = dt.timezone.utc


def resolve(name, available):
    if name in available:
        return name
    ends = sorted(z for z in available if z.endswith("/" + name))
    return ends[0] if len(ends) == 1 else None


def changes(zone, first_year, last_year):
    """Every change of offset from FIRST_YEAR to LAST_YEAR: (instant, offset before, offset after)."""
    tz = zoneinfo.ZoneInfo(zone)
    t = dt.datetime(first_year, 1, 1, tzinfo=UTC)
    end = dt.datetime(last_year + 1, 1, 1, tzinfo=UTC)
    step = dt.timedelta(hours=12)
    out = []
    prev = t.astimezone(tz).utcoffset()
    while t < end:
        n = t + step
        off = n.astimezone(tz).utcoffset()
        if off != prev:
            lo, hi = t, n
            while hi - lo > dt.timedelta(minutes=1):
                mid = lo + (hi - lo) / 2
                if mid.astimezone(tz).utcoffset() == prev:
                    lo = mid
                else:
                    hi = mid
            out.append((hi, prev, off))
            prev = off
        t = n
    return out


def intervals(zone, first_year, last_year):
    """The summer intervals and the size of the step forward (minutes) of the last of them."""
    out, start, step = [], None, 0
    for when, before, after in changes(zone, first_year, last_year):
        local_before = (when + before).date()
        if after > before:
            start = local_before
            step = int((after - before).total_seconds() // 60)
        elif start is not None:
            # The last day is the date of the change on the summer clock.
            out.append((start, (when + before - dt.timedelta(seconds=1)).date()))
            start = None
    return out, step


def main(argv):
    first, last = int(argv[1]), int(argv[2])
    available = zoneinfo.available_timezones()
    for name in argv[3:]:
        zone = resolve(name, available)
        if zone is None:
            print(f"{name}|?|")
            continue
        iv, step = intervals(zone, first, last)
        print(f"{name}|{step if iv else 0}|" + " ".join(f"{a:%Y%m%d}-{b:%Y%m%d}" for a, b in iv))


if __name__ == "__main__":
    main(sys.argv)
