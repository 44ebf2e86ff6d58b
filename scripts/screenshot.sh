#!/usr/bin/env bash
# Makes docs/window.png: the operator's window with a few vehicles in its grid, and
# docs/history.png: its "Historia" window over a sample morning drive through Warsaw.
#
# 1. A copy of `serwer` runs as a service (offscreen, the word "start") in a scratch directory;
#    a few simulated units (tools/unit-sim) send their status records, two of them also give
#    their memory; SIGTERM ends it, as a service manager would.
# 2. The same copy starts again with `--screenshot`, loads what the first run saved and saves a
#    picture of its window, drawn by Qt's offscreen platform (no X server needed), then opens
#    the history window over a sample history it writes in a temporary directory of its own.
#
# Usage: scripts/screenshot.sh [window.png [history.png]]   (BUILD_DIR, PORT may be set)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build/release}"
out="$(realpath -m "${1:-$root/docs/window.png}")"
history_out="$(realpath -m "${2:-$root/docs/history.png}")"
port="${PORT:-45017}"

if [ ! -x "$build/src/app/serwer" ] || [ ! -x "$build/tools/unit-sim/unit-sim" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j "$(nproc)" --target serwer unit-sim
fi

work="$(mktemp -d)"
server_pid=""
cleanup() {
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

cp "$build/src/app/serwer" "$work/serwer"
printf '[Ustawienia]\r\nKatalog=dane\r\nPort=%s\r\nparametr=start\r\nOdpytywac=1\r\nGodzina=5\r\n' \
  "$port" >"$work/serwer.ini"
export QT_QPA_PLATFORM=offscreen
# As the README's service runs it: the window's clock in Polish time, like the units' times.
export TZ=Europe/Warsaw

wait_for_log() {
  for _ in $(seq 1 200); do
    if grep -q "Usuwamy stare pliki svi" "$work/log.txt" 2>/dev/null; then
      return 0
    fi
    sleep 0.1
  done
  echo "screenshot: the server did not start" >&2
  return 1
}

(cd "$work" && exec ./serwer start) &
server_pid=$!
wait_for_log

sim="$build/tools/unit-sim/unit-sim"
# The units' clocks run in UTC; the grid shows their times shifted to Polish time, a few minutes
# before the window's clock.
ago() { date -u -d "-$1 min" '+%Y-%m-%d %H:%M'; }
common=(--port "$port" --quiet)
pids=()
# Two units give their memory (a reading is due: never read before), the rest only report.
"$sim" unit "${common[@]}" --reg WX12345 --id 0011223344556677 --time "$(ago 2)" \
  --lat 52.2297 --lon 21.0122 --speed 54.20 --driver 017 --engine --urz1 --fuel 62 \
  --mileage 128400 --last-page 40 >/dev/null & pids+=($!)
"$sim" unit "${common[@]}" --reg WI7788K --id 00A1B2C3D4E5F601 --time "$(ago 9)" \
  --lat 52.4064 --lon 16.9252 --speed 0 --fuel 35 --mileage 98700 --last-page 20 \
  >/dev/null & pids+=($!)
"$sim" status "${common[@]}" --reg KR4410C --id 00A1B2C3D4E5F602 --time "$(ago 16)" \
  --lat 50.0647 --lon 19.9450 --speed 81.35 --driver 102 --engine --urz2 --fuel 80 \
  --mileage 45300 >/dev/null & pids+=($!)
"$sim" status "${common[@]}" --reg GD2231A --id 00A1B2C3D4E5F603 --time "$(ago 33)" \
  --lat 54.3520 --lon 18.6466 --speed 0.4 --fuel 12 --mileage 312000 >/dev/null & pids+=($!)
"$sim" status "${common[@]}" --reg PO55120 --id 00A1B2C3D4E5F604 --time "$(ago 4)" \
  --lat 51.1079 --lon 17.0385 --speed 33.10 --driver 045 --engine --urz1 --urz3 --fuel 47 \
  --mileage 7650 --new-layout >/dev/null & pids+=($!)
"$sim" status "${common[@]}" --reg LU9032B --id 00A1B2C3D4E5F605 --time "$(ago 79)" \
  --lat 51.2465 --lon 22.5684 --gps V --fuel 90 --mileage 201500 >/dev/null & pids+=($!)
for pid in "${pids[@]}"; do
  wait "$pid" || echo "screenshot: a simulated unit ended with an error" >&2
done

kill -TERM "$server_pid"
wait "$server_pid"
server_pid=""

mkdir -p "$(dirname "$out")" "$(dirname "$history_out")"
(cd "$work" && ./serwer --screenshot "$out" 1500 "$history_out")
echo "screenshot: $out $history_out"
