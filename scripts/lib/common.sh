# Shared by scripts/run, scripts/test and .ci/run.

# Debian packages that building and running the program need (the local search service
# makes its previews with sox and lame and signs its update package with python3-nacl).
VIREKO_RUN_PACKAGES=(
  build-essential cmake ninja-build pkg-config python3
  zlib1g-dev libpng-dev libtinyxml-dev libmad0-dev libspeex-dev libogg-dev libsodium-dev
  libsdl2-dev libx11-dev libfreetype-dev libharfbuzz-dev libfribidi-dev libfontconfig-dev
  fonts-wine fonts-dejavu-core fonts-wqy-microhei
  librsvg2-bin sox lame python3-nacl
)
# What the tests, their peers and the benchmarks need on top.
VIREKO_TEST_PACKAGES=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  nginx tinyproxy curl gzip mpg123 speex imagemagick pngcheck
  xvfb x11-apps x11-utils xdotool xauth libxcb1-dev libwayland-dev
  time
  clang libclang-rt-14-dev
)

vireko_root() { cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd; }

# vireko_install_missing <package...>: installs whichever is missing (apt-get; sudo when not root).
vireko_install_missing() {
  local missing=() pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; return 1; }
    sudo=(sudo)
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# vireko_build <dir> [cmake options...]
vireko_build() {
  local dir=$1
  shift
  cmake -S "$(vireko_root)" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j"$(nproc)"
}
