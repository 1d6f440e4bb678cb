#!/usr/bin/env bash
# exports.sh check|update LIBRARY LIST MODE
#
# Compares the names a shared library exports (nm -D --defined-only,
# demangled, sorted) with a checked-in list, and checks that its SONAME is
# its file name.  MODE:
#   all     every exported name;
#   strong  the names the library defines itself: functions and data of its
#           own code, not the copies of inline and template code (weak),
#           which vary with the compiler's inlining;
#   own     (no list comparison) every strong name is in the namespace hvn
#           or one of the LIST's names outside it: the check for a runtime
#           whose standard types are spelled differently.
# update writes the list (modes all and strong).
set -euo pipefail
action=$1 library=$2 list=$3 mode=$4
export LC_ALL=C

soname=$(readelf -d "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
if [ "$soname" != "$(basename "$library")" ]; then
  echo "$library: SONAME \"$soname\" is not the file name" >&2
  exit 1
fi

# "type name" lines; sanitizer bookkeeping (ASan's __odr_asan.*) and the
# section bounds some linkers export (_edata, _end, __bss_start) are left out.
exported() {
  nm -DC --defined-only "$library" | sed -E 's/^[0-9a-f]+ //' |
    grep -Ev '^. ((__odr_asan|__asan|__ubsan|__sancov).*|_edata|_end|__bss_start|_init|_fini)$' || true
}
names() {
  case $mode in
    all) exported | cut -c3- ;;
    *) exported | grep -E '^[TDBRGSi] ' | cut -c3- ;;
  esac | sort -u
}

if [ "$action" = update ]; then
  names > "$list"
  echo "wrote $(wc -l < "$list") names to $list"
  exit 0
fi

if [ "$mode" = own ]; then
  globals=$(grep -v 'hvn::' "$list" || true)
  foreign=$(names | grep -Ev '^(([^<(]* )?hvn::)' | grep -Fvx -e "$globals" || true)
  if [ -n "$foreign" ]; then
    echo "$library exports names that are not its own:" >&2
    echo "$foreign" >&2
    exit 1
  fi
  exit 0
fi

if ! differences=$(diff <(sort -u "$list") <(names)); then
  echo "$library: exported names differ from $list (< only in the list, > only in the library):" >&2
  echo "$differences" >&2
  case $mode in
    strong) echo "If the change is meant, rebuild the list with: cmake --build <build folder> --target qv-update-exports" >&2 ;;
    all) echo "This library must export only the names of the list." >&2 ;;
  esac
  exit 1
fi
