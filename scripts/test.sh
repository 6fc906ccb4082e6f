#!/bin/sh
# The test command: installs what is missing, builds both flavours and runs
# every test: unit, mksetup end to end, the stub under Wine, the fuzz
# corpora as regression tests; then the unit tests and corpora again under
# AddressSanitizer + UndefinedBehaviorSanitizer, and a short libFuzzer run.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
ctest --test-dir "$root/build/host" --output-on-failure -j "$jobs"

echo "== sanitized unit tests and fuzz corpora (ASan + UBSan)"
cmake -S "$root" -B "$root/build/asan" -DCMAKE_BUILD_TYPE=Debug -DPINEMARSH_SANITIZE=ON >/dev/null
cmake --build "$root/build/asan" -j "$jobs" --target unit_tests unit_tests_word32 mksetup \
    fuzz_archive fuzz_lzhuf fuzz_config fuzz_image >/dev/null
ctest --test-dir "$root/build/asan" --output-on-failure -j "$jobs" -R '^(unit\.|fuzz_replay_)'

echo "== short fuzz runs"
"$root/scripts/fuzz.sh"
