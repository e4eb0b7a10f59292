#!/bin/sh
# Builds the two Debian packages from this build tree, unpacks them into a temporary folder,
# checks what they hold, and starts the unpacked client offscreen against the demo API until its
# sign-in screen shows (the client's log names its first screen).
#   check-package.sh BUILD_DIR SOURCE_DIR
set -eu
BUILD=$1
SOURCE=$2
WORK=$(mktemp -d)
. "$SOURCE/scripts/demo-start.sh"
DEMO_PID=
CLIENT_PID=
cleanup() {
  demo_stop
  [ -n "$CLIENT_PID" ] && kill "$CLIENT_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT INT TERM
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$BUILD" && cpack -G DEB -B "$WORK/packages" >"$WORK/cpack.log" 2>&1) || { cat "$WORK/cpack.log" >&2; fail "cpack"; }
CLIENT=$(ls "$WORK"/packages/fieldora_*.deb)
DEMO=$(ls "$WORK"/packages/fieldora-demo-api_*.deb)
case "$(basename "$CLIENT")" in fieldora_*_*.deb) ;; *) fail "client package name $CLIENT" ;; esac

dpkg-deb -c "$CLIENT" | awk '{print $6}' >"$WORK/client.list"
for f in ./usr/bin/fieldora ./usr/share/doc/fieldora/Nunito-OFL.txt ./usr/share/applications/fieldora.desktop ./usr/share/man/man1/fieldora.1 \
         ./usr/share/icons/hicolor/48x48/apps/fieldora.png ./usr/share/icons/hicolor/256x256/apps/fieldora.png; do
  grep -qx "$f" "$WORK/client.list" || fail "client package lacks $f"
done
for f in /fieldora /data/libapp.so /data/libfieldora_core.so; do
  grep -q "/fieldora$f\$" "$WORK/client.list" || fail "client package lacks fieldora$f"
done
if grep -q "demo-api\|test-only" "$WORK/client.list"; then fail "client package carries the demo API"; fi
dpkg-deb -f "$CLIENT" Depends | grep -q "libqt6widgets6" || fail "client dependencies not computed"
dpkg-deb -c "$DEMO" | awk '{print $6}' >"$WORK/demo.list"
grep -qx ./usr/bin/fieldora-demo-api "$WORK/demo.list" || fail "demo package lacks its program"
grep -q "test-only-certs/README.md" "$WORK/demo.list" || fail "demo package lacks the TEST-ONLY notice"

mkdir "$WORK/root"
dpkg-deb -x "$CLIENT" "$WORK/root"
HOST=$(find "$WORK/root/usr/lib" -type f -name fieldora | head -n 1)
[ -x "$HOST" ] || fail "no host in the unpacked package"
"$WORK/root/usr/bin/fieldora" --version | grep -q "^fieldora " || fail "--version through the command on the PATH"
"$HOST" --help | grep -q -- "--api-host" || fail "--help"
if "$HOST" --api-hots=x >/dev/null 2>"$WORK/err"; then fail "a misspelt option was accepted"; fi
grep -q "api-hots" "$WORK/err" || fail "a misspelt option was not named"

# A port the system picks, read back from the demo's first line: a fixed or guessed one can be
# taken by another test running at the same time.
demo_start "$BUILD/bin" "$WORK/demo.log" --port 0 --image-port 0 || fail "the demo API did not start"
PORT=$(demo_port "$WORK/demo.log")
[ -n "$PORT" ] && [ "$PORT" -gt 0 ] || { cat "$WORK/demo.log" >&2; fail "the demo API named no port"; }
HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" QT_QPA_PLATFORM=offscreen \
  "$HOST" --api-host="127.0.0.1:$PORT" --ca-file="$SOURCE/demo-api/certs/test-ca.pem" \
  >"$WORK/client.log" 2>&1 &
CLIENT_PID=$!
# Waits for the first screen on a condition, not a fixed time: a loaded machine starts slower.
i=0
until grep -q "Prima schermata:" "$WORK/client.log"; do
  kill -0 "$CLIENT_PID" 2>/dev/null || { cat "$WORK/client.log" >&2; fail "the client ended by itself"; }
  i=$((i + 1)); [ $i -le 300 ] || { kill "$CLIENT_PID"; cat "$WORK/client.log" >&2; fail "no first screen in 30 s"; }
  sleep 0.1
done
sleep 1
kill -0 "$CLIENT_PID" 2>/dev/null || { cat "$WORK/client.log" >&2; fail "the client ended after its first screen"; }
kill "$CLIENT_PID"
wait "$CLIENT_PID" 2>/dev/null || true
grep -q "Prima schermata: LoginScreenWindows" "$WORK/client.log" || { cat "$WORK/client.log" >&2; fail "the client never showed its sign-in screen"; }
echo "packages: $(basename "$CLIENT") $(basename "$DEMO"); the unpacked client reached its sign-in screen"
