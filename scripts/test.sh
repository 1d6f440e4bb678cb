#!/usr/bin/env bash
# Builds and runs every test: first the second runtime deliverable (clang++
# with libc++), then the main one under AddressSanitizer and UBSan.
source "$(dirname "$0")/common.sh"
qv_install_packages

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

echo "== clang++ / libc++ build"
CC=clang CXX=clang++ qv_build libcxx -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_LIBCXX=ON
ctest --test-dir "$QV_ROOT/build/libcxx" -j "$QV_JOBS" --output-on-failure

echo "== g++ build with sanitizers"
qv_build asan -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON
ctest --test-dir "$QV_ROOT/build/asan" -j "$QV_JOBS" --output-on-failure
