# Shared by scripts/run, scripts/test and .ci/run.

# Debian packages the build, the tests and the program need.
VIREKO_PACKAGES=(
  build-essential cmake ninja-build pkg-config python3
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libpng-dev libtinyxml-dev libmad0-dev libspeex-dev libogg-dev libsodium-dev
  libsdl2-dev libx11-dev libfreetype-dev libharfbuzz-dev libfribidi-dev libfontconfig-dev
  fonts-wine fonts-dejavu-core fonts-wqy-microhei
  nginx tinyproxy curl gzip sox lame mpg123 speex imagemagick pngcheck librsvg2-bin python3-nacl
  xvfb x11-apps x11-utils xdotool
  time
  clang libclang-rt-14-dev
)

vireko_root() { cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd; }

# Installs whatever of VIREKO_PACKAGES is missing (apt-get; sudo when not root).
vireko_install_missing() {
  local missing=() pkg
  for pkg in "${VIREKO_PACKAGES[@]}"; do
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
