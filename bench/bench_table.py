#!/usr/bin/python3
"""Turns the results of scripts/bench.sh into one table (Markdown).

    python3 bench/bench_table.py RESULTS_DIR

RESULTS_DIR holds what scripts/bench.sh wrote there:
  *.json        Google Benchmark output (--benchmark_format=json), one file per
                benchmark program, with repetitions (the median is used)
  lxml.json     from bench/scrape_lxml_compare.py --json: our ranking scraper
                and lxml on the same page in the same run
  windows.txt   lines "measure<TAB>ours<TAB>floor<TAB>unit" printed by
                main_window_timing (absent when it was not built)
  search.txt    the same lines from library_search_bench (goal or peer as
                the floor)

Columns: measure, ours, floor or peer, "vs floor" (how many times the floor's
or peer's speed ours reaches: above 1 is faster, below 1 slower) and what the
row measures. Standard library only.
"""
import glob
import json
import os
import sys

# Measures compared with a floor measured in the same run on the same input:
# name of our benchmark -> (name of the floor's benchmark, floor's label,
# what the row measures).
FLOORS = {
    "BM_FindTextAbsentIgnoreCase": (
        "BM_FindTextAbsent", "FindText, case kept",
        "FindText ignoring letter case, 10-byte marker absent from 1 MiB of mixed GBK text; "
        "floor: the same search keeping case"),
    "BM_FindTextAbsent": (
        "BM_MemmemAbsent", "memmem",
        "FindText keeping case (character starts), marker absent from the same 1 MiB; "
        "floor: libc memmem"),
    "BM_FindBytesIgnoringCaseAbsent": (
        "BM_MemmemAbsent", "memmem",
        "raw-byte search ignoring case (the cleaning's), same 1 MiB; floor: libc memmem"),
    "CleanHtmlTextIntro/1048576": (
        "MemmemIntro", "memmem",
        "CleanHtmlText of 1 MiB of book introductions (eight removal steps); "
        "floor: one memmem pass over the same 1 MiB"),
}

# What the other rows measure.
WHAT = {
    "BM_MemmemAbsent": "libc memmem of the absent marker over the 1 MiB (a floor)",
    "BM_TextBetween": "TextBetween with both markers near the end of 1 MiB",
    "MemmemIntro": "libc memmem over the 1 MiB of introductions (a floor)",
    "CleanHtmlTextIntro/20480": "CleanHtmlText of 20 KB of introductions",
    "RankingPage50Rows": "ranking page, 50 rows, all fields",
    "CategoryPage30Rows": "category page, 30 rows, all fields",
    "ChapterList10000": "chapter list page of 10,000 chapters",
    "BookInfoPageFields": "book page, all fields",
    "ChapterToReadingPage": "chapter page to the whole reading page",
    "SanitizeHostileChapter": "chapter sanitizer on a hostile chapter",
}


def medians(results_dir):
    """Benchmark name -> its median (or only) run, over every JSON file."""
    runs = {}
    for path in sorted(glob.glob(os.path.join(results_dir, "*.json"))):
        if os.path.basename(path) == "lxml.json":
            continue
        try:
            with open(path) as f:
                data = json.load(f)
        except (OSError, ValueError) as error:
            print("skipped %s: %s" % (path, error), file=sys.stderr)
            continue
        program = os.path.splitext(os.path.basename(path))[0]
        for bench in data.get("benchmarks", []):
            if bench.get("error_occurred"):
                continue
            name = bench.get("run_name", bench["name"])
            if bench.get("run_type") == "aggregate":
                if bench.get("aggregate_name") != "median":
                    continue
            elif name in runs:
                continue  # a repetition; the median comes as an aggregate
            runs[name] = dict(bench, program=program)
    return runs


def seconds(bench):
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[bench["time_unit"]]
    return bench["cpu_time"] * scale


def show_time(s):
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("us", 1e-6)):
        if s >= scale:
            return "%.3g %s" % (s / scale, unit)
    return "%.3g ns" % (s / 1e-9)


def show(bench):
    """Throughput when the benchmark counts bytes, else CPU time per run."""
    rate = bench.get("bytes_per_second")
    if rate:
        return ("%.2f GB/s" % (rate / 1e9)) if rate >= 1e9 else ("%.0f MB/s" % (rate / 1e6))
    return show_time(seconds(bench))


def speed_ratio(ours, floor):
    if ours.get("bytes_per_second") and floor.get("bytes_per_second"):
        return ours["bytes_per_second"] / floor["bytes_per_second"]
    return seconds(floor) / seconds(ours)


def table(results_dir):
    runs = medians(results_dir)
    rows = []
    done = set()
    # Floors first, then the peer, then everything else in file order.
    for name, (floor_name, floor_label, what) in FLOORS.items():
        if name in runs and floor_name in runs:
            ours, floor = runs[name], runs[floor_name]
            rows.append((name, show(ours), "%s: %s" % (floor_label, show(floor)),
                         "%.2f" % speed_ratio(ours, floor), what))
            done.add(name)
    lxml_path = os.path.join(results_dir, "lxml.json")
    if os.path.exists(lxml_path):
        with open(lxml_path) as f:
            lxml = json.load(f)
        rows.append(("ranking page vs lxml", show_time(lxml["ours_cpu_us"] * 1e-6),
                     "Python lxml: %s" % show_time(lxml["lxml_cpu_us"] * 1e-6),
                     "%.1f" % (lxml["lxml_cpu_us"] / lxml["ours_cpu_us"]),
                     "ranking page of %d bytes, %d rows, all fields, same bytes for both, "
                     "CPU time" % (lxml["page_bytes"], lxml["rows"])))
    for name, bench in runs.items():
        if name in done:
            continue
        what = WHAT.get(name, "%s (bench/%s.cpp)" % (name, bench["program"]))
        rows.append((name, show(bench), "", "", what))
    for name, program in (("windows.txt", "window timing (bench/main_window_timing.cpp)"),
                          ("search.txt", "full-text search (bench/library_search_bench.cpp)")):
        rows += timing_rows(os.path.join(results_dir, name), program)
    out = ["| measure | ours | floor or peer | vs floor | what it measures |",
           "|---|---|---|---|---|"]
    out += ["| %s |" % " | ".join(row) for row in rows]
    return "\n".join(out)


def timing_rows(path, program):
    """The rows of a file of "measure<TAB>ours<TAB>floor<TAB>unit" lines."""
    rows = []
    if os.path.exists(path):
        with open(path) as f:
            for line in f:
                parts = line.rstrip("\n").split("\t")
                if len(parts) < 4:
                    continue
                measure, ours, floor, unit = parts[:4]
                try:
                    o, fl = float(ours), float(floor)
                    # Times: the floor's time over ours; rates: ours over the floor's.
                    timed = unit in ("ns", "us", "µs", "ms", "s")
                    ratio = "%.2f" % ((fl / o) if timed else (o / fl)) if o > 0 and fl > 0 else ""
                except ValueError:
                    ratio = ""
                rows.append((measure, "%s %s" % (ours, unit), "%s %s" % (floor, unit) if floor else "", ratio,
                             program))
    return rows


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    print(table(sys.argv[1]))
