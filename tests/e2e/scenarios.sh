# The end-to-end scenarios: each drives the real setup program (and the
# uninstaller it writes) under Wine and then checks both what the user saw
# and what is left on disk and in the registry. Sourced by run.sh.
# shellcheck shell=bash

UNINSTALL_KEY='SOFTWARE\Microsoft\Windows\CurrentVersion\UnInstall'
BLUE_BAND=5680AA
WHITE=FFFFFF

# ---------------------------------------------------------------------------
# Fixture: the setup programs and what they should install.

# The files of a manifest as "index<TAB>name<TAB>source", sources resolved
# as mksetup resolves them: beside the manifest, then in each search dir.
e2e_file_table() {
    local manifest=$1
    shift
    local dir index=0 name source candidate found
    dir=$(dirname "$manifest")
    awk '
        function quoted(s) { sub(/^[^"]*"/, "", s); sub(/".*$/, "", s); return s }
        /^\[\[files\]\]/ { if (inside) print name "\t" source; inside = 1; name = ""; source = ""; next }
        /^\[/ { if (inside) print name "\t" source; inside = 0; next }
        inside && /^[ \t]*name[ \t]*=/ { name = quoted($0) }
        inside && /^[ \t]*source[ \t]*=/ { source = quoted($0) }
        END { if (inside) print name "\t" source }
    ' "$manifest" | while IFS=$'\t' read -r name source; do
        found=""
        if [ "$index" -gt 0 ]; then
            for candidate in "$dir/${source:-$name}" "${@/%//${source:-$name}}"; do
                if [ -f "$candidate" ]; then
                    found=$(cd "$(dirname "$candidate")" && pwd)/$(basename "$candidate")
                    break
                fi
            done
        fi
        printf '%s\t%s\t%s\n' "$index" "$name" "$found"
        index=$((index + 1))
    done
}

# Data of the Soundings product: about 14 MB of tide soundings (so that
# extraction lasts long enough to be cancelled) and small notes.
e2e_make_soundings_data() {
    local data=$1 f
    mkdir -p "$data"
    awk 'BEGIN { srand(7); for (i = 0; i < 560000; i++)
        printf "%06d %s %.3f %.3f\n", i, (rand() < 0.5 ? "ebb" : "flood"), rand() * 10, rand() * 360 }' \
        >"$data/Soundings.dat"
    for f in Soundings.chm notes1.txt notes2.txt notes3.txt notes4.txt notes5.txt notes6.txt notes7.txt Shoals.txt; do
        printf 'Soundings: %s\r\n' "$f" >"$data/$f"
    done
}

# Builds SETUPS/NAME.exe with NAME.files, NAME.config and NAME.entries: the
# stub image MAIN, which the installed uninstaller must start with, and the
# images whose painting the scenarios check.
e2e_build_setup() {
    local name=$1 manifest=$2
    shift 2
    local search=() dir
    for dir in "$@"; do search+=(--search "$dir"); done
    "$MKSETUP" build "$manifest" "${search[@]}" --stub "$STUB_DIR/pinemarsh-stub.exe" \
        -o "$SETUPS/$name.exe" >/dev/null || return 1
    e2e_file_table "$manifest" "$@" >"$SETUPS/$name.files"
    "$MKSETUP" config --json "$SETUPS/$name.exe" >"$SETUPS/$name.config" || return 1
    rm -rf "$SETUPS/$name.entries"
    "$MKSETUP" extract "$SETUPS/$name.exe" -C "$SETUPS/$name.entries" MAIN BLUE DIMENSION LOGO || return 1
}

e2e_make_setups() {
    rm -rf "$SETUPS"
    mkdir -p "$SETUPS"
    e2e_make_soundings_data "$SETUPS/data"
    e2e_build_setup demo "$E2E_SOURCE/examples/demo/tidewright.toml" "$STUB_DIR/examples/demo" &&
        e2e_build_setup soundings "$E2E_HERE/manifests/soundings.toml" "$SETUPS/data" "$STUB_DIR/examples/demo" &&
        e2e_build_setup chartroom "$E2E_HERE/manifests/chartroom.toml" "$STUB_DIR/examples/demo" &&
        e2e_build_setup quaymaster "$E2E_HERE/manifests/quaymaster.toml" "$E2E_SOURCE/examples/demo" \
            "$STUB_DIR/examples/demo" &&
        e2e_build_setup driftline-1.2 "$E2E_HERE/manifests/driftline-1.2.toml" "$E2E_SOURCE/examples/demo" \
            "$STUB_DIR/examples/demo" &&
        e2e_build_setup driftline-1.3 "$E2E_HERE/manifests/driftline-1.3.toml" "$E2E_SOURCE/examples/demo" \
            "$STUB_DIR/examples/demo"
}

# Loads what a setup carries into CFG (the configuration fields), NAMES and
# SOURCES (by file index), and the Windows paths every scenario uses.
e2e_load_product() {
    local product=$1 line key value
    e2e_read_config <"$SETUPS/$product.config"
    NAMES=()
    SOURCES=()
    while IFS=$'\t' read -r key value line; do
        NAMES[key]=$value
        SOURCES[key]=$line
    done <"$SETUPS/$product.files"
    SETUP_EXE=$SETUPS/$product.exe
    SETUP_MAIN=$SETUPS/$product.entries/MAIN
    PRODUCT=${CFG[product_name]}
    FOLDER="C:\\Program Files\\${CFG[folder_name]}"
    local menu=${CFG[folder_name]}
    [ -n "${CFG[sub_folder_name]}" ] && menu="$menu\\${CFG[sub_folder_name]}"
    MENU=$menu
    local uninstall=${CFG[uninstall_shortcut_format]}
    uninstall=${uninstall/\%s/$PRODUCT}
    UNINSTALL_LINK=${uninstall//%%/%}
    HELP_NAME=""
    local i
    for i in "${!NAMES[@]}"; do
        case "${NAMES[i],,}" in
        *.hlp | *.chm) HELP_NAME=${NAMES[i]} ;;
        esac
    done
}

# The Windows path of file i under FOLDER.
file_path() {
    if [ "$1" -ge 10 ]; then
        printf '%s\\Samples\\%s' "$FOLDER" "${NAMES[$1]}"
    else
        printf '%s\\%s' "$FOLDER" "${NAMES[$1]}"
    fi
}

# Copies the setup program into the run directory (Z:) and starts a driver
# script with the variables every script uses.
e2e_script() {
    local file=$RUN/$1.drv
    cp "$SETUP_EXE" "$RUN/setup.exe"
    {
        printf 'set %s "%s"\n' PRODUCT "$PRODUCT" FOLDER "$FOLDER" MENU "$MENU" \
            UNINST "${NAMES[0]}" MAIN "${NAMES[1]}" CLASS "${CFG[app_window_class]}" \
            UNINSTALL_LINK "$UNINSTALL_LINK" KEY "$UNINSTALL_KEY\\$PRODUCT"
        echo "timeout 60"
        echo "folder Programs"
        echo "folder Desktop"
        echo "folder Startup"
        cat
    } >"$file"
    echo "$file"
}

# ---------------------------------------------------------------------------
# Driver pieces (quoted: ${NAME} is the driver's variable).

# The setup program started from Z:, up to its welcome dialog.
drv_start() {
    cat <<'EOF'
start Z:\setup.exe Z:\
dialog Install
EOF
}

# What the welcome dialog shows.
drv_welcome() {
    cat <<'EOF'
shot welcome
text IDC_MESSAGE welcome.text
text IDC_READY welcome.hint
text IDC_FOLDER welcome.folder
EOF
}

# Finish in the welcome dialog, and the progress dialog that follows.
drv_begin() {
    cat <<'EOF'
click IDC_FINISH
dialog Installing
EOF
}

# The progress dialog watched until it closes.
drv_progress() {
    cat <<'EOF'
hook_progress
text IDC_CAPTION progress.caption
watch_progress IDC_PROGRESS_BAR progress
EOF
}

# The finished dialog read, its check box left as it is ("keep") or
# cleared ("clear"), then Finish and the end of the setup program.
drv_finished() {
    cat <<'EOF'
dialog Finished
shot finished
text IDC_MESSAGE finished.text
text IDC_RUN_PROGRAM finished.box
checked IDC_RUN_PROGRAM finished.checked
dialogs finished.dialogs
EOF
    if [ "${1:-keep}" = clear ]; then
        echo "click IDC_RUN_PROGRAM"
        echo "sleep 200"
        echo "checked IDC_RUN_PROGRAM finished.cleared"
    fi
    cat <<'EOF'
click IDC_FINISH
wait_exit install.exit
EOF
}

# A whole install with every default: welcome, Finish, progress to the
# end, the finished dialog (the check box as drv_finished takes it).
drv_install() {
    drv_start
    drv_welcome
    drv_begin
    drv_progress
    drv_finished "$@"
}

# Cancel in the progress dialog and the question it asks.
drv_cancel() {
    cat <<'EOF'
click IDCANCEL
msgbox
EOF
}

# Back at the welcome dialog: the user quits the setup there (Cancel, then
# Yes to the question).
drv_quit_at_welcome() {
    cat <<'EOF'
dialog Install
dialogs welcome.dialogs
click IDC_CANCEL_BUTTON
msgbox
click IDYES
wait_exit exit
EOF
}

# After a Yes to the question or an error message: the removal of what was
# written, shown in a second progress dialog, and the end of the program.
# Driver lines given as arguments run while the removal dialog is current.
drv_rollback() {
    printf '%s\n' "new_dialog Installing" "text IDC_CAPTION removal.caption" "$@" gone "wait_exit exit"
}

# What an install leaves in the registry and the shortcut folders.
drv_probe() {
    local p=$1
    cat <<EOF
regkey HKLM "\${KEY}" $p.key
reg HKLM "\${KEY}" DisplayName $p.DisplayName
reg HKLM "\${KEY}" UninstallString $p.UninstallString
reg HKLM "\${KEY}" Publisher $p.Publisher
reg HKLM "\${KEY}" URLInfoAbout $p.URLInfoAbout
reg HKLM "\${KEY}" QuietUninstallString $p.QuietUninstallString
reg HKLM "\${KEY}" DisplayVersion $p.DisplayVersion
reg HKLM "\${KEY}" DisplayIcon $p.DisplayIcon
reg HKLM "\${KEY}" InstallLocation $p.InstallLocation
reg HKLM "\${KEY}" EstimatedSize $p.EstimatedSize
reg HKLM "\${KEY}" NoModify $p.NoModify
reg HKLM "\${KEY}" NoRepair $p.NoRepair
link "\${Programs}\\\${MENU}\\\${UNINSTALL_LINK}.lnk" $p.link.uninstall
link "\${Programs}\\\${MENU}\\\${PRODUCT}.lnk" $p.link.program
link "\${Programs}\\\${MENU}\\\${PRODUCT} Help.lnk" $p.link.help
link "\${Desktop}\\\${PRODUCT}.lnk" $p.link.desktop
link "\${Startup}\\\${PRODUCT}.lnk" $p.link.startup
EOF
}

# The machine's common shortcut folders in place of the user's, for the
# probes that follow.
drv_common_folders() {
    cat <<'EOF'
folder "Common Programs" HKLM
folder "Common Desktop" HKLM
folder "Common StartUp" HKLM
set Programs "${Common Programs}"
set Desktop "${Common Desktop}"
set Startup "${Common StartUp}"
EOF
}

# The uninstaller run from the install folder: welcome, Uninstall, finish,
# OK; then the process ends and the batch file takes the rest. What it
# shows is kept under the key prefix given (default "remove").
drv_remove() {
    local p=${1:-remove}
    cat <<EOF
start "\${FOLDER}\\\${UNINST}" "\${FOLDER}"
dialog Uninstall
shot $p-welcome
text IDC_MESSAGE $p.welcome
text IDOK $p.button
click IDOK
dialog Finished
shot $p-finished
text IDC_MESSAGE $p.finished
dialogs $p.dialogs
click IDOK
wait_exit $p.exit
wait_absent C:\\DelUS.bat
EOF
}

# ---------------------------------------------------------------------------
# Host-side checks.

expect_welcome() {
    expect welcome.text "Welcome to the $PRODUCT setup program.\\n\\nThis setup will install $PRODUCT V${CFG[product_version]} on your computer, in the following directory:"
    expect welcome.hint "When you are ready to start installing the program, click Finish."
    expect welcome.folder "$FOLDER"
}

# The finished dialog names the Start-menu folder the shortcuts are in.
expect_finished_text() {
    local samples=""
    [ -n "${CFG[samples_noun]}" ] && samples="Some ${CFG[samples_noun]} can be found in $FOLDER\\Samples\\n\\n"
    expect finished.text "Setup is complete and $PRODUCT V${CFG[product_version]} is now installed on your computer!\\n\\n$PRODUCT is accessible through the Start Menu, under $MENU.\\n\\n${samples}Click Finish."
}

expect_finished() {
    expect progress.caption "${CFG[progress_caption_format]/\%s/$PRODUCT}"
    expect progress.high "${CFG[total_bytes]}"
    # The furthest and the last position the bar was given, as its thread
    # handled them (what the driver could read in passing is only reported).
    expect progress.given "${CFG[total_bytes]}"
    expect progress.last "${CFG[total_bytes]}"
    expect_finished_text
    expect finished.box "Run $PRODUCT"
    expect finished.checked 1
    expect finished.dialogs 1
    expect install.exit 0
    expect install.exit.seen ""
}

# Every file in place byte for byte; the uninstaller is the stub image MAIN
# followed by an archive of the eight images.
expect_files_installed() {
    local i path main size settings=""
    [ "${CFG[entry]}" = read ] && settings="SETTINGS "
    for i in "${!NAMES[@]}"; do
        path=$(file_path "$i")
        if [ "$i" -eq 0 ]; then
            main=$(e2e_unix "$path")
            size=$(stat -c %s "$SETUP_MAIN")
            if [ ! -f "$main" ]; then
                e2e_fail "$path is missing"
            elif ! cmp -s -n "$size" "$main" "$SETUP_MAIN"; then
                e2e_fail "$path does not start with the stub image MAIN"
            elif [ "$("$MKSETUP" list "$main" 2>&1 | awk 'NR > 1 { printf "%s ", $1 }')" != \
                "MAIN BLUE DIMENSION LOGO PINEMARSH TOPSHADOW ORANGE BLUEWHITE WHITEBLUE ${settings}INTEGRITY " ]; then
                e2e_fail "$path does not carry MAIN, the eight images${settings:+, the settings} and its integrity value: $("$MKSETUP" list "$main" 2>&1)"
            elif ! "$MKSETUP" verify "$main" >/dev/null 2>&1; then
                e2e_fail "$path does not verify: $("$MKSETUP" verify "$main" 2>&1)"
            fi
        else
            expect_same "$path" "${SOURCES[i]}"
        fi
    done
}

# mksetup extract --all lays out the very tree the install left: the same
# files (the uninstaller included) in the same folders, and nothing else.
expect_extracted_tree() {
    local tree=$RUN/extracted folder i inside listed
    folder=$(e2e_unix "$FOLDER")
    rm -rf "$tree"
    "$MKSETUP" extract "$SETUP_EXE" --all -C "$tree" || e2e_fail "mksetup extract --all failed"
    for i in "${!NAMES[@]}"; do
        inside=${NAMES[i]}
        [ "$i" -ge 10 ] && inside=Samples/$inside
        expect_same "$(file_path "$i")" "$tree/$inside"
    done
    listed=$(cd "$tree" && find . -type f | sort)
    [ "$listed" = "$(cd "$folder" && find . -type f | sort)" ] ||
        e2e_fail "extract --all wrote another tree than the install: $listed"
}

expect_link() {
    local key=$1 target=$2 args=$3 icon=$4
    expect "$key.present" 1
    expect "$key.target" "$target"
    expect "$key.args" "$args"
    if [ "$icon" = default ]; then
        expect "$key.iconindex" 0
    else
        expect "$key.icon" "$target"
        expect "$key.iconindex" "$icon"
    fi
}

# The registry entry and the shortcuts of a complete install.
expect_registered() {
    local p=$1
    expect "$p.key" 1
    expect "$p.DisplayName" "$PRODUCT"
    expect "$p.UninstallString" "\"$FOLDER\\${NAMES[0]}\""
    expect_add_remove_values "$p"
    expect_link "$p.link.uninstall" "$FOLDER\\${NAMES[0]}" "" 1
    expect "$p.link.uninstall.desc" "$UNINSTALL_LINK"
    expect_link "$p.link.program" "$FOLDER\\${NAMES[1]}" "" default
    expect "$p.link.program.desc" "$PRODUCT"
    if [ -n "$HELP_NAME" ]; then
        expect_link "$p.link.help" "$FOLDER\\$HELP_NAME" "" default
    else
        expect "$p.link.help.present" 0
    fi
    if [ "${CFG[desktop_shortcut]}" != 0 ]; then
        expect_link "$p.link.desktop" "$FOLDER\\${NAMES[1]}" "" default
    else
        expect "$p.link.desktop.present" 0
    fi
    if [ "${CFG[startup_arguments]:0:1}" != "|" ]; then
        expect_link "$p.link.startup" "$FOLDER\\${NAMES[1]}" "${CFG[startup_arguments]}" default
    else
        expect "$p.link.startup.present" 0
    fi
}

# The values of the Add/Remove Programs entry beside name and command: the
# publisher's from the settings entry, or the maker's own without one.
expect_add_remove_values() {
    local p=$1 bytes
    expect "$p.QuietUninstallString" "\"$FOLDER\\${NAMES[0]}\" /S"
    expect "$p.DisplayVersion" "${CFG[product_version]}"
    expect "$p.DisplayIcon" "$(file_path "$(icon_index)")"
    expect "$p.InstallLocation" "$FOLDER"
    expect "$p.NoModify" 1
    expect "$p.NoModify.type" dword
    expect "$p.NoRepair" 1
    expect "$p.NoRepair.type" dword
    # What the installed files take, in kilobytes rounded up: the files
    # unpacked, and the uninstaller made of MAIN, the images and the
    # settings with a trailer record each.
    # The integrity entry counts only its record (its hex value may begin
    # with digits, which awk would take for a size).
    bytes=$("$MKSETUP" list "$SETUP_EXE" | awk 'NR > 1 { t += $2 == "value" ? 40 : $1 ~ /^File/ ? $6 : $5 + 40 } END { print t }')
    # A whole (signed) uninstaller in MAIN, with its own archive, is written as it is.
    if "$MKSETUP" list "$SETUP_MAIN" >/dev/null 2>&1; then
        bytes=$("$MKSETUP" list "$SETUP_EXE" | awk 'NR > 1 { t += $1 ~ /^File/ ? $6 : $1 == "MAIN" ? $5 : 0 } END { print t }')
    fi
    expect "$p.EstimatedSize" $(((bytes + 1023) / 1024))
    expect "$p.EstimatedSize.type" dword
    if [ -n "${CFG[publisher]}" ]; then
        expect "$p.Publisher" "${CFG[publisher]}"
        expect "$p.URLInfoAbout" "${CFG[url]}"
    else
        expect "$p.Publisher" "Pinemarsh Digital Media"
        expect "$p.URLInfoAbout" "https://www.pinemarsh.example/"
    fi
}

# The index of the file Add/Remove Programs shows the icon of.
icon_index() {
    local i
    for i in "${!NAMES[@]}"; do
        if [ -n "${CFG[display_icon]}" ] && [ "${NAMES[i]}" = "${CFG[display_icon]}" ]; then
            echo "$i"
            return
        fi
    done
    echo 1
}

expect_unregistered() {
    local p=$1 link
    expect "$p.key" 0
    for link in uninstall program help desktop startup; do
        expect "$p.link.$link.present" 0
    done
}

# An image on screen pixel for pixel, through the shared palette.
expect_painted() {
    expect "$1.mismatches" 0
    [ "${R[$1.pixels]:-0}" -gt 0 ] || e2e_fail "$1: no pixels compared"
}

# Nothing on C: differs from the snapshot taken before the run.
expect_tree_unchanged() {
    local before=$1 after=$2 changes
    e2e_snapshot "$after"
    changes=$(e2e_tree_changes "$before" "$after")
    [ -z "$changes" ] || e2e_fail "left on C: (< gone, > new):
$changes"
}

# Nothing on C: differs from the snapshot "before", and nothing is left in
# the registry or the shortcut folders.
expect_nothing_left() {
    expect_tree_unchanged before after
    e2e_drive "$(e2e_script probe < <(drv_probe after))"
    expect_unregistered after
}

# A program that ended by itself, with no dialog left behind, and with its
# exit code (default 0: installed or removed; see README for the others).
expect_clean_exit() {
    expect "$1" "${2:-0}"
    expect "$1.seen" ""
}

# ---------------------------------------------------------------------------
# Install mode.

# The demo installed with every default: what the user reads, the painted
# background, every file, the shortcuts, the registry, the uninstaller
# starting in uninstall mode, and the program started at the end.
scenario_install_default() {
    e2e_begin install_default
    e2e_load_product demo
    local script
    script=$(e2e_script install <<EOF
$(drv_start)
shot welcome
pixel 600 50 top.1
pixel 700 85 top.2
pixel 100 200 blue.1
pixel 100 600 blue.2
pixel 950 300 blue.3
pixel 500 740 bottom.1
pixel 700 760 bottom.2
compare Z:\\DIMENSION Z:\\BLUE 10 12 dimension
compare Z:\\LOGO Z:\\BLUE 849 615 logo
$(drv_welcome)
$(drv_begin)
$(drv_progress)
$(drv_finished)
wait_class \${CLASS}
$(drv_probe after)
start "\${FOLDER}\\\${UNINST}" "\${FOLDER}"
dialog Uninstall
text IDC_MESSAGE uninstaller.welcome
click IDCANCEL
wait_exit uninstaller.exit
EOF
)
    cp "$SETUPS/demo.entries/"{BLUE,DIMENSION,LOGO} "$RUN/"
    e2e_drive "$script"
    expect_painted dimension
    expect_painted logo
    expect top.1 $WHITE
    expect top.2 $WHITE
    expect blue.1 $BLUE_BAND
    expect blue.2 $BLUE_BAND
    expect blue.3 $BLUE_BAND
    expect bottom.1 $WHITE
    expect bottom.2 $WHITE
    expect_welcome
    expect_finished
    expect_files_installed
    expect_extracted_tree
    expect_registered after
    expect uninstaller.welcome "Welcome to the $PRODUCT uninstall program.\\n\\nThis program will remove all of the files, components and shortcuts that were installed on your computer by the $PRODUCT setup program.\\n\\nIf you do not want to remove the software, then click on Cancel."
    expect uninstaller.exit 1
    e2e_finish
}

# Cancel in the welcome dialog: No keeps the dialog, Yes ends the program
# and nothing is written.
scenario_install_cancel_welcome() {
    e2e_begin install_cancel_welcome
    e2e_load_product demo
    e2e_snapshot before
    local script
    script=$(e2e_script cancel <<EOF
$(drv_start)
click IDC_CANCEL_BUTTON
msgbox
shot confirm
caption confirm.caption
owner confirm.owner
msgtext confirm.text
click IDNO
gone
$(drv_quit_at_welcome)
EOF
)
    e2e_drive "$script"
    expect confirm.caption "Confirm"
    expect confirm.owner "Install"
    expect confirm.text "The setup is not finished! Do you really want to abort?"
    expect welcome.dialogs 1
    expect_clean_exit exit 1
    expect_nothing_left
    e2e_finish
}

# Cancel pressed as soon as the progress dialog shows: the question comes
# from within the extraction. Yes rolls back through the removal dialog.
scenario_install_cancel_yes() {
    e2e_begin install_cancel_yes
    e2e_load_product soundings
    e2e_snapshot before
    local script
    script=$(e2e_script cancel <<EOF
$(drv_start)
$(drv_begin)
$(drv_cancel)
shot confirm
caption confirm.caption
owner confirm.owner
msgtext confirm.text
exists "\${FOLDER}\\\${UNINST}" confirm.uninstaller_written
click IDYES
$(drv_rollback "enabled IDCANCEL removal.cancel_enabled" "progress IDC_PROGRESS_BAR removal.bar" "shot removal")
EOF
)
    e2e_drive "$script"
    expect confirm.caption "Confirm"
    expect confirm.owner "Installing"
    expect confirm.text "The setup is not finished! Do you really want to abort?"
    expect confirm.uninstaller_written 1
    expect removal.caption "Removing installed files:"
    expect removal.cancel_enabled 0
    expect removal.bar.pos 10
    expect removal.bar.high 10
    expect_clean_exit exit 1
    expect_nothing_left
    e2e_finish
}

# Cancel answered No: the install goes on and completes.
scenario_install_cancel_no() {
    e2e_begin install_cancel_no
    e2e_load_product soundings
    local script
    script=$(e2e_script cancel <<EOF
$(drv_start)
$(drv_begin)
$(drv_cancel)
click IDNO
dialog Installing
$(drv_progress)
$(drv_finished clear)
$(drv_probe after)
EOF
)
    e2e_drive "$script"
    expect_finished
    expect_files_installed
    expect_registered after
    e2e_finish
}

# Cancel answered No early, then Yes while the large sample file is being
# written: the removal takes the Samples folder too.
scenario_install_cancel_late() {
    e2e_begin install_cancel_late
    e2e_load_product soundings
    e2e_snapshot before
    # Past every file before the large one: the bar is then inside it.
    local before_big=$((${CFG[total_bytes]} - $(stat -c %s "${SOURCES[10]}") - $(stat -c %s "${SOURCES[11]}")))
    local script
    script=$(e2e_script cancel <<EOF
$(drv_start)
$(drv_begin)
$(drv_cancel)
click IDNO
dialog Installing
poll 2
wait_progress IDC_PROGRESS_BAR $before_big
$(drv_cancel)
exists "\${FOLDER}\\Samples" confirm.samples_made
click IDYES
$(drv_rollback)
EOF
)
    e2e_drive "$script"
    expect confirm.samples_made 1
    expect removal.caption "Removing installed files:"
    expect_clean_exit exit 1
    expect_nothing_left
    e2e_finish
}

# The driver looks for the progress dialog only once the install has had
# time to end: the dialog, closed by then, is still found and read (its
# caption, and every position its bar was given) from what the driver's
# hook logged inside the setup's thread as it was shown.
scenario_install_progress_unseen() {
    e2e_begin install_progress_unseen
    e2e_load_product demo
    local script
    script=$(e2e_script install <<EOF
$(drv_start)
click IDC_FINISH
sleep 3000
dialog Installing
$(drv_progress)
$(drv_finished)
EOF
)
    e2e_drive "$script"
    expect_finished
    expect_files_installed
    e2e_finish
}

# A setup program damaged in a way the stub sees at start (cut by a byte,
# or one of the damage_setup cases): the "truncated" message and nothing
# else. damage is a command run on the copy in the run directory.
e2e_truncated_message() {
    local name=$1
    shift
    e2e_begin "$name"
    e2e_load_product demo
    e2e_snapshot before
    local script
    script=$(e2e_script truncated <<'EOF'
start Z:\setup.exe Z:\
msgbox
shot truncated
caption message.caption
owner message.owner
msgtext message.text
dialogs message.dialogs
click IDOK
wait_exit exit
EOF
)
    "$@"
    e2e_drive "$script"
    expect message.caption "Install"
    expect message.owner "<none>"   # shown before any window of its own
    expect message.text "This setup program is truncated.  It's most likely that the download wasn't fully completed.  Please get a new copy."
    expect message.dialogs 1
    expect_clean_exit exit 2
    expect_nothing_left
    e2e_finish
}

e2e_cut_last_byte() { truncate -s -1 "$RUN/setup.exe"; }
scenario_install_truncated() { e2e_truncated_message install_truncated e2e_cut_last_byte; }

# An 8-bit palette display: the welcome dialog without folder and Browse
# (201), the finished dialog 202 with its narrower check box, the images
# painted through the palette; a cleared check box starts nothing.
scenario_install_palette() {
    e2e_begin install_palette 800x600x8
    e2e_load_product demo
    local script
    script=$(e2e_script palette <<EOF
$(drv_start)
shot welcome-8bit
compare_mapped Z:\\DIMENSION 10 12 dimension
text IDC_MESSAGE welcome.text
has IDC_READY welcome.has_hint
has IDC_BROWSE welcome.has_browse
has IDC_FOLDER welcome.has_folder
size IDC_MESSAGE welcome.text_size
size IDC_FINISH welcome.finish_size
$(drv_begin)
dialog Finished
shot finished-8bit
text IDC_RUN_PROGRAM finished.box
size IDC_RUN_PROGRAM finished.box_size
size IDC_FINISH finished.finish_size
click IDC_RUN_PROGRAM
sleep 200
checked IDC_RUN_PROGRAM finished.checked
click IDC_FINISH
wait_exit exit
sleep 500
has_class \${CLASS} program_started
EOF
)
    cp "$SETUPS/demo.entries/DIMENSION" "$RUN/"
    e2e_drive "$script"
    # Wine maps the image's colours to the nearest system colours here, so
    # the check is that every colour index shows as one colour (painted
    # through a palette, not dithered) and that the picture has its shape.
    expect dimension.inconsistent 0
    [ "${R[dimension.colours]:-0}" -ge 3 ] || e2e_fail "DIMENSION shows ${R[dimension.colours]:-no} colours on the 8-bit display"
    expect welcome.text "Welcome to the $PRODUCT setup program.\\n\\nThis setup will install $PRODUCT V${CFG[product_version]} on your computer, in the following directory:"
    expect welcome.has_hint 0
    expect welcome.has_browse 0
    expect welcome.has_folder 0
    # Dialog units from pixels, by the Finish button (54 x 15 units):
    # 201's text is 102 units high (101's 42), 202's box 71 wide (102's 80).
    local text_h finish_h box_w finish_w
    read -r _ text_h <<<"${R[welcome.text_size]:-0 0}"
    read -r _ finish_h <<<"${R[welcome.finish_size]:-0 0}"
    read -r box_w _ <<<"${R[finished.box_size]:-0 0}"
    read -r finish_w _ <<<"${R[finished.finish_size]:-0 0}"
    local text_units=$((finish_h > 0 ? text_h * 15 / finish_h : 0))
    local box_units=$((finish_w > 0 ? box_w * 54 / finish_w : 0))
    [ "$text_units" -ge 95 ] && [ "$text_units" -le 110 ] ||
        e2e_fail "welcome text is $text_units dialog units high, not about 102 (dialog 201)"
    [ "$box_units" -ge 68 ] && [ "$box_units" -le 75 ] ||
        e2e_fail "check box is $box_units dialog units wide, not about 71 (dialog 202)"
    expect finished.box "Run $PRODUCT"
    expect finished.checked 0
    expect exit 0
    expect program_started 0
    expect_files_installed
    e2e_finish
}

# A running copy of the program, started from the install folder, is asked
# to quit before its file is written: the install completes and the file is
# the new one.
scenario_install_running_copy() {
    e2e_begin install_running_copy
    e2e_load_product demo
    # The copy already installed differs from the one in the setup program.
    { cat "${SOURCES[1]}"; printf 'an older copy'; } >"$RUN/old-program.exe"
    local script
    script=$(e2e_script running <<EOF
mkdir "\${FOLDER}"
copy Z:\\old-program.exe "\${FOLDER}\\\${MAIN}"
spawn app "\${FOLDER}\\\${MAIN}" "\${FOLDER}"
wait_class \${CLASS}
running app app.running_before
$(drv_start)
$(drv_welcome)
$(drv_begin)
hook_progress
wait_gone app app.exit
watch_progress IDC_PROGRESS_BAR progress
$(drv_finished clear)
EOF
)
    e2e_drive "$script"
    expect app.running_before 1
    expect app.exit 0
    expect finished.dialogs 1
    expect install.exit 0
    expect_files_installed
    e2e_finish
}

# The message that a file could not be written, answered with OK.
drv_write_error() {
    cat <<'EOF'
msgbox
shot cannot-write
caption message.caption
owner message.owner
msgtext message.text
click IDOK
EOF
}

# What every "could not be written" message says about file index.
expect_write_error() {
    expect message.caption "Install"
    expect message.owner "Installing"
    expect_contains message.text "$(file_path "$1")"
    expect_contains message.text "could not be written. Setup will now remove the files it has installed."
    expect removal.caption "Removing installed files:"
    expect_clean_exit exit 5
}

# A file that cannot be written (held open by another program): a message
# naming it, then the rollback; only that file, which was there before, is
# left.
scenario_install_locked_file() {
    e2e_begin install_locked_file
    e2e_load_product demo
    e2e_snapshot before
    local script
    script=$(e2e_script locked <<EOF
mkdir "\${FOLDER}"
lock "\${FOLDER}\\${NAMES[3]}" held
$(drv_start)
$(drv_begin)
$(drv_write_error)
$(drv_rollback)
unlock held
$(drv_probe after)
EOF
)
    e2e_drive "$script"
    expect_write_error 3
    e2e_snapshot after
    local changes
    changes=$(e2e_tree_changes before after)
    [ "$changes" = "> ./Program Files/${CFG[folder_name]}
> ./Program Files/${CFG[folder_name]}/${NAMES[3]}" ] ||
        e2e_fail "after the rollback C: should hold only the locked file; changes: $changes"
    expect_unregistered after
    e2e_finish
}

# Two programs: the main one keeps the product-named shortcuts, the second
# gets its own, named after its file; the uninstaller removes all of them.
scenario_install_two_programs() {
    e2e_begin install_two_programs
    e2e_load_product chartroom
    e2e_snapshot before
    local tool=${NAMES[2]%.exe} script
    script=$(e2e_script programs <<EOF
$(drv_install clear)
$(drv_probe after)
link "\${Programs}\\\${MENU}\\$tool.lnk" after.link.tool
link "\${Desktop}\\$tool.lnk" after.link.tool_desktop
$(drv_remove)
wait_absent "\${FOLDER}"
$(drv_probe gone)
link "\${Programs}\\\${MENU}\\$tool.lnk" gone.link.tool
link "\${Desktop}\\$tool.lnk" gone.link.tool_desktop
EOF
)
    e2e_drive "$script"
    expect_finished_text
    expect_registered after
    expect_link after.link.tool "$(file_path 2)" "" default
    expect after.link.tool.desc "$tool"
    expect_link after.link.tool_desktop "$(file_path 2)" "" default
    expect remove.exit 0
    expect_unregistered gone
    expect gone.link.tool.present 0
    expect gone.link.tool_desktop.present 0
    expect_tree_unchanged before after
    e2e_finish
}

# A copy of the program that asks to save its work, installed by hand and
# running (the driver's helper "app").
drv_unsaved_copy() {
    cat <<'EOF'
mkdir "${FOLDER}"
copy Z:\e2e_unsaved.exe "${FOLDER}\${MAIN}"
spawn app "${FOLDER}\${MAIN}" "${FOLDER}"
wait_class ${CLASS}
EOF
}

# The question that names the running copy, read.
drv_unsaved_question() {
    cat <<'EOF'
msgbox
shot running-copy
caption question.caption
owner question.owner
msgtext question.text
EOF
}

expect_unsaved_question() {
    expect question.caption "Install"
    expect question.owner "Installing"
    expect question.text "$PRODUCT is still running (\"Tide table (unsaved)\"). Please close it, then click Retry.\\n\\nCancel stops the setup; nothing is written over the running program."
}

# The install stopped before writing anything over the running copy: it is
# all the install folder holds, and nothing is registered.
expect_nothing_over_running() {
    expect app.running 1
    expect_same "$FOLDER\\${NAMES[1]}" "$RUN/e2e_unsaved.exe"
    local leftovers
    leftovers=$(cd "$(e2e_unix "$FOLDER")" && ls -A)
    [ "$leftovers" = "${NAMES[1]}" ] || e2e_fail "the install folder should hold only the running program: $leftovers"
    expect_unregistered after
}

# The demo installed silently, then a copy of the program that lingers
# (/linger: its window closes when asked, its process stays 1 s more,
# holding its program file) put in the main program's place and started.
drv_lingering_copy() {
    cat <<'EOF'
start Z:\setup.exe Z:\ /S
wait_exit install.exit
copy Z:\e2e_unsaved.exe "${FOLDER}\${MAIN}"
spawn app "${FOLDER}\${MAIN}" "${FOLDER}" /linger
wait_class ${CLASS}
timeout 15
EOF
}

# The uninstaller closes the lingering copy and waits for its program file
# to be free: nothing is left behind under a report that all was removed.
scenario_remove_running_lingering() {
    e2e_begin remove_running_lingering
    e2e_load_product demo
    cp "$STUB_DIR/e2e_unsaved.exe" "$RUN/" || e2e_fail "no e2e_unsaved.exe in $STUB_DIR"
    e2e_snapshot before
    local script
    script=$(e2e_script lingering <<EOF
$(drv_lingering_copy)
$(drv_remove)
wait_absent "\${FOLDER}"
wait_gone app app.exit
$(drv_probe after)
EOF
)
    e2e_drive "$script"
    expect_clean_exit install.exit
    expect_clean_exit remove.exit
    expect app.exit 0
    expect_tree_unchanged before after
    expect_unregistered after
    e2e_finish
}

# A silent reinstall over the lingering copy completes, and the old program
# it moved aside goes too once the lingering process lets go of it.
scenario_reinstall_running_lingering() {
    e2e_begin reinstall_running_lingering
    e2e_load_product demo
    cp "$STUB_DIR/e2e_unsaved.exe" "$RUN/" || e2e_fail "no e2e_unsaved.exe in $STUB_DIR"
    local script
    script=$(e2e_script lingering <<EOF
$(drv_lingering_copy)
start Z:\\setup.exe Z:\\ /S
wait_exit reinstall.exit
wait_gone app app.exit
$(drv_probe installed)
EOF
)
    e2e_drive "$script"
    expect_clean_exit install.exit
    expect_clean_exit reinstall.exit
    expect app.exit 0
    expect_files_installed
    expect_extracted_tree
    expect_registered installed
    e2e_finish
}

# A running copy with unsaved work, asked to close, asks its user to save
# and stays: the setup names it and lets the user close it (Retry) or stop
# (Cancel); nothing is written over the running program.
scenario_install_running_unsaved() {
    e2e_begin install_running_unsaved
    e2e_load_product demo
    cp "$STUB_DIR/e2e_unsaved.exe" "$RUN/" || e2e_fail "no e2e_unsaved.exe in $STUB_DIR"
    local script
    script=$(e2e_script unsaved <<EOF
$(drv_unsaved_copy)
$(drv_start)
$(drv_begin)
$(drv_unsaved_question)
click IDCANCEL
$(drv_rollback)
running app app.running
$(drv_probe after)
EOF
)
    e2e_drive "$script"
    expect_unsaved_question
    expect_clean_exit exit 4
    expect_nothing_over_running
    e2e_finish
}

# The same running copy, closed by its user once the setup names it (the
# program's own question answered No), then Retry: the install goes on and
# completes, over the file the program ran from.
scenario_install_running_unsaved_retry() {
    e2e_begin install_running_unsaved_retry
    e2e_load_product demo
    cp "$STUB_DIR/e2e_unsaved.exe" "$RUN/" || e2e_fail "no e2e_unsaved.exe in $STUB_DIR"
    local script
    script=$(e2e_script unsaved_retry <<EOF
$(drv_unsaved_copy)
$(drv_start)
$(drv_begin)
hook_progress
$(drv_unsaved_question)
helper_msgbox app
shot save-question
msgtext app.question
click IDNO
wait_gone app app.exit
msgbox
click IDRETRY
dialog Installing
watch_progress IDC_PROGRESS_BAR progress
$(drv_finished clear)
$(drv_probe after)
EOF
)
    e2e_drive "$script"
    expect_unsaved_question
    expect app.question "Save changes to the tide table?"
    expect app.exit 0
    expect progress.given "${CFG[total_bytes]}"
    expect finished.dialogs 1
    expect_clean_exit install.exit
    expect_files_installed
    local leftovers
    leftovers=$(find "$(e2e_unix "$FOLDER")" -name '*.~pm' 2>/dev/null)
    [ -z "$leftovers" ] || e2e_fail "copies moved aside are left: $leftovers"
    expect_registered after
    e2e_finish
}

# A setup carrying a one-pixel BLUE (white), as a builder that let it
# through made it, on an 8-bit 1920x1080 display, where painting it copy by
# copy took seconds: the welcome dialog appears over a band painted white
# from end to end, and the install completes. mksetup itself refuses such
# an image.
scenario_install_tiny_image() {
    e2e_begin install_tiny_image 1920x1080x8
    e2e_load_product demo
    local script
    script=$(e2e_script tiny <<EOF
$(drv_start)
shot welcome-tiny-image
pixel 4 200 band.left
pixel 1660 880 band.right
pixel 1660 200 band.top_right
$(drv_begin)
$(drv_progress)
$(drv_finished clear)
EOF
)
    [ -x "${E2E_DAMAGE_SETUP:-}" ] || { echo "E2E_DAMAGE_SETUP does not name the damage_setup tool" >&2; exit 1; }
    "$E2E_DAMAGE_SETUP" --one-pixel BLUE "$RUN/setup.exe" "$RUN/tiny.exe" && mv "$RUN/tiny.exe" "$RUN/setup.exe" ||
        e2e_fail "damage_setup --one-pixel BLUE failed"
    e2e_drive "$script"
    expect band.left "$WHITE"
    expect band.right "$WHITE"
    expect band.top_right "$WHITE"
    expect finished.dialogs 1
    expect_clean_exit install.exit
    expect_files_installed
    e2e_finish
}

# A default folder too long for the product's files is refused like a
# browsed one, before anything is written; the user can still cancel.
scenario_install_default_folder_too_long() {
    e2e_begin install_default_folder_too_long
    e2e_load_product demo
    local parent="C:\\$(printf 'A%.0s' $(seq 120))\\$(printf 'B%.0s' $(seq 120))"
    FOLDER="$parent\\${CFG[folder_name]}"
    e2e_snapshot before
    local script
    script=$(e2e_script long <<EOF
reg_set HKLM "Software\\Microsoft\\Windows\\CurrentVersion" ProgramFilesDir "$parent"
$(drv_start)
text IDC_FOLDER welcome.folder
click IDC_FINISH
msgbox
caption message.caption
msgtext message.text
click IDOK
gone
$(drv_quit_at_welcome)
$(drv_probe after)
EOF
)
    e2e_drive "$script"
    expect welcome.folder "$FOLDER"
    expect message.caption "Install"
    expect message.text "The folder\\n\\n$FOLDER\\n\\nis too long for the files of $PRODUCT. Please choose a folder with a shorter path."
    expect welcome.dialogs 1
    expect_clean_exit exit 1
    expect_tree_unchanged before after
    expect_unregistered after
    e2e_finish
}

# ---------------------------------------------------------------------------
# A reinstall that does not finish leaves the earlier installation as it was.

# The earlier install in place: file marked holds the text given, the
# others are the product's, nothing moved aside is left, and the entry and
# shortcuts are there.
expect_earlier_install() {
    local marked=$1 text=$2 i path leftovers
    for i in "${!NAMES[@]}"; do
        path=$(file_path "$i")
        if [ "$i" -eq "$marked" ]; then
            [ "$(cat "$(e2e_unix "$path")" 2>/dev/null)" = "$text" ] || e2e_fail "$path is not the earlier one"
        elif [ "$i" -eq 0 ]; then
            expect_present "$path"
        else
            expect_same "$path" "${SOURCES[i]}"
        fi
    done
    leftovers=$(find "$(e2e_unix "$FOLDER")" -name '*.~pm' 2>/dev/null)
    [ -z "$leftovers" ] || e2e_fail "copies moved aside are left: $leftovers"
    expect_registered after
}

# The earlier install, after the interrupted reinstall, starts and is
# removed by its uninstaller without a trace.
expect_earlier_removal() {
    local script
    script=$(e2e_script remove <<EOF
spawn app "\${FOLDER}\\\${MAIN}" "\${FOLDER}"
wait_class \${CLASS}
running app app.started
$(drv_remove)
wait_absent "\${FOLDER}"
$(drv_probe gone)
EOF
)
    e2e_drive "$script"
    expect app.started 1
    expect remove.exit 0
    expect_unregistered gone
    expect_tree_unchanged before removed
}

# A reinstall over an install while file index $1 is held open: the file
# cannot be replaced and the message names it. Further arguments are driver
# lines run while the message is shown, before it is answered.
e2e_reinstall_locked() {
    local locked=$1
    shift
    local while_shown=""
    [ $# -gt 0 ] && while_shown=$(printf '%s\n' "$@")
    local script
    script=$(e2e_script reinstall <<EOF
$(drv_install clear)
write "\${FOLDER}\\${NAMES[4]}" "the earlier ${NAMES[4]}"
lock "$(file_path "$locked")" held
$(drv_start)
$(drv_begin)
${while_shown}
$(drv_write_error)
$(drv_rollback)
unlock held
$(drv_probe after)
EOF
)
    e2e_drive "$script"
    expect message.caption "Install"
    expect_contains message.text "$(file_path "$locked")"
    expect_clean_exit exit 5
}

# Reinstall over an install while one of its files is held open: the
# rollback puts every file back as it was.
scenario_reinstall_locked_file() {
    e2e_begin reinstall_locked_file
    e2e_load_product demo
    e2e_snapshot before
    e2e_reinstall_locked 3
    expect_earlier_install 4 "the earlier ${NAMES[4]}"
    expect_earlier_removal
    e2e_finish
}

# The same with a file after the large sample file held open: on a machine
# with two processors or more, one worker fails on it while another is still
# writing the large file. Every worker stops, and the rollback undoes each
# file by what was done to it, the large one caught half-written included.
scenario_reinstall_locked_later_file() {
    e2e_begin reinstall_locked_later_file
    e2e_load_product soundings
    e2e_snapshot before
    e2e_reinstall_locked 11 msgbox "dialog Installing" "progress IDC_PROGRESS_BAR failed.bar"
    # With two workers the large file was not half written when the later
    # one failed (one at a time, it would have been written whole).
    local half_big=$((${CFG[total_bytes]} - $(stat -c %s "${SOURCES[11]}") - $(stat -c %s "${SOURCES[10]}") / 2))
    if [ "$(nproc)" -ge 2 ] && [ "${R[failed.bar.pos]:-$half_big}" -ge "$half_big" ]; then
        e2e_fail "the bar was at ${R[failed.bar.pos]:-?} of ${CFG[total_bytes]} when a file could not be written: the large file was not written at the same time"
    fi
    expect_earlier_install 4 "the earlier ${NAMES[4]}"
    expect_earlier_removal
    e2e_finish
}

# A reinstall cancelled in its largest file, over an install that a crashed
# earlier attempt left with a file moved aside and a partial one in its
# place: the earlier files come back, the crashed attempt's copy included.
scenario_reinstall_cancel() {
    e2e_begin reinstall_cancel
    e2e_load_product soundings
    e2e_snapshot before
    local before_big=$((${CFG[total_bytes]} - $(stat -c %s "${SOURCES[10]}") - $(stat -c %s "${SOURCES[11]}")))
    local script
    script=$(e2e_script reinstall <<EOF
$(drv_install clear)
write "\${FOLDER}\\${NAMES[3]}" "the earlier ${NAMES[3]}"
copy "\${FOLDER}\\${NAMES[5]}" "\${FOLDER}\\${NAMES[5]}.~pm"
write "\${FOLDER}\\${NAMES[5]}" "partly written"
$(drv_start)
$(drv_begin)
poll 2
wait_progress IDC_PROGRESS_BAR $before_big
$(drv_cancel)
click IDYES
$(drv_rollback)
$(drv_probe after)
EOF
)
    e2e_drive "$script"
    expect_clean_exit exit 1
    expect_earlier_install 3 "the earlier ${NAMES[3]}"
    expect_earlier_removal
    e2e_finish
}

# ---------------------------------------------------------------------------
# The mode comes from what a program carries, not from where it lies.

DOWNLOADS='C:\Downloads for uninstalling'

# The user's own files in the downloads folder, named like the product's.
drv_user_files() {
    cat <<EOF
mkdir "$DOWNLOADS"
write "$DOWNLOADS\\${NAMES[3]}" "the user's own ${NAMES[3]}"
write "$DOWNLOADS\\${NAMES[1]}" "the user's own ${NAMES[1]}"
copy Z:\\setup.exe "$DOWNLOADS\\${PRODUCT}Setup.exe"
EOF
}

expect_user_files() {
    local i unix
    for i in 1 3; do
        unix=$(e2e_unix "$DOWNLOADS\\${NAMES[i]}")
        [ "$(cat "$unix" 2>/dev/null)" = "the user's own ${NAMES[i]}" ] ||
            e2e_fail "the user's ${NAMES[i]} in the downloads folder did not survive"
    done
    expect_present "$DOWNLOADS\\${PRODUCT}Setup.exe"
}

# A setup saved in a folder whose name contains "uninst" installs, and the
# user's files beside it survive.
scenario_mode_setup_in_uninst_folder() {
    e2e_begin mode_setup_in_uninst_folder
    e2e_load_product demo
    local script
    script=$(e2e_script downloads <<EOF
$(drv_user_files)
start "$DOWNLOADS\\${PRODUCT}Setup.exe" "$DOWNLOADS"
$(drv_install clear | sed 1d)
$(drv_probe after)
EOF
)
    e2e_drive "$script"
    expect_welcome
    expect_finished
    expect_files_installed
    expect_registered after
    expect_user_files
    e2e_finish
}

# The same setup cut short: it cannot read its archive and its own name has
# no "uninst", so it says it is truncated and removes nothing.
scenario_mode_truncated_in_uninst_folder() {
    e2e_begin mode_truncated_in_uninst_folder
    e2e_load_product demo
    local script
    script=$(e2e_script downloads <<EOF
$(drv_user_files)
start "$DOWNLOADS\\${PRODUCT}Setup.exe" "$DOWNLOADS"
msgbox
caption message.caption
msgtext message.text
click 1
wait_exit exit
$(drv_probe after)
EOF
)
    truncate -s -1 "$RUN/setup.exe"
    e2e_snapshot before
    e2e_drive "$script"
    expect message.caption "Install"
    expect message.text "This setup program is truncated.  It's most likely that the download wasn't fully completed.  Please get a new copy."
    expect exit 2
    expect_user_files
    expect_unregistered after
    e2e_finish
}

# A copy of the uninstaller elsewhere is not the registered one: it says so
# and removes nothing, neither beside itself nor the real installation.
scenario_mode_foreign_uninstaller() {
    e2e_begin mode_foreign_uninstaller
    e2e_load_product demo
    local script
    script=$(e2e_script foreign <<EOF
$(drv_install clear)
mkdir "$DOWNLOADS"
write "$DOWNLOADS\\${NAMES[3]}" "the user's own ${NAMES[3]}"
write "$DOWNLOADS\\${NAMES[1]}" "the user's own ${NAMES[1]}"
copy "\${FOLDER}\\\${UNINST}" "$DOWNLOADS\\${PRODUCT}Setup.exe"
copy "\${FOLDER}\\\${UNINST}" "$DOWNLOADS\\\${UNINST}"
start "$DOWNLOADS\\\${UNINST}" "$DOWNLOADS"
msgbox
caption message.caption
msgtext message.text
dialogs message.dialogs
click 1
wait_exit exit
sleep 500
exists C:\\DelUS.bat batch_file
$(drv_probe after)
EOF
)
    e2e_drive "$script"
    expect message.caption "Uninstall"
    expect message.text "This uninstall program is not the one registered for $PRODUCT, which is\\n\\n\"$FOLDER\\${NAMES[0]}\"\\n\\nNothing has been removed. Please use that one, or Add/Remove Programs."
    expect message.dialogs 1
    expect exit 6
    expect batch_file 0
    expect_files_installed
    expect_registered after
    expect_user_files
    expect_present "$DOWNLOADS\\${NAMES[0]}"
    e2e_finish
}

# The registered uninstaller under its other name is still itself: started
# through its short (8.3) path it removes the product registered under the
# long one; and a product installed with /D= naming the folder's short path
# (and so registered under it) is removed by the uninstaller started through
# its long path, as its shortcut or Explorer would start it.
scenario_remove_by_short_name() {
    e2e_begin remove_by_short_name
    e2e_load_product demo
    e2e_snapshot before
    local script
    script=$(e2e_script short <<EOF
start Z:\\setup.exe Z:\\ /S
wait_exit install.exit
short_name SHORT_UNINST "\${FOLDER}\\\${UNINST}"
start "\${SHORT_UNINST}" C:\\
$(drv_remove short | tail -n +2)
wait_absent "\${FOLDER}"
mkdir "\${FOLDER}"
short_name SHORT_FOLDER "\${FOLDER}"
start Z:\\setup.exe Z:\\ "/S /D=\${SHORT_FOLDER}"
wait_exit install2.exit
reg HKLM "\${KEY}" UninstallString registered
$(drv_remove long)
wait_absent "\${FOLDER}"
$(drv_probe after)
EOF
)
    e2e_drive "$script"
    expect_clean_exit install.exit
    expect_clean_exit short.exit
    expect_clean_exit install2.exit
    case "${R[registered]:-}" in
    *'~'*) ;;
    *) e2e_fail "the second install should be registered under the short folder: ${R[registered]:-}" ;;
    esac
    expect_clean_exit long.exit
    expect_tree_unchanged before after
    expect_unregistered after
    e2e_finish
}

# Install into and uninstall from folders with non-ASCII names: the batch
# file that deletes the uninstaller names them in the code page the command
# interpreter reads, and nothing is left.
scenario_remove_non_ascii_folder() {
    e2e_begin remove_non_ascii_folder
    e2e_load_product demo
    local top='C:\Logiciels Été' parent='C:\Logiciels Été\Bürö Apps'
    FOLDER="$parent\\${CFG[folder_name]}"
    e2e_snapshot before
    local script
    # The driver reads its script in the ANSI code page (Windows-1252 here).
    script=$(e2e_script accents <<EOF
mkdir "$top"
mkdir "$parent"
reg_set HKLM "Software\\Microsoft\\Windows\\CurrentVersion" ProgramFilesDir "$parent"
$(drv_install clear)
$(drv_probe installed)
EOF
)
    iconv -f UTF-8 -t CP1252 "$script" >"$script.ansi" && mv "$script.ansi" "$script"
    e2e_drive "$script"
    expect install.exit 0
    expect_files_installed
    expect installed.key 1
    script=$(e2e_script remove <<EOF
$(drv_remove)
wait_absent "\${FOLDER}"
$(drv_probe after)
EOF
)
    iconv -f UTF-8 -t CP1252 "$script" >"$script.ansi" && mv "$script.ansi" "$script"
    e2e_drive "$script"
    expect remove.exit 0
    # Only the folders made for the test are left.
    e2e_snapshot after
    local changes
    changes=$(e2e_tree_changes before after)
    [ "$changes" = "> ./${top:3}
> ./${top:3}/Bürö Apps" ] || e2e_fail "left on C: besides the parent folders: $changes"
    expect_unregistered after
    e2e_finish
}

# ---------------------------------------------------------------------------
# Silent installs and removals, as an administrator's script runs them.

# The demo installed with /S: no window at all, every file, shortcut and
# registry value in place, nothing started, exit code 0.
scenario_install_silent() {
    e2e_begin install_silent
    e2e_load_product demo
    local script
    script=$(e2e_script silent <<EOF
start Z:\\setup.exe Z:\\ /S
wait_exit install.exit
sleep 500
has_class \${CLASS} program_started
$(drv_probe after)
EOF
)
    e2e_drive "$script"
    expect install.exit 0
    expect install.exit.seen ""
    expect install.exit.windows 0
    expect program_started 0
    expect_files_installed
    expect_registered after
    expect_size_on_disk after
    e2e_finish
}

# EstimatedSize (probe p) is what the installed files take on disk, in
# kilobytes rounded up.
expect_size_on_disk() {
    local i bytes=0
    for i in "${!NAMES[@]}"; do
        bytes=$((bytes + $(stat -c %s "$(e2e_unix "$(file_path "$i")")")))
    done
    expect "$1.EstimatedSize" $(((bytes + 1023) / 1024))
}

# /D= names a folder with spaces, used as given, its missing parent made.
scenario_install_silent_folder() {
    e2e_begin install_silent_folder
    e2e_load_product demo
    FOLDER='C:\Apps\Tide Tools'
    local script
    script=$(e2e_script silent <<EOF
start Z:\\setup.exe Z:\\ "/S /D=\${FOLDER}"
wait_exit install.exit
$(drv_probe after)
EOF
)
    e2e_drive "$script"
    expect install.exit 0
    expect install.exit.windows 0
    expect_files_installed
    expect_registered after
    expect_absent 'C:\Program Files\Tidewright'
    e2e_finish
}

# What a silent install refuses, each with its exit code and nothing
# written: a truncated setup (2), a relative folder (3), a folder too long
# for the product's files (3).
scenario_install_silent_refused() {
    e2e_begin install_silent_refused
    e2e_load_product demo
    e2e_snapshot before
    local long
    long="C:\\$(printf 'f%.0s' $(seq 240))"
    local script
    script=$(e2e_script refused <<EOF
start Z:\\truncated.exe Z:\\ /S
wait_exit truncated.exit
start Z:\\setup.exe Z:\\ "/S /D=Apps\\Tide"
wait_exit relative.exit
start Z:\\setup.exe Z:\\ "/S /D=$long"
wait_exit long.exit
EOF
)
    head -c -1 "$RUN/setup.exe" >"$RUN/truncated.exe"
    e2e_drive "$script"
    expect truncated.exit 2
    expect truncated.exit.windows 0
    expect relative.exit 3
    expect long.exit 3
    expect_tree_unchanged before after
    e2e_drive "$(e2e_script probe < <(drv_probe after))"
    expect_unregistered after
    e2e_finish
}

# The installed uninstaller with /S: no window, and the product's files
# are gone when it returns; the batch file then takes the uninstaller and
# the folder. Nothing is left.
scenario_remove_silent() {
    e2e_begin remove_silent
    e2e_load_product demo
    e2e_snapshot before
    local script
    script=$(e2e_script remove <<EOF
start Z:\\setup.exe Z:\\ /S
wait_exit install.exit
start "\${FOLDER}\\\${UNINST}" "\${FOLDER}" /S
wait_exit remove.exit
exists "\${FOLDER}\\\${MAIN}" main_left
exists "\${FOLDER}\\Samples" samples_left
wait_absent "\${FOLDER}"
wait_absent C:\\DelUS.bat
$(drv_probe after)
EOF
)
    e2e_drive "$script"
    expect install.exit 0
    expect remove.exit 0
    expect remove.exit.windows 0
    expect main_left 0
    expect samples_left 0
    expect_tree_unchanged before after
    expect_unregistered after
    e2e_finish
}

# Another publisher's product for every user: its own Add/Remove Programs
# values, shortcuts in the machine's common folders (none in the user's),
# the settings carried into the uninstaller, which removes them from there.
scenario_install_all_users() {
    e2e_begin install_all_users
    e2e_load_product quaymaster
    e2e_snapshot before
    local script
    script=$(e2e_script all <<EOF
$(drv_install clear)
$(drv_probe user)
$(drv_common_folders)
$(drv_probe after)
EOF
)
    e2e_drive "$script"
    expect install.exit 0
    expect_files_installed
    expect_registered after
    local link
    for link in uninstall program help desktop startup; do
        expect "user.link.$link.present" 0
    done
    script=$(e2e_script remove <<EOF
$(drv_remove)
wait_absent "\${FOLDER}"
$(drv_common_folders)
$(drv_probe removed)
EOF
)
    e2e_drive "$script"
    expect remove.exit 0
    expect_tree_unchanged before after
    expect_unregistered removed
    e2e_finish
}

# A copy of the demo that asks to save its work keeps running: a silent
# install cannot ask anyone, so it ends with code 4 and writes nothing over
# the running program.
scenario_install_silent_running() {
    e2e_begin install_silent_running
    e2e_load_product demo
    cp "$STUB_DIR/e2e_unsaved.exe" "$RUN/" || e2e_fail "no e2e_unsaved.exe in $STUB_DIR"
    local script
    script=$(e2e_script unsaved <<EOF
$(drv_unsaved_copy)
start Z:\\setup.exe Z:\\ /S
wait_exit install.exit
running app app.running
$(drv_probe after)
EOF
)
    e2e_drive "$script"
    expect install.exit 4
    expect install.exit.seen ""
    expect install.exit.windows 0
    expect_nothing_over_running
    e2e_finish
}

# ---------------------------------------------------------------------------
# Upgrades: Driftline 1.2 installed silently into a folder of the
# administrator's choice, its settings file edited by the user; then 1.3,
# which drops the program Tidechart.exe (with its shortcuts) and
# Samples\Saltmere.tide, and keeps Driftline.ini.

UPGRADE_FOLDER='C:\Apps\Driftline'
UPGRADE_EDIT="the user's own settings"

# Copies the earlier version's setup program into the run directory (Z:)
# as old.exe, then loads the new version. C:\Apps is the administrator's,
# there before and after.
e2e_upgrade_products() {
    e2e_load_product driftline-1.2
    cp "$SETUP_EXE" "$RUN/old.exe"
    e2e_load_product driftline-1.3
    FOLDER=$UPGRADE_FOLDER
    mkdir -p "$(dirname "$(e2e_unix "$FOLDER")")"
}

# The earlier version installed with /S into its folder, and the edit.
drv_earlier_version() {
    cat <<EOF
start Z:\\old.exe Z:\\ "/S /D=\${FOLDER}"
wait_exit old.exit
write "\${FOLDER}\\${NAMES[6]}" "$UPGRADE_EDIT"
EOF
}

# The shortcuts 1.2 gives its second program.
drv_tidechart_links() {
    cat <<EOF
link "\${Programs}\\\${MENU}\\Tidechart.lnk" $1.link.tidechart
link "\${Desktop}\\Tidechart.lnk" $1.link.tidechart_desktop
EOF
}

# The uninstaller in place is the one of the product loaded.
expect_uninstaller_of_version() {
    cmp -s -n "$(stat -c %s "$SETUP_MAIN")" "$(e2e_unix "$FOLDER\\${NAMES[0]}")" "$SETUP_MAIN" ||
        e2e_fail "the uninstaller is not the one of ${CFG[product_version]}"
}

# The wizard proposes the earlier folder, installs 1.3 over 1.2 and removes
# what 1.2 had that 1.3 does not ship; the uninstaller then leaves nothing.
scenario_install_upgrade() {
    e2e_begin install_upgrade
    e2e_upgrade_products
    e2e_snapshot before
    local script
    script=$(e2e_script upgrade <<EOF
$(drv_earlier_version)
exists "\${FOLDER}\\Samples\\Saltmere.tide" old.saltmere
$(drv_tidechart_links old)
$(drv_install clear)
$(drv_probe after)
$(drv_tidechart_links after)
EOF
)
    e2e_drive "$script"
    expect old.exit 0
    expect old.saltmere 1
    expect_link old.link.tidechart "$FOLDER\\Tidechart.exe" "" default
    expect_link old.link.tidechart_desktop "$FOLDER\\Tidechart.exe" "" default
    expect after.link.tidechart.present 0
    expect after.link.tidechart_desktop.present 0
    expect_welcome
    expect_finished
    # Every file of 1.3 in place, the settings file as the user left it,
    # nothing moved aside left, and the entry names 1.3.
    expect_earlier_install 6 "$UPGRADE_EDIT"
    expect_uninstaller_of_version
    expect_absent "$FOLDER\\Tidechart.exe"
    expect_absent "$FOLDER\\Samples"
    expect_earlier_removal
    e2e_finish
}

# A silent upgrade (no /D=: the earlier folder is proposed) that cannot move
# aside a dropped file held open by another program rolls back: 1.2 stays
# whole, the dropped file already moved aside included, and uninstalls. An
# earlier attempt that crashed had left the dropped program moved aside: it
# is put back before anything is written.
scenario_install_upgrade_rollback() {
    e2e_begin install_upgrade_rollback
    e2e_upgrade_products
    e2e_snapshot before
    e2e_drive "$(e2e_script earlier < <(drv_earlier_version))"
    expect old.exit 0
    local program
    program=$(e2e_unix "$FOLDER\\Tidechart.exe")
    mv "$program" "$program.~pm" || e2e_fail "no $program to move aside"
    local script
    script=$(e2e_script upgrade <<EOF
lock "\${FOLDER}\\Samples\\Saltmere.tide" held
start Z:\\setup.exe Z:\\ /S
wait_exit install.exit
unlock held
$(drv_probe after)
EOF
)
    e2e_drive "$script"
    expect_clean_exit install.exit 5
    expect install.exit.windows 0
    expect_absent "C:\\Program Files\\Driftline"
    e2e_load_product driftline-1.2
    FOLDER=$UPGRADE_FOLDER
    expect_earlier_install 6 "$UPGRADE_EDIT"
    expect_uninstaller_of_version
    expect_earlier_removal
    e2e_finish
}

# ---------------------------------------------------------------------------
# Damaged setup programs, made from the demo by damage_setup (the cases of
# tests/builder/damage_cases.cpp). Never a crash dialog, never "Setup is
# complete" over damaged data.

e2e_damage() {
    [ -x "${E2E_DAMAGE_SETUP:-}" ] || { echo "E2E_DAMAGE_SETUP does not name the damage_setup tool" >&2; exit 1; }
    "$E2E_DAMAGE_SETUP" "$1" "$RUN/setup.exe" "$RUN/damaged.exe" && mv "$RUN/damaged.exe" "$RUN/setup.exe" ||
        e2e_fail "damage_setup $1 failed"
}

# Damage the stub sees at start: the "truncated" message and nothing else.
e2e_damaged_truncated() {
    e2e_truncated_message "$1" e2e_damage "$2"
}

# Damage found while installing file index: the file cannot be written,
# the install is rolled back, nothing is left and nothing registered.
e2e_damaged_rollback() {
    local name=$1 damage=$2 index=$3
    e2e_begin "$name"
    e2e_load_product demo
    e2e_snapshot before
    local script
    script=$(e2e_script rollback <<EOF
$(drv_start)
$(drv_begin)
$(drv_write_error)
$(drv_rollback)
EOF
)
    e2e_damage "$damage"
    e2e_drive "$script"
    expect_write_error "$index"
    expect_nothing_left
    e2e_finish
}

# Signs file in place with osslsigncode and a certificate made for the run,
# and checks the signature.
e2e_sign() {
    { openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=Pinemarsh-Test \
        -keyout "$RUN/test.key" -out "$RUN/test.crt" &&
        osslsigncode sign -certs "$RUN/test.crt" -key "$RUN/test.key" -h sha256 -in "$1" -out "$1.signed" &&
        mv "$1.signed" "$1" && osslsigncode verify -CAfile "$RUN/test.crt" -in "$1"; } >"$RUN/sign.log" 2>&1 ||
        e2e_fail "signing $1 failed: $(cat "$RUN/sign.log")"
}

# The demo signed with osslsigncode installs, and its uninstaller removes
# everything again.
scenario_install_signed() {
    e2e_begin install_signed
    e2e_load_product demo
    e2e_snapshot before
    local script
    script=$(e2e_script signed <<EOF
$(drv_install)
wait_class \${CLASS}
$(drv_remove)
wait_absent "\${FOLDER}"
$(drv_probe after)
EOF
)
    e2e_sign "$RUN/setup.exe"
    e2e_drive "$script"
    expect install.exit 0
    expect remove.dialogs 1
    expect_clean_exit remove.exit
    expect_tree_unchanged before after
    expect_unregistered after
    e2e_finish
}

# An installed uninstaller with one byte changed says it is damaged and
# removes nothing.
scenario_remove_damaged() {
    e2e_begin remove_damaged
    e2e_load_product demo
    local script
    script=$(e2e_script install <<EOF
$(drv_install)
wait_class \${CLASS}
EOF
)
    e2e_drive "$script"
    expect install.exit 0
    local uninstaller
    uninstaller=$(e2e_unix "$(file_path 0)")
    # Damage where nothing runs before the check (the install wizard's Browse
    # caption, which the uninstaller never shows), so that the program lives
    # to find it.
    local at
    at=$(LC_ALL=C grep -obUaP 'B\x00r\x00o\x00w\x00s\x00e\x00' "$uninstaller" | head -n 1 | cut -d: -f1)
    printf '\x55' | dd of="$uninstaller" bs=1 seek="$at" conv=notrunc status=none
    e2e_snapshot before
    script=$(e2e_script remove <<EOF
start "\${FOLDER}\\\${UNINST}" "\${FOLDER}"
msgbox
caption message.caption
owner message.owner
msgtext message.text
click IDOK
wait_exit exit
$(drv_probe after)
EOF
)
    e2e_drive "$script"
    expect message.caption "Uninstall"
    expect message.owner "<none>"
    expect message.text "This uninstall program is damaged, so it removes nothing.  Install the product again to get a sound copy."
    expect_clean_exit exit 2
    expect_tree_unchanged before after
    e2e_finish
}

# The removal of what an install left (drv_remove from the install folder),
# with nothing left on C: and in the registry afterwards.
e2e_remove_all() {
    local script
    script=$(e2e_script remove <<EOF
$(drv_remove)
wait_absent "\${FOLDER}"
$(drv_probe after)
EOF
)
    e2e_drive "$script"
    expect remove.dialogs 1
    expect_clean_exit remove.exit
    expect_tree_unchanged before after
    expect_unregistered after
}

# A setup whose uninstaller and itself are signed by mksetup build
# --sign-command (osslsigncode, a certificate made for the run): it installs
# (silently: the wizard of a signed setup is install_signed's), the
# uninstaller it writes is the signed "MAIN" byte for byte and verifies
# against that certificate, and it removes everything again.
scenario_install_signed_uninstaller() {
    e2e_begin install_signed_uninstaller
    e2e_load_product demo
    { openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=Pinemarsh-Test \
        -keyout "$RUN/test.key" -out "$RUN/test.crt" &&
        "$MKSETUP" build "$E2E_SOURCE/examples/demo/tidewright.toml" --search "$STUB_DIR/examples/demo" \
            --stub "$STUB_DIR/pinemarsh-stub.exe" -o "$RUN/signed.exe" --sign-command \
            "osslsigncode sign -certs '$RUN/test.crt' -key '$RUN/test.key' -h sha256 -in {in} -out {out}" &&
        "$MKSETUP" extract "$RUN/signed.exe" -C "$RUN/entries" MAIN; } >"$RUN/sign.log" 2>&1 ||
        e2e_fail "the signed build failed: $(cat "$RUN/sign.log")"
    SETUP_EXE=$RUN/signed.exe
    SETUP_MAIN=$RUN/entries/MAIN
    e2e_snapshot before
    local script uninstaller
    script=$(e2e_script install <<EOF
start Z:\\setup.exe Z:\\ /S
wait_exit install.exit
$(drv_probe installed)
EOF
)
    e2e_drive "$script"
    expect_clean_exit install.exit
    expect_files_installed
    expect_extracted_tree
    expect_registered installed
    expect_size_on_disk installed
    uninstaller=$(e2e_unix "$(file_path 0)")
    cmp -s "$uninstaller" "$SETUP_MAIN" || e2e_fail "the installed uninstaller is not the signed MAIN"
    osslsigncode verify -CAfile "$RUN/test.crt" -in "$uninstaller" >"$RUN/verify.log" 2>&1 ||
        e2e_fail "the installed uninstaller does not verify: $(cat "$RUN/verify.log")"
    e2e_remove_all
    e2e_finish
}

# A setup as an earlier mksetup made it (no integrity value, no padding)
# installs and is removed as before.
scenario_install_older_setup() {
    e2e_begin install_older_setup
    e2e_load_product demo
    e2e_snapshot before
    local script
    script=$(e2e_script install <<EOF
$(drv_install)
wait_class \${CLASS}
$(drv_probe installed)
EOF
)
    e2e_damage older-builder
    "$MKSETUP" list "$RUN/setup.exe" | grep -q '^INTEGRITY' && e2e_fail "the older setup carries an integrity value"
    e2e_drive "$script"
    expect_finished
    expect_files_installed
    expect_registered installed
    e2e_remove_all
    e2e_finish
}

scenario_damaged_cut_entry() { e2e_damaged_truncated damaged_cut_entry cut-entry; }
scenario_damaged_cut_trailer() { e2e_damaged_truncated damaged_cut_trailer cut-trailer; }
scenario_damaged_trailer_flip() { e2e_damaged_truncated damaged_trailer_flip flip-trailer-first; }
scenario_damaged_config() { e2e_damaged_truncated damaged_config flip-config; }
scenario_damaged_chunk_header() { e2e_damaged_truncated damaged_chunk_header flip-chunk-checksum; }
scenario_damaged_chunk_body() { e2e_damaged_truncated damaged_chunk_body flip-chunk-body; }
scenario_damaged_stored_entry() { e2e_damaged_truncated damaged_stored_entry flip-stored-entry; }
scenario_damaged_front_code() { e2e_damaged_truncated damaged_front_code flip-front-code; }
scenario_damaged_offset_past_end() { e2e_damaged_rollback damaged_offset_past_end offset-past-end 3; }
scenario_damaged_unpacked_size() { e2e_damaged_rollback damaged_unpacked_size unpacked-larger 4; }

# An image whose header claims more rows than it holds is not painted; the
# install, whose files are intact, completes.
scenario_damaged_image() {
    e2e_begin damaged_image
    e2e_load_product demo
    local script
    script=$(e2e_script image <<EOF
$(drv_install clear)
wait_exit exit
EOF
)
    e2e_damage image-more-pixels
    e2e_drive "$script"
    expect finished.dialogs 1
    expect_clean_exit exit
    local i
    for i in "${!NAMES[@]}"; do
        [ "$i" -eq 0 ] && continue
        expect_same "$(file_path "$i")" "${SOURCES[i]}"
    done
    e2e_finish
}

# ---------------------------------------------------------------------------
# Uninstall mode. Each scenario installs first (the check box cleared).

# Install, run the installed uninstaller from the install folder, and find
# nothing left: files, the help file's side files, Samples, the folder,
# shortcuts and their Start-menu folders, the registry key, the batch file.
scenario_remove_default() {
    e2e_begin remove_default
    e2e_load_product demo
    e2e_snapshot before
    local help_base=${HELP_NAME%.*}
    local script
    script=$(e2e_script remove <<EOF
$(drv_install)
wait_class \${CLASS}
write "\${FOLDER}\\$help_base.gid" "help index"
write "\${FOLDER}\\$help_base.fts" "help search"
$(drv_remove)
wait_absent "\${FOLDER}"
has_class \${CLASS} program_running
$(drv_probe after)
EOF
)
    e2e_drive "$script"
    expect install.exit 0
    expect remove.welcome "Welcome to the $PRODUCT uninstall program.\\n\\nThis program will remove all of the files, components and shortcuts that were installed on your computer by the $PRODUCT setup program.\\n\\nIf you do not want to remove the software, then click on Cancel."
    expect remove.button "Uninstall"
    expect remove.finished "The uninstall program has successfully removed the $PRODUCT ${CFG[product_version]} software from your computer.\\n\\nIf you would like to use this software again, you will need to run the setup program and re-install it.\\n\\nPress the OK button."
    expect remove.dialogs 1
    expect_clean_exit remove.exit
    expect program_running 0
    expect_tree_unchanged before after
    expect_unregistered after
    e2e_finish
}

# Cancel in the uninstall welcome dialog: everything stays, no batch file.
scenario_remove_cancel() {
    e2e_begin remove_cancel
    e2e_load_product demo
    local script
    script=$(e2e_script remove <<EOF
$(drv_install clear)
start "\${FOLDER}\\\${UNINST}" "\${FOLDER}"
dialog Uninstall
click IDCANCEL
wait_exit remove.exit
sleep 500
exists C:\\DelUS.bat batch_file
$(drv_probe after)
EOF
)
    e2e_drive "$script"
    expect remove.exit 1
    expect batch_file 0
    expect_files_installed
    expect_registered after
    e2e_finish
}

# Files the user added to the install folder and to Samples survive with
# their folders; everything else goes.
scenario_remove_user_files() {
    e2e_begin remove_user_files
    e2e_load_product demo
    e2e_snapshot before
    local script
    script=$(e2e_script remove <<EOF
$(drv_install clear)
write "\${FOLDER}\\My notes.txt" "my own notes"
write "\${FOLDER}\\Samples\\My harbour.tide" "my own tides"
$(drv_remove)
$(drv_probe after)
EOF
)
    e2e_drive "$script"
    expect remove.exit 0
    e2e_snapshot after
    local changes folder="./Program Files/${CFG[folder_name]}"
    changes=$(e2e_tree_changes before after)
    [ "$changes" = "> $folder
> $folder/My notes.txt
> $folder/Samples
> $folder/Samples/My harbour.tide" ] ||
        e2e_fail "only the user's files and their folders should be left; changes: $changes"
    expect_unregistered after
    e2e_finish
}

# A second run of the uninstaller, after a removal, finds nothing and
# completes without a message.
scenario_remove_twice() {
    e2e_begin remove_twice
    e2e_load_product demo
    e2e_snapshot before
    local script
    script=$(e2e_script remove <<EOF
$(drv_install clear)
copy "\${FOLDER}\\\${UNINST}" Z:\\kept.exe
$(drv_remove)
wait_absent "\${FOLDER}"
mkdir "\${FOLDER}"
copy Z:\\kept.exe "\${FOLDER}\\\${UNINST}"
$(drv_remove again)
wait_absent "\${FOLDER}"
$(drv_probe after)
EOF
)
    e2e_drive "$script"
    expect remove.exit 0
    expect again.finished "${R[remove.finished]:-<first run>}"
    expect again.dialogs 1
    expect_clean_exit again.exit
    expect again.welcome "${R[remove.welcome]:-<first run>}"
    expect_tree_unchanged before after
    expect_unregistered after
    e2e_finish
}

# An install folder whose name has spaces and "%" (ProgramFilesDir points
# at such a folder; Browse and OK keep it): installed and removed cleanly,
# the batch file included.
scenario_remove_odd_folder() {
    e2e_begin remove_odd_folder
    e2e_load_product soundings
    local parent='C:\Odd Apps 100% %TEMP%'
    FOLDER="$parent\\${CFG[folder_name]}"
    e2e_snapshot before
    local script
    script=$(e2e_script odd <<EOF
set PARENT "$parent"
mkdir "\${PARENT}"
reg_set HKLM "Software\\Microsoft\\Windows\\CurrentVersion" ProgramFilesDir "\${PARENT}"
$(drv_start)
text IDC_FOLDER welcome.folder
click IDC_BROWSE
dialog "Browse for Folder"
shot browse
click IDOK
gone
dialog Install
text IDC_FOLDER browsed.folder
$(drv_begin)
$(drv_progress)
$(drv_finished clear)
$(drv_probe installed)
EOF
)
    e2e_drive "$script"
    expect welcome.folder "$FOLDER"
    expect browsed.folder "$FOLDER"
    expect_finished
    expect_files_installed
    expect_registered installed
    script=$(e2e_script remove <<EOF
$(drv_remove)
wait_absent "\${FOLDER}"
$(drv_probe after)
EOF
)
    e2e_drive "$script"
    expect remove.exit 0
    # Only the parent folder made for the test is left.
    e2e_snapshot after
    local changes
    changes=$(e2e_tree_changes before after)
    [ "$changes" = "> ./${parent:3}" ] || e2e_fail "left on C: besides the parent folder: $changes"
    expect_unregistered after
    e2e_finish
}

# ---------------------------------------------------------------------------
# scripts/try-setup.sh on a setup other than the demo: what it lists after an
# install, after an uninstall that leaves a file the user added, and after a
# fresh install and uninstall in one go.

try_setup() {
    PINEMARSH_HOST_DIR=$(dirname "$(dirname "$MKSETUP")") PINEMARSH_STUB_DIR=$STUB_DIR \
        "$E2E_SOURCE/scripts/try-setup.sh" --work "$E2E_WORK" --headless "$@"
}

# expect_listing FILE LINE...: FILE holds these lines, in this order, and no others.
expect_listing() {
    local file=$1
    shift
    local want
    want=$(printf '%s\n' "$@")
    [ "$(cat "$file" 2>/dev/null)" = "$want" ] ||
        e2e_fail "$file differs from what the install wrote: $(diff <(printf '%s\n' "$want") "$file")"
}

expect_shots() {
    local dir=$1 want
    shift
    want=$(printf '%s\n' "$@")
    [ "$(ls "$dir" 2>/dev/null)" = "$want" ] || e2e_fail "screenshots in $dir: $(ls "$dir" 2>&1 | tr '\n' ' ')"
}

scenario_try_setup() {
    E2E_FAILURES=()
    e2e_load_product soundings
    local runs=$E2E_WORK/runs copies=$E2E_WORK/try_setup programs
    local key="HKLM\\$UNINSTALL_KEY\\$PRODUCT"
    rm -rf "$copies" "$runs/Soundings_Setup" "$runs/Soundings_Once"
    mkdir -p "$copies"
    cp "$SETUP_EXE" "$copies/Soundings Setup.exe"
    cp "$SETUP_EXE" "$copies/Soundings Once.exe"
    RUN=$runs/Soundings_Setup

    try_setup "$copies/Soundings Setup.exe" >"$copies/install.out" ||
        e2e_fail "try-setup.sh failed: $(cat "$copies/install.out")"
    programs=$(sed -n 's/^  \(C:.*\)\\Soundings\\Charts\\Soundings.lnk -> .*/\1/p' "$RUN/installed.txt")
    local installed="$RUN/prefix/drive_c/Program Files/${CFG[folder_name]}"
    local lines=("Files (${#NAMES[@]}):") i order=() bytes
    # The uninstaller's size is whatever the stub made of itself.
    bytes=$(stat -c %s "$installed/${NAMES[0]}" 2>/dev/null || echo 0)
    order+=("$(file_path 0) ($bytes bytes)")
    for i in "${!NAMES[@]}"; do
        [ "$i" -gt 0 ] && order+=("$(file_path "$i") ($(stat -c %s "${SOURCES[i]}") bytes)") &&
            bytes=$((bytes + $(stat -c %s "${SOURCES[i]}")))
    done
    # In the order of the Linux paths, as try-setup.sh lists them.
    mapfile -t order < <(printf '%s\n' "${order[@]}" | tr '\\' / | LC_ALL=C sort | tr / '\\')
    lines+=("${order[@]/#/  }")
    lines+=("Shortcuts (3):"
        "  $programs\\$MENU\\$UNINSTALL_LINK.lnk -> $FOLDER\\${NAMES[0]}"
        "  $programs\\$MENU\\$PRODUCT Help.lnk -> $FOLDER\\$HELP_NAME"
        "  $programs\\$MENU\\$PRODUCT.lnk -> $FOLDER\\${NAMES[1]}"
        "Registry ($key):"
        "  DisplayIcon = $FOLDER\\${NAMES[1]}"
        "  DisplayName = $PRODUCT"
        "  DisplayVersion = ${CFG[product_version]}"
        "  EstimatedSize = $(printf '0x%x' $(((bytes + 1023) / 1024)))"
        "  InstallLocation = $FOLDER"
        "  NoModify = 0x1"
        "  NoRepair = 0x1"
        "  Publisher = Pinemarsh Digital Media"
        "  QuietUninstallString = \"$FOLDER\\${NAMES[0]}\" /S"
        "  UninstallString = \"$FOLDER\\${NAMES[0]}\""
        "  URLInfoAbout = https://www.pinemarsh.example/")
    [ -n "$programs" ] || e2e_fail "no program shortcut listed in $RUN/installed.txt"
    expect_listing "$RUN/installed.txt" "${lines[@]}"
    expect_shots "$RUN/shots" 01-welcome.bmp 02-installing.bmp 03-finished.bmp 04-program-started.bmp

    # A file of the user's own survives the uninstall, with its folder.
    printf 'mine\r\n' >"$installed/Mine.txt"
    try_setup "$copies/Soundings Setup.exe" --uninstall >"$copies/uninstall.out" ||
        e2e_fail "try-setup.sh --uninstall failed: $(cat "$copies/uninstall.out")"
    expect_listing "$RUN/left.txt" "  $FOLDER\\" "  $FOLDER\\Mine.txt"
    expect_shots "$RUN/shots" 01-welcome.bmp 02-installing.bmp 03-finished.bmp 04-program-started.bmp \
        05-uninstall-welcome.bmp 06-uninstall-finished.bmp 07-uninstalled.bmp
    grep -qxF "try-setup: left after the uninstall:" "$copies/uninstall.out" ||
        e2e_fail "try-setup.sh --uninstall did not print what is left: $(cat "$copies/uninstall.out")"

    # No earlier install: --uninstall installs first, then removes everything.
    RUN=$runs/Soundings_Once
    try_setup "$copies/Soundings Once.exe" --uninstall >"$copies/once.out" ||
        e2e_fail "try-setup.sh --uninstall (fresh) failed: $(cat "$copies/once.out")"
    expect_listing "$RUN/left.txt" "Nothing: every file, folder, shortcut and the uninstall key are gone."
    [ "$(head -1 "$RUN/installed.txt" 2>/dev/null)" = "Files (${#NAMES[@]}):" ] ||
        e2e_fail "the fresh run listed no install: $(cat "$RUN/installed.txt" 2>&1)"
    e2e_finish
}
