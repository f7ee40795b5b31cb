#!/usr/bin/env python3
"""Writes text/case_folding_table.inc, the simple case folding of Unicode
(the mappings of status C and S in CaseFolding.txt), from the Unicode
Character Database as Debian's unicode-data package installs it.

    scripts/generate_case_folding.py [CaseFolding.txt] > text/case_folding_table.inc

The mappings become runs: code points first, first + stride, ... last, each
folded by adding the same delta, with a stride of 1 (a block of capitals
before its small letters) or 2 (capitals and small letters alternating).
"""
import re
import sys

source = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode/CaseFolding.txt"
version = "unknown version"
pairs = []
with open(source, encoding="utf-8") as lines:
    for line in lines:
        found = re.match(r"#\s*(CaseFolding-[\d.]+\.txt)", line)
        if found and version == "unknown version":
            version = found.group(1)
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        code, status, mapping = [field.strip() for field in line.split(";")[:3]]
        if status in ("C", "S"):
            pairs.append((int(code, 16), int(mapping, 16)))
pairs.sort()

runs = []  # [first, last, stride, delta]
for code, folded in pairs:
    delta = folded - code
    if runs:
        run = runs[-1]
        stride = run[2] if run[1] != run[0] else code - run[1]
        if stride in (1, 2) and code == run[1] + stride and delta == run[3]:
            run[1], run[2] = code, stride
            continue
    runs.append([code, code, 1, delta])

print("// The simple case folding of Unicode, from %s, written by" % version)
print("// scripts/generate_case_folding.py: do not edit. Each run folds first,")
print("// first + stride, ... last by adding delta.")
for first, last, stride, delta in runs:
    print("{0x%05X, 0x%05X, %d, %d}," % (first, last, stride, delta))
