#!/usr/bin/env python3
"""Turns the benchmark results into the report table.

  bench_table.py RESULTS.json [VIEWER_RESULTS.json]

Each row pairs the project's figure with the reference figure measured in
the same run. The core's times (the benchmark program's JSON) are CPU time
per operation: the machine is shared, and every benchmark runs on one
thread, so CPU time is what the code costs. The viewer's rows (the JSON of
bench/viewer_start/measure_viewer_start.py) are wall times of whole
processes and the memory of the viewer's process: start-up is what a
reader waits for, whichever of WebKit's processes does the work.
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
    ("Rare word, cold process (open book + search) vs zlib pass inflating every page (note 5)",
     "large", "search/rare_word_cold/onebook/large", "search/inflate_only/large", "overhead", 0.10),
    ("Word on every page vs zlib pass inflating every page",
     "large", "search/every_page_word/onebook/large", "search/inflate_only/large", "overhead", 0.60),
    ("Query the index cannot narrow (punctuation, on no page) vs zlib pass",
     "large", "search/unnarrowed/onebook/large", "search/inflate_only/large", "overhead", 0.60),
    ("  (info) rare word as a new onebook search process vs zlib pass",
     "large", "search/rare_word_process/onebook/large", "search/inflate_only/large", "overhead", None),
    ("Search all pages, rare word, book open vs zlib pass inflating every page",
     "large", "search/all_pages/onebook/large", "search/inflate_only/large", "overhead", 1.25),
    ("  (info) libdeflate pass inflating every page vs zlib pass",
     "large", "search/inflate_only_libdeflate/large", "search/inflate_only/large", "overhead", None),
    ("Serve one 100 KB page through TeProtocol (request to last byte) vs zlib inflate of it",
     "page", "protocol/serve_page/onebook", "protocol/inflate_only", "overhead", 0.60),
    ("onebook build with the search index vs without (note 6)",
     "large", "build/with_index/large", "build/without_index/large", "overhead", None),
    ("  (info) first search filling the cache vs inflate-only pass",
     "large", "search/all_pages_filling_cache/onebook/large", "search/inflate_only/large", "overhead", None),
    ("Repeated search (cache from the first) vs the first search (note 4)",
     "large", "search/repeated/onebook/large", "search/all_pages/onebook/large", "within_ms", 100.0),
    ("Keyword index: two prefixes among 100,000 keywords, letter case folded",
     "keywords", "keywords/prefix/100k", None, "within_ms", 5.0),
]

# The viewer's rows: (what is measured, book, project measurement,
# reference measurement, how to compare, target).
# "overhead": project time / reference time, the target a maximum.
# "extra_MB": project memory - reference memory, the target a maximum.
# "within_s": the project's own time, the target a maximum in seconds.
PROCESS_ROWS = [
    ("Viewer start to first page vs bare WebKitGTK window (note 2)",
     "sample", "viewer_start/viewer", "viewer_start/bare_webkit_window", "overhead", 1.10),
    ("  (info) bare window with the viewer's content filter vs bare window",
     "sample", "viewer_start/bare_with_filter", "viewer_start/bare_webkit_window", "overhead", None),
    ("  (info) bare window with the viewer's frame script vs bare window",
     "sample", "viewer_start/bare_with_script", "viewer_start/bare_webkit_window", "overhead", None),
    ("  (info) bare window with both vs bare window",
     "sample", "viewer_start/bare_with_both", "viewer_start/bare_webkit_window", "overhead", None),
    ("GTK 4 viewer start to first page vs bare WebKitGTK 6.0 window, both with GTK 3 hidden",
     "sample", "viewer_start/viewer_gtk4", "viewer_start/bare_webkit6_window_hidden", "overhead", 1.10),
    ("  (info) bare WebKitGTK 6.0 window vs bare WebKitGTK 4.1 window",
     "sample", "viewer_start/bare_webkit6_window", "viewer_start/bare_webkit_window", "overhead", None),
    ("Viewer start to first page, 100,000 contents nodes shown vs sample book",
     "100k contents", "viewer_start/viewer_contents_100k", "viewer_start/viewer", "within_s", 2.0),
    ("  (info) viewer start to first page, 500 MB book vs sample book",
     "500 MB", "viewer_start/viewer_large_book", "viewer_start/viewer", "overhead", None),
    ("Viewer process memory (PSS), 500 MB book open vs tiny book (note 3)",
     "500 MB", "viewer_memory/large", "viewer_memory/tiny", "extra_MB", 50.0),
    ("GTK 4 viewer process memory (PSS), 500 MB book open vs tiny book, GTK 3 hidden",
     "500 MB", "viewer_memory_gtk4/large", "viewer_memory_gtk4/tiny", "extra_MB", 50.0),
]

TO_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def base_name(name):
    name = re.sub(r"/(iterations|repeats|min_time|min_warmup_time):[^/]*", "", name)
    return re.sub(r"/manual_time$", "", name)


def load(data):
    runs = {}
    for run in data.get("benchmarks", []):
        if run.get("run_type", "iteration") != "iteration" or "error_occurred" in run:
            continue
        # A manually timed run reports another process's CPU time as its
        # real time (the onebook program run by the benchmark).
        timed = "real_time" if run["name"].endswith("/manual_time") else "cpu_time"
        run["cpu_ns"] = run[timed] * TO_NS[run.get("time_unit", "ns")]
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


def core_rows(context, runs):
    """The core benchmarks' table rows and the notes under the table."""
    lines = []
    books = {}
    for what, book, project, reference, kind, target in ROWS:
        mine = runs.get(project)
        theirs = runs.get(reference) if reference else None
        if mine is None:
            continue
        books.setdefault(book, describe_book(mine))
        ratio_text, target_text, verdict = "-", "-", ""
        if kind == "within_ms":
            # The target is the project's own time; the reference shows
            # what the cache saves.
            if theirs is not None:
                ratio_text = show_ratio(theirs["cpu_ns"] / mine["cpu_ns"]) + " faster"
            target_text = f"< {target:.0f} ms"
            verdict = "MET" if mine["cpu_ns"] < target * 1e6 else "MISSED"
        elif theirs is not None:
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
    if not lines:
        return lines, []

    notes = ["CPU time per operation (one lookup, one full scan, one build, one whole search);",
             "the fastest repetition where a benchmark is repeated."]
    for book, text in books.items():
        notes.append(f"  [{book}] {text}")
    small = runs.get("search/all_pages/reference/small")
    large = runs.get("search/all_pages/onebook/large")
    if small and large:
        # The reference search looks every page up from the first byte: its
        # cost grows with pages times image size.
        scale = (large["book_pages"] / small["book_pages"]) * (large["book_image_MB"] / small["book_image_MB"])
        notes.append(f"  Note 1: the reference search takes {show_time(small['cpu_ns'])} per pass on the small book; "
                     f"on the large book it would take about {show_time(small['cpu_ns'] * scale)} per pass "
                     f"(pages x image size), so that row compares both on the small book.")
    repeated = runs.get("search/repeated/onebook/large")
    if repeated:
        notes.append(f"  Note 4: the same query again with the cache the first search filled: "
                     f"{repeated.get('cache_text_MB', 0):.0f} MB of page text kept (bound "
                     f"{repeated.get('cache_budget_MB', 0):.0f} MB) and {repeated.get('cache_filter_MB', 0):.1f} MB "
                     f"of three-byte-run filters.")
    if runs.get("search/rare_word_cold/onebook/large"):
        notes.append("  Note 5: each pass maps the book file, finds its entries, loads and checks the search "
                     "index, then searches; the zlib pass starts from the pages' places already known.")
    built = runs.get("build/with_index/large")
    plain_build = runs.get("build/without_index/large")
    if built:
        notes.append(f"  Note 6: CPU time of the onebook program, the faster of two builds each; the search index takes "
                     f"{built.get('index_MB', 0):.2f} MB, {100 * built.get('index_share', 0):.1f}% of the book "
                     f"without it (budget 10%); wall time {built.get('wall_s', 0):.1f} s with the index"
                     + (f", {plain_build.get('wall_s', 0):.1f} s without." if plain_build else "."))
    index = runs.get("scan/index_build")
    naive = runs.get("lookup/locate/reference")
    if index and naive:
        notes.append(f"  The index costs as much to build as {index['cpu_ns'] / naive['cpu_ns']:.1f} naive lookups.")
    if context.get("library_build_type") == "debug":
        notes.append("  The installed Google Benchmark library is a debug build; it adds only per-iteration overhead.")
    return lines, notes


