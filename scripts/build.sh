#!/bin/sh
# Builds both flavours: the host tools first (their artwork generator feeds
# the stub's resources), then the cross-built stub flavour.
#
#   scripts/build.sh           everything: tests, fuzz targets, benchmarks too
#   scripts/build.sh --tools   only what making and trying a setup needs:
#                              mksetup, the stub (and its artwork), the demo
#                              program and the end-to-end driver
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
host_targets=""
stub_targets=""
case "${1:-}" in
"") ;;
--tools)
    host_targets="--target mksetup resource_art"
    stub_targets="--target pinemarsh-stub tidewright e2e_driver e2e_hook"
    ;;
*)
    echo "usage: $0 [--tools]" >&2
    exit 2
    ;;
esac

cmake -S "$root" -B "$root/build/host" -DCMAKE_BUILD_TYPE=Release \
    -DPINEMARSH_STUB_DIR="$root/build/stub" >/dev/null
# shellcheck disable=SC2086
cmake --build "$root/build/host" -j "$jobs" $host_targets

cmake -S "$root" -B "$root/build/stub" -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
    -DPINEMARSH_HOST_DIR="$root/build/host" >/dev/null
# shellcheck disable=SC2086
cmake --build "$root/build/stub" -j "$jobs" $stub_targets
