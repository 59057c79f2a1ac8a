# Shared by the demo and test scripts: the build packages and the configure-and-build step.
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_PACKAGES=(cmake ninja-build g++ binutils libgtest-dev libgmock-dev libbenchmark-dev
  pkg-config libx11-dev libcairo2-dev libfontconfig-dev libfreetype-dev libpng-dev fonts-liberation fonts-dejavu-core)
JOBS=$(nproc)

# build_tree DIR [cmake options...] [-- targets...]: all targets when none are named.
build_tree() {
  local dir=$1; shift
  local options=() targets=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do options+=("$1"); shift; done
  [ $# -gt 0 ] && shift && targets=("$@")
  cmake -S "$ROOT" -B "$dir" -G Ninja "${options[@]}" >/dev/null
  cmake --build "$dir" -j "$JOBS" ${targets[@]:+--target "${targets[@]}"}
}
