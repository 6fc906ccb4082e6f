#!/bin/bash
# Runs a setup program under Wine for a person to see (scripts/demo.sh):
# in a window (a Wine virtual desktop) when $DISPLAY works, otherwise on a
# private Xvfb with the end-to-end driver clicking through and saving a
# screenshot of each step. The prefix is kept, so that a second call with
# --uninstall runs the installed uninstaller the same way.
#
#   demo_run.sh WORK MKSETUP STUB_DIR SETUP.exe [--uninstall]
set -u
if [ $# -lt 4 ] || [ $# -gt 5 ] || { [ $# -eq 5 ] && [ "$5" != --uninstall ]; }; then
    echo "usage: $0 WORK MKSETUP STUB_DIR SETUP.exe [--uninstall]" >&2
    exit 2
fi
E2E_WORK=$1
MKSETUP=$2
STUB_DIR=$3
setup=$4
uninstall=${5:+yes}
E2E_DRIVER=$STUB_DIR/e2e_driver.exe
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
. "$here/lib.sh"

# Where the product goes: C:\Program Files\<folder_name>\<file 0>.
config=$("$MKSETUP" config --json "$setup") || exit 1
folder_name=$(printf '%s\n' "$config" | sed -n 's/^ *"folder_name": "\(.*\)",\{0,1\}$/\1/p')
uninstaller=$(printf '%s\n' "$config" | sed -n '/"file_list"/{n;s/^ *"\(.*\)",\{0,1\}$/\1/p;}')
folder="C:\\Program Files\\$folder_name"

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
if display_works; then
    export E2E_HOST_DISPLAY=1
fi
e2e_make_pristine || exit 1
# An uninstall reuses the prefix of the last install; without one, it
# installs first.
install=yes
if [ -n "$uninstall" ] && [ -f "$E2E_WORK/runs/demo/prefix/drive_c/Program Files/$folder_name/$uninstaller" ]; then
    install=""
    export E2E_REUSE=1
fi
export E2E_KEEP=1
e2e_begin demo
installed=$(e2e_unix "$folder")
cp "$setup" "$RUN/setup.exe"

# In a window: a Wine virtual desktop the size of a small screen.
run_in_window() {
    (cd "$WINEPREFIX/drive_c" && wine explorer /desktop=Pinemarsh,1024x768 "$1") >>"$RUN/wine.log" 2>&1
    wineserver -w
}

# A pause before each screenshot lets the dialog finish painting.
install_steps() {
    cat <<'EOF'
start Z:\setup.exe Z:\
dialog Install
sleep 400
shot welcome
click 6
dialog Installing
sleep 400
shot installing
dialog Finished
sleep 400
shot finished
click 6
wait_exit install.exit
wait_class TidewrightMainWindow
sleep 1000
shot program-started
EOF
}

uninstall_steps() {
    cat <<'EOF'
start "${FOLDER}\${UNINST}" "${FOLDER}"
dialog Uninstall
sleep 400
shot uninstall-welcome
click 1
dialog Finished
sleep 400
shot uninstall-finished
click 1
wait_exit uninstall.exit
wait_absent C:\DelUS.bat
wait_absent "${FOLDER}"
sleep 400
shot uninstalled
EOF
}

if [ -n "${E2E_HOST_DISPLAY:-}" ]; then
    if [ -n "$install" ]; then
        echo "demo: the setup runs in a Wine window on $DISPLAY; click through it (and close the program it starts)"
        run_in_window 'Z:\setup.exe'
    fi
    if [ -n "$uninstall" ]; then
        echo "demo: the uninstaller runs in a Wine window on $DISPLAY; click through it"
        run_in_window "$folder\\$uninstaller"
    fi
else
    {
        printf 'set FOLDER "%s"\nset UNINST "%s"\ntimeout 60\n' "$folder" "$uninstaller"
        [ -n "$install" ] && install_steps
        [ -n "$uninstall" ] && uninstall_steps
    } >"$RUN/demo.drv"
    echo "demo: no usable display; running headless on Xvfb $DISPLAY, the driver clicks through"
    e2e_drive "$RUN/demo.drv"
    [ "${#E2E_FAILURES[@]}" -eq 0 ] || exit 1
    echo "demo: screenshots of each step (24-bit BMP): $RUN/shots"
fi
if [ -n "$uninstall" ]; then
    if [ -e "$installed" ]; then
        echo "demo: $installed is still there"
    else
        echo "demo: uninstalled; $installed is gone"
    fi
else
    echo "demo: installed files ($folder): $installed"
    echo "demo: Wine prefix: $WINEPREFIX ('scripts/demo.sh --uninstall' removes the install the same way)"
fi
