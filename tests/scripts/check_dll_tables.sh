#!/usr/bin/env bash
# Checks the plug-in DLL's export and import tables:
#  - it is a PE32 (i386) DLL;
#  - it exports exactly one name, REALPluginMain, undecorated;
#  - it imports only DLLs that Windows itself ships (no libgcc, libstdc++
#    or winpthread DLL);
#  - it is the stripped DLL that ships: below 100 KB, no debug sections and
#    no symbol table, and a .gnu_debuglink naming the debug file beside
#    it, which holds the debug information.
# usage: check_dll_tables.sh <objdump> <plugin.dll>
set -euo pipefail
objdump=$1
dll=$2
dump=$("$objdump" -p "$dll")
fail=0

grep -q 'file format pei-i386' <<<"$("$objdump" -f "$dll")" || { echo "not an i386 PE image"; fail=1; }
grep -Eq '^Magic[[:space:]]+010b' <<<"$dump" || { echo "not PE32"; fail=1; }
# Characteristics bit 0x2000: IMAGE_FILE_DLL.
chars=$(sed -n 's/^Characteristics[[:space:]]*0x//p' <<<"$dump")
(( (16#${chars:-0} & 0x2000) != 0 )) || { echo "not flagged as a DLL"; fail=1; }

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
size=$(stat -c %s "$dll")
(( size < 100 * 1024 )) || { echo "$size bytes: not below 100 KB"; fail=1; }
sections=$("$objdump" -h "$dll")
if grep -q ' \.debug_' <<<"$sections"; then echo "holds debug sections"; fail=1; fi
grep -q '^no symbols' <<<"$("$objdump" -t "$dll")" || { echo "holds a symbol table"; fail=1; }
debug_name=$(basename "$dll").debug
link=$({ "$objdump" -s -j .gnu_debuglink "$dll" 2>/dev/null || true; } |
       sed -n 's/^ [0-9a-f]* \(.\{35\}\) *//p' | tr -d '\n')
[[ $link == "$debug_name"* ]] || { echo "no .gnu_debuglink naming $debug_name (found: $link)"; fail=1; }
grep -q ' \.debug_info' <<<"$("$objdump" -h "$(dirname "$dll")/$debug_name" 2>/dev/null)" ||
  { echo "$debug_name beside it holds no .debug_info"; fail=1; }
echo "size: $size bytes; debug link: $debug_name"
echo "exports: $exports"
echo "imports: $(tr '\n' ' ' <<<"$imports")"
exit $fail
