#!/bin/bash
# Our setup beside NSIS (a benchmark, not a test). The same product (a main
# program and 12 files, 20 MiB of text, binary-like and incompressible data
# from our deterministic corpus) is built by mksetup and by Debian's makensis,
# zlib and solid lzma, each NSIS setup writing an uninstaller, the same
# uninstall key and the same shortcuts as ours. Every install runs under Wine
# in a fresh copy of one pristine 32-bit prefix, on a private Xvfb, the
# variants interleaved round by round, and is checked afterwards (files byte
# for byte, shortcuts, uninstaller). Prints min / median of:
#   - whole-process times of `Setup.exe /S` (ours once the stub has a silent
#     mode: a probe run finds out, otherwise "n/a"), timed by bench_timer.exe
#     inside Wine so that Wine's own start-up is not counted;
#   - our wizard from the click on Finish to the finished dialog (the
#     end-to-end driver, as in bench/install_speed.sh);
#   - the floors: a program that does nothing, and a plain copy of the 12
#     files inside Wine;
#   - setup sizes and build times on the host; ratios ours / NSIS zlib.
#
# Usage: bench/compare_nsis.sh [HOST_BUILD_DIR [STUB_BUILD_DIR]]
#        (default build/host and build/stub; both flavours must be built)
#        COMPARE_NSIS_RUNS=N rounds (default 5). Installs makensis (Debian's
#        nsis package) when it is missing. Takes several minutes: every
#        install copies a 600 MB prefix.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
host=$(cd "${1:-$root/build/host}" && pwd)
stub=$(cd "${2:-$root/build/stub}" && pwd)
runs=${COMPARE_NSIS_RUNS:-5}
case "$runs" in '' | *[!0-9]* | 0) echo "COMPARE_NSIS_RUNS must be a positive number" >&2; exit 2 ;; esac

MKSETUP=$host/builder/mksetup
E2E_WORK=$host/bench/compare_nsis
E2E_DRIVER=$stub/e2e_driver.exe
demo_program=$stub/examples/demo/Tidewright.exe
for need in "$MKSETUP" "$host/bench/make_corpus" "$stub/pinemarsh-stub.exe" "$E2E_DRIVER" \
    "$stub/e2e_hook.dll" "$stub/bench_timer.exe" "$demo_program"; do
    [ -f "$need" ] || { echo "missing $need: build both flavours first (scripts/build.sh)" >&2; exit 1; }
done

if ! command -v makensis >/dev/null; then
    echo "compare_nsis: installing makensis (Debian's nsis package)" >&2
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get install -y -qq --no-install-recommends nsis >/dev/null ||
        { $sudo apt-get update -qq && $sudo apt-get install -y -qq --no-install-recommends nsis >/dev/null; } ||
        { echo "cannot install nsis" >&2; exit 1; }
fi

# shellcheck source=../tests/e2e/lib.sh
. "$root/tests/e2e/lib.sh"

ms_since() { echo $((($(date +%s%N) - $1) / 1000000)); }
load() { cut -d' ' -f1-3 /proc/loadavg; }
load_before=$(load)

