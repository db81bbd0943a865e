#!/usr/bin/env bash
# The release as a user gets it: dist/SHA256SUMS and the zip copied into an
# empty folder, the checksum checked, the zip unpacked there.  Then:
#  - its files are exactly those of scripts/release_files.sh, in one folder
#    named like the zip, each the same as what it was made from (text files
#    with Windows line ends), and the DLL below 100 KB;
#  - pthost.exe from the zip, under Wine, loads the DLL from that folder:
#    `info` prints the project's version from the version resource and the
#    methods the tests know (tests/support/method_list.h), `demo`
#    calls every method `info` lists once, and README.txt's rotation runs;
#  - the guide, opened in Chromium (headless, --dump-dom of a page that
#    holds it in a frame), shows every picture and leaves no table as text;
#  - every shipped HTML page (the guide, the explorer), as Chromium leaves
#    it after its scripts ran, links to and loads only files inside the
#    unpacked folder that exist, and every fragment names an element of its
#    page, and the text a reader sees names no path of the sources
#    (tests/scripts/shipped_pages.py), nor do the zip's text files;
#  - the guide names every file and folder of the zip's folder;
#  - every line of the guide's command-prompt blocks runs as written in
#    cmd.exe under Wine, in the unpacked folder (with a photo.jpg of the
#    user's own beside it): each succeeds and none prints pthost's usage.
# usage: release_test.sh    (after scripts/release.sh, with a Wine server
#                            started by scripts/wine_env.sh's pt_wine_start)
set -euo pipefail
PT_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$PT_ROOT"
. scripts/release_files.sh
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/win32/CMakeCache.txt)
name=PictureTransforms-$version-win32
user=$PT_ROOT/build/release-test
rm -rf "$user"
mkdir -p "$user"
cp "dist/$name.zip" dist/SHA256SUMS "$user/"
fail=0
problem() { echo "release test: $*"; fail=1; }

echo "== checksums and unpacking"
# The zip's line first, as a user checks it before unpacking; then every
# line, the DLL's and its symbols file's in the unpacked folder too.
summed=$(printf '%s\n' "$name.zip" "${pt_release_summed[@]/#/$name/}")
[ "$(awk '{ print $2 }' "$user/SHA256SUMS")" = "$summed" ] ||
  problem "SHA256SUMS holds $(awk '{ print $2 }' "$user/SHA256SUMS" | tr '\n' ' '), not $summed"
(cd "$user" && grep "  $name.zip\$" SHA256SUMS | sha256sum -c)
(cd "$user" && unzip -q "$name.zip")
(cd "$user" && sha256sum -c SHA256SUMS)
folder=$user/$name

echo "== the symbols file"
# The DLL is stripped and names its symbols file, with that file's CRC-32,
# in .gnu_debuglink; the symbols file turns a method's address into its
# name and source line, as the guide's "Reading a crash address" shows,
# at the DLL's base that the guide names.
dll=$folder/PictureTransforms.dll
symbols=$folder/PictureTransforms.dll.debug
[ -z "$(i686-w64-mingw32-nm "$dll" 2>/dev/null)" ] || problem "PictureTransforms.dll is not stripped"
i686-w64-mingw32-objcopy --dump-section .gnu_debuglink="$user/debuglink" "$dll" "$user/dll-copy"
python3 - "$user/debuglink" "$symbols" <<'PY' || problem "the DLL's .gnu_debuglink does not name its symbols file"
import sys, zlib
link = open(sys.argv[1], "rb").read()
name = link[:link.index(b"\0")]
crc = int.from_bytes(link[-4:], "little")
want = zlib.crc32(open(sys.argv[2], "rb").read())
print(f".gnu_debuglink: {name.decode()}, CRC-32 {crc:08x} (the file's: {want:08x})")
sys.exit(0 if name == b"PictureTransforms.dll.debug" and crc == want else 1)
PY
base=$(i686-w64-mingw32-objdump -p "$dll" | awk '$1 == "ImageBase" { print $2 }')
[ "$(i686-w64-mingw32-objdump -p "$symbols" | awk '$1 == "ImageBase" { print $2 }')" = "$base" ] ||
  problem "the symbols file's ImageBase is not the DLL's, 0x$base"
grep -q "\`ImageBase\` (0x$base:" docs/guide.md || problem "the guide does not name the DLL's base, 0x$base"
address=$(i686-w64-mingw32-nm -C "$symbols" | awk '$3 == "vor_FlipH" { print $1 }')
where=$(i686-w64-mingw32-addr2line -f -e "$symbols" "0x$address")
echo "vor_FlipH at offset 0x$(printf '%x' $((0x$address - 0x$base))): $(tr '\n' ' ' <<<"$where")"
if ! grep -qx vor_FlipH <<<"$where" || ! grep -q 'methods\.cpp:[0-9]' <<<"$where"; then
  problem "the symbols file reads vor_FlipH's address as: $where"
