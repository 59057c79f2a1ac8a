#!/usr/bin/env bash
# Fails, naming each file and line, when the formatter would change a tracked C++ source: the
# layout .clang-format describes is the layout of the tree. The formatter's version is pinned,
# since each release lays some constructs out differently.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
FORMATTER=clang-format-14
cd "$ROOT"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z -- '*.cpp' '*.h' | xargs -0 -r "$FORMATTER" --dry-run --Werror
else
  find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 -r "$FORMATTER" --dry-run --Werror
fi
echo "Format check passed."
