#!/usr/bin/env bash
# Builds and runs every test: first the second runtime deliverable (clang++
# with libc++), then the main one under AddressSanitizer and UBSan, then the
# main one optimised with warnings as errors (some warnings appear only with
# optimisation), where the install and the builds from outside run too, and
# last the threaded pool tests under ThreadSanitizer.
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

echo "== g++ optimised build, warnings as errors"
qv_build opt -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_WERROR=ON
ctest --test-dir "$QV_ROOT/build/opt" -j "$QV_JOBS" --output-on-failure

echo "== g++ build with ThreadSanitizer: the pool's threaded tests"
export TSAN_OPTIONS=${TSAN_OPTIONS:-second_deadlock_stack=1}
QV_TARGETS="pool_test poolDatabase_test qvserver qvcall_32_3_8 W3Btrv7" \
  qv_build tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_TSAN=ON
ctest --test-dir "$QV_ROOT/build/tsan" -j "$QV_JOBS" -R '^pool(Database)?_test$' --output-on-failure
