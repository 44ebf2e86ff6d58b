#!/usr/bin/env bash
# Runs every benchmark from a build directory's bench/ folder, prints the figures and keeps them
# in figures.txt beside the programs. A failing benchmark does not stop the others; the script
# then ends with an error.
#   bash bench/run-benchmarks.sh build/release/bench
set -uo pipefail

dir=${1:?usage: run-benchmarks.sh <build dir>/bench}
out="$dir/figures.txt"
failed=()

run() {
  echo
  echo "\$ $*"
  "$@" || failed+=("$*")
}

{
  echo "Benchmarks of $(git -C "$(dirname "$0")" describe --always --dirty 2>/dev/null || echo '?')," \
       "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs," \
       "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //')," \
       "open-file limit $(ulimit -Sn)/$(ulimit -Hn)"
  run "$dir/bench_throughput"
  run "$dir/bench_scale"
  run "$dir/bench_scale" --ramp-s 0
  run "$dir/bench_parse_download"
  run "$dir/bench_reading"
  run "$dir/bench_reading_hour"
  run "$dir/bench_history_export"
  run "$dir/bench_web"
  if [ ${#failed[@]} -gt 0 ]; then
    echo
    echo "FAILED: ${failed[*]}"
  fi
} 2>&1 | tee "$out"

echo
echo "Figures kept in $out"
! grep -q '^FAILED: ' "$out"
