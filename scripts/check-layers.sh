#!/bin/sh
# Checks the stub's layering: every #include "dir/file.h" of a module goes to
# its own layer or a lower one, never upwards. From the bottom:
#
#   platform, text, resources   leaves
#   crypt
#   lzhuf
#   archive
#   setup's configuration       setup/config_block.*, setup/entry_names.h,
#                               setup/settings_entry.*, setup/command_line_rules.*
#   ui
#   install                     (uninstall may use install, never the reverse)
#   uninstall
#   the entry                   setup/entry.cpp, setup/modes.h
#
# and the mode entries (setup/modes.h) and the process's ConfigBlock are seen
# only by the entry and the two front ends, which pass the record on. Prints
# each violation and exits 1 when there is one.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

rank() {
    case "$1" in
    platform/* | text/* | resources/*) echo 0 ;;
    crypt/*) echo 1 ;;
    lzhuf/*) echo 2 ;;
    archive/*) echo 3 ;;
    setup/config_block.* | setup/entry_names.h | setup/settings_entry.* | setup/command_line_rules.*) echo 4 ;;
    ui/*) echo 5 ;;
    install/*) echo 6 ;;
    uninstall/*) echo 7 ;;
    setup/*) echo 8 ;;
    *) echo "" ;;
    esac
}

status=0
for file in $(find platform text resources crypt lzhuf archive setup ui install uninstall \
    \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | LC_ALL=C sort); do
    own=$(rank "$file")
    for target in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file"); do
        theirs=$(rank "$target")
        if [ "$target" = setup/modes.h ]; then
            # The entry's contract with the two front ends, which define it.
            case "$file" in
            setup/entry.cpp | install/front_end.cpp | uninstall/front_end.cpp) ;;
            *)
                echo "$file includes setup/modes.h: only the entry and the two front ends may"
                status=1
                ;;
            esac
        elif [ -z "$theirs" ]; then
            echo "$file includes $target, which belongs to no layer of the stub"
            status=1
        elif [ "$theirs" -gt "$own" ]; then
            echo "$file includes $target from a higher layer"
            status=1
        fi
    done
done
for file in $(grep -rlw ConfigBlock --include='*.cpp' --include='*.h' ui install uninstall setup | LC_ALL=C sort); do
    case "$file" in
    setup/entry.cpp | setup/config_block.h | install/front_end.cpp | uninstall/front_end.cpp) ;;
    *)
        echo "$file reads ConfigBlock: only the entry and the two front ends may; pass the record"
        status=1
        ;;
    esac
done
[ "$status" -eq 0 ] && echo "no include goes from a lower layer to a higher one"
exit "$status"
