#!/bin/bash
# Tries any setup program made by mksetup under Wine, as its user would: in
# a window (a Wine virtual desktop) when $DISPLAY works, otherwise on a
# private Xvfb with the end-to-end driver clicking through and saving a
# screenshot of each step. Then lists what the install wrote: files,
# shortcuts (with their targets) and the product's uninstall key. With
# --uninstall it runs the installed uninstaller the same way (installing
# first when no earlier run left an install) and lists what is left.
#
#   scripts/try-setup.sh [--work DIR] [--headless] SETUP.exe [--uninstall]
#
# --work DIR   where the Wine prefixes live (default build/try); each setup
#              gets DIR/runs/<its name>/ with shots/, the prefix and the
#              listings installed.txt and left.txt
# --headless   Xvfb and the driver even when a display works
# mksetup and the driver are taken from build/host and build/stub (built
# with scripts/build.sh --tools when missing), or from $PINEMARSH_HOST_DIR
# and $PINEMARSH_STUB_DIR. Installed (bin/pinemarsh-try-setup), it finds
# them beside itself and works in ~/.cache/pinemarsh-setup/try by default.
set -u
here=$(dirname "$(readlink -f "$0")")
installed=""
if [ -f "$here/lib.sh" ]; then
    installed=yes
    work=${XDG_CACHE_HOME:-$HOME/.cache}/pinemarsh-setup/try
else
    root=$(cd "$here/.." && pwd)
    work=$root/build/try
fi

usage() {
    echo "usage: $0 [--work DIR] [--headless] SETUP.exe [--uninstall]" >&2
    exit 2
}
headless=""
setup=""
uninstall=""
while [ $# -gt 0 ]; do
    case "$1" in
    --work) [ $# -ge 2 ] || usage; work=$2; shift 2 ;;
    --headless) headless=yes; shift ;;
    --uninstall) uninstall=yes; shift ;;
    -*) usage ;;
    *) [ -z "$setup" ] || usage; setup=$1; shift ;;
    esac
done
[ -n "$setup" ] || usage
[ -f "$setup" ] || { echo "try-setup: no such file: $setup" >&2; exit 2; }

if [ -n "$installed" ]; then
    MKSETUP=$here/mksetup
    E2E_DRIVER=$here/e2e_driver.exe
    lib=$here/lib.sh
else
    host_dir=${PINEMARSH_HOST_DIR:-$root/build/host}
    stub_dir=${PINEMARSH_STUB_DIR:-$root/build/stub}
    MKSETUP=$host_dir/builder/mksetup
    E2E_DRIVER=$stub_dir/e2e_driver.exe
    lib=$root/tests/e2e/lib.sh
    if [ ! -x "$MKSETUP" ] || [ ! -f "$E2E_DRIVER" ] || [ ! -f "$stub_dir/e2e_hook.dll" ]; then
        if [ -n "${PINEMARSH_HOST_DIR:-}${PINEMARSH_STUB_DIR:-}" ]; then
            echo "try-setup: no mksetup in $host_dir/builder or no e2e_driver.exe in $stub_dir" >&2
            exit 1
        fi
        echo "try-setup: building mksetup and the driver first (scripts/build.sh --tools)"
        "$root/scripts/build.sh" --tools || exit 1
    fi
fi
for need in wine wineserver; do
    command -v "$need" >/dev/null 2>&1 ||
        { echo "try-setup: $need is missing (Debian: apt install wine wine32:i386 xvfb)" >&2; exit 1; }
done
mkdir -p "$work" || exit 1
E2E_WORK=$(cd "$work" && pwd)
# shellcheck source=../tests/e2e/lib.sh
. "$lib"

# What the setup installs, from its own configuration block.
config=$("$MKSETUP" config --json "$setup") || {
    echo "try-setup: $setup is not a setup program that mksetup can read" >&2
    exit 1
}
e2e_read_config <<<"$config"
product=${CFG[product_name]}
folder="C:\\Program Files\\${CFG[folder_name]}"
uninstaller=${CFG_FILES[0]}
uninstall_key="HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\UnInstall\\$product"

