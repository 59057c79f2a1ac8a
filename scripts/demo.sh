#!/usr/bin/env bash
# Builds ravelcord.so in release, embeds the demo synth patch in a copy of it and plays a short
# chord phrase through the project's test host, as a VST 2 host would, automating the filter's
# cutoff, with the echoes of the patch's delay: out/demo.wav, with its level and pitch. The
# off-screen renderer paints the patch's panel to out/panel.png.
set -euo pipefail
source "$(dirname "$0")/common.sh"
bash "$ROOT/scripts/deps.sh" "${BUILD_PACKAGES[@]}"
build_tree "$ROOT/build/release" -DRV_UNITY=ON -DCMAKE_BUILD_TYPE=Release -DRV_TESTS=OFF
mkdir -p "$ROOT/out"
"$ROOT/build/release/rvdemo" "$ROOT/out/demo.rv1"
"$ROOT/build/release/rvembed" "$ROOT/build/release/ravelcord.so" "$ROOT/out/demo.rv1" "$ROOT/out/Ravelcord-Demo.so"
echo "== Rendering out/Ravelcord-Demo.so through the test host"
# C major, F major, G major, C major: a chord a second, each released before the next.
phrase=()
at=0
for chord in "3C 40 43" "41 45 48" "43 47 4A" "3C 40 43"; do
  for note in $chord; do phrase+=(--midi "$at:90${note}64" --midi "$((at + 39690)):80${note}00"); done
  at=$((at + 44100))
done
# Then one short note, whose echoes from the patch's delay ring on after it.
phrase+=(--midi "$at:904864" --midi "$((at + 4410)):804800")
at=$((at + 44100))
# The host automates the panel's "Cutoff" (parameter 1): darker for the second chord, brighter
# for the third, back for the last.
automation=(--param 44100:1:0.5 --param 88200:1:0.85 --param 132300:1:0.7)
"$ROOT/build/release/vsthost" --plugin "$ROOT/out/Ravelcord-Demo.so" --print --length $((at + 44100)) \
  "${phrase[@]}" "${automation[@]}" --print-end --wav "$ROOT/out/demo.wav"
echo "Wrote $ROOT/out/demo.wav"
echo "== Painting the panel of out/Ravelcord-Demo.so"
"$ROOT/build/release/rvpanel" --plugin "$ROOT/out/Ravelcord-Demo.so" --png "$ROOT/out/panel.png"
