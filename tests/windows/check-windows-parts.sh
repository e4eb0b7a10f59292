#!/bin/sh
# Compiles the Windows version block, icon and manifest with the MinGW resource compiler and the
# host's Win32 parts with the MinGW compiler, and links them into one executable.
#   check-windows-parts.sh SOURCE_DIR VERSION_TEXT   (VERSION_TEXT as "3.1.1+21")
set -eu
SOURCE=$1
VERSION_TEXT=$2
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT INT TERM
VERSION=${VERSION_TEXT%%+*}
BUILD_NUMBER=${VERSION_TEXT#*+}
MAJOR=$(echo "$VERSION" | cut -d. -f1)
MINOR=$(echo "$VERSION" | cut -d. -f2)
PATCH=$(echo "$VERSION" | cut -d. -f3)
RES="$SOURCE/host/windows/resources"
sed -e "s/@FIELDORA_VERSION_MAJOR@/$MAJOR/g" -e "s/@FIELDORA_VERSION_MINOR@/$MINOR/g" \
    -e "s/@FIELDORA_VERSION_PATCH@/$PATCH/g" -e "s/@FIELDORA_BUILD_NUMBER@/$BUILD_NUMBER/g" \
    -e "s/@FIELDORA_VERSION_TEXT@/$VERSION_TEXT/g" "$RES/Runner.rc.in" >"$WORK/Runner.rc"
if grep -q "@[A-Z_]*@" "$WORK/Runner.rc"; then
  echo "FAIL: a place holder of the resource script was not filled" >&2
  exit 1
fi
x86_64-w64-mingw32-windres -I "$RES" -i "$WORK/Runner.rc" -o "$WORK/Runner.o"
x86_64-w64-mingw32-g++ -std=c++20 -municode -mwindows -Wall -Wextra -Werror -I "$SOURCE/host" -I "$RES" \
  -include resource.h "$SOURCE/tests/windows/win32_host_check.cpp" "$WORK/Runner.o" -lole32 -o "$WORK/host.exe"
# A valid PE file whose version block holds the version of the root CMakeLists.
x86_64-w64-mingw32-objdump -p "$WORK/host.exe" >/dev/null
strings -el "$WORK/host.exe" | grep -qx "$VERSION_TEXT" || { echo "FAIL: no version $VERSION_TEXT in the version block" >&2; exit 1; }
echo "Windows resources and Win32 host parts build with MinGW (version $VERSION_TEXT)"
