#!/bin/sh
# Starts the demo API on loopback, then the client pointed at it with the demo CA trusted, and
# stops the demo API when the client exits.
set -eu
BIN=${1:-build/default/bin}
[ $# -gt 0 ] && shift
ROOT=$(cd "$(dirname "$0")/.." && pwd)
PORT=${FIELDORA_DEMO_PORT:-8443}
IMAGE_PORT=${FIELDORA_DEMO_IMAGE_PORT:-8080}
. "$ROOT/scripts/demo-start.sh"
LOG=$(mktemp)
trap 'demo_stop; rm -f "$LOG"' EXIT INT TERM
demo_start "$BIN" "$LOG" --port "$PORT" --image-port "$IMAGE_PORT" || { echo "The demo API did not start." >&2; exit 1; }
head -n 1 "$LOG"
# The demo desktop stands at the depot in Forlì, so a driver's route starts from there on a machine
# without a position source; its map is drawn from the demo's own tiles.
"$BIN/fieldora" --api-host="127.0.0.1:$PORT" --site-host="127.0.0.1:$PORT" --image-host="127.0.0.1:$IMAGE_PORT" \
  --ca-file="$ROOT/demo-api/certs/test-ca.pem" --position="${FIELDORA_POSITION:-44.2225,12.0408}" \
  --map-tile-url-template="http://127.0.0.1:$IMAGE_PORT/tiles/{z}/{x}/{y}.png" --map-attribution="Mappa dimostrativa" "$@"
