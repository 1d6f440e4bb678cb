#!/usr/bin/env bash
# Builds the release configuration's benchmarks and runs them.
source "$(dirname "$0")/common.sh"
qv_install_packages
QV_TARGETS="engine_bench server_bench server_roundtrip_bench server_commit_bench qvserver W3Btrv7 qvcall_32_3_8" \
  qv_build release -DCMAKE_BUILD_TYPE=RelWithDebInfo
export LD_LIBRARY_PATH="$QV_ROOT/build/release/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
"$QV_ROOT/build/release/bin/engine_bench" "$@"
"$QV_ROOT/build/release/bin/server_bench" "$@"
"$QV_ROOT/build/release/bin/server_roundtrip_bench"
"$QV_ROOT/build/release/bin/server_commit_bench"
