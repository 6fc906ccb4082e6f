#!/bin/sh
# Size figures for the README (a benchmark, not a test): the stub alone, and
# a setup.exe whose files are all empty, which is the overhead every product
# pays (the stub twice, front and "MAIN", the eight images, the trailer).
# Usage: bench/size.sh [HOST_BUILD_DIR]   (default build/host)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/host}
mksetup=$build/builder/mksetup
stub=$build/builder/pinemarsh-stub.exe

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The demo's file names, every one of them an empty file.
{
    echo '[product]'
    echo 'name = "Tidewright"'
    awk '/^\[\[files\]\]/ { want = 1; next }
         want && /^name = / { print "[[files]]"; print; want = 0 }' "$root/examples/demo/tidewright.toml"
} >"$tmp/empty.toml"
for name in $(sed -n 's/^name = "\(.*\)"$/\1/p' "$tmp/empty.toml" | tail -n +3); do
    : >"$tmp/$name"
done
"$mksetup" build "$tmp/empty.toml" --stub "$stub" -o "$tmp/setup.exe" --quiet

report() {
    size=$(wc -c <"$2")
    limit=$(($3 * 1024))
    verdict="within"
    [ "$size" -le "$limit" ] || verdict="OVER"
    printf '%-34s %7d bytes (%3d.%d KB)  target <= %d KB: %s\n' "$1" "$size" \
        $((size / 1024)) $((size % 1024 * 10 / 1024)) "$3" "$verdict"
}
report "stub (pinemarsh-stub.exe)" "$stub" 56
report "setup.exe with empty files" "$tmp/setup.exe" 125
files=$(grep -c '^\[\[files\]\]' "$tmp/empty.toml")
echo "($files files, the uninstaller included; images: the default artwork)"
