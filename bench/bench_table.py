#!/usr/bin/env python3
"""Turns the benchmark program's JSON output into the report table.

Each row pairs the project's figure with the reference figure measured in
the same run. Times are CPU time per operation: the machine is shared, and
every benchmark runs on one thread, so CPU time is what the code costs.
"""
import json
import re
import sys

# (what is measured, book, project benchmark, reference benchmark,
#  how to compare, target)
# "speedup": reference time / project time, the target a minimum.
# "overhead": project time / reference time, the target a maximum.
ROWS = [
    ("Locate one entry: LocateEntry vs naive double linear search",
     "lookup", "lookup/locate/onebook", "lookup/locate/reference", "speedup", 1000.0),
    ("FindEntry with inflation vs naive lookup + step-grown inflate",
     "lookup", "lookup/find_entry/onebook", "lookup/find_entry/reference", "speedup", None),
    ("  (info) fallback LocatePayloadLinear (memmem) vs naive search",
     "lookup", "lookup/locate/memmem_fallback", "lookup/locate/reference", "speedup", None),
    ("Entry scan, all names: ForEachEntryName vs byte-by-byte scan",
     "lookup", "scan/names/onebook", "scan/names/reference", "speedup", None),
    ("  (info) EntryScanLinear (memmem fallback) vs byte-by-byte scan",
     "lookup", "scan/names/memmem_fallback", "scan/names/reference", "speedup", None),
    ("One-time index build (EntryIndex, image in memory)",
     "lookup", "scan/index_build", None, None, None),
    ("BookImage::Open of the book file (map + index)",
     "lookup", "scan/open_book_file", None, None, None),
    ("Search all pages: SearchAllPages vs reference search (note 1)",
     "small", "search/all_pages/onebook/small", "search/all_pages/reference/small", "speedup", None),
    ("Search all pages vs one pass that only inflates every page",
     "large", "search/all_pages/onebook/large", "search/inflate_only/large", "overhead", 1.25),
]

TO_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def base_name(name):
    return re.sub(r"/(iterations|repeats|min_time|min_warmup_time):[^/]*", "", name)


def load(path):
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    runs = {}
    for run in data.get("benchmarks", []):
        if run.get("run_type", "iteration") != "iteration" or "error_occurred" in run:
            continue
        run["cpu_ns"] = run["cpu_time"] * TO_NS[run.get("time_unit", "ns")]
        # Of repeated runs, the fastest: the cost of the code itself.
        name = base_name(run["name"])
        if name not in runs or run["cpu_ns"] < runs[name]["cpu_ns"]:
            runs[name] = run
    return data.get("context", {}), runs


def show_time(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}"
    return f"{ns:.3g} ns"


def show_ratio(value):
    if value >= 100:
        return f"{value:,.0f}x"
    return f"{value:.3g}x"


def describe_book(run):
    entries = int(run.get("book_entries", 0))
    pages = int(run.get("book_pages", 0))
    image = run.get("book_image_MB", 0)
    text = run.get("book_text_MB", 0)
    return f"{entries:,} entries ({pages:,} pages), {image:.0f} MB image, {text:.0f} MB text"


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: bench_table.py RESULTS.json")
    context, runs = load(sys.argv[1])

    header = ("Measured", "onebook", "reference", "ratio", "target", "")
    lines = []
    books = {}
    for what, book, project, reference, kind, target in ROWS:
        mine = runs.get(project)
        theirs = runs.get(reference) if reference else None
        if mine is None:
            continue
        books.setdefault(book, describe_book(mine))
        ratio_text, target_text, verdict = "-", "-", ""
        if theirs is not None:
            if kind == "speedup":
                ratio = theirs["cpu_ns"] / mine["cpu_ns"]
                ratio_text = show_ratio(ratio) + " faster"
                if target is not None:
                    target_text = f">= {show_ratio(target)}"
                    verdict = "MET" if ratio >= target else "MISSED"
            else:
                ratio = mine["cpu_ns"] / theirs["cpu_ns"]
                ratio_text = f"{ratio:.3f}x"
                if target is not None:
                    target_text = f"<= {target:.2f}x"
                    verdict = "MET" if ratio <= target else "MISSED"
        lines.append((f"{what} [{book}]", show_time(mine["cpu_ns"]),
                      show_time(theirs["cpu_ns"]) if theirs else "-",
                      ratio_text, target_text, verdict))

    widths = [max(len(row[i]) for row in [header] + lines) for i in range(len(header))]
    def emit(row):
        print("| " + " | ".join(cell.ljust(widths[i]) for i, cell in enumerate(row)) + " |")
    print()
    emit(header)
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for row in lines:
        emit(row)

    print()
    print("CPU time per operation (one lookup, one full scan, one build, one whole search);")
    print("the fastest repetition where a benchmark is repeated.")
    for book, text in books.items():
        print(f"  [{book}] {text}")
    small = runs.get("search/all_pages/reference/small")
    large = runs.get("search/all_pages/onebook/large")
    if small and large:
        # The reference search looks every page up from the first byte: its
        # cost grows with pages times image size.
        scale = (large["book_pages"] / small["book_pages"]) * (large["book_image_MB"] / small["book_image_MB"])
        print(f"  Note 1: the reference search takes {show_time(small['cpu_ns'])} per pass on the small book; "
              f"on the large book it would take about {show_time(small['cpu_ns'] * scale)} per pass "
              f"(pages x image size), so that row compares both on the small book.")
    index = runs.get("scan/index_build")
    naive = runs.get("lookup/locate/reference")
    if index and naive:
        print(f"  The index costs as much to build as {index['cpu_ns'] / naive['cpu_ns']:.1f} naive lookups.")
    if context.get("library_build_type") == "debug":
        print("  The installed Google Benchmark library is a debug build; it adds only per-iteration overhead.")
    ok = all(row[5] != "MISSED" for row in lines)
    print("All targets met." if ok else "SOME TARGETS MISSED.")


if __name__ == "__main__":
    main()
