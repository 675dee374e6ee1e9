#!/usr/bin/env python3
"""Writes data/reference/kr_comms.txt, the readable text of the phone and fax format table, from
libphonenumber's formatting metadata (npm google-libphonenumber, read through phone_formats.js)
for the countries of data/reference/krevctry.txt. Run by hand when the sources change; the
program never runs it.

Each national number format of a region gives one pattern per number length it produces: one
place per digit, "-" between the format's groups, the first group in parentheses where the
region writes its area code in brackets ("($1)" or a bracketed national-prefix rule). The first
leading-digit pattern of the format gives the digits a number of it begins with. For each length
the grouping that covers the most numbers becomes the catch-all row (all "n"); the other
groupings keep their leading digits (at most five) as fixed places. Where two formats claim the
same leading digits for one length, the earlier one wins, as in libphonenumber. A row's trunk
access is the country's trunk prefix when the region's rule dials it before the format, else
"na". Rows the format check would refuse (key longer than 12, beginning with the trunk prefix,
parentheses in a country without area codes) are left out.

Usage: gen_comms.py NODE_MODULES_DIR [OUT]
  (the folder that "npm install --prefix DIR google-libphonenumber" fills: DIR/node_modules)
"""
import json
import os
import re
import subprocess
import sys
import warnings
with warnings.catch_warnings():
    warnings.simplefilter("ignore", DeprecationWarning)
    import sre_parse

HERE = os.path.dirname(os.path.abspath(__file__))
REF = os.path.join(HERE, "..", "..", "data", "reference")
DEPTH = 5


def expand(pattern):
    """The digit strings (at most DEPTH long) that numbers matching the leading-digit PATTERN
    begin with; None when the pattern is too wide to list."""
    def walk(items, prefixes):
        for op, av in items:
            name = str(op)
            if name == "LITERAL":
                prefixes = step(prefixes, [chr(av)])
            elif name == "IN":
                chars = []
                for o, a in av:
                    if str(o) == "LITERAL":
                        chars.append(chr(a))
                    elif str(o) == "RANGE":
                        chars += [chr(c) for c in range(a[0], a[1] + 1)]
                    elif str(o) == "CATEGORY":
                        chars += list("0123456789")
                    else:
                        return None
                prefixes = step(prefixes, chars)
            elif name == "CATEGORY":
                prefixes = step(prefixes, list("0123456789"))
            elif name == "BRANCH":
                out = set()
                for b in av[1]:
                    r = walk(b, prefixes)
                    if r is None:
                        return None
                    out |= r
                prefixes = out
            elif name == "SUBPATTERN":
                prefixes = walk(av[-1], prefixes)
            elif name in ("MAX_REPEAT", "MIN_REPEAT"):
                lo, hi, sub = av
                if lo == 0:
                    # optional parts: the prefix may or may not go on; keep only what is certain
                    return prefixes
                for _ in range(lo):
                    prefixes = walk(sub, prefixes)
                    if prefixes is None:
                        return None
                return prefixes
            else:
                return None
            if prefixes is None or len(prefixes) > 400:
                return None
        return prefixes

    def step(prefixes, chars):
        out = set()
        for p in prefixes:
            if len(p) >= DEPTH:
                out.add(p)
            else:
                for c in chars:
                    out.add(p + c)
        return out

    r = walk(sre_parse.parse(pattern), {""})
    if r is None:
        return None
    # A prefix that another one begins with adds nothing.
    return {p for p in r if not any(q != p and p.startswith(q) for q in r)}


def group_lengths(pattern):
    """Every list of group sizes that a format pattern such as (\\d{2})(\\d{3,4}) allows."""
    combos = [[]]
    for g in re.findall(r"\(([^)]*)\)", pattern):
        m = re.fullmatch(r"\\d(?:\{(\d+)(?:,(\d+))?\})?", g)
        if m:
            lo = int(m.group(1) or 1)
            hi = int(m.group(2) or lo)
            sizes = range(lo, hi + 1)
        elif re.fullmatch(r"\d+", g):
            sizes = [len(g)]
        else:
            return []
        combos = [c + [s] for c in combos for s in sizes]
    return combos


def pattern_text(groups, fixed, paren):
    places = []
    i = 0
    for g in groups:
        part = ""
        for _ in range(g):
            part += fixed[i] if i < len(fixed) else "n"
            i += 1
        places.append(part)
    text = "-".join(places[1:])
    first = "(" + places[0] + ")" if paren else places[0]
    return first + (text if paren else ("-" + text if text else ""))


def sizes(text):
    text = text.strip()
    if not text:
        return None
    if "-" in text:
        a, b = text.split("-")
        return int(a), int(b)
    return int(text), int(text)


