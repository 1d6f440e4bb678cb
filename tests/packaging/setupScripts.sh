#!/usr/bin/env bash
# setupScripts.sh SOURCE WORK: the package step of the set-up scripts with a
# stand-in apt-get first on PATH, which logs its arguments and answers as
# the case says: it waits while another process holds the lock, gives up
# after QV_APT_WAIT seconds, passes any other failure on at once, and asks
# only for the packages that are missing.
set -uo pipefail
source=$1 work=$2
rm -rf "$work"
mkdir -p "$work/bin"
cat > "$work/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "$*" >> "$STUB_DIR/calls"
calls=$(wc -l < "$STUB_DIR/calls")
case $STUB_MODE in
  ok) exit 0 ;;
  locked-once) [ "$calls" -gt 1 ] && exit 0 ;;
  locked) ;;
  broken) echo "E: Unable to locate package qv-none" >&2; exit 100 ;;
esac
echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
exit 100
STUB
chmod +x "$work/bin/apt-get"

failures=0
# check NAME MODE WAIT RC MESSAGE CALLS COMMAND: the command exits with RC,
# its output holds MESSAGE and apt-get was called with CALLS (joined by "|").
check() {
  local name=$1 mode=$2 wait=$3 want=$4 message=$5 calls=$6 command=$7 out rc got
  rm -f "$work/calls"
  touch "$work/calls"
  out=$(STUB_DIR=$work STUB_MODE=$mode QV_APT_WAIT=$wait PATH="$work/bin:$PATH" \
    bash -c "source '$source/scripts/common.sh'; $command" 2>&1)
  rc=$?
  got=$(paste -sd '|' "$work/calls")
  if [ "$rc" != "$want" ] || [[ $out != *"$message"* ]] || [ "$got" != "$calls" ]; then
    echo "case $name: exit $rc (wanted $want), apt-get calls \"$got\" (wanted \"$calls\"), output:" >&2
    echo "$out" >&2
    failures=$((failures + 1))
  fi
}

check waits-for-the-lock locked-once 60 0 "holds the package manager's lock; waiting" \
  "update -qq|update -qq" "qv_apt update -qq"
check gives-up-after-the-wait locked 0 1 "still busy after 0s" "update -qq" "qv_apt update -qq"
check other-failures-at-once broken 60 1 "Unable to locate package qv-none" "install qv-none" \
  "qv_apt install qv-none"
check only-missing-packages ok 60 0 "installing: qv-surely-missing" \
  "update -qq|install -y -qq --no-install-recommends qv-surely-missing" \
  "qv_install_packages cmake qv-surely-missing"
check nothing-missing-no-apt ok 60 0 "" "" "qv_install_packages cmake"
exit $((failures > 0))