# One run directory per setup, named after its file.
name=$(basename "$setup")
name=${name%.[eE][xX][eE]}
name=${name//[^A-Za-z0-9._-]/_}

# A display works when xdpyinfo can talk to it, or, without xdpyinfo, when a
# local display has its socket.
display_works() {
    [ -n "${DISPLAY:-}" ] || return 1
    if command -v xdpyinfo >/dev/null 2>&1; then
        timeout 5 xdpyinfo >/dev/null 2>&1
    else
        local number=${DISPLAY#*:}
        [ -S "/tmp/.X11-unix/X${number%%.*}" ]
    fi
}
if [ -z "$headless" ] && display_works; then
    export E2E_HOST_DISPLAY=1
fi
e2e_make_pristine || exit 1
# An uninstall reuses the prefix of the last install; without one, it
# installs first.
install=yes
if [ -n "$uninstall" ] &&
    [ -f "$E2E_WORK/runs/$name/prefix/drive_c/Program Files/${CFG[folder_name]}/$uninstaller" ]; then
    install=""
    export E2E_REUSE=1
fi
export E2E_KEEP=1
e2e_begin "$name"

# In a window: a Wine virtual desktop the size of a small screen.
run_in_window() {
    (cd "$WINEPREFIX/drive_c" && wine explorer /desktop=Pinemarsh,1024x768 "$1") >>"$RUN/wine.log" 2>&1
    wineserver -w
}

# The driver scripts. A pause before each screenshot lets the dialog finish
# painting.
install_steps() {
    cat <<'EOF'
timeout 120
start Z:\setup.exe Z:\
dialog Install
sleep 400
shot welcome
click IDC_FINISH
dialog Installing
sleep 400
shot installing
dialog Finished
sleep 400
shot finished
click IDC_FINISH
wait_exit install.exit
EOF
}

uninstall_steps() {
    printf 'set FOLDER "%s"\nset UNINST "%s"\n' "$folder" "$uninstaller"
    cat <<'EOF'
timeout 60
start "${FOLDER}\${UNINST}" "${FOLDER}"
dialog Uninstall
sleep 400
shot uninstall-welcome
click IDOK
dialog Finished
sleep 400
shot uninstall-finished
click IDOK
wait_exit uninstall.exit
wait_absent C:\DelUS.bat
sleep 400
shot uninstalled
EOF
}

# The Windows path of a path under drive_c.
windows_path() {
    local path=${1#./}
    printf 'C:\\%s' "${path//\//\\}"
}

# Entries of C: (outside the Windows folder) that were not there before
# the install: directories end in "\".
new_entries() {
    local path
    LC_ALL=C comm -13 "$RUN/before.tree" "$RUN/$1.tree" | while IFS= read -r path; do
        if [ -d "$WINEPREFIX/drive_c/$path" ]; then
            printf '%s\\\n' "$(windows_path "$path")"
        else
            windows_path "$path"
            echo
        fi
    done
}

# The product's uninstall key as "name = value" lines, or nothing.
registry_values() {
    wine reg query "$uninstall_key" 2>/dev/null | tr -d '\r' |
        sed -n 's/^    \([^ ].*\)    REG_[A-Z_]*    \{0,1\}\(.*\)$/\1 = \2/p'
}

# What the install wrote: the files, each shortcut with its target (read by
# the driver, which then waits for the program's window), and the uninstall
# key's values.
list_install() {
    local entries files=() links=() entry size i
    e2e_snapshot installed
    entries=$(new_entries installed)
    while IFS= read -r entry; do
        case "$entry" in
        "" | *\\) ;;
        *.[lL][nN][kK]) links+=("$entry") ;;
        *) files+=("$entry") ;;
        esac
    done <<<"$entries"
    {
        echo "timeout 10"
        for i in "${!links[@]}"; do
            printf 'link "%s" link%d\n' "${links[i]}" "$i"
        done
        # In a window the person has seen the program (and closed it).
        [ -z "${E2E_HOST_DISPLAY:-}" ] &&
            printf 'wait_class "%s"\nsleep 1000\nshot program-started\n' "${CFG[app_window_class]}"
    } >"$RUN/program.drv"
    e2e_drive "$RUN/program.drv"
    {
        echo "Files (${#files[@]}):"
        for entry in "${files[@]}"; do
            size=$(stat -c %s "$(e2e_unix "$entry")")
            printf '  %s (%s bytes)\n' "$entry" "$size"
        done
        echo "Shortcuts (${#links[@]}):"
        for i in "${!links[@]}"; do
            if [ -n "${R[link$i.target]:-}" ]; then
                printf '  %s -> %s%s\n' "${links[i]}" "${R[link$i.target]}" "${R[link$i.args]:+ ${R[link$i.args]}}"
            else
                printf '  %s\n' "${links[i]}"
            fi
        done
        echo "Registry ($uninstall_key):"
        registry_values | sed 's/^/  /'
    } >"$RUN/installed.txt"
}

