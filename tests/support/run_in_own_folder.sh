#!/bin/sh
# Runs a test program from a hard link (a copy across file systems) in a fresh folder of its own
# beside the program, removed afterwards. A program that plays the effect in-process reads the
# patch beside itself, so every run of it then writes and reads its own patch: two test runs in
# one build folder at the same time cannot see each other's.
set -eu
program=$1
shift
folder=$(mktemp -d "$(dirname "$program")/run.XXXXXX")
trap 'rm -rf "$folder"' EXIT
own="$folder/$(basename "$program")"
ln "$program" "$own" 2>/dev/null || cp "$program" "$own"
set +e
"$own" "$@"
status=$?
set -e
exit "$status"
