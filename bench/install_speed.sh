#!/bin/bash
# Install speed under Wine (a benchmark, not a test): a setup.exe made from
# the LZHUF benchmark corpus (about 20 MB) is installed on a private Xvfb
# display by the end-to-end driver, which reports the time from its click on
# Finish in the welcome dialog to the finished dialog; then `setup.exe /S`,
# timed as a whole process by bench_timer.exe inside Wine (so that Wine's
# own start-up is not counted); beside them, the host decoder's time for the
# same data (mksetup decompress). Every run installs over the one before,
# into the same folder.
#
# The timed runs only look for the dialogs, every 5 ms. Watching the
# progress bar (every 2 ms, answered by the setup's user-interface thread)
# takes CPU from the worker on a 2-core machine, so one last, separate run
# does that, to report the time from the first to the last bar position
# (about the extraction); its total is shown but not counted.
#
# Usage: bench/install_speed.sh [HOST_BUILD_DIR [STUB_BUILD_DIR]]
#        (default build/host and build/stub; both flavours must be built)
#        INSTALL_SPEED_RUNS=N sets the number of timed runs (default 5).
#        INSTALL_SPEED_FILES=N installs the same corpus as N files, as
#        bench/compare_nsis.sh does with 12 (default 1: one file, Corpus.dat);
#        entries are decoded in parallel only when there are several.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
host=$(cd "${1:-$root/build/host}" && pwd)
stub=$(cd "${2:-$root/build/stub}" && pwd)
runs=${INSTALL_SPEED_RUNS:-5}
files=${INSTALL_SPEED_FILES:-1}

MKSETUP=$host/builder/mksetup
E2E_WORK=$host/bench/install_speed
E2E_DRIVER=$stub/e2e_driver.exe
for need in "$MKSETUP" "$host/bench/make_corpus" "$stub/pinemarsh-stub.exe" "$E2E_DRIVER" \
    "$stub/examples/demo/Tidewright.exe" "$stub/bench_timer.exe"; do
    [ -f "$need" ] || { echo "missing $need: build both flavours first (scripts/build.sh)" >&2; exit 1; }
done
# shellcheck source=../tests/e2e/lib.sh
. "$root/tests/e2e/lib.sh"

data=$E2E_WORK/data
mkdir -p "$data"
"$host/bench/make_corpus" "$data/Corpus.dat" || exit 1
corpus_bytes=$(stat -c %s "$data/Corpus.dat")
{
    printf '[product]\nname = "Corpus"\nwindow_class = "TidewrightMainWindow"\n\n'
    printf '[shortcuts]\ndesktop = false\n\n'
    printf '[[files]]\nname = "Uninst.exe"\n\n[[files]]\nname = "Tidewright.exe"\n'
    if [ "$files" -gt 1 ]; then
        rm -rf "$data/payload"
        mkdir -p "$data/payload"
        "$host/bench/make_corpus" --dir "$data/payload" 20 --files "$files" >/dev/null || exit 1
        for name in $(cd "$data/payload" && ls text-* binary-* incompressible-*); do
            printf '\n[[files]]\nname = "%s"\nsource = "payload/%s"\n' "$name" "$name"
        done
    else
        printf '\n[[files]]\nname = "Corpus.dat"\n'
    fi
} >"$data/corpus.toml"
# The payload's names in install order, and where each came from.
if [ "$files" -gt 1 ]; then
    mapfile -t payload < <(cd "$data/payload" && ls text-* binary-* incompressible-*)
    sources=("${payload[@]/#/$data/payload/}")
else
    payload=(Corpus.dat)
    sources=("$data/Corpus.dat")
fi
"$MKSETUP" build "$data/corpus.toml" --search "$stub/examples/demo" --stub "$stub/pinemarsh-stub.exe" \
    -o "$data/setup.exe" >/dev/null || exit 1

