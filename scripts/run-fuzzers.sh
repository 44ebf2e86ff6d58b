#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for the given number of seconds, starting from the
# seed corpora. The growing corpora and any finding stay under <build>/corpus and
# <build>/findings; a finding makes the script fail, and belongs in
# tests/fixtures/fuzz/<target>/ as a regression case once fixed.
#   usage: run-fuzzers.sh <fuzz build dir> <seconds per target> [target ...]
set -uo pipefail
build=$1
seconds=$2
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(escaping status_record download_complete parse_download current_state settings)
fi

failed=0
for name in "${targets[@]}"; do
  corpus="$build/corpus/$name"
  findings="$build/findings/$name"
  mkdir -p "$corpus" "$findings"
  echo "== fuzz_$name for ${seconds}s"
  if ! "$build/tests/fuzz/fuzz_$name" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$findings/" -max_len=600000 \
      "$corpus" "$root/tests/fixtures/fuzz/$name" 2>"$build/fuzz_$name.log"; then
    echo "   FINDING: see $build/fuzz_$name.log and $findings/"
    failed=1
  fi
  grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$build/fuzz_$name.log" | sed 's/^/   /'
done
exit $failed
