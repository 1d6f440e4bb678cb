# Shared set-up of the demo and test commands: packages, configure, build.
# Sourced, not run.  Every step is skipped when it has nothing to do.
set -euo pipefail

QV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
QV_JOBS=$(nproc)

QV_PACKAGES=(cmake ninja-build g++ clang libc++-dev libc++abi-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev libboost-dev
  libsqlite3-dev php8.2-dev php8.2-cli php-parser libboost-timer1.74-dev)

qv_install_packages() {
  local missing=() p
  for p in "${QV_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "== installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
}

# qv_build DIR [cmake args...]: configure once, then build incrementally
# (every target, or the targets named in QV_TARGETS).
qv_build() {
  local dir="$QV_ROOT/build/$1"; shift
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S "$QV_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  fi
  local targets=()
  [ -n "${QV_TARGETS:-}" ] && targets=(--target $QV_TARGETS)
  cmake --build "$dir" -j "$QV_JOBS" "${targets[@]}"
}