# What is left after the uninstall: anything on C: that was not there
# before the install, and the uninstall key if it is still there.
list_left() {
    local entries values
    e2e_snapshot removed
    entries=$(new_entries removed)
    values=$(registry_values)
    {
        if [ -z "$entries" ] && [ -z "$values" ]; then
            echo "Nothing: every file, folder, shortcut and the uninstall key are gone."
        else
            [ -n "$entries" ] && printf '%s\n' "$entries" | sed 's/^/  /'
            [ -n "$values" ] && { echo "  $uninstall_key:"; printf '%s\n' "$values" | sed 's/^/    /'; }
        fi
    } >"$RUN/left.txt"
}

status=0
if [ -n "$install" ]; then
    e2e_snapshot before
    cp "$setup" "$RUN/setup.exe"
    if [ -n "${E2E_HOST_DISPLAY:-}" ]; then
        echo "try-setup: $product's setup runs in a Wine window on $DISPLAY; click through it (and close the program it starts)"
        run_in_window 'Z:\setup.exe'
    else
        echo "try-setup: no usable display (or --headless): headless on Xvfb $DISPLAY, the driver clicks through"
        install_steps >"$RUN/install.drv"
        e2e_drive "$RUN/install.drv"
    fi
    install_failed=${#E2E_FAILURES[@]}
    list_install
    if [ "$install_failed" -gt 0 ]; then
        status=1
    elif [ "${#E2E_FAILURES[@]}" -gt 0 ]; then
        echo "try-setup: warning: no window of class \"${CFG[app_window_class]}\" (product.window_class) appeared after the install; a running copy will not be asked to quit" >&2
        E2E_FAILURES=()
    fi
    echo "try-setup: $product ${CFG[product_version]} installed into $folder ($(e2e_unix "$folder")):"
    cat "$RUN/installed.txt"
fi
if [ -n "$uninstall" ] && [ "$status" -eq 0 ]; then
    # A fresh session: the program the install started must not hold its files.
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
    if [ -n "${E2E_HOST_DISPLAY:-}" ]; then
        echo "try-setup: the uninstaller runs in a Wine window on $DISPLAY; click through it"
        run_in_window "$folder\\$uninstaller"
    else
        uninstall_steps >"$RUN/uninstall.drv"
        e2e_drive "$RUN/uninstall.drv"
        [ "${#E2E_FAILURES[@]}" -eq 0 ] || status=1
    fi
    if [ -f "$RUN/before.tree" ]; then
        list_left
        echo "try-setup: left after the uninstall:"
        cat "$RUN/left.txt"
    fi
fi
[ -z "${E2E_HOST_DISPLAY:-}" ] && echo "try-setup: screenshots of each step (24-bit BMP): $RUN/shots"
echo "try-setup: listings: $RUN/installed.txt${uninstall:+ and $RUN/left.txt}"
if [ -z "$uninstall" ]; then
    echo "try-setup: Wine prefix: $WINEPREFIX (the same command with --uninstall removes the install the same way)"
fi
exit "$status"