fi

echo "== the files"
expected=$(pt_release_list | cut -f1 | sed "s|^|$name/|" |
  awk -F/ '{ path = $1; print path "/"; for (i = 2; i < NF; i++) { path = path "/" $i; print path "/" } print }' |
  LC_ALL=C sort -u)
actual=$(unzip -Z1 "$user/$name.zip" | LC_ALL=C sort)
if [ "$expected" != "$actual" ]; then
  problem "the zip's entries are not those of scripts/release_files.sh:"
  diff <(echo "$expected") <(echo "$actual") || true
fi
while IFS=$'\t' read -r entry source; do
  file=$folder/$entry
  if [ ! -f "$file" ]; then problem "$entry is missing"; continue; fi
  if [[ $entry == *.txt ]]; then
    grep -q $'\r$' "$file" || problem "$entry has no Windows line ends"
    cmp -s <(tr -d '\r' <"$file") <(tr -d '\r' <"$source") || problem "$entry differs from $source"
  else
    cmp -s "$file" <(pt_release_copy "$entry" "$source") || problem "$entry differs from $source"
  fi
done < <(pt_release_list)
size=$(stat -c %s "$folder/PictureTransforms.dll")
(( size < 100 * 1024 )) || problem "PictureTransforms.dll is $size bytes, not below 100 KB"
echo "PictureTransforms.dll: $size bytes"

echo "== pthost.exe from the zip, under Wine"
info=$(cd "$folder" && wine pthost.exe info PictureTransforms.dll </dev/null 2>&1 | tr -d '\r')
grep -qx "  FileVersion: $version" <<<"$info" || problem "pthost info shows no FileVersion $version"
grep -qx "  ProductVersion: $version" <<<"$info" || problem "pthost info shows no ProductVersion $version"
mapfile -t methods < <(sed -n 's/^    \(vor_[A-Za-z0-9_]*\).*/\1/p' <<<"$info")
# The methods the tests know (tests/support/method_list.h, a row `{"vor_...`
# each), then the global one.
known=$(grep -o '{"vor_[A-Za-z0-9_]*"' tests/support/method_list.h | tr -d '{"'; echo vor_GetImageTransError)
[ "$(printf '%s\n' "${methods[@]}")" = "$known" ] ||
  problem "pthost info lists ${methods[*]}, not the tests' $(echo "$known" | tr '\n' ' ')"
demo=$(cd "$folder" && wine pthost.exe demo PictureTransforms.dll results </dev/null 2>&1 | tr -d '\r') ||
  problem "pthost demo failed"
for method in "${methods[@]}"; do
  [ "$method" = vor_GetImageTransError ] && continue
  # The method's line, then its result's size and the error value 0.
  grep -A1 -E "^$method(\(|$)" <<<"$demo" | grep -Eq -- '-> [0-9]+ x [0-9]+, .*vor_GetImageTransError 0$' ||
    problem "the demo shows no result of $method"
done
grep -q 'vor_GetImageTransError -108 (expected -108)' <<<"$demo" ||
  problem "the demo shows no vor_GetImageTransError"
command=$(sed -n 's/^  pthost \(run PictureTransforms.dll results.*vor_Rotate .*\)$/\1/p' "$folder/README.txt" | tr -d '\r')
[ -n "$command" ] || problem "README.txt shows no rotation to try"
read -r -a words <<<"$command"
rotated=$(cd "$folder" && wine pthost.exe "${words[@]}" </dev/null 2>&1 | tr -d '\r') || true
grep -qx 'vor_Rotate -> picture 146 x 132' <<<"$rotated" || problem "README.txt's rotation gave: $rotated"
echo "pthost: version $version, ${#methods[@]} methods, every one called"

echo "== the guide in Chromium"
cat >"$user/check.html" <<HTML
<!DOCTYPE html>
<html><body><pre id="result">not run</pre>
<iframe id="guide" src="$name/guide.html"></iframe>
<script>
document.getElementById('guide').addEventListener('load', function () {
  var out = [];
  try {
    var doc = this.contentDocument;
    var pictures = doc.querySelectorAll('img');
    out.push('pictures ' + pictures.length);
    pictures.forEach(function (img) {
      if (!img.complete || img.naturalWidth === 0) out.push('MISSING picture ' + img.getAttribute('src'));
    });
    out.push('links ' + doc.querySelectorAll('a[href^="#"]').length);
    out.push('tables ' + doc.querySelectorAll('table th').length + ' headings');
    doc.querySelectorAll('p').forEach(function (p) {
      if (p.textContent.trim().startsWith('|')) out.push('TABLE left as text: ' + p.textContent.slice(0, 40));
    });
  } catch (e) { out.push('ERROR ' + e); }
  document.getElementById('result').textContent = out.join('\n');
});
</script></body></html>
HTML
report=$(chromium --headless --no-sandbox --disable-gpu --allow-file-access-from-files \
  --user-data-dir="$user/chromium" --virtual-time-budget=10000 --dump-dom "file://$user/check.html" \
  2>"$user/chromium.log" | sed -n '/<pre id="result">/,/<\/pre>/p' | sed 's/<[^>]*>//g')
