#!/bin/sh
# Runs the fuzz targets one after the other, FUZZ_SECONDS each (default 60), each with its
# dictionary, its seeds and a working corpus that grows from run to run, and prints one line per
# target: its name, the inputs it ran, and "no finding" or the file that holds the finding.
#
#   fuzz/run.sh [target...]      (default: every fuzz/targets/*.cpp)
#
# Build first (make fuzz does both). Per target, under build/fuzz/:
#   corpus/<target>/     inputs that reached new code, kept for the next run
#   findings/<target>/   crash-*, leak-*, timeout-*, oom-*: the input that did it
#   logs/<target>.log    libFuzzer's own output with the sanitizer report
# Exits non-zero when any target found something.
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT=$ROOT/build/fuzz
SECONDS_EACH=${FUZZ_SECONDS:-60}

# Dates are read in local time and Daylight Saving changes are where they go wrong: the client's
# own zone.
export TZ=${TZ:-Europe/Rome}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

if [ $# -gt 0 ]; then
  targets=$*
else
  targets=$(for f in "$ROOT"/fuzz/targets/*.cpp; do basename "$f" .cpp; done)
fi

status=0
for t in $targets; do
  bin=$OUT/bin/fuzz_$t
  if [ ! -x "$bin" ]; then
    echo "$t: $bin is missing; build with make fuzz" >&2
    status=1
    continue
  fi
  mkdir -p "$OUT/corpus/$t" "$OUT/findings/$t" "$OUT/logs"
  log=$OUT/logs/$t.log
  # The working corpus comes first: what the run finds is written there, never into the seeds.
  # A reader that takes over ten seconds on one input is a finding too.
  "$bin" "$OUT/corpus/$t" "$ROOT/fuzz/seeds/$t" \
    -dict="$ROOT/fuzz/dict/$t.dict" \
    -max_len=1048576 \
    -max_total_time="$SECONDS_EACH" \
    -timeout=10 \
    -print_final_stats=1 \
    -artifact_prefix="$OUT/findings/$t/" >"$log" 2>&1
  rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  [ -n "$runs" ] || runs=$(sed -n 's/^#\([0-9][0-9]*\).*/\1/p' "$log" | tail -n 1)
  if [ $rc -eq 0 ]; then
    outcome="no finding"
  else
    status=1
    file=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)
    outcome="FINDING ${file:-(no input saved, see $log)}"
  fi
  printf '%-22s %12s runs   %s\n' "$t" "${runs:-?}" "$outcome"
done
exit $status
