#!/usr/bin/env bash
# Checks the plug-in DLL's export and import tables:
#  - it is a PE32 (i386) DLL;
#  - it exports exactly one name, REALPluginMain, undecorated;
#  - it imports only DLLs that Windows itself ships (no libgcc, libstdc++
#    or winpthread DLL).
# usage: check_dll_tables.sh <objdump> <plugin.dll>
set -euo pipefail
objdump=$1
dll=$2
dump=$("$objdump" -p "$dll")
fail=0

if ! grep -q '^Magic.*010b.*PE32$\|(PE32)' <<<"$dump" && ! grep -q 'file format pei-i386' <<<"$("$objdump" -f "$dll")"; then
  echo "not a PE32 i386 image: $dll"; fail=1
fi
grep -q 'DLL' <<<"$("$objdump" -f "$dll")" || { echo "not flagged as a DLL"; fail=1; }

exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" | sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*//p')
if [ "$exports" != "REALPluginMain" ]; then
  echo "exports should be exactly REALPluginMain, found:"; echo "$exports"; fail=1
fi

allowed='^(KERNEL32|GDI32|USER32|msvcrt|ADVAPI32|ntdll)\.dll$'
imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump")
while read -r name; do
  [ -z "$name" ] && continue
  if ! grep -Eiq "$allowed" <<<"$name"; then echo "imports a non-system DLL: $name"; fail=1; fi
done <<<"$imports"
echo "exports: $exports"
echo "imports: $(tr '\n' ' ' <<<"$imports")"
exit $fail