echo "$report"
pictures=$(grep -c '!\[' docs/guide.md)
grep -qx "pictures $pictures" <<<"$report" || problem "the guide shows not all of its $pictures pictures"
grep -Eq '^links [1-9]' <<<"$report" || problem "the guide has no working page"
grep -Eq '^tables [1-9][0-9]* headings' <<<"$report" || problem "the guide has no tables"
if grep -Eq '^(MISSING|TABLE|ERROR)' <<<"$report"; then problem "the guide is not whole"; fi

echo "== every shipped page's links, inside the unpacked folder"
# Each page as Chromium leaves it, opened straight from the folder.
mapfile -t pages < <(cd "$folder" && find . -name '*.html' | sed 's|^\./||' | LC_ALL=C sort)
doms=$user/dom
for page in "${pages[@]}"; do
  mkdir -p "$(dirname "$doms/$page")"
  chromium --headless --no-sandbox --disable-gpu --allow-file-access-from-files \
    --user-data-dir="$user/chromium" --virtual-time-budget=10000 --dump-dom \
    "file://$folder/$page" >"$doms/$page" 2>>"$user/chromium.log" || problem "Chromium could not open $page"
done
[ "${#pages[@]}" -ge 2 ] || problem "the zip has ${#pages[@]} HTML pages, not the guide and the explorer"
python3 tests/scripts/shipped_pages.py links "$folder" "$doms" "${pages[@]}" ||
  problem "a shipped page links to what the zip lacks"
grep -q 'href="explorer/index.html"' "$doms/guide.html" || problem "the guide has no link to the explorer"
# The guide names everything the zip's folder holds.
while read -r top; do
  grep -q -E "<code>$top(</code>|/)" "$doms/guide.html" || problem "the guide does not name the zip's $top"
done < <(pt_release_list | cut -f1 | sed 's|/.*||' | LC_ALL=C sort -u)
# What a reader sees names nothing of the sources: the pages' text and the
# zip's text files.
python3 tests/scripts/shipped_pages.py paths "$doms" "${pages[@]}" ||
  problem "a shipped page names a path of the sources"
for text in "$folder"/*.txt; do
  if grep -n -o -E '\b(docs|scripts|tests|tools|build|dist)/[[:alnum:]_./-]*|[[:alnum:]_./-]+\.md\b' "$text"; then
    problem "$(basename "$text") names a path of the sources"
  fi
done

echo "== the rotation explorer from the zip, in Chromium"
# The page opens from the unpacked folder and runs its module: the code line
# shows the arguments of the sample's first turn instead of its placeholder
# (the page lets the line break after its "(", with a <wbr>).
code=$(sed 's|<wbr>||g' "$doms/explorer/index.html" | grep -o '<pre id="code">[^<]*</pre>' || true)
grep -q 'vor_Rotate([0-9]' <<<"$code" || problem "the explorer page from the zip shows no call: $code"
echo "explorer: $(sed 's/<[^>]*>//g; s/&amp;/\&/g' <<<"$code")"

echo "== the guide's command-prompt lines, as written, in cmd.exe under Wine"
# Each line in a batch file of its own, so that each is judged alone, as a
# reader types it.  The user brings a photo of their own.
convert docs/sample.png "$folder/photo.jpg"
mapfile -t commands < <(python3 tests/scripts/shipped_pages.py commands "$doms" guide.html)
[ "${#commands[@]}" -gt 0 ] || problem "the guide shows no command-prompt line"
for i in "${!commands[@]}"; do
  printf '@%s\r\n' "${commands[$i]}" >"$folder/command$i.bat"
  if ! said=$(cd "$folder" && wine cmd /c "command$i.bat" </dev/null 2>&1 | tr -d '\r'); then
    problem "the guide's line '${commands[$i]}' fails in cmd.exe: $(head -3 <<<"$said")"
  elif grep -q '^usage:' <<<"$said"; then
    problem "the guide's line '${commands[$i]}' prints pthost's usage"
  fi
  rm -f "$folder/command$i.bat"
done
echo "cmd.exe: ${#commands[@]} lines of the guide run"

[ $fail -eq 0 ] && echo "release test: $name.zip as a user gets it: all good"
exit $fail
