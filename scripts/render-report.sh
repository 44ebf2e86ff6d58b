#!/usr/bin/env bash
# Renders the summary report of the sample vehicle table (tests/fixtures/report/Aktualne.txt, as
# of 14-03-2011 09:30) to PNG pages: docs/report-page-1.png, docs/report-page-2.png, ...
# Usage: scripts/render-report.sh [build-dir]   (default build/release; serwer is built there)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
sample=$root/tests/fixtures/report/Aktualne.txt
sample_time="2011-03-14 09:30"

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target serwer -j "$(nproc)" >/dev/null

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
QT_QPA_PLATFORM=offscreen "$build/src/app/serwer" raport "$sample" "$tmp/raport.pdf" "$sample_time"

mkdir -p "$root/docs"
rm -f "$root"/docs/report-page-*.png
pdftoppm -png -r 100 "$tmp/raport.pdf" "$tmp/report-page"
# pdftoppm pads the page numbers to the width of the last one; the names in docs/ are unpadded.
for page in "$tmp"/report-page-*.png; do
  number=${page##*-}
  number=${number%.png}
  mv "$page" "$root/docs/report-page-$((10#$number)).png"
done
ls "$root"/docs/report-page-*.png
