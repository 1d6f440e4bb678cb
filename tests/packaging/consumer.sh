#!/usr/bin/env bash
# consumer.sh HOW SOURCE WORK [PREFIX]
#
# Builds the example programs as a user's own project would and runs them:
#   package     against the installed PREFIX by find_package(quorvella);
#   pkg-config  against the installed PREFIX by its pkg-config file;
#   subproject  with the repository SOURCE taken in by add_subdirectory;
#   headers     each installed header of PREFIX compiles on its own;
#   php         the interpreter PHP (from the environment) loads the
#               installed extension, which finds the class library beside it.
# The embedded example runs without LD_LIBRARY_PATH: the class library finds
# the engine library beside itself.  With a PREFIX the server example runs
# against the installed qvserver on a loopback port, logging in with a
# password that needs percent-encoding in a URI.  CXX and QV_LIBDIR (the
# prefix's library folder) come from the environment of the test.
set -euo pipefail
how=$1 source=$2 work=$3 prefix=${4:-}
unset LD_LIBRARY_PATH
rm -rf "$work"
mkdir -p "$work/data" "$work/tables"

fail() {
  echo "consumer $how: $*" >&2
  exit 1
}

# run PROGRAM ARGS...: its output, and its exit status when not 0.
run() {
  "$@" 2>&1 || echo "exit status $?"
}

# expect OUTPUT PATTERN...: each extended regular expression matches a line.
expect() {
  local out=$1 pattern
  shift
  for pattern in "$@"; do
    grep -Eq -- "$pattern" <<<"$out" || fail "no line matches '$pattern' in:"$'\n'"$out"
  done
}

case $how in
  headers)
    cd "$prefix/include/quorvella"
    find . -name '*.h' | sort | while read -r h; do
      echo "#include \"${h#./}\"" > "$work/$(echo "${h#./}" | tr / _).cpp"
    done
    ls "$work"/*.cpp | xargs -P 4 -n 1 "${CXX:-c++}" -std=c++17 -fsyntax-only -I"$prefix/include/quorvella" \
      || fail "an installed header does not compile on its own"
    exit 0 ;;
  php)
    out=$(run "$PHP" -n -d extension="$prefix/${QV_LIBDIR:-lib}/quorvella.so" \
      -r 'echo extension_loaded("quorvella") ? "loaded\n" : "missing\n";')
    expect "$out" '^loaded$'
    exit 0 ;;
  package)
    cmake -S "$source/examples" -B "$work/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null ;;
  pkg-config)
    PKG_CONFIG_PATH="$prefix/${QV_LIBDIR:-lib}/pkgconfig" \
      cmake -S "$source/examples" -B "$work/build" -G Ninja -DQV_EXAMPLES_FIND=pkg-config >/dev/null ;;
  subproject)
    cmake -S "$source/tests/packaging/subproject" -B "$work/build" -G Ninja -DQV_SOURCE_DIR="$source" >/dev/null
    tests=$(ctest --test-dir "$work/build" -N | sed -n 's/^Total Tests: //p')
    [ "$tests" = 0 ] || fail "the parent project got $tests tests of ours" ;;
  *) fail "unknown way $how" ;;
esac
cmake --build "$work/build" -j 4 --target qvexample_embedded qvexample_server >/dev/null
bin=$(dirname "$(find "$work/build" -name qvexample_embedded -type f | head -1)")

out=$(run "$bin/qvexample_embedded" "$work/tables")
expect "$out" '^create: status 0$' '^commit: status 0$' '^id 2: call Ana$' \
  '^  1 buy bread$' '^  3 water the plants$' '^insert id 1 again: status 5: '

[ -n "$prefix" ] || exit 0

password='p&w@d/%x ?'
printf '%s\n' "$password" > "$work/password"
"$prefix/bin/qvserver" --data "$work/data" --port 0 --user alice \
  --password-file "$work/password" > "$work/server.out" 2> "$work/server.err" &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  grep -q listening "$work/server.out" && break
  sleep 0.1
done
port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/server.out")
[ -n "$port" ] || fail "the server did not start: $(cat "$work/server.err")"

out=$(printf '%s\n' "$password" | run "$bin/qvexample_server" "127.0.0.1:$port" alice)
expect "$out" '^create database: status 0$' '^create table: status 0$' '^commit: status 0$' \
  '^  10 first by key$' '^  20 from the server$' '^drop table: status 0$'
out=$(echo wrong | run "$bin/qvexample_server" "127.0.0.1:$port" alice)
expect "$out" '^create database: status -22$'
! grep -q wrong <<<"$out" || fail "a status text shows the password:"$'\n'"$out"
