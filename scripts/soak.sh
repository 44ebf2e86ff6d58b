#!/usr/bin/env bash
# Soak run: UNITS simulated units (default 10000) report again and again for SECONDS (default
# 600) to the server core running in a process of its own with production timings (each
# connection is closed after the real 10-second pause), while one more unit downloads its whole
# memory (with one page repeat and the erase). Then it checks:
#   records sent = records stored = PacketCount - 1,
#   every unit's row in "Aktualne.txt" holds the last record it sent, the file is whole,
#   the memory reading was stored and erased, no line in "err.txt" / "err2.txt",
# and prints the server's memory (RSS) at the start, during and at the end of the load.
#
#   scripts/soak.sh [SECONDS] [UNITS]
#   BUILD_DIR=build/release  where the two programs are built (Release)
#   KEEP=1                   keep the work directory (logs, data files) afterwards
set -euo pipefail

seconds=${1:-600}
units=${2:-10000}
build_dir=${BUILD_DIR:-build/release}
prefix=SK
download_unit=DL000001

cd "$(dirname "$0")/.."
root=$(pwd)

echo "soak: building soak_server and soak_load in $build_dir"
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build_dir" -j "$(nproc)" --target soak_server soak_load >/dev/null
server_bin="$root/$build_dir/tools/soak/soak_server"
load_bin="$root/$build_dir/tools/soak/soak_load"

# Each unit holds a descriptor in both processes, and the server a thread per connection.
needed=$((units + 2000))
if [ "$(ulimit -Hn)" != unlimited ] && [ "$(ulimit -Hn)" -lt "$needed" ]; then
  ulimit -Hn "$needed" 2>/dev/null || { echo "soak: need $needed descriptors, hard limit is $(ulimit -Hn)"; exit 1; }
fi
ulimit -Sn "$(ulimit -Hn)"

work=$(mktemp -d /tmp/serwer-soak.XXXXXX)
server_pid=
cleanup() {
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
    kill -TERM "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  if [ "${KEEP:-0}" = 1 ]; then
    echo "soak: work directory kept: $work"
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT

echo "soak: $units units + 1 downloading unit for $seconds s, work directory $work"
(cd "$work" && exec "$server_bin" --port 0 --report-every 10 --prefill "$units" "$prefix") \
  >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
for _ in $(seq 100); do
  grep -q '^listening port=' "$work/server.out" 2>/dev/null && break
  sleep 0.1
done
port=$(sed -n 's/^listening port=//p' "$work/server.out")
[ -n "$port" ] || { echo "soak: the server did not start"; cat "$work/server.err"; exit 1; }

# The reading starts once the load has settled: after 30 s, or a quarter of a short run.
download_after=$(( seconds >= 120 ? 30 : seconds / 4 ))
load_status=0
"$load_bin" --port "$port" --seconds "$seconds" --units "$units" --prefix "$prefix" \
  --download-unit "$download_unit" --download-after "$download_after" \
  --state "$work/Aktualne.txt" >"$work/load.out" || load_status=$?
kill -TERM "$server_pid"
wait "$server_pid" || true
server_pid=

figure() { sed -n "s/^$1=//p" "$work/load.out"; }
# A value from a status line of the server: field NAME of the line LABEL (the last one).
server_field() { grep "^$1 " "$work/server.out" | tail -n 1 | sed -n "s/.* $2=\([0-9]*\).*/\1/p"; }
entries() { if [ -f "$work/$1" ]; then grep -c -- "$2" "$work/$1" || true; else echo 0; fi; }

sent=$(figure records_sent)
packets=$(server_field stop packets)
counted=$((packets - 1))
readings=$(find "$work" -name '*.sve' | wc -l)
stored=$(( $(entries lock.txt ' wejscie do blokady') - readings ))
error_lines=$(( $(entries err.txt '.') / 2 + $(entries err2.txt '.') / 2 ))
erase_confirmed=$(entries log.txt 'Mam potwierdzenie skasowania.')

rss_start=$(server_field start rss_kib)
# During the load: the first sample after the first minute (or half the run when shorter).
settle=$(( seconds < 120 ? seconds / 2 : 60 ))
rss_settled=$(awk -v t="$settle" '$1=="status" { split($2,a,"="); if (a[2]>=t) { split($3,b,"="); print b[2]; exit } }' "$work/server.out")
rss_end_of_load=$(awk -v t="$seconds" '$1=="status" { split($2,a,"="); if (a[2]<=t) { split($3,b,"="); v=b[2] } } END { print v }' "$work/server.out")
rss_max=$(awk '$1=="status" { split($3,b,"="); if (b[2]>m) m=b[2] } END { print m+0 }' "$work/server.out")
connections_max=$(awk '$1=="status" { split($5,b,"="); if (b[2]>m) m=b[2] } END { print m+0 }' "$work/server.out")
threads_max=$(awk '$1=="status" { split($4,b,"="); if (b[2]>m) m=b[2] } END { print m+0 }' "$work/server.out")

echo
echo "| figure | value |"
echo "|---|---|"
echo "| units (+1 downloading) | $units + 1 |"
echo "| duration | $seconds s |"
echo "| records sent | $sent |"
echo "| records stored (lock entries) | $stored |"
echo "| PacketCount - 1 | $counted |"
echo "| rows checked in Aktualne.txt / wrong | $(figure rows_checked) / $(figure rows_wrong) |"
echo "| Aktualne.txt whole | $(figure state_file_whole) |"
echo "| memory reading: .sve files / page repeats / erase confirmed | $readings / $(figure download_page_repeats) / $erase_confirmed |"
echo "| reading session | $(figure download_session_ms) ms |"
echo "| connect retries / failed / stuck sessions | $(figure connect_retries) / $(figure failed_sessions) / $(figure stuck_sessions) |"
echo "| most connections / threads held | $connections_max / $threads_max |"
echo "| server RSS: start / after ${settle} s / end of load / max | $rss_start / $rss_settled / $rss_end_of_load / $rss_max KiB |"
echo "| lines in err.txt + err2.txt | $error_lines |"
echo

ok=1
[ "$load_status" = 0 ] || { echo "soak: FAILED: the load reported missing or broken records (load.out below)"; ok=0; }
[ "$sent" = "$stored" ] || { echo "soak: FAILED: records sent $sent != stored $stored"; ok=0; }
[ "$sent" = "$counted" ] || { echo "soak: FAILED: records sent $sent != PacketCount - 1 = $counted"; ok=0; }
[ "$readings" = 1 ] || { echo "soak: FAILED: $readings data files instead of 1"; ok=0; }
[ "$erase_confirmed" = 1 ] || { echo "soak: FAILED: the erase was not confirmed"; ok=0; }
[ "$error_lines" = 0 ] || { echo "soak: FAILED: error lines:"; head -n 20 "$work"/err*.txt; ok=0; }
if [ "$ok" = 1 ]; then
  echo "soak: passed"
else
  cat "$work/load.out"
  KEEP=1
  exit 1
fi
