#!/usr/bin/env python3
"""Writes the old-layout sample folder beside this script: dBase III tables as a folder made
from an older skeleton holds them. The N&A table has no STATE or UNQ_ID, the TRANs have no
COMMS, STATE or CC_DD, and the notes are 70 wide (92-byte records). Run it again only to change
the sample; the tables are kept in the tree."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write_dbf(name, fields, rows):
    reclen = 1 + sum(f[2] for f in fields)
    hdrlen = 32 + 32 * len(fields) + 1
    out = bytearray()
    out += struct.pack("<BBBBIHH20x", 3, 114, 1, 1, len(rows), hdrlen, reclen)
    for fname, ftype, flen, fdec in fields:
        out += struct.pack("<11sc4xBB14x", fname.encode(), ftype.encode(), flen, fdec)
    out += b"\r"
    for row in rows:
        rec = b" "
        for (fname, ftype, flen, fdec) in fields:
            v = row.get(fname.lower(), "")
            if ftype == "N":
                text = ("%.*f" % (fdec, v)) if v != "" else ""
                rec += text.rjust(flen).encode("cp437")
            else:
                rec += str(v)[:flen].ljust(flen).encode("cp437")
        out += rec
    out += b"\x1a"
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(out)


def C(name, n):
    return (name, "C", n, 0)


NA = [C("MCODE", 6), C("AOK", 1), C("ALIAS1", 6), C("ALIAS2", 6), C("ALIAS3", 6), C("PER_ENT", 1),
      C("NAME", 30), C("ADDR1", 30), C("ADDR2", 30), C("ADDR3", 30), C("ADDR4", 30), C("CCODE", 2),
      C("PCODE", 8), C("PDIV", 4)] + [C("COMM%d" % i, 50) for i in range(1, 8)] + \
     [C("COMMS", 7), C("CEN", 3), C("FLAGS", 30), C("NOTES", 1), C("HIT_YYMD", 8)] + \
     [C("STAT_" + c, 2) for c in "ABFLMNPRS"]
TR = [C("MCODE", 6), C("CAT", 1), ("COPIES", "N", 1, 0), C("PATRON", 6), ("RATE", "N", 10, 2),
      ("PER", "N", 2, 0), C("FROM_YYMD", 8), C("PD_TO_YYMD", 8), ("TOT_DUE", "N", 10, 2), C("STAT", 2),
      ("TOT_AMT", "N", 11, 2), C("AOK", 1), C("CCODE", 2), C("PCODE", 8), C("PDIV", 4), C("FLAGS", 30),
      C("CEN", 3)]
NT = [C("MCODE", 6), C("DMY", 7), C("YYMD", 8), C("NOTE", 70)]

write_dbf("krevN&A.dbf", NA, [
    dict(mcode="SMITJ1", aok="Y", per_ent="P", name="John SMITH", addr1="1 High St", addr4="SYDNEY",
         ccode="AU", pcode="2000", comm1="A02 9999 1111", comms="A      ", cen="SYD", flags=":A:",
         notes="Y", hit_yymd="20120301", stat_m="+1"),
    dict(mcode="JONEA1", aok="N", per_ent="P", name="Ann JONES", addr1="2 Low Rd", addr4="PERTH",
         ccode="AU", pcode="6000", comms="       ", notes="N", hit_yymd="20110105", stat_m="-2"),
    dict(mcode="ACME.1", aok="Y", alias1="ACMEW1", per_ent="E", name="Acme Widgets",
         addr4="MELBOURNE", ccode="AU", pcode="3000", notes="N", hit_yymd="20100607"),
])
write_dbf("krevtr.dbf", TR, [
    dict(mcode="SMITJ1", cat="M", copies=1, patron="SMITJ1", rate=60.0, per=12, from_yymd="20120101",
         pd_to_yymd="20140101", tot_due=-60.0, stat="+1", tot_amt=120.0, aok="Y", ccode="AU",
         pcode="2000", flags=":A:", cen="SYD"),
    dict(mcode="JONEA1", cat="M", copies=1, patron="JONEA1", rate=45.5, per=12, from_yymd="20110101",
         pd_to_yymd="20120101", tot_due=91.0, stat="-2", tot_amt=45.5, aok="N", ccode="AU",
         pcode="6000"),
])
write_dbf("krevnt.dbf", NT, [
    dict(mcode="SMITJ1", dmy="01mar12", yymd="20120301", note="Rang about the newsletter - wants it by e-mail from now on, thanks"),
    dict(mcode="JONEA1", dmy="05jan11", yymd="20110105", note="Moved from Sydney"),
])
