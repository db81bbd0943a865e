#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks for building and testing
# PictureTransforms: the native and mingw-w64 compilers, Wine (32-bit),
# CMake, GoogleTest's sources, Google Benchmark, libpng (the guide's test
# reads its sample picture), OpenCV (benchmark peer),
# clang's sanitizer/fuzzer runtime, ImageMagick (demo overview picture,
# test pictures), Pillow and djpeg (test pictures and their known pixels),
# gnuplot and GNU time (performance chart and peak memory), and for the
# rotation explorer clang's wasm32 target libraries, LLVM's binutils and
# lld, Chromium and Node;
# for the release: Xvfb (the low-colour screen tests), pandoc (the HTML
# guide), zip, unzip and strip-nondeterminism (the zip);
# Python 3 (the benchmark report and the layout check); clang-format 14
# and shellcheck (the test command checks every C++ file's formatting and
# every shell script).
# Packages already present are skipped; nothing is downloaded but Debian's
# own packages.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  g++-mingw-w64-i686 binutils-mingw-w64-i686
  wine wine32:i386
  googletest libgtest-dev libbenchmark-dev libpng-dev
  clang libclang-rt-14-dev
  imagemagick fonts-dejavu-core python3-pil libjpeg-turbo-progs
  libopencv-dev
  gnuplot-nox time
  python3
  clang-format-14 shellcheck
  # the rotation explorer: the pixel core as WebAssembly, its page in Chromium
  llvm-14 lld-14 wasi-libc libc++-14-dev-wasm32 libc++abi-14-dev-wasm32 libclang-rt-14-dev-wasm32
  chromium
  # the release: low-colour screens, the HTML guide, the zip
  xvfb xauth pandoc zip unzip strip-nondeterminism
)
# Node and npm come with this kind of machine; Debian's when they do not.
if ! command -v node >/dev/null; then packages+=(nodejs); fi
if ! command -v npm >/dev/null; then packages+=(npm); fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
fi

missing=()
for p in "${packages[@]}"; do
  # dpkg-query prints "install ok installed" for a package that is present.
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  echo "setup: everything is installed"
  exit 0
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 update -q
"${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"