def show_memory(kb):
    return f"{kb / 1024:.1f} MB"


def process_rows(data):
    """The viewer's table rows and the notes under the table."""
    measured = {row["name"]: row for row in data.get("process_measurements", [])}
    lines = []
    for what, book, project, reference, kind, target in PROCESS_ROWS:
        mine = measured.get(project)
        theirs = measured.get(reference)
        if mine is None or theirs is None:
            continue
        if kind == "within_s":
            ratio = mine["median_s"] / theirs["median_s"]
            cells = (show_time(mine["median_s"] * 1e9), show_time(theirs["median_s"] * 1e9), f"{ratio:.3f}x")
            target_text = f"<= {target:.1f} s"
            verdict = "MET" if mine["median_s"] <= target else "MISSED"
        elif kind == "overhead":
            ratio = mine["median_s"] / theirs["median_s"]
            cells = (show_time(mine["median_s"] * 1e9), show_time(theirs["median_s"] * 1e9), f"{ratio:.3f}x")
            target_text = f"<= {target:.2f}x" if target is not None else "-"
            verdict = ("MET" if ratio <= target else "MISSED") if target is not None else ""
        else:
            extra = (mine["ui_pss_kB"] - theirs["ui_pss_kB"]) / 1024
            cells = (show_memory(mine["ui_pss_kB"]), show_memory(theirs["ui_pss_kB"]), f"{extra:+.1f} MB")
            target_text = f"< {target:.0f} MB more"
            verdict = "MET" if extra < target else "MISSED"
        lines.append((f"{what} [{book}]",) + cells + (target_text, verdict))
    if not lines:
        return lines, []

    context = data.get("context", {})
    notes = []
    viewer = measured.get("viewer_start/viewer")
    bare = measured.get("viewer_start/bare_webkit_window")
    if viewer and bare:
        notes.append(f"  Note 2: wall time from spawn to exit, start to first finished page; median of "
                     f"{viewer['runs']} runs each, alternating, after {context.get('warmup', '?')} warm-up runs; "
                     f"under {context.get('x_server', '?')}.")
        notes.append(f"    fastest run: viewer {show_time(viewer['min_s'] * 1e9)}, bare window "
                     f"{show_time(bare['min_s'] * 1e9)}; CPU of the program's own process (median): viewer "
                     f"{show_time(viewer['cpu_median_s'] * 1e9)}, bare window {show_time(bare['cpu_median_s'] * 1e9)}.")
    large = measured.get("viewer_memory/large")
    tiny = measured.get("viewer_memory/tiny")
    if large and tiny:
        notes.append(f"  Note 3: PSS of the viewer's own process once the first page has settled (RSS "
                     f"{show_memory(large['ui_rss_kB'])} vs {show_memory(tiny['ui_rss_kB'])}); with WebKit's "
                     f"{int(large['processes']) - 1} helper processes: {show_memory(large['all_pss_kB'])} vs "
                     f"{show_memory(tiny['all_pss_kB'])}. Median of {large['runs']} runs each.")
    if viewer and large and tiny:
        notes.append(f"  [sample] books/sample without its message boxes, {viewer['book_MB']:.1f} MB; "
                     f"[500 MB] one page and incompressible pictures, {large['book_MB']:.1f} MB; "
                     f"the tiny book is the same page alone, {tiny['book_MB']:.1f} MB.")
    if context.get("left_in_tmpdir"):
        notes.append("  The viewer runs left files behind in TMPDIR: " + ", ".join(context["left_in_tmpdir"]))
    return lines, notes


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: bench_table.py RESULTS.json [VIEWER_RESULTS.json]")
    lines, notes = [], []
    for path in sys.argv[1:]:
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        if "process_measurements" in data:
            more_lines, more_notes = process_rows(data)
        else:
            more_lines, more_notes = core_rows(*load(data))
        lines += more_lines
        notes += more_notes
    if not lines:
        sys.exit("bench_table.py: no known measurement in " + ", ".join(sys.argv[1:]))

    header = ("Measured", "onebook", "reference", "ratio", "target", "")
    widths = [max(len(row[i]) for row in [header] + lines) for i in range(len(header))]
    def emit(row):
        print("| " + " | ".join(cell.ljust(widths[i]) for i, cell in enumerate(row)) + " |")
    print()
    emit(header)
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for row in lines:
        emit(row)

    print()
    for note in notes:
        print(note)
    ok = all(row[5] != "MISSED" for row in lines)
    print("All targets met." if ok else "SOME TARGETS MISSED.")


if __name__ == "__main__":
    main()
