# Sourced (not run) by the scripts that need the demo API: the client's start, the package test and
# the seed collection.

# demo_start BIN LOG [OPTIONS...]: starts BIN/fieldora-demo-api with OPTIONS, its output in LOG, and
# returns once it prints its "listening" line; DEMO_PID holds its process. When it ends first or is
# not listening within 30 s, its output goes to standard error and the status is 1.
demo_start() {
  _demo_bin=$1
  _demo_log=$2
  shift 2
  "$_demo_bin/fieldora-demo-api" "$@" >"$_demo_log" 2>&1 &
  DEMO_PID=$!
  _demo_wait=0
  until grep -q "listening" "$_demo_log"; do
    _demo_wait=$((_demo_wait + 1))
    if [ $_demo_wait -gt 300 ] || ! kill -0 "$DEMO_PID" 2>/dev/null; then
      cat "$_demo_log" >&2
      return 1
    fi
    sleep 0.1
  done
}

# demo_port LOG: the HTTPS port the demo API named in LOG (what "--port 0" was given).
demo_port() {
  sed -n 's|.*listening on https://[^:]*:\([0-9]*\).*|\1|p' "$1" | head -n 1
}

# demo_stop: ends the demo API started by demo_start, if any.
demo_stop() {
  if [ -n "${DEMO_PID:-}" ]; then
    kill "$DEMO_PID" 2>/dev/null || true
    wait "$DEMO_PID" 2>/dev/null || true
  fi
}
