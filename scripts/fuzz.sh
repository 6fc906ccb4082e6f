#!/bin/sh
# Builds the fuzz targets with clang and libFuzzer (ASan + UBSan) in
# build/fuzz and runs each on its corpus.
#   scripts/fuzz.sh            short regression run: a fixed number of inputs each,
#                              the same inputs on every run
#   scripts/fuzz.sh SECONDS    long run: SECONDS per target, one after another
#                              (scripts/fuzz.sh 600: about 40 minutes)
# Whatever a run finds is written to tests/fuzz/regressions/<target>/ so it
# is kept as a regression case once fixed.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/fuzz"
targets="archive lzhuf config image"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPINEMARSH_FUZZ=ON >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target fuzz_seeds \
    $(for t in $targets; do printf ' fuzz_%s' "$t"; done) >/dev/null

# The short run takes a fixed seed, so that a clean checkout that passed
# once passes again; long runs take a new seed each time to go further.
if [ $# -gt 0 ]; then limit="-max_total_time=$1"; else limit="-runs=20000 -seed=1"; fi
status=0
for t in $targets; do
    corpus="$build/corpus/$t"
    mkdir -p "$corpus"
    regressions="$root/tests/fuzz/regressions/$t"
    echo "fuzz_$t: $limit"
    if ! (cd "$regressions" && "$build/tests/fuzz/fuzz_$t" $limit -max_len=65536 -timeout=20 \
            -print_final_stats=1 "$corpus" "$build/tests/fuzz/seeds/$t" "$regressions" \
            >"$build/fuzz_$t.log" 2>&1); then
        echo "fuzz_$t FAILED; see $build/fuzz_$t.log and the crash input in $regressions" >&2
        tail -30 "$build/fuzz_$t.log" >&2
        status=1
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/fuzz_$t.log")
    echo "fuzz_$t: ${runs:-?} inputs run; corpus $(ls "$corpus" | wc -l) files"
done
exit $status
