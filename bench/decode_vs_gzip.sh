#!/bin/bash
# Host decode speed against gzip (a benchmark, not a test): the 20 MiB
# benchmark corpus (bench/make_corpus) compressed by `mksetup compress` and
# by `gzip -6`, then decompressed file to file by `mksetup decompress` and
# `gzip -dc`, interleaved, several runs. Prints min and median of the wall
# time and of the CPU time (user + system, which a busy machine disturbs
# less) and the ratio ours / gzip of each.
#
# Usage: bench/decode_vs_gzip.sh [HOST_BUILD_DIR]   (default build/host)
#        DECODE_RUNS=N sets the number of runs (default 7).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
host=$(cd "${1:-$root/build/host}" && pwd)
runs=${DECODE_RUNS:-7}
mksetup=$host/builder/mksetup
for need in "$mksetup" "$host/bench/make_corpus"; do
    [ -x "$need" ] || { echo "missing $need: build the host flavour first (scripts/build.sh)" >&2; exit 1; }
done
command -v gzip >/dev/null || { echo "gzip is needed" >&2; exit 1; }

work=$host/bench/decode_vs_gzip
mkdir -p "$work"
cd "$work"
"$host/bench/make_corpus" corpus.bin >/dev/null
"$mksetup" compress corpus.bin corpus.lzh >/dev/null
gzip -6 -c corpus.bin >corpus.gz
rm -f lzhuf.times gzip.times

TIMEFORMAT='%3R %3U %3S'
for _ in $(seq "$runs"); do
    { time "$mksetup" decompress corpus.lzh out.lzhuf >/dev/null; } 2>>lzhuf.times
    { time gzip -dc corpus.gz >out.gzip; } 2>>gzip.times
done
cmp -s corpus.bin out.lzhuf || { echo "mksetup decompress: output differs" >&2; exit 1; }
cmp -s corpus.bin out.gzip || { echo "gzip -dc: output differs" >&2; exit 1; }
rm -f out.lzhuf out.gzip

# min and median of one column of a times file ("real user sys")
minmed() {
    awk "{ print $2 }" "$1" | sort -n | awk '{ v[NR] = $1 } END { printf "%.3f %.3f ", v[1], v[int((NR + 1) / 2)] }'
}
stats() { minmed "$1" '$1'; minmed "$1" '$2 + $3'; }
read -r lw lwm lc lcm <<<"$(stats lzhuf.times)"
read -r gw gwm gc gcm <<<"$(stats gzip.times)"
printf 'corpus %s bytes; compressed: LZHUF %s, gzip -6 %s; %s runs\n' "$(stat -c %s corpus.bin)" \
    "$(stat -c %s corpus.lzh)" "$(stat -c %s corpus.gz)" "$runs"
printf '%-20s %-22s %s\n' "" "wall s (min / median)" "CPU s (min / median)"
printf '%-20s %-22s %s\n' "mksetup decompress" "$lw / $lwm" "$lc / $lcm"
printf '%-20s %-22s %s\n' "gzip -dc" "$gw / $gwm" "$gc / $gcm"
awk -v a="$lw" -v b="$lwm" -v c="$lc" -v d="$lcm" -v e="$gw" -v f="$gwm" -v g="$gc" -v h="$gcm" \
    'BEGIN { printf "%-20s %-22s %s\n", "ratio ours / gzip", sprintf("%.2f / %.2f", a / e, b / f), sprintf("%.2f / %.2f", c / g, d / h) }'
