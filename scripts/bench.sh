#!/usr/bin/env bash
# Builds the release configuration's benchmarks and runs them: one RESULT line
# per measurement, then one RATIO line per comparison.  Figures are medians of
# interleaved rounds of one run (QV_BENCH_ROUNDS, at least 5 for figures worth
# quoting); no figure fails the run.
source "$(dirname "$0")/common.sh"
qv_install_packages
QV_TARGETS="engine_bench table_bench server_bench server_roundtrip_bench server_commit_bench field_bench recordset_bench pool_bench qvserver W3Btrv7 qvcall_32_3_8" \
  qv_build release -DCMAKE_BUILD_TYPE=RelWithDebInfo
export LD_LIBRARY_PATH="$QV_ROOT/build/release/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
"$QV_ROOT/build/release/bin/engine_bench" "--rounds=${QV_BENCH_ROUNDS:-5}"
"$QV_ROOT/build/release/bin/table_bench" "--benchmark_repetitions=${QV_BENCH_ROUNDS:-5}" \
  --benchmark_report_aggregates_only=true
"$QV_ROOT/build/release/bin/server_bench" "$@"
"$QV_ROOT/build/release/bin/server_roundtrip_bench"
"$QV_ROOT/build/release/bin/server_commit_bench"
"$QV_ROOT/build/release/bin/field_bench" "$@"
"$QV_ROOT/build/release/bin/recordset_bench" "--benchmark_repetitions=${QV_BENCH_ROUNDS:-5}" \
  --benchmark_report_aggregates_only=true
"$QV_ROOT/build/release/bin/pool_bench"
