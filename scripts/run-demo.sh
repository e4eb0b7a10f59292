#!/bin/sh
# Starts the demo API on loopback, then the client pointed at it with the demo CA trusted, and
# stops the demo API when the client exits.
set -eu
BIN=${1:-build/default/bin}
[ $# -gt 0 ] && shift
ROOT=$(cd "$(dirname "$0")/.." && pwd)
PORT=${FIELDORA_DEMO_PORT:-8443}
IMAGE_PORT=${FIELDORA_DEMO_IMAGE_PORT:-8080}
LOG=$(mktemp)
"$BIN/fieldora-demo-api" --port "$PORT" --image-port "$IMAGE_PORT" >"$LOG" 2>&1 &
DEMO=$!
trap 'kill $DEMO 2>/dev/null; wait $DEMO 2>/dev/null; rm -f "$LOG"' EXIT INT TERM
i=0
until grep -q "listening" "$LOG"; do
  i=$((i + 1))
  if [ $i -gt 100 ] || ! kill -0 $DEMO 2>/dev/null; then
    cat "$LOG" >&2
    echo "The demo API did not start." >&2
    exit 1
  fi
  sleep 0.1
done
head -n 1 "$LOG"
# The demo desktop stands at the depot in Forlì, so a driver's route starts from there on a machine
# without a position source; its map is drawn from the demo's own tiles.
"$BIN/fieldora" --api-host="127.0.0.1:$PORT" --site-host="127.0.0.1:$PORT" --image-host="127.0.0.1:$IMAGE_PORT" \
  --ca-file="$ROOT/demo-api/certs/test-ca.pem" --position="${FIELDORA_POSITION:-44.2225,12.0408}" \
  --map-tile-url-template="http://127.0.0.1:$IMAGE_PORT/tiles/{z}/{x}/{y}.png" --map-attribution="Mappa dimostrativa" "$@"
