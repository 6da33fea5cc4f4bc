#!/usr/bin/env bash
# Searches for saved states that make a restore go wrong, with libFuzzer on every core, for a given
# number of minutes. Not part of the test suite: a search drifts between runs, so its finds are
# kept as fixed inputs instead. Anything found is left in build/fuzz-explore/found; copy each input
# into tests/fuzz/regressions, where the tests replay it, once the fault is mended. The corpus the
# tests replay is refreshed from the search's with:
#   f=build/fuzz/tests/fuzz/tavrola_state_fuzzer; d=$(mktemp -d)
#   $f -merge=1 -max_len=2048 "$d" build/fuzz-explore/corpus
#   tar -cJf tests/fuzz/corpus.tar.xz -C "$d" --sort=name --mtime=@0 --owner=0 --group=0 .
#
#   bash scripts/fuzz-explore.sh [minutes] [workers]
set -euo pipefail
cd "$(dirname "$0")/.."

minutes="${1:-30}"
workers="${2:-$(nproc)}"
work=build/fuzz-explore

echo "==> building the fuzz target"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
fuzzer=build/fuzz/tests/fuzz/tavrola_state_fuzzer

# The corpus carries over from one search to the next; the seeds are written afresh each time.
echo "==> writing the seeds"
mkdir -p "$work/corpus" "$work/found"
"$fuzzer" --write-seeds "$work/seeds" >/dev/null

echo "==> searching for ${minutes} minutes on ${workers} workers"
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  "$fuzzer" -fork="$workers" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
  -max_total_time=$((minutes * 60)) -max_len=1048576 -timeout=15 -rss_limit_mb=3072 \
  -dict=tests/fuzz/state.dict -artifact_prefix="$work/found/" \
  "$work/corpus" "$work/seeds" tests/fuzz/regressions 2>&1 | tee "$work/last-run.log" | grep -E "^#|INFO: fuzzed|crash|timeout|oom" || true

# libFuzzer also keeps the slowest inputs it met (slow-unit-*); they are for a look, not failures.
found=$(find "$work/found" -type f \( -name 'crash-*' -o -name 'timeout-*' -o -name 'oom-*' -o -name 'leak-*' \) | wc -l)
echo "==> ${found} failing input(s) in ${work}/found"
[ "$found" -eq 0 ]
