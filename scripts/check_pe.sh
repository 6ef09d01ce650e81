#!/usr/bin/env bash
# Checks a Windows program of the cross build as Windows would load it: its PE header (format,
# 32- or 64-bit, GUI or console), that it imports only Windows' own DLLs, and what it exports.
# Usage: check_pe.sh FILE pei-i386|pei-x86-64 gui|console [EXPORT...]
set -euo pipefail
file=$1 format=$2 subsystem=$3
shift 3
expected_exports=$(printf '%s\n' "$@" | sort)

# The system's DLLs: anything else would have to ship beside the program.
allowed='^(KERNEL32|USER32|GDI32|ADVAPI32|SHELL32|COMCTL32|COMDLG32|OLE32|IMM32|msvcrt)\.dll$'

dump=$(x86_64-w64-mingw32-objdump -p "$file")
fail() {
  echo "$file: $*" >&2
  exit 1
}

grep -q "file format $format\$" <<<"$dump" || fail "not $format"
case $format in
  pei-i386) grep -qE '^Magic[[:space:]]+010b' <<<"$dump" || fail "no PE32 header" ;;
  pei-x86-64) grep -qE '^Magic[[:space:]]+020b' <<<"$dump" || fail "no PE32+ header" ;;
esac
case $subsystem in
  gui) grep -qE '^Subsystem[[:space:]]+00000002' <<<"$dump" || fail "not a GUI program" ;;
  console) grep -qE '^Subsystem[[:space:]]+00000003' <<<"$dump" || fail "not a console program" ;;
esac

imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump")
[[ -n $imports ]] || fail "imports nothing"
while read -r dll; do
  grep -qiE "$allowed" <<<"$dll" || fail "imports $dll, which is not part of Windows"
done <<<"$imports"

# The export table lists "[ n] Name" lines after its name-pointer table header.
exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *[0-9]*\] //p' <<<"$dump" |
  sort)
[[ $exports == "$expected_exports" ]] || fail "exports '${exports//$'\n'/ }', not '${expected_exports//$'\n'/ }'"
echo "$file: $format, $subsystem, imports $(tr '\n' ' ' <<<"$imports")"
