#!/bin/sh
# Installs the Debian packages the build, the tests and the demo need; does nothing when they are
# all present.
set -eu
PACKAGES="build-essential cmake ninja-build pkg-config git
qt6-base-dev qt6-base-dev-tools qt6-translations-l10n qt6-positioning-dev
libqt6sql6-sqlite qcoro-qt6-dev nlohmann-json3-dev libsimdjson-dev qtkeychain-qt6-dev
libcpp-httplib-dev libssl-dev libjpeg62-turbo-dev libbenchmark-dev libzxing-dev qt6-multimedia-dev
xvfb xauth fonts-dejavu-core ccache mold dpkg-dev faketime
g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64"
# Extra packages a make target needs on top (the fuzz targets: clang and libFuzzer).
PACKAGES="$PACKAGES ${FIELDORA_EXTRA_PACKAGES:-}"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
