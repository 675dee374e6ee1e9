#!/usr/bin/env python3
"""Writes data/reference/krevctry.txt, the readable text of the country table, from well-kept
sources. Run by hand when the sources change; the program never runs it.

Sources (Debian packages, and one npm package read through phone_metadata.js):
  ccode, cname     iso-codes: /usr/share/iso-codes/json/iso_3166-1.json (alpha_2; common_name,
                   else name, shortened to 16 characters by the rules in short_name)
  cname_tl         unicode-cldr-core: the territory's name in its most widely spoken official
                   language (supplementalData.xml territoryInfo, then common/main/<lang>.xml);
                   the English name when that language's name is not in code page 437
  intacc, idd,     libphonenumber metadata (npm google-libphonenumber): the preferred
  trunkacc,        international prefix ("~" = wait becomes ","), else the first string the
  areacode,        prefix pattern matches; the calling code; the national prefix ("na" for none);
  localnum         the area-code length of the example fixed-line number; the fixed-line number
                   lengths less that area code
Usage: gen_countries.py NODE_MODULES_DIR [OUT]
"""
import json
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET
import warnings
with warnings.catch_warnings():
    warnings.simplefilter("ignore", DeprecationWarning)
    import sre_parse

ISO = "/usr/share/iso-codes/json/iso_3166-1.json"
CLDR = "/usr/share/unicode/cldr/common"
HERE = os.path.dirname(os.path.abspath(__file__))


def short_name(name):
    """The name cut to 16 characters: qualifiers after a comma and in brackets go first, then
    common words are shortened, and what is still too long is cut."""
    if len(name) <= 16:
        return name
    n = re.sub(r"\s*\(.*?\)", "", name).strip()
    if "," in n and len(n) > 16:
        n = n.split(",")[0].strip()
    for a, b in [("Saint ", "St "), (" and ", " & "), ("Islands", "Is"), ("Island", "I"),
                 ("Republic", "Rep"), ("Democratic", "Dem"), ("Federated", "Fed"),
                 ("Territory", "Terr"), ("Territories", "Terr"), ("United", "Utd"),
                 ("Northern", "N"), ("Southern", "S"), ("People's", "P"), ("Kingdom", "Kgdm"), ("Federation", "Fed"), ("Plurinational ", ""),
                 ("the ", "")]:
        if len(n) <= 16:
            break
        n = n.replace(a, b)
    return n[:16].rstrip()


def first_match(pattern):
    """The first (shortest) string of digits that a prefix pattern matches."""
    def walk(items):
        out = ""
        for op, av in items:
            name = str(op)
            if name == "LITERAL":
                out += chr(av)
            elif name == "IN":
                for o, a in av:
                    if str(o) == "LITERAL":
                        out += chr(a); break
                    if str(o) == "RANGE":
                        out += chr(a[0]); break
                    if str(o) == "CATEGORY":
                        out += "0"; break
            elif name == "BRANCH":
                out += min((walk(b) for b in av[1]), key=len)
            elif name == "SUBPATTERN":
                out += walk(av[-1])
            elif name in ("MAX_REPEAT", "MIN_REPEAT"):
                lo, _hi, sub = av
                out += walk(sub) * lo
            elif name == "CATEGORY":
                out += "0"
        return out
    return walk(sre_parse.parse(pattern))


def cp437_ok(s):
    try:
        s.encode("cp437")
        return True
    except UnicodeEncodeError:
        return False


def territory_languages():
    tree = ET.parse(os.path.join(CLDR, "supplemental", "supplementalData.xml"))
    out = {}
    for t in tree.getroot().iter("territory"):
        code = t.get("type")
        langs = []
        for lp in t.findall("languagePopulation"):
            if lp.get("officialStatus") in ("official", "de_facto_official"):
                langs.append((float(lp.get("populationPercent", "0")), lp.get("type")))
        if langs:
            out[code] = [l for _, l in sorted(langs, reverse=True)]
    return out


_names = {}


def territory_name(lang, code):
    if lang not in _names:
        path = os.path.join(CLDR, "main", lang + ".xml")
        names = {}
        if os.path.exists(path):
            for t in ET.parse(path).getroot().iter("territory"):
                if t.get("alt") is None and t.text:
                    names.setdefault(t.get("type"), t.text)
        _names[lang] = names
    return _names[lang].get(code)


def size_text(lo, hi, width):
    text = str(lo) if lo == hi else f"{lo}-{hi}"
    return text.ljust(width)


def main():
    modules = sys.argv[1] if len(sys.argv) > 1 else "node_modules"
    out_path = sys.argv[2] if len(sys.argv) > 2 else os.path.join(HERE, "..", "..", "data", "reference", "krevctry.txt")
    phone = json.loads(subprocess.check_output(["node", os.path.join(HERE, "phone_metadata.js")],
                                               env=dict(os.environ, NODE_PATH=modules)))
    iso = json.load(open(ISO, encoding="utf-8"))["3166-1"]
    langs = territory_languages()
    rows = []
    for c in sorted(iso, key=lambda c: c["alpha_2"]):
        cc = c["alpha_2"]
        english = c.get("common_name") or c["name"]
        cname = short_name(english)
        own = None
        for lang in langs.get(cc, []):
            own = territory_name(lang, cc)
            if own:
                break
        cname_tl = short_name(own) if own and cp437_ok(own) else cname
        intacc = idd = trunk = area = local = ""
        p = phone.get(cc)
        if p:
            pref = p["preferred_international_prefix"]
            intl = pref if pref else (p["international_prefix"] if p["international_prefix"].isdigit()
                                      else first_match(p["international_prefix"]))
            intacc = intl.replace("~", ",")[:4]
            idd = str(p["country_code"])
            area_len = p["area_code_length"] or 0
            # No national prefix goes with no area codes, and the reverse (the country table's
            # rule): a country without either dials the whole national number.
            if not p["national_prefix"] or area_len == 0:
                trunk, area_len = "na", 0
            else:
                trunk = p["national_prefix"][:2]
            lengths = [n - area_len for n in p["fixed_line_lengths"]]
            lo, hi = max(4, min(lengths)), min(13, max(lengths))
            if lo > 9:
                lo = 9
            hi = max(hi, lo)
            area = size_text(area_len, area_len, 3)
            local = size_text(lo, hi, 4)
        rows.append("|".join([cc, cname, cname_tl, intacc, idd, trunk, area.rstrip(), local.rstrip(), cc]))
    head = [
        "# Countries (table krevctry): ccode|cname|cname_tl|intacc|idd|trunkacc|areacode|localnum|old_ccode",
        "# Generated by tools/gen/gen_countries.py; do not edit by hand. Sources by column:",
        "#   ccode, cname: iso-codes iso_3166-1.json (common name, else name; shortened to 16)",
        "#   cname_tl: Unicode CLDR, the name in the territory's most spoken official language",
        "#     (the English name where that is not in code page 437)",
        "#   intacc, idd, trunkacc, areacode, localnum: libphonenumber metadata",
        "#     (google-libphonenumber): preferred or first international prefix, \",\" = wait;",
        "#     calling code; national prefix, \"na\" for none (then no area codes); area-code",
        "#     length of the example fixed-line number; fixed-line lengths less the area code",
        "#   old_ccode: the code itself (no former codes recorded)",
        "#   Regions the telephone metadata lacks have empty dialling columns.",
    ]
    with open(out_path, "w", encoding="utf-8") as f:
        f.write("\n".join(head + rows) + "\n")
    print(f"{len(rows)} countries written to {out_path}")


if __name__ == "__main__":
    main()
