#!/bin/bash
# End-to-end tests of the setup stub under Wine, driven as a user would.
#
#   run.sh WORK MKSETUP STUB_DIR STEP
#
# WORK is this test directory in the host build tree, MKSETUP the builder,
# STUB_DIR the stub flavour's build tree (pinemarsh-stub.exe, e2e_driver.exe,
# examples/demo/Tidewright.exe). STEP is "prefix" or "setups" (the fixtures
# that every scenario needs) or the name of a scenario (see scenarios.sh).
# Each scenario leaves RESULTS and screenshots in WORK/runs/NAME.
set -u
if [ $# -ne 4 ]; then
    echo "usage: $0 WORK MKSETUP STUB_DIR STEP" >&2
    exit 2
fi
E2E_WORK=$1
MKSETUP=$2
STUB_DIR=$3
step=$4
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_SOURCE=$(cd "$E2E_HERE/../.." && pwd)
E2E_DRIVER=$STUB_DIR/e2e_driver.exe
SETUPS=$E2E_WORK/setups

# shellcheck source=lib.sh
. "$E2E_HERE/lib.sh"
# shellcheck source=scenarios.sh
. "$E2E_HERE/scenarios.sh"

for need in "$STUB_DIR/pinemarsh-stub.exe" "$E2E_DRIVER" "$STUB_DIR/e2e_hook.dll" \
    "$STUB_DIR/examples/demo/Tidewright.exe"; do
    if [ ! -f "$need" ]; then
        echo "missing $need: build the stub flavour first (scripts/build.sh)" >&2
        exit 1
    fi
done

case "$step" in
prefix) e2e_make_pristine ;;
setups) e2e_make_setups ;;
*)
    if ! declare -F "scenario_$step" >/dev/null; then
        echo "no scenario $step" >&2
        exit 2
    fi
    "scenario_$step"
    ;;
esac
