# Shared by scripts/run and scripts/test: installs missing Debian packages and builds.

REPO_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${VELTIKA_BUILD_DIR:-$REPO_DIR/build}"

PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-charts-dev libqt6opengl6-dev libgl-dev
  libsodium-dev libsqlite3-dev
  xvfb xauth
  libxkbcommon-dev       # Qt's CMake package looks for it; without it configure warns
  fonts-wine             # the metric-compatible Tahoma the windows are designed for
  qt6-translations-l10n  # Qt's own Russian texts (context menus, standard buttons)
  xdg-utils              # xdg-open: documents and folders handed to the desktop
  xdotool                # scripts/run: waits for the journal's window on a virtual display
  imagemagick            # scripts/run: the screenshot of that display
)

ensure_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

configure() {
  local werror=OFF
  [ "${CI:-}" = "true" ] && werror=ON
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S "$REPO_DIR" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVELTIKA_WERROR="$werror" "${launcher[@]}" "$@"
}

# build [extra cmake arguments...]: everything (programs, tests, benchmarks)
build() {
  configure "$@"
  cmake --build "$BUILD_DIR" -j"$(nproc)"
}

# build_targets target...: only the named targets
build_targets() {
  configure
  cmake --build "$BUILD_DIR" -j"$(nproc)" --target "$@"
}
