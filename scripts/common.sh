# Shared set-up of the demo and test commands: packages, configure, build.
# Sourced, not run.  Every step is skipped when it has nothing to do.
set -euo pipefail

QV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
QV_JOBS=${QV_JOBS:-$(nproc)}

# What the demo needs, and what building and testing everything needs.
QV_DEMO_PACKAGES=(cmake ninja-build g++ libboost-dev libsqlite3-dev)
QV_PACKAGES=("${QV_DEMO_PACKAGES[@]}" clang libc++-dev libc++abi-dev pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev php8.2-dev php8.2-cli php-parser
  libboost-timer1.74-dev)

# qv_apt ARGS...: apt-get, waiting while another process holds the package
# manager's lock (up to QV_APT_WAIT seconds, 300 by default).
qv_apt() {
  local waited=0 limit=${QV_APT_WAIT:-300} log
  log=$(mktemp)
  until apt-get "$@" 2>"$log"; do
    if ! grep -Eqi 'could not get lock|unable to acquire|is another process using it' "$log"; then
      cat "$log" >&2
      rm -f "$log"
      return 1
    fi
    if [ "$waited" -ge "$limit" ]; then
      echo "== the package manager is still busy after ${limit}s; try again later" >&2
      rm -f "$log"
      return 1
    fi
    [ "$waited" -eq 0 ] && echo "== another process holds the package manager's lock; waiting (up to ${limit}s)"
    sleep 5
    waited=$((waited + 5))
  done
  rm -f "$log"
}

# qv_install_packages [PACKAGE...]: installs those missing (default: all of
# QV_PACKAGES).
qv_install_packages() {
  local missing=() p
  [ $# -gt 0 ] || set -- "${QV_PACKAGES[@]}"
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "== installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    qv_apt update -qq
    qv_apt install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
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
