#!/usr/bin/env bash
# Builds the release configuration of the demo (no tests, benchmarks or PHP
# extension, so that it needs the fewest packages) and runs it on the
# embedded engine, which the class library finds beside itself.
source "$(dirname "$0")/common.sh"
qv_install_packages "${QV_DEMO_PACKAGES[@]}"
QV_TARGETS=qvdemo qv_build demo -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCHMARKS=OFF -DQV_BUILD_PHP=OFF
exec "$QV_ROOT/build/demo/bin/qvdemo" "$@"
