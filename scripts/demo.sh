#!/bin/sh
# The first command of the README: installs what is missing, builds what
# the demo needs of both flavours (not the tests), makes build/demo/TidewrightSetup.exe from the demo manifest and
# installs it under Wine. With --uninstall it runs the installed uninstaller
# the same way (installing first when no earlier run left an install).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" --tools

mkdir -p "$root/build/demo"
# Tidewright.exe is a build output of the stub flavour; mksetup finds the
# stub itself beside its own binary.
"$root/build/host/builder/mksetup" build "$root/examples/demo/tidewright.toml" \
    --search "$root/build/stub/examples/demo" \
    -o "$root/build/demo/TidewrightSetup.exe"
echo "demo: built $root/build/demo/TidewrightSetup.exe"

# Under Wine: in a window when $DISPLAY works, otherwise headless with the
# end-to-end driver clicking through and a screenshot of each step.
"$root/tests/e2e/demo_run.sh" "$root/build/demo/wine" "$root/build/host/builder/mksetup" \
    "$root/build/stub" "$root/build/demo/TidewrightSetup.exe" ${1:+"$1"}
