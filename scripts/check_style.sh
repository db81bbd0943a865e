#!/usr/bin/env bash
# Checks the repository's files as the test command does, before it builds
# anything: every C++ file (*.cpp, *.h) formatted as .clang-format says
# (clang-format-14, Debian 12's), and every shell script (*.sh, and any
# file whose first line names sh or bash) clean under shellcheck.  The files
# are git's: those committed and those new and not ignored.  Names each file
# that fails, and exits 1 when there is any.
#   bash scripts/check_style.sh
set -euo pipefail
PT_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$PT_ROOT"
for tool in clang-format-14 shellcheck; do
  if ! command -v "$tool" >/dev/null; then
    echo "style: $tool is not installed (bash scripts/setup.sh installs it)" >&2
    exit 1
  fi
done

cpp=()
shell=()
while IFS= read -r -d '' file; do
  [ -f "$file" ] || continue  # deleted from the working tree
  case $file in
    *.cpp | *.h) cpp+=("$file") ;;
    *.sh) shell+=("$file") ;;
    *) if head -n 1 "$file" | grep -qE '^#!.*[/ ](ba)?sh( |$)'; then shell+=("$file"); fi ;;
  esac
done < <(git ls-files -z --cached --others --exclude-standard)

status=0
unformatted=()
for file in "${cpp[@]}"; do
  clang-format-14 --dry-run --Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done
if [ "${#unformatted[@]}" -gt 0 ]; then
  printf 'style: not formatted as .clang-format says: %s\n' "${unformatted[@]}" >&2
  echo "style: clang-format-14 -i FILE... formats them" >&2
  status=1
fi

# -x follows the files a script sources (paths from the top of the tree).
findings=()
for file in "${shell[@]}"; do
  shellcheck -x -f gcc "$file" >&2 || findings+=("$file")
done
if [ "${#findings[@]}" -gt 0 ]; then
  printf 'style: shellcheck findings in %s\n' "${findings[@]}" >&2
  status=1
fi

if [ $status -eq 0 ]; then
  echo "style: ${#cpp[@]} C++ files formatted, ${#shell[@]} shell scripts clean under shellcheck"
fi
exit $status
