#!/usr/bin/env bash
# Builds the release configuration and runs the demo on the embedded engine.
source "$(dirname "$0")/common.sh"
qv_install_packages
QV_TARGETS=qvdemo qv_build release -DCMAKE_BUILD_TYPE=RelWithDebInfo
export LD_LIBRARY_PATH="$QV_ROOT/build/release/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
exec "$QV_ROOT/build/release/bin/qvdemo" "$@"
