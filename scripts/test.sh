#!/bin/sh
# The test command: installs what is missing, builds both flavours and runs
# every test (unit, end-to-end under Wine, short fuzz runs).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
ctest --test-dir "$root/build/host" --output-on-failure -j 2
