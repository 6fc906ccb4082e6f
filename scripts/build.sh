#!/bin/sh
# Builds both flavours: the host tools first (their artwork generator feeds
# the stub's resources), then the cross-built stub flavour.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S "$root" -B "$root/build/host" -DCMAKE_BUILD_TYPE=Release \
    -DPINEMARSH_STUB_DIR="$root/build/stub" >/dev/null
cmake --build "$root/build/host" -j "$jobs"

cmake -S "$root" -B "$root/build/stub" -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
    -DPINEMARSH_HOST_DIR="$root/build/host" >/dev/null
cmake --build "$root/build/stub" -j "$jobs"
