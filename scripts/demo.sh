#!/usr/bin/env bash
# Builds ravelcord.so in release, embeds the demo patch in a copy of it and renders two seconds
# through the project's test host, as a VST 2 host would: out/demo.wav, with its level and pitch.
set -euo pipefail
source "$(dirname "$0")/common.sh"
bash "$ROOT/scripts/deps.sh" "${BUILD_PACKAGES[@]}"
build_tree "$ROOT/build/release" -DCMAKE_BUILD_TYPE=Release -DRV_TESTS=OFF
mkdir -p "$ROOT/out"
"$ROOT/build/release/rvdemo" "$ROOT/out/demo.rv1"
"$ROOT/build/release/rvembed" "$ROOT/build/release/ravelcord.so" "$ROOT/out/demo.rv1" "$ROOT/out/Ravelcord-Demo.so"
echo "== Rendering out/Ravelcord-Demo.so through the test host"
"$ROOT/build/release/vsthost" --plugin "$ROOT/out/Ravelcord-Demo.so" --print --length 88200 \
  --wav "$ROOT/out/demo.wav"
echo "Wrote $ROOT/out/demo.wav"