# --- The product -----------------------------------------------------------
data=$E2E_WORK/data
rm -rf "$data"
mkdir -p "$data/payload"
"$host/bench/make_corpus" --dir "$data/payload" 20 --files 12 >/dev/null || exit 1
cp "$demo_program" "$data/Tidewright.exe"
# Install order as in our file list: the uninstaller, the main program, then
# the payload; from the eleventh file on, the Samples folder.
mapfile -t payload < <(cd "$data/payload" && ls text-* binary-* incompressible-*)
samples_from=8                                  # payload index of list index 10
payload_bytes=$(cat "$data/payload"/* | wc -c)
installed_path() { # payload index -> path below the install folder
    if [ "$1" -ge "$samples_from" ]; then echo "Samples/${payload[$1]}"; else echo "${payload[$1]}"; fi
}

{
    printf '[product]\nname = "Corpus"\nwindow_class = "TidewrightMainWindow"\n\n'
    printf '[[files]]\nname = "Uninst.exe"\n\n[[files]]\nname = "Tidewright.exe"\n'
    for name in "${payload[@]}"; do printf '\n[[files]]\nname = "%s"\nsource = "payload/%s"\n' "$name" "$name"; done
} >"$data/corpus.toml"

# write_nsi COMPRESSOR OUTFILE: the same product for makensis (Unicode, as
# NSIS recommends for new scripts).
write_nsi() {
    local key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Corpus' i path
    cat <<EOF
Unicode true
SetCompressor /FINAL $1
Name "Corpus"
OutFile "$2"
InstallDir "\$PROGRAMFILES\\Corpus"
RequestExecutionLevel admin
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section
  SetOutPath "\$INSTDIR"
  WriteUninstaller "\$INSTDIR\\Uninst.exe"
  File "Tidewright.exe"
EOF
    for i in "${!payload[@]}"; do
        [ "$i" -eq "$samples_from" ] && echo "  SetOutPath \"\$INSTDIR\\Samples\""
        echo "  File \"payload\\${payload[$i]}\""
    done
    cat <<EOF
  CreateDirectory "\$SMPROGRAMS\\Corpus"
  CreateShortcut "\$SMPROGRAMS\\Corpus\\Uninstall Corpus.lnk" "\$INSTDIR\\Uninst.exe"
  CreateShortcut "\$SMPROGRAMS\\Corpus\\Corpus.lnk" "\$INSTDIR\\Tidewright.exe"
  CreateShortcut "\$DESKTOP\\Corpus.lnk" "\$INSTDIR\\Tidewright.exe"
  WriteRegStr HKLM "$key" "DisplayName" "Corpus"
  WriteRegStr HKLM "$key" "UninstallString" '"\$INSTDIR\\Uninst.exe"'
  WriteRegStr HKLM "$key" "Publisher" "Pinemarsh Digital Media"
  WriteRegStr HKLM "$key" "URLInfoAbout" "https://www.pinemarsh.example/"
SectionEnd

Section "Uninstall"
EOF
    for i in "${!payload[@]}"; do
        path=$(installed_path "$i")
        echo "  Delete \"\$INSTDIR\\${path//\//\\}\""
    done
    cat <<EOF
  Delete "\$INSTDIR\\Tidewright.exe"
  Delete "\$INSTDIR\\Uninst.exe"
  RMDir "\$INSTDIR\\Samples"
  RMDir "\$INSTDIR"
  Delete "\$SMPROGRAMS\\Corpus\\Uninstall Corpus.lnk"
  Delete "\$SMPROGRAMS\\Corpus\\Corpus.lnk"
  RMDir "\$SMPROGRAMS\\Corpus"
  Delete "\$DESKTOP\\Corpus.lnk"
  DeleteRegKey HKLM "$key"
SectionEnd
EOF
}
write_nsi zlib CorpusZlib.exe >"$data/zlib.nsi"
write_nsi "/SOLID lzma" CorpusLzma.exe >"$data/lzma.nsi"

# --- Builds on the host, interleaved ----------------------------------------
declare -A T  # figure -> its values, space separated
record() {
    T[$1]="${T[$1]:-}$2 "
    echo "compare_nsis: $1 $2 ms" >&2
}
build_ours() {
    "$MKSETUP" build "$data/corpus.toml" --search "$stub/examples/demo" --stub "$stub/pinemarsh-stub.exe" \
        -o "$data/Setup.exe" --quiet
}
build_nsis() { (cd "$data" && makensis -V1 "$1.nsi" >"$1.log"); }
echo "compare_nsis: $runs builds of each setup" >&2
for _ in $(seq "$runs"); do
    start=$(date +%s%N); build_ours || exit 1; record build.ours "$(ms_since "$start")"
    start=$(date +%s%N); build_nsis zlib || { cat "$data/zlib.log" >&2; exit 1; }; record build.zlib "$(ms_since "$start")"
    start=$(date +%s%N); build_nsis lzma || { cat "$data/lzma.log" >&2; exit 1; }; record build.lzma "$(ms_since "$start")"
done

# --- Installs under Wine ------------------------------------------------------
e2e_make_pristine || exit 1
e2e_begin compare_nsis
# e2e_begin's prefix is the first fresh one; every install after it gets
# another, and none is left behind, whatever the outcome.
prefix_used=""
drop_prefix() {
    [ -d "$WINEPREFIX" ] || return 0
    wineserver -k >/dev/null 2>&1
    timeout 20 wineserver -w >/dev/null 2>&1
    chmod -R u+w "$WINEPREFIX" 2>/dev/null
    rm -rf "$WINEPREFIX"
}
bench_end() {
    local status=$?
    drop_prefix
    (exit "$status")
    e2e_end
}
trap bench_end EXIT

cp "$data/Setup.exe" "$data/CorpusZlib.exe" "$data/CorpusLzma.exe" "$stub/bench_timer.exe" "$RUN/"
cp -r "$data/payload" "$RUN/payload"

# fresh_prefix: a new copy of the pristine prefix, where Wine has already
# started what it starts on first use (its desktop, COM), so that no setup
# pays for that.
fresh_prefix() {
    if [ -n "$prefix_used" ]; then
        drop_prefix
        cp -a "$E2E_WORK/pristine/prefix" "$WINEPREFIX" || exit 1
        ln -sfn "$RUN" "$WINEPREFIX/dosdevices/z:"
    fi
    prefix_used=yes
    timer warm
}

# timer ARGS...: bench_timer.exe inside Wine; its key=value words into TIMED.
declare -A TIMED
timer() {
    local word out
    TIMED=()
    out=$(cd "$RUN" && timeout 300 wine 'Z:\bench_timer.exe' "$@" 2>>"$RUN/timer.log") ||
        { echo "bench_timer $* failed (see $RUN/timer.log)" >&2; exit 1; }
    out=${out//$'\r'/}  # the console's line ends
    for word in $out; do TIMED[${word%%=*}]=${word#*=}; done
}

# check_installed WHAT: the files byte for byte, the uninstaller, the three
# shortcuts; the benchmark stops on an incomplete install.
check_installed() {
    local folder="$WINEPREFIX/drive_c/Program Files/Corpus" i links
    for i in "${!payload[@]}"; do
        cmp -s "$data/payload/${payload[$i]}" "$folder/$(installed_path "$i")" ||
            { echo "$1: $(installed_path "$i") not installed whole" >&2; exit 1; }
    done
    if ! cmp -s "$data/Tidewright.exe" "$folder/Tidewright.exe" || [ ! -s "$folder/Uninst.exe" ]; then
        echo "$1: program or uninstaller missing" >&2
        exit 1
    fi
    links=$(find "$WINEPREFIX/drive_c/users" -name '*Corpus.lnk' | wc -l)
    [ "$links" -eq 3 ] || { echo "$1: $links shortcuts instead of 3" >&2; exit 1; }
}

# silent FIGURE EXE: EXE /S in a fresh prefix, timed as a whole process.
silent() {
    fresh_prefix
    timer run "Z:\\$2" /S
    [ "${TIMED[exit]}" = 0 ] || { echo "$2 /S ended with exit code ${TIMED[exit]}" >&2; exit 1; }
    check_installed "$2 /S"
    record "$1" "${TIMED[ms]}"
}

# Our wizard, driven as bench/install_speed.sh does: from the click on
# Finish in the welcome dialog to the finished dialog.
wizard() {
    fresh_prefix
    cat >"$RUN/wizard.drv" <<'EOF'
timeout 120
start Z:\Setup.exe Z:\
dialog Install
poll 5
click IDC_FINISH
stamp finish
dialog Installing
stamp progress
dialog Finished
stamp finished
poll 25
click IDC_RUN_PROGRAM
click IDC_FINISH
wait_exit exit
EOF
    e2e_drive "$RUN/wizard.drv"
    if [ "${#E2E_FAILURES[@]}" -gt 0 ] || [ "${R[exit]:-}" != 0 ]; then
        echo "the wizard install failed (see $RUN/wizard.wine.log)" >&2
        exit 1
    fi
    check_installed "the wizard"
    record ours.wizard "$(awk -v a="${R[finish]}" -v b="${R[finished]}" 'BEGIN { print b - a }')"
}

floor() {
    fresh_prefix
    timer run 'Z:\bench_timer.exe'
    record floor.trivial "${TIMED[ms]}"
    timer copy 'Z:\payload' 'C:\Copy'
    [ "${TIMED[bytes]}" = "$payload_bytes" ] || { echo "the copy inside Wine is incomplete" >&2; exit 1; }
    record floor.copy "${TIMED[ms]}"
}

# Our silent mode, if the stub has one: it must install without showing a
# window (bench_timer stops the program when one appears).
fresh_prefix
timer probe 60 'Z:\Setup.exe' /S
ours_silent=""
if [ "${TIMED[exit]}" = 0 ]; then
    check_installed "our Setup.exe /S"
    ours_silent=yes
else
    silent_note="n/a (\`Setup.exe /S\` ended by: ${TIMED[exit]})"
    echo "compare_nsis: our setup has no silent mode yet: $silent_note" >&2
fi

variants=(ours.silent ours.wizard nsis.zlib nsis.lzma floor)
for round in $(seq "$runs"); do
    # Each round starts with another variant, so that none is always first.
    for k in $(seq 0 4); do
        case ${variants[$(((round - 1 + k) % 5))]} in
        ours.silent) [ -n "$ours_silent" ] && silent ours.silent Setup.exe ;;
        ours.wizard) wizard ;;
        nsis.zlib) silent nsis.zlib CorpusZlib.exe ;;
        nsis.lzma) silent nsis.lzma CorpusLzma.exe ;;
        floor) floor ;;
        esac
    done
    echo "compare_nsis: round $round of $runs done" >&2
done
drop_prefix

# --- The table ----------------------------------------------------------------
# stats FIGURE: "min median" of its values.
stats() {
    tr ' ' '\n' <<<"${T[$1]}" | grep . | sort -g | awk '{ v[NR] = $1 } END {
        m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        print v[1], m }'
}
ms() { stats "$1" | awk '{ printf "%.0f / %.0f ms", $1, $2 }'; }
seconds() { stats "$1" | awk '{ printf "%.2f / %.2f s", $1 / 1000, $2 / 1000 }'; }
ratio() { # ratio FIGURE OTHER: of the minimums / of the medians
    paste -d' ' <(stats "$1") <(stats "$2") | awk '{ printf "%.2f / %.2f", $1 / $3, $2 / $4 }'
}
grouped() { sed ':a;s/\B[0-9]\{3\}\>/,&/;ta;s/$/ B/'; }  # 1234567 -> 1,234,567 B
bytes() { stat -c %s "$1" | grouped; }
size_ratio() { awk -v a="$(stat -c %s "$1")" -v b="$(stat -c %s "$2")" 'BEGIN { printf "%.2f", a / b }'; }

if [ -n "$ours_silent" ]; then
    ours_silent_cell=$(ms ours.silent)
    silent_ratio=$(ratio ours.silent nsis.zlib)
else
    ours_silent_cell=$silent_note
    silent_ratio="n/a"
fi
echo
echo "compare_nsis: $(numfmt --to=iec-i --suffix=B "$payload_bytes") in ${#payload[@]} files plus the main program; min / median of $runs runs"
echo "(Wine $(wine --version), makensis $(makensis -VERSION), $(nproc) cores, load average $load_before before, $(load) after)"
echo
echo "| figure | ours | NSIS zlib | NSIS lzma (solid) | floor | ours / NSIS zlib |"
echo "|---|---|---|---|---|---|"
echo "| silent install, whole process (\`/S\`) | $ours_silent_cell | $(ms nsis.zlib) | $(ms nsis.lzma) |\
 a program that does nothing $(ms floor.trivial) | $silent_ratio |"
echo "| wizard install, Finish → finished dialog | $(ms ours.wizard) | | |\
 copy of the 12 files inside Wine $(ms floor.copy) | $(ratio ours.wizard nsis.zlib) (to its \`/S\`) |"
echo "| setup size | $(bytes "$data/Setup.exe") | $(bytes "$data/CorpusZlib.exe") | $(bytes "$data/CorpusLzma.exe") |\
 payload $(grouped <<<"$payload_bytes") | $(size_ratio "$data/Setup.exe" "$data/CorpusZlib.exe") |"
echo "| build time (host) | $(seconds build.ours) | $(seconds build.zlib) | $(seconds build.lzma) | |\
 $(ratio build.ours build.zlib) |"
