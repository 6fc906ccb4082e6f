#!/bin/bash
# mksetup build time with one compression thread against several (a
# benchmark, not a test): the payload of bench/compare_nsis.sh (20 MiB of
# text, binary-like and incompressible data in 12 files), built with
# --jobs 1 and --jobs N interleaved, wall-clock and CPU time, min / median,
# and the ratio of the two; the setups must be the same byte for byte.
#
# Usage: bench/build_jobs.sh [HOST_BUILD_DIR [STUB_BUILD_DIR]]
#        BUILD_JOBS=N (default 2), BUILD_JOBS_RUNS=N rounds (default 7).
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
host=$(cd "${1:-$root/build/host}" && pwd)
stub=$(cd "${2:-$root/build/stub}" && pwd)
jobs=${BUILD_JOBS:-2}
runs=${BUILD_JOBS_RUNS:-7}
MKSETUP=$host/builder/mksetup
for need in "$MKSETUP" "$host/bench/make_corpus" "$stub/pinemarsh-stub.exe" "$stub/examples/demo/Tidewright.exe"; do
    [ -f "$need" ] || { echo "missing $need: build both flavours first (scripts/build.sh)" >&2; exit 1; }
done

data=$host/bench/build_jobs
rm -rf "$data"
mkdir -p "$data/payload"
"$host/bench/make_corpus" --dir "$data/payload" 20 --files 12 >/dev/null || exit 1
{
    printf '[product]\nname = "Corpus"\nwindow_class = "TidewrightMainWindow"\n\n'
    printf '[[files]]\nname = "Uninst.exe"\n\n[[files]]\nname = "Tidewright.exe"\n'
    for name in $(cd "$data/payload" && ls text-* binary-* incompressible-*); do
        printf '\n[[files]]\nname = "%s"\nsource = "payload/%s"\n' "$name" "$name"
    done
} >"$data/corpus.toml"

# build JOBS: prints "wall_ms cpu_ms" of one build.
build() {
    /usr/bin/time -f "%e %U %S" -o "$data/time" "$MKSETUP" build "$data/corpus.toml" --search "$stub/examples/demo" \
        --stub "$stub/pinemarsh-stub.exe" -o "$data/Setup-$1.exe" --quiet --jobs "$1" || exit 1
    awk '{ printf "%.0f %.0f\n", $1 * 1000, ($2 + $3) * 1000 }' "$data/time"
}
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
: >"$data/times"
for _ in $(seq "$runs"); do
    for n in 1 "$jobs"; do echo "$n $(build "$n")" >>"$data/times"; done
done
cmp -s "$data/Setup-1.exe" "$data/Setup-$jobs.exe" || { echo "the setups differ" >&2; exit 1; }

# min / median of column 2 (wall) or 3 (CPU) of the rows for n jobs.
stat_of() {
    awk -v n="$1" -v c="$2" '$1 == n { print $c }' "$data/times" | sort -n |
        awk '{ v[NR] = $1 } END { printf "%d %d\n", v[1], v[int((NR + 1) / 2)] }'
}
read -r w1min w1med < <(stat_of 1 2)
read -r wnmin wnmed < <(stat_of "$jobs" 2)
read -r c1min c1med < <(stat_of 1 3)
read -r cnmin cnmed < <(stat_of "$jobs" 3)
echo "mksetup build, 20 MiB in 12 files, $runs rounds (load before: $load_before, after: $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) processors)"
echo "| | wall ms, min / median | CPU ms, min / median |"
echo "|---|---|---|"
echo "| --jobs 1 | $w1min / $w1med | $c1min / $c1med |"
echo "| --jobs $jobs | $wnmin / $wnmed | $cnmin / $cnmed |"
awk -v a="$wnmin" -v b="$w1min" -v c="$wnmed" -v d="$w1med" -v n="$jobs" 'BEGIN {
    printf "| ratio (wall) | %.2f / %.2f | target at most 0.60 with 2 jobs on 2 cores |\n", a / b, c / d }'
