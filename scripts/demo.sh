#!/bin/sh
# The first command of the README: installs what is missing, builds what
# the demo needs of both flavours (not the tests), makes
# build/demo/TidewrightSetup.exe from the demo manifest and tries it under
# Wine with scripts/try-setup.sh. With --uninstall it runs the installed
# uninstaller the same way (installing first when no earlier run left an
# install).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
case "${1:-}" in
"" | --uninstall) ;;
*)
    echo "usage: $0 [--uninstall]" >&2
    exit 2
    ;;
esac

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" --tools

mkdir -p "$root/build/demo"
# Tidewright.exe is a build output of the stub flavour; mksetup finds the
# stub itself beside its own binary.
"$root/build/host/builder/mksetup" build "$root/examples/demo/tidewright.toml" \
    --search "$root/build/stub/examples/demo" \
    -o "$root/build/demo/TidewrightSetup.exe"
echo "demo: built $root/build/demo/TidewrightSetup.exe"

exec "$root/scripts/try-setup.sh" --work "$root/build/demo/wine" \
    "$root/build/demo/TidewrightSetup.exe" ${1:+"$1"}