# The host decoder on the same data, best of three, file to file.
"$MKSETUP" compress "$data/Corpus.dat" "$data/Corpus.lzh" >/dev/null || exit 1
best_host=""
for _ in 1 2 3; do
    start=$(date +%s%N)
    "$MKSETUP" decompress "$data/Corpus.lzh" "$data/Corpus.out" >/dev/null || exit 1
    ms=$((($(date +%s%N) - start) / 1000000))
    if [ -z "$best_host" ] || [ "$ms" -lt "$best_host" ]; then best_host=$ms; fi
done
cmp -s "$data/Corpus.dat" "$data/Corpus.out" || { echo "host decoder output differs" >&2; exit 1; }
rm -f "$data/Corpus.out"

e2e_make_pristine || exit 1
e2e_begin install_speed
cp "$data/setup.exe" "$RUN/setup.exe"
# One install; with "watch", the progress bar is watched too.
install_script() {
    local key=$1 watch=${2:-}
    cat <<EOF
start Z:\\setup.exe Z:\\
dialog Install
poll 5
click 6
stamp finish.$key
dialog Installing
stamp progress.$key
EOF
    if [ -n "$watch" ]; then
        echo "hook_progress"
        echo "watch_progress 1002 bar.$key"
    fi
    cat <<EOF
dialog Finished
stamp finished.$key
poll 25
click 1001
click 6
wait_exit exit.$key
EOF
}
{
    echo "timeout 120"
    for i in $(seq "$runs"); do install_script "$i"; done
    install_script w watch
} >"$RUN/speed.drv"
e2e_drive "$RUN/speed.drv"
[ "${#E2E_FAILURES[@]}" -eq 0 ] || exit 1

# The silent install, whole process: from its start to its exit code.
cp "$stub/bench_timer.exe" "$RUN/"
silent_ms=()
for i in $(seq "$runs"); do
    out=$(cd "$RUN" && timeout 300 wine 'Z:\bench_timer.exe' run 'Z:\setup.exe' /S 2>>"$RUN/timer.log") ||
        { echo "bench_timer failed (see $RUN/timer.log)" >&2; exit 1; }
    out=${out//$'\r'/}
    case " $out " in
    *" exit=0 "*) ;;
    *) echo "setup.exe /S failed: $out" >&2; exit 1 ;;
    esac
    for k in "${!payload[@]}"; do
        # List index k + 2: from the eleventh file on, in Samples.
        installed="$WINEPREFIX/drive_c/Program Files/Corpus/${payload[k]}"
        [ $((k + 2)) -ge 10 ] && installed="$WINEPREFIX/drive_c/Program Files/Corpus/Samples/${payload[k]}"
        cmp -s "${sources[k]}" "$installed" || { echo "setup.exe /S did not install ${payload[k]} whole" >&2; exit 1; }
    done
    ms=${out#*ms=}
    silent_ms+=("${ms%% *}")
done

echo "install speed: $(numfmt --to=iec "$corpus_bytes") corpus in $files file(s) ($(stat -c %s "$data/setup.exe") bytes of setup.exe)"
echo "  host decoder (mksetup decompress, best of 3): ${best_host} ms"
for i in $(seq "$runs"); do
    echo "$i ${R[finish.$i]} ${R[progress.$i]} ${R[finished.$i]}"
done | awk '{
        total = $4 - $2
        printf "  under Wine, run %d: Finish to finished dialog %.0f ms (progress dialog shown after %.0f ms)\n", $1, total, $3 - $2
        if (NR == 1 || total < best) best = total
        sum += total
    } END { printf "  best %.0f ms, mean %.0f ms of %d runs\n", best, sum / NR, NR }'
awk -v f="${R[finish.w]}" -v d="${R[finished.w]}" -v s="${R[bar.w.span]}" 'BEGIN {
    printf "  watched run: first to last bar position %.0f ms (Finish to finished dialog %.0f ms, slowed by the watching)\n", s, d - f }'
printf '%s\n' "${silent_ms[@]}" | awk '{
        printf "  silent, setup.exe /S, run %d: whole process %.0f ms\n", NR, $1
        if (NR == 1 || $1 < best) best = $1
        sum += $1
    } END { printf "  silent: best %.0f ms, mean %.0f ms of %d runs\n", best, sum / NR, NR }'
echo "  target: 600 ms"
