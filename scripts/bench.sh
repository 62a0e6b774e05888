#!/usr/bin/env bash
# Builds the benchmarks in a release build of their own (build-bench), runs
# every one of them and prints one table: measure, ours, floor or peer, and
# how they compare. The table, with the machine and the date, is written to
# docs/performance.md.
#
#   scripts/bench.sh
#
# TAVELIN_BENCH_WINDOWS=0 leaves out the window timings, which need the whole
# window library built. TAVELIN_BENCH_JOBS sets the build's parallel jobs
# (default: the number of cores).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-bench"
results="$build/bench-results"
jobs="${TAVELIN_BENCH_JOBS:-$(nproc)}"
python=/usr/bin/python3  # the system's, which has python3-lxml

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVELIN_BUILD_BENCH=ON \
  -DTAVELIN_BUILD_TESTS=ON >/dev/null

# Every bench/*_bench.cpp is one Google Benchmark program of that name, but
# the search benchmark, a timing program of its own (one line a measure).
benches=()
for source in "$root"/bench/*_bench.cpp; do
  [ "$(basename "$source" .cpp)" = library_search_bench ] && continue
  benches+=("$(basename "$source" .cpp)")
done
cmake --build "$build" -j "$jobs" --target "${benches[@]}" library_search_bench tavelin-scrape

windows=""
if [ "${TAVELIN_BENCH_WINDOWS:-1}" != 0 ]; then
  if cmake --build "$build" -j "$jobs" --target main_window_timing; then
    windows="$build/bench/main_window_timing"
  else
    echo "bench.sh: main_window_timing did not build; its rows are left out" >&2
  fi
fi

rm -rf "$results"
mkdir -p "$results"
for bench in "${benches[@]}"; do
  echo "bench.sh: running $bench" >&2
  "$build/bench/$bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_format=json --benchmark_out_format=json \
    --benchmark_out="$results/$bench.json" >/dev/null ||
    echo "bench.sh: $bench failed; its rows are left out" >&2
done

echo "bench.sh: running library_search_bench" >&2
"$build/bench/library_search_bench" 2>/dev/null |
  grep -P '^[^\t]+\t[0-9.]+\t[^\t]*\t[^\t]+$' >"$results/search.txt" ||
  echo "bench.sh: library_search_bench gave no timing lines" >&2

echo "bench.sh: running the lxml comparison" >&2
"$python" "$root/bench/scrape_lxml_compare.py" "$build" --json "$results/lxml.json" >&2 ||
  echo "bench.sh: the lxml comparison failed; its row is left out" >&2

if [ -n "$windows" ] && [ -x "$windows" ]; then
  echo "bench.sh: running main_window_timing" >&2
  # Only its "measure<TAB>ours<TAB>floor<TAB>unit" lines go into the table.
  QT_QPA_PLATFORM=offscreen "$windows" 2>/dev/null |
    grep -P '^[^\t]+\t[^\t]+\t[^\t]*\t[^\t]+$' >"$results/windows.txt" ||
    echo "bench.sh: main_window_timing gave no timing lines" >&2
  # The same on a real X server, where the web view's native windows and
  # drawing cost what they cost on a desktop (software drawing here).
  if command -v xvfb-run >/dev/null; then
    echo "bench.sh: running main_window_timing on an X server (xvfb-run)" >&2
    env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1366x768x24" "$windows" 2>/dev/null |
      grep -P '^[^\t]+\t[^\t]+\t[^\t]*\t[^\t]+$' | sed 's/^/X server: /' >>"$results/windows.txt" ||
      echo "bench.sh: main_window_timing on an X server gave no timing lines" >&2
  fi
fi

table="$("$python" "$root/bench/bench_table.py" "$results")"
echo "$table"

cpu="$(grep -m1 '^model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
compiler="$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")"
compiler_version="$("${compiler:-c++}" --version | head -1)"
{
  echo "# Performance"
  echo
  echo "Measured by \`scripts/bench.sh\` on $(date -u '+%Y-%m-%d %H:%M UTC')."
  echo
  echo "- CPU: $cpu, $(nproc) cores"
  echo "- Kernel: $(uname -sr)"
  echo "- Compiler: $compiler_version, release build (-O3)"
  echo "- Load average when the run ended: $(cut -d' ' -f1-3 /proc/loadavg)"
  echo
  echo "Times are CPU time, the median of five repetitions. \"vs floor\" is how"
  echo "many times the floor's or the peer's speed ours reaches: above 1 is faster,"
  echo "below 1 slower. A floor is the cost of one plain pass over the same bytes"
  echo "(libc memmem), or the same search keeping letter case; the peer is Python"
  echo "lxml doing the same extraction on the same page in the same run."
  echo
  echo "$table"
  if [ ! -s "$results/windows.txt" ]; then
    echo
    echo "The window timings (main_window_timing) were not part of this run."
  fi
  echo
  cat "$root/bench/performance_notes.md"
} >"$root/docs/performance.md"
echo "bench.sh: written to docs/performance.md" >&2
