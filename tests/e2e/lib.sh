# Shared by the end-to-end runner, the prefix fixture, the install-speed
# benchmark and the demo script: a private X display, a private Wine prefix,
# the driver, and assertions on what the driver saw and what is left on disk.
#
# Expects E2E_WORK (a directory under the build tree) to be set by the caller.
# shellcheck shell=bash

# Quiet, fast, self-contained Wine: 32-bit, no Mono/Gecko prompts, no menu
# files in the Linux home, and a home of our own so that the prefix's
# Desktop and Documents never point into the real one.
e2e_wine_env() {
    export WINEARCH=win32
    export WINEDEBUG=${E2E_WINEDEBUG:--all}
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_DESKTOP_DIR
}

# Makes the pristine prefix once per build tree (about 10 s): later runs
# copy it. Stamped with the Wine version so that an upgrade rebuilds it.
e2e_make_pristine() {
    local pristine="$E2E_WORK/pristine" stamp version
    version=$(wine --version 2>/dev/null)
    stamp="$pristine/.e2e-ready"
    if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$version" ]; then
        return 0
    fi
    rm -rf "$pristine"
    mkdir -p "$pristine/home"
    (
        e2e_wine_env
        export HOME="$pristine/home" WINEPREFIX="$pristine/prefix"
        unset DISPLAY
        trap 'wineserver -k >/dev/null 2>&1; wineserver -w >/dev/null 2>&1' EXIT
        wineboot -i >"$pristine/wineboot.log" 2>&1
        # Without a window manager every hide or destroy of a window waits 2 s.
        wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >>"$pristine/wineboot.log" 2>&1
        wineserver -w
    ) || return 1
    # wineboot links the user's Desktop, Documents and so on to $HOME: make
    # them plain folders of the prefix so that copies share nothing.
    local link
    for link in "$pristine"/prefix/drive_c/users/*/*; do
        if [ -L "$link" ]; then
            rm "$link" && mkdir "$link"
        fi
    done
    rm -rf "$pristine/prefix/dosdevices/z:"
    printf '%s' "$version" >"$stamp"
}

# e2e_read_config < JSON: what `mksetup config --json` printed, into CFG
# (string and number fields, JSON escapes undone) and CFG_FILES (the file
# list in install order).
declare -A CFG
CFG_FILES=()
e2e_read_config() {
    local line value in_list=""
    local string_field='^ *"([a-z_]+)": "(.*)",?$' number_field='^ *"([a-z_]+)": (-?[0-9]+),?$'
    local list_item='^ *"(.*)",?$'
    CFG=()
    CFG_FILES=()
    while IFS= read -r line; do
        if [ -n "$in_list" ]; then
            if [[ $line =~ $list_item ]]; then
                value=${BASH_REMATCH[1]//\\\"/\"}
                CFG_FILES+=("${value//\\\\/\\}")
            else
                in_list=""
            fi
        elif [[ $line =~ ^\ *\"file_list\":\ \[$ ]]; then
            in_list=yes
        elif [[ $line =~ $string_field ]]; then
            value=${BASH_REMATCH[2]//\\\"/\"}
            CFG[${BASH_REMATCH[1]}]=${value//\\\\/\\}
        elif [[ $line =~ $number_field ]]; then
            CFG[${BASH_REMATCH[1]}]=${BASH_REMATCH[2]}
        fi
    done
}

# e2e_begin NAME [SCREEN]: a fresh run directory with its own copy of the
# pristine prefix, its own Xvfb (default 1024x768x24), and a trap that stops
# both whatever happens. Sets RUN (the directory), WINEPREFIX, DISPLAY.
# E2E_REUSE=1 keeps the prefix of an earlier run of that name (the demo's
# uninstall); E2E_HOST_DISPLAY=1 uses $DISPLAY instead of an Xvfb.
e2e_begin() {
    local name=$1 screen=${2:-1024x768x24}
    RUN="$E2E_WORK/runs/$name"
    XVFB_PID=""
    E2E_FAILURES=()
    e2e_wine_env
    export HOME="$RUN/home"
    export WINEPREFIX="$RUN/prefix"
    if [ -n "${E2E_REUSE:-}" ] && [ -d "$WINEPREFIX" ]; then
        mkdir -p "$RUN/shots"
    else
        [ -d "$RUN/prefix" ] && chmod -R u+w "$RUN/prefix" 2>/dev/null
        rm -rf "$RUN"
        mkdir -p "$RUN/shots" "$RUN/home"
        cp -a "$E2E_WORK/pristine/prefix" "$WINEPREFIX" || { echo "no pristine prefix in $E2E_WORK" >&2; exit 1; }
    fi
    # Z: is the run directory: the setup program, the driver and its files.
    ln -sfn "$RUN" "$WINEPREFIX/dosdevices/z:"
    trap e2e_end EXIT
    trap 'exit 130' INT TERM
    [ -n "${E2E_HOST_DISPLAY:-}" ] && return 0

    # A display number left from an earlier run must not be mistaken for this one's.
    rm -f "$RUN/display.txt"
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$RUN/display.txt" >"$RUN/xvfb.log" 2>&1 &
    XVFB_PID=$!
    local _
    for _ in $(seq 100); do
        [ -s "$RUN/display.txt" ] && break
        kill -0 "$XVFB_PID" 2>/dev/null || break
        sleep 0.1
    done
    [ -s "$RUN/display.txt" ] || { echo "Xvfb did not start (see $RUN/xvfb.log)" >&2; exit 1; }
    DISPLAY=":$(tr -d '\n' <"$RUN/display.txt")"
    export DISPLAY
}

e2e_end() {
    local status=$?
    if [ -n "${WINEPREFIX:-}" ]; then
        wineserver -k >/dev/null 2>&1
        timeout 20 wineserver -w >/dev/null 2>&1
    fi
    if [ -n "${XVFB_PID:-}" ]; then
        kill "$XVFB_PID" 2>/dev/null
        wait "$XVFB_PID" 2>/dev/null
    fi
    # A passing run keeps its shots and results, not its 600 MB prefix.
    if [ "$status" -eq 0 ] && [ -z "${E2E_KEEP:-}" ] && [ -d "${RUN:-}/prefix" ]; then
        chmod -R u+w "$RUN/prefix" 2>/dev/null
        rm -rf "$RUN/prefix"
    fi
    exit "$status"
}

# e2e_drive SCRIPTFILE: runs the driver on a script (a file in $RUN) and
# loads its results into R. The driver's own failure is recorded, and the
# caller's checks still run so that the report says what was left behind.
declare -A R
e2e_drive() {
    local script=$1 base
    base=$(basename "$script" .drv)
    cp "$E2E_DRIVER" "$RUN/e2e_driver.exe"
    cp "$(dirname "$E2E_DRIVER")/e2e_hook.dll" "$RUN/e2e_hook.dll"
    timeout 240 wine "$RUN/e2e_driver.exe" "Z:\\$base.drv" "Z:\\$base.results" "Z:\\shots" \
        >"$RUN/$base.wine.log" 2>&1
    local status=$?
    R=()
    local line
    if [ -f "$RUN/$base.results" ]; then
        while IFS= read -r line; do
            R["${line%%=*}"]=${line#*=}
        done <"$RUN/$base.results"
    fi
    if [ "$status" -ne 0 ] || [ -n "${R[error]:-}" ]; then
        e2e_fail "driver ($base) ended with status $status: ${R[error]:-no error line, see $RUN/$base.wine.log}"
        local key
        for key in $(printf '%s\n' "${!R[@]}" | grep '^seen\.' | sort); do
            echo "  on screen: $key=${R[$key]}" >&2
        done
    fi
    return 0
}

# The Linux path of a path in the prefix: C:\A\B -> $WINEPREFIX/drive_c/A/B.
e2e_unix() {
    local path=$1 drive rest
    drive=${path:0:1}
    drive=${drive,,}
    rest=${path:2}
    rest=${rest//\\//}
    if [ "$drive" = "z" ]; then
        printf '%s%s' "$RUN" "$rest"
    else
        printf '%s/drive_%s%s' "$WINEPREFIX" "$drive" "$rest"
    fi
}

# Files of the prefix's C: drive outside the Windows folder: compared before
# and after a run to show that nothing at all was written.
e2e_snapshot() {
    (cd "$WINEPREFIX/drive_c" && find . -path ./windows -prune -o -print | LC_ALL=C sort) >"$RUN/$1.tree"
}

e2e_tree_changes() {
    diff "$RUN/$1.tree" "$RUN/$2.tree" | grep '^[<>]'
}

e2e_fail() {
    E2E_FAILURES+=("$*")
    echo "FAIL: $*" >&2
}

expect() {
    local key=$1 want=$2
    if [ "${R[$key]-<missing>}" != "$want" ]; then
        e2e_fail "$key: expected [$want], got [${R[$key]-<missing>}]"
    fi
}

expect_contains() {
    local key=$1 part=$2
    case "${R[$key]-}" in
    *"$part"*) ;;
    *) e2e_fail "$key: expected it to contain [$part], got [${R[$key]-<missing>}]" ;;
    esac
}

# expect_same WINPATH LOCALFILE: installed byte for byte.
expect_same() {
    local installed
    installed=$(e2e_unix "$1")
    if [ ! -f "$installed" ]; then
        e2e_fail "$1 is missing"
    elif ! cmp -s "$installed" "$2"; then
        e2e_fail "$1 differs from $2"
    fi
}

expect_present() {
    [ -e "$(e2e_unix "$1")" ] || e2e_fail "$1 is missing"
}

expect_absent() {
    [ -e "$(e2e_unix "$1")" ] && e2e_fail "$1 is still there"
    return 0
}

# Ends the scenario: the list of failures, or nothing on success.
e2e_finish() {
    echo "screenshots: $RUN/shots"
    if [ "${#E2E_FAILURES[@]}" -gt 0 ]; then
        echo "${#E2E_FAILURES[@]} check(s) failed in $RUN:" >&2
        printf '  %s\n' "${E2E_FAILURES[@]}" >&2
        exit 1
    fi
    echo "passed"
}
