#!/bin/sh
# Installs what building and testing Pinemarsh Setup needs on Debian 12.
# Idempotent: packages already present are skipped, and apt is not touched
# at all when nothing is missing.
set -eu

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

HOST_PKGS="cmake make g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
libcli11-dev nlohmann-json3-dev libtomlplusplus-dev libstb-dev \
clang libclang-rt-14-dev \
g++-mingw-w64-i686 binutils-mingw-w64-i686 xvfb wine \
dpkg-dev file osslsigncode openssl"
I386_PKGS="wine32:i386"

missing=""
for p in $HOST_PKGS $I386_PKGS; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
        missing="$missing $p"
    fi
done

if [ -z "$missing" ]; then
    exit 0
fi

echo "install-deps: installing$missing" >&2
case "$missing" in
*:i386*)
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        $SUDO dpkg --add-architecture i386
    fi
    ;;
esac
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
