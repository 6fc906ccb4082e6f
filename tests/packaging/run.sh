#!/bin/bash
# Packaging tests.
#
#   run.sh WORK HOST_DIR STUB_DIR STEP
#
# cmake_example: cmake --install HOST_DIR into WORK/cmake_example/prefix, the
#                installed layout, examples/cmake configured with the installed
#                toolchain file and package, built, its setup verified and
#                made again when the program changes
# try_setup:     the installed pinemarsh-try-setup on the example's setup (after
#                cmake_example), headless, in the e2e tests' Wine prefix
# deb:           cpack -G DEB in HOST_DIR, the package's fields and file list,
#                and its mksetup building a setup with the stub it carries
set -u
if [ $# -ne 4 ]; then
    echo "usage: $0 WORK HOST_DIR STUB_DIR STEP" >&2
    exit 2
fi
host=$2
stub_dir=$3
step=$4
source=$(cd "$(dirname "$0")/../.." && pwd)
work=$1/$step
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# run LOG COMMAND...: the command's output goes to LOG, shown when it fails.
run() {
    local log=$1
    shift
    if ! "$@" >"$log" 2>&1; then
        fail "$* (exit $?):"
        sed 's/^/    /' "$log" >&2
        return 1
    fi
}

finish() {
    if [ "$failures" -gt 0 ]; then
        echo "$failures check(s) failed; see $work" >&2
        exit 1
    fi
    echo passed
    exit 0
}

# The files every install holds, relative to the prefix.
installed_files=(
    lib/pinemarsh-setup/mksetup
    lib/pinemarsh-setup/pinemarsh-stub.exe
    lib/pinemarsh-setup/try-setup.sh
    lib/pinemarsh-setup/lib.sh
    lib/pinemarsh-setup/e2e_driver.exe
    lib/pinemarsh-setup/e2e_hook.dll
    share/pinemarsh-setup/mingw-i686.cmake
    share/cmake/PinemarshSetup/PinemarshSetupConfig.cmake
    share/cmake/PinemarshSetup/PinemarshSetupConfigVersion.cmake
    share/cmake/PinemarshSetup/PinemarshSetupFunctions.cmake
    share/doc/pinemarsh-setup/README.md
)
for doc in "$source"/docs/*.md; do
    [ -f "$doc" ] && installed_files+=("share/doc/pinemarsh-setup/$(basename "$doc")")
done

# expect_setup MKSETUP SETUP PRODUCT FILE...: SETUP reads back whole and
# installs PRODUCT with these files.
expect_setup() {
    local mksetup=$1 setup=$2 product=$3
    shift 3
    run "$work/verify.log" "$mksetup" verify "$setup" || return
    local config want
    config=$("$mksetup" config --json "$setup")
    grep -qF "\"product_name\": \"$product\"" <<<"$config" || fail "$setup does not install $product: $config"
    want=$(printf '"%s" ' "$@")
    [ "$(sed -n '/"file_list"/,/\]/s/^ *\("[^"]*"\),\{0,1\}$/\1/p' <<<"$config" | tr '\n' ' ')" = "$want" ] ||
        fail "$setup: file list is not $want: $config"
}

step_cmake_example() {
    local prefix=$work/prefix build=$work/build file
    run "$work/install.log" cmake --install "$host" --prefix "$prefix" || finish
    for file in "${installed_files[@]}"; do
        [ -f "$prefix/$file" ] || fail "cmake --install did not install $file"
    done
    [ "$(readlink "$prefix/bin/mksetup")" = ../lib/pinemarsh-setup/mksetup ] ||
        fail "bin/mksetup is not a link to ../lib/pinemarsh-setup/mksetup: $(ls -l "$prefix/bin" 2>&1)"
    [ "$(readlink "$prefix/bin/pinemarsh-try-setup")" = ../lib/pinemarsh-setup/try-setup.sh ] ||
        fail "bin/pinemarsh-try-setup is not a link to ../lib/pinemarsh-setup/try-setup.sh: $(ls -l "$prefix/bin" 2>&1)"
    cmp -s "$prefix/lib/pinemarsh-setup/pinemarsh-stub.exe" "$stub_dir/pinemarsh-stub.exe" ||
        fail "the installed stub is not the one built in $stub_dir"

    run "$work/configure.log" cmake -S "$source/examples/cmake" -B "$build" \
        -DCMAKE_TOOLCHAIN_FILE="$prefix/share/pinemarsh-setup/mingw-i686.cmake" \
        -DCMAKE_PREFIX_PATH="$prefix" || finish
    run "$work/build.log" cmake --build "$build" || finish
    local setup=$build/MarshlightSetup.exe
    expect_setup "$prefix/bin/mksetup" "$setup" Marshlight Uninst.exe Marshlight.exe Readme.txt
    rm -rf "$work/entries"
    run "$work/extract.log" "$prefix/bin/mksetup" extract "$setup" -C "$work/entries" File1 &&
        { cmp -s "$work/entries/File1" "$build/Marshlight.exe" || fail "the setup does not carry the Marshlight.exe just built"; }

    # A changed program makes the setup again; nothing changed, nothing is made.
    touch -d '2 seconds ago' "$setup"
    touch "$build/Marshlight.exe"
    run "$work/rebuild.log" cmake --build "$build" &&
        { [ "$setup" -nt "$build/Marshlight.exe" ] || fail "a changed Marshlight.exe did not make the setup again"; }
    run "$work/again.log" cmake --build "$build" &&
        { ! grep -q "Building setup program" "$work/again.log" || fail "an up-to-date setup was made again"; }
}

step_try_setup() {
    local example=$1/cmake_example e2e=$host/tests/e2e
    local setup=$example/build/MarshlightSetup.exe tried=$e2e/runs/MarshlightSetup
    local folder='C:\Program Files\Marshlight'
    [ -f "$setup" ] || { fail "no $setup: packaging.cmake_example makes it"; finish; }
    rm -rf "$tried"
    run "$work/try-setup.log" "$example/prefix/bin/pinemarsh-try-setup" --work "$e2e" --headless \
        "$setup" --uninstall
    grep -F "warning" "$work/try-setup.log" && fail "try-setup warned (the program's window did not appear?)"
    local want
    for want in "  $folder\\Marshlight.exe ($(stat -c %s "$example/build/Marshlight.exe") bytes)" \
        "  $folder\\Readme.txt ($(stat -c %s "$source/examples/cmake/Readme.txt") bytes)" \
        "  UninstallString = \"$folder\\Uninst.exe\""; do
        grep -qxF "$want" "$tried/installed.txt" 2>/dev/null || fail "$tried/installed.txt lacks [$want]"
    done
    grep -qE '\\Desktop\\Marshlight\.lnk -> C:\\Program Files\\Marshlight\\Marshlight\.exe$' "$tried/installed.txt" ||
        fail "$tried/installed.txt lists no Desktop shortcut to Marshlight.exe"
    [ -f "$tried/shots/04-program-started.bmp" ] || fail "no screenshot of Marshlight started in $tried/shots"
    [ "$(cat "$tried/left.txt" 2>/dev/null)" = "Nothing: every file, folder, shortcut and the uninstall key are gone." ] ||
        fail "left after the uninstall: $(cat "$tried/left.txt" 2>&1)"
}

step_deb() {
    local deb listing fields root=$work/root file
    run "$work/cpack.log" cpack -G DEB --config "$host/CPackConfig.cmake" -B "$work" || finish
    deb=$(ls "$work"/pinemarsh-setup_*.deb 2>/dev/null | head -1)
    [ -n "$deb" ] || { fail "cpack made no pinemarsh-setup_*.deb in $work"; finish; }
    fields=$(dpkg-deb -f "$deb" Package Architecture Depends)
    grep -qx "Package: pinemarsh-setup" <<<"$fields" || fail "package name: $fields"
    grep -qx "Architecture: $(dpkg --print-architecture)" <<<"$fields" || fail "architecture: $fields"
    grep -q "^Depends: .*libc6" <<<"$fields" || fail "no shared library dependencies: $fields"

    listing=$(dpkg-deb -c "$deb")
    for file in "${installed_files[@]}"; do
        grep -q " \./usr/$file\$" <<<"$listing" || fail "the package lacks /usr/$file"
    done
    grep -q " \./usr/bin/mksetup -> \.\./lib/pinemarsh-setup/mksetup\$" <<<"$listing" ||
        fail "the package lacks the link /usr/bin/mksetup"
    grep -q " \./usr/bin/pinemarsh-try-setup -> \.\./lib/pinemarsh-setup/try-setup.sh\$" <<<"$listing" ||
        fail "the package lacks the link /usr/bin/pinemarsh-try-setup"
    # Nothing of the build or the tests: only these folders and what is in the last four.
    local allowed=' \./(usr/)?$| \./usr/(bin|lib|share|share/cmake|share/doc)/$| \./usr/bin/(mksetup|pinemarsh-try-setup) -> '
    allowed+='| \./usr/(lib/pinemarsh-setup|share/pinemarsh-setup|share/cmake/PinemarshSetup|share/doc/pinemarsh-setup)/'
    if grep -vE "$allowed" <<<"$listing" | grep -q .; then
        fail "the package holds more than mksetup, its stub, the CMake package and the docs:"
        grep -vE "$allowed" <<<"$listing" >&2
    fi

    # Unpacked anywhere, its mksetup finds the stub it carries.
    rm -rf "$root"
    run "$work/unpack.log" dpkg-deb -x "$deb" "$root" || finish
    run "$work/mksetup.log" "$root/usr/bin/mksetup" build "$source/examples/demo/tidewright.toml" \
        --search "$stub_dir/examples/demo" -o "$work/TidewrightSetup.exe" &&
        expect_setup "$root/usr/bin/mksetup" "$work/TidewrightSetup.exe" Tidewright \
            $(sed -n 's/^name = "\(.*\)"$/\1/p' "$source/examples/demo/tidewright.toml" | tail -n +2)
}

rm -rf "$work"
mkdir -p "$work"
case "$step" in
cmake_example | deb) "step_$step" ;;
try_setup) step_try_setup "$1" ;;
*)
    echo "no step $step" >&2
    exit 2
    ;;
esac
finish
