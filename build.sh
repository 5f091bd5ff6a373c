#!/usr/bin/env bash
# Set-up, build and run for a Debian 12 machine (as root, or with sudo for the package step).
#   ./build.sh test          install what is missing, build, run the whole test suite
#   ./build.sh run [FILE]    install what is missing, build, start Tarnwick (optionally opening FILE)
#   ./build.sh run-quillmere [FILE]   the same for Quillmere, the BASIC editor
#   ./build.sh build         install and build only
set -euo pipefail
cd "$(dirname "$0")"

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  zlib1g-dev libarchive-dev libgif-dev libisal-dev
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev
  clang libclang-rt-14-dev
  xvfb xauth
  fuse-emulator-utils libspectrum-dev zmakebas pasmo libdsk-utils cpmtools
  libz80ex-dev opense-basic
  xdg-utils file
  bison poppler-utils libxcb1-dev libxcb-ewmh-dev libxcb-res0-dev
)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

build_dir=${BUILD_DIR:-build}
jobs=$(nproc)

configure_and_build() {
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}"
  cmake --build "$build_dir" -j "$jobs"
}

cmd=${1:-test}
case "$cmd" in
  build)
    install_missing
    configure_and_build
    ;;
  test)
    install_missing
    configure_and_build
    export QT_QPA_PLATFORM=offscreen
    # The bounded fuzz runs first, so that CTest's summary closes the output.
    extra=0
    if [ -x tests/run-extra.sh ]; then tests/run-extra.sh "$build_dir" || extra=$?; fi
    status=0
    ctest --test-dir "$build_dir" -j "$jobs" --output-on-failure --timeout 600 || status=$?
    [ "$extra" -ne 0 ] && echo "The fuzz runs found a fault (see above)."
    [ "$status" -eq 0 ] && [ "$extra" -eq 0 ]
    ;;
  run)
    install_missing
    configure_and_build
    shift
    exec "$build_dir/tarnwick/tarnwick" "$@"
    ;;
  run-quillmere)
    install_missing
    configure_and_build
    shift
    exec "$build_dir/quillmere/quillmere" "$@"
    ;;
  *)
    echo "usage: $0 test | run [FILE] | run-quillmere [FILE] | build" >&2
    exit 2
    ;;
esac
