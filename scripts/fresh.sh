#!/usr/bin/env bash
# Runs COMMAND as root in a fresh Debian 12 root, on a new clone of this
# checkout's current commit, the way a new user's machine would run it:
#   bash scripts/fresh.sh [--rebuild] COMMAND...
#   bash scripts/fresh.sh 'bash scripts/test.sh'
# COMMAND runs through bash -lc in the clone (/root/PictureTransforms).  The
# last line printed is "fresh: exit N after S s", and the exit status is
# COMMAND's.
#
# The root is made once with debootstrap (bookworm, default variant, plus git
# and ca-certificates) from the Debian mirror this machine's apt reads, and
# kept under $PT_FRESH_CACHE (default /var/tmp/pt-fresh); it is never changed
# after it is made.  Each run works on an overlay of it that is thrown away,
# inside a private mount and PID namespace, so that its mounts and processes
# end with it; PT_FRESH_TIMEOUT (seconds, default 3600) bounds it.
# --rebuild makes the cached root again.  A lock lets runs share the root.
#
# Carried into the root, and nothing else of this machine: DNS
# (resolv.conf), apt's sources for every suite this machine's apt lists and
# its Acquire settings, and this machine's trust set-up for the package
# registries (its extra CA certificates, the system bundle, the user's npm
# configuration and the variables that point clients at a bundle).  The
# downloaded .deb files are kept in $PT_FRESH_CACHE/debs for later runs: the
# same files the mirror gives; what is installed is what a fresh machine
# installs.
set -euo pipefail

cache=${PT_FRESH_CACHE:-/var/tmp/pt-fresh}
limit=${PT_FRESH_TIMEOUT:-3600}
root=$cache/bookworm
suite=bookworm
PT_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Variables that point clients at a CA bundle, passed on when this machine
# sets them to a file or folder that exists.
trust_vars=(SSL_CERT_FILE SSL_CERT_DIR NODE_EXTRA_CA_CERTS REQUESTS_CA_BUNDLE CURL_CA_BUNDLE
  GIT_SSL_CAINFO)

usage() {
  echo "usage: bash scripts/fresh.sh [--rebuild] COMMAND..." >&2
  exit 2
}

