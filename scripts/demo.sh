#!/bin/sh
# The first command of the README: installs what is missing, builds both
# flavours and makes build/demo/TidewrightSetup.exe from the demo manifest.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

mkdir -p "$root/build/demo"
# Tidewright.exe is a build output of the stub flavour; mksetup finds the
# stub itself beside its own binary.
"$root/build/host/builder/mksetup" build "$root/examples/demo/tidewright.toml" \
    --search "$root/build/stub/examples/demo" \
    -o "$root/build/demo/TidewrightSetup.exe"
echo "demo: built $root/build/demo/TidewrightSetup.exe"
