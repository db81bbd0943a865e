# shellcheck shell=bash
# Sourced by scripts/release.sh and its test: what the release zip holds,
# one entry a line, "NAME SOURCE".  NAME is the path inside the zip's
# folder; SOURCE a path from the top of the tree (out/release/ holds what
# release.sh makes).  A NAME ending in "/" is a folder that takes every
# file SOURCE names (a pattern, or a folder and all below it).  Text files
# (*.txt) get Windows line ends in the zip (pt_release_copy).
pt_release_files=(
  "PictureTransforms.dll  build/win32/plugin/PictureTransforms.dll"
  "PictureTransforms.dll.debug  build/win32/plugin/PictureTransforms.dll.debug"
  "pthost.exe             build/win32/host/pthost.exe"
  "README.txt             docs/release/README.txt"
  "LICENSE.txt            LICENSE"
  "CHANGELOG.txt          CHANGELOG.md"
  "guide.html             out/release/guide.html"
  "guide/                 docs/guide/*.png"
  "explorer/              docs/explorer"
)

# The files of the zip's folder whose SHA-256 dist/SHA256SUMS holds beside
# the zip's own, by their path in the unpacked folder: the DLL and its
# symbols, so that a symbols file kept apart can be matched to its DLL.
# shellcheck disable=SC2034  # read by the scripts that source this file
pt_release_summed=(PictureTransforms.dll PictureTransforms.dll.debug)

# pt_release_copy NAME SOURCE: prints the zip's file NAME, made from SOURCE:
# a text file (*.txt) with Windows line ends, an explorer page with its link
# to the guide's source pointed at the zip's guide.html, anything else as it
# is.
pt_release_copy() {
  case $1 in
    *.txt) sed 's/\r$//; s/$/\r/' "$2" ;;
    explorer/*.html) sed 's|href="\.\./guide\.md"|href="../guide.html"|g' "$2" ;;
    *) cat "$2" ;;
  esac
}

# pt_release_list: prints "NAME<TAB>SOURCE" for every file of the zip, its
# folders' patterns expanded (run from the top of the tree).
pt_release_list() {
  local line name source file
  for line in "${pt_release_files[@]}"; do
    read -r name source <<<"$line"
    if [[ $name != */ ]]; then
      printf '%s\t%s\n' "$name" "$source"
      continue
    fi
    for source in $source; do
      if [ -d "$source" ]; then
        (cd "$source" && find . -type f | LC_ALL=C sort | sed 's|^\./||') |
          while read -r file; do printf '%s\t%s\n' "$name$file" "$source/$file"; done
      elif [ -e "$source" ]; then
        printf '%s\t%s\n' "$name$(basename "$source")" "$source"
      else
        echo "release: nothing matches $source" >&2
        return 1
      fi
    done
  done
}
