#!/usr/bin/env bash
# Builds ravelcord.so in release and loads it through the project's test host, as a VST 2 host would.
set -euo pipefail
source "$(dirname "$0")/common.sh"
bash "$ROOT/scripts/deps.sh" "${BUILD_PACKAGES[@]}"
build_tree "$ROOT/build/release" -DCMAKE_BUILD_TYPE=Release -DRV_TESTS=OFF
mkdir -p "$ROOT/out"
echo "== Loading build/release/ravelcord.so through the test host"
"$ROOT/build/release/vsthost" --plugin "$ROOT/build/release/ravelcord.so" --print \
  --length 44100 --wav "$ROOT/out/demo.wav" || true