# The namespace's own half: mounts the overlay and the kernel's file
# systems, carries in what a new machine of this kind has, clones the commit
# and runs the command.  Everything it mounts ends with the namespace.
inside() {
  local run=$1 commit=$2; shift 2
  local m=$run/merged
  mount -t overlay overlay -o "lowerdir=$root,upperdir=$run/upper,workdir=$run/work" "$m"
  mount --rbind /dev "$m/dev"
  mount -t proc proc "$m/proc"
  mount -t sysfs sysfs "$m/sys"
  mount -t tmpfs tmpfs "$m/dev/shm"
  mkdir -p "$cache/debs/partial"
  mount --bind "$cache/debs" "$m/var/cache/apt/archives"

  cp -L /etc/resolv.conf "$m/etc/resolv.conf"
  rm -f "$m/etc/apt/sources.list"
  apt_sources >"$m/etc/apt/sources.list.d/debian.sources"
  local f
  for f in /etc/apt/apt.conf.d/*; do
    # apt's access settings only (Acquire::...), none of the image's others.
    if grep -q '^[[:space:]]*Acquire' "$f" 2>/dev/null; then cp "$f" "$m/etc/apt/apt.conf.d/"; fi
  done
  if [ -d /usr/local/share/ca-certificates ]; then
    cp -r /usr/local/share/ca-certificates/. "$m/usr/local/share/ca-certificates/"
  fi
  cp -L /etc/ssl/certs/ca-certificates.crt "$m/etc/ssl/certs/ca-certificates.crt"
  if [ -f "$HOME/.npmrc" ]; then cp "$HOME/.npmrc" "$m/root/.npmrc"; fi

  local envs=(HOME=/root LANG=C.UTF-8 PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)
  local v
  for v in "${trust_vars[@]}"; do
    if [ -n "${!v:-}" ] && [ -e "$m${!v}" ]; then envs+=("$v=${!v}"); fi
  done

  git clone -q --no-hardlinks "$PT_ROOT" "$m/root/PictureTransforms"
  git -C "$m/root/PictureTransforms" checkout -q --detach "$commit"
  # The command is the inner shell's "$1", expanded there, not here.
  # shellcheck disable=SC2016
  chroot "$m" /usr/bin/env -i "${envs[@]}" bash -lc 'cd /root/PictureTransforms && eval "$1"' \
    fresh "$*"
}

# deb822 sources for every suite this machine's apt reads, from its own
# mirrors, signed by Debian's archive keyring.
apt_sources() {
  # $(REPO_URI) and $(RELEASE) are apt's own fields, not the shell's.
  # shellcheck disable=SC2016
  apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Identifier: Packages' | sort -u |
    while read -r uri release; do
      case $release in
        "$suite" | "$suite"-*) ;;
        *) continue ;;
      esac
      printf 'Types: deb\nURIs: %s\nSuites: %s\nComponents: main\n' "$uri" "$release"
      printf 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n\n'
    done
}

# The Debian mirror that serves the base suite to this machine's apt.
debian_mirror() {
  # $(REPO_URI) and $(RELEASE) are apt's own fields, not the shell's.
  # shellcheck disable=SC2016
  apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Identifier: Packages' |
    awk -v s="$suite" '$2 == s { print $1; exit }'
}

# Makes the cached root, under the exclusive lock, into a new folder that
# takes the cached one's place only when debootstrap succeeded.
make_root() {
  local mirror
  mirror=$(debian_mirror)
  if [ -z "$mirror" ]; then
    echo "fresh: this machine's apt lists no $suite mirror" >&2
    return 1
  fi
  if ! command -v debootstrap >/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q \
      --no-install-recommends debootstrap >/dev/null
  fi
  echo "fresh: making the $suite root from $mirror in $root"
  rm -rf "$root.new"
  debootstrap --include=git,ca-certificates "$suite" "$root.new" "$mirror" >"$cache/debootstrap.log" 2>&1 || {
    tail -n 20 "$cache/debootstrap.log" >&2
    echo "fresh: debootstrap failed (log: $cache/debootstrap.log)" >&2
    return 1
  }
  rm -rf "$root"
  mv "$root.new" "$root"
}

run=
main() {
  local rebuild=0
  if [ "${1:-}" = --rebuild ]; then rebuild=1; shift; fi
  [ $# -gt 0 ] || usage
  if [ "$(id -u)" -ne 0 ]; then exec sudo -- bash "${BASH_SOURCE[0]}" "$@"; fi

  local commit
  commit=$(git -C "$PT_ROOT" rev-parse HEAD)
  mkdir -p "$cache"
  exec 9>"$cache/lock"
  if [ "$rebuild" = 1 ] || [ ! -d "$root" ]; then
    flock -x 9
    if [ "$rebuild" = 1 ] || [ ! -d "$root" ]; then make_root; fi
  fi
  flock -s 9

  local start status=0
  run=$(mktemp -d "$cache/run.XXXXXX")
  # The overlay's upper layer holds root-owned build trees; it goes on any exit.
  trap 'if [ -n "$run" ]; then rm -rf "$run"; fi' EXIT
  mkdir "$run/upper" "$run/work" "$run/merged"
  echo "fresh: $* in a fresh $suite root at $commit"
  start=$(date +%s)
  timeout --kill-after=30 "$limit" \
    unshare --mount --pid --fork --propagation private --kill-child \
    bash "${BASH_SOURCE[0]}" --inside "$run" "$commit" "$@" </dev/null || status=$?
  echo "fresh: exit $status after $(($(date +%s) - start)) s"
  return "$status"
}

if [ "${1:-}" = --inside ]; then
  shift
  inside "$@"
else
  main "$@"
fi