def check(pattern, trunk, country):
    """The key and odd mark of a pattern, or None when the format check would refuse it."""
    key = re.sub(r"[()\-]", "", pattern)
    if len(key) > 12 or not re.fullmatch(r"[0-9]*n+", key):
        return None
    if country["trunk"] != "na" and key.startswith(country["trunk"]):
        return None
    area, local = country["area"], country["local"]
    odd = " "
    if "(" in pattern:
        if area[1] == 0:
            return None
        inside = len(pattern[1:pattern.index(")")])
        if inside > area[1] or inside < area[0]:
            odd = "?"
        rest = len(re.sub(r"-", "", pattern[pattern.index(")") + 1:]))
    else:
        rest = len(key)
    if rest > local[1] or rest < local[0]:
        odd = "?"
    return key, odd


def countries():
    out = {}
    for line in open(os.path.join(REF, "krevctry.txt"), encoding="utf-8"):
        if line.startswith("#") or not line.strip():
            continue
        f = line.rstrip("\n").split("|")
        if not f[4]:
            continue
        out[f[0]] = {"trunk": f[5], "area": sizes(f[6]), "local": sizes(f[7])}
    return out


def rows_for(cc, region, country):
    trunk = country["trunk"]
    # (length, prefix) -> (groups, paren, row trunk), first format first
    claims = {}
    for fmt in region["formats"]:
        leading = fmt["leading"]
        prefixes = expand(leading[0]) if leading else {""}
        if prefixes is None:
            continue
        rule = fmt["national_rule"] or ""
        paren = fmt["format"].startswith("($1)") or rule.startswith("(")
        row_trunk = trunk if trunk != "na" and "$1" in rule and rule.split("$1")[0].strip("(") == trunk else "na"
        for groups in group_lengths(fmt["pattern"]):
            length = sum(groups)
            for p in prefixes:
                p = p[:min(DEPTH, length)]
                claims.setdefault((length, p), (tuple(groups), paren, row_trunk))
    out = []
    for length in sorted({l for l, _ in claims}):
        mine = {p: g for (l, p), g in claims.items() if l == length}
        weight = {}
        for p, g in mine.items():
            weight[g] = weight.get(g, 0) + 10 ** (DEPTH - len(p))
        catch_all = max(weight, key=lambda g: (weight[g], -list(mine.values()).index(g)))
        if weight[catch_all] < 2 * 10 ** (DEPTH - 1):
            catch_all = None
        chosen = [("", catch_all)] if catch_all else []
        for p in sorted(mine, key=lambda p: (len(p), p)):
            g = mine[p]
            # The row of the nearest shorter prefix that is kept, else the catch-all.
            above = catch_all
            for q, h in chosen:
                if q and p.startswith(q) and len(q) < len(p):
                    above = h
            if g != above:
                chosen.append((p, g))
        for p, (groups, paren, row_trunk) in chosen:
            pattern = pattern_text(groups, p, paren)
            checked = check(pattern, row_trunk if row_trunk != "na" else trunk, country)
            if checked is None:
                continue
            key, odd = checked
            out.append((key, pattern, row_trunk, odd))
    seen = set()
    rows = []
    for key, pattern, row_trunk, odd in sorted(out):
        if key in seen:
            continue
        seen.add(key)
        rows.append("|".join([cc, key, pattern, row_trunk, odd.strip()]))
    return rows


def main():
    modules = sys.argv[1] if len(sys.argv) > 1 else "node_modules"
    out_path = sys.argv[2] if len(sys.argv) > 2 else os.path.join(REF, "kr_comms.txt")
    meta = json.loads(subprocess.check_output(["node", os.path.join(HERE, "phone_formats.js")],
                                              env=dict(os.environ, NODE_PATH=modules)))
    ctry = countries()
    rows, none = [], []
    for line in open(os.path.join(REF, "krevctry.txt"), encoding="utf-8"):
        if line.startswith("#") or not line.strip():
            continue
        cc = line.split("|")[0]
        region = meta.get(cc)
        if region and not region["formats"] and region["main_region"] in meta:
            region = dict(region, formats=meta[region["main_region"]]["formats"])
        got = rows_for(cc, region, ctry[cc]) if region and cc in ctry else []
        if got:
            rows += got
        else:
            none.append(cc)
    with_rows = len({r.split("|")[0] for r in rows})
    head = [
        "# Phone and fax formats (table kr_comms): ccode|c_key|c_pat|trunkacc|odd",
        "# Generated by tools/gen/gen_comms.py from libphonenumber's formatting metadata",
        "# (google-libphonenumber) for the countries of krevctry.txt; do not edit by hand.",
        f"# {len(rows)} formats of {with_rows} countries; none for {len(none)}: {' '.join(none)}",
    ]
    with open(out_path, "w", encoding="utf-8") as f:
        f.write("\n".join(head + rows) + "\n")
    print(f"{len(rows)} formats of {with_rows} countries written to {out_path}; none for {' '.join(none)}")


if __name__ == "__main__":
    main()
