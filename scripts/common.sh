# Shared by scripts/run and scripts/test: installs missing Debian packages and builds.

REPO_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${VELTIKA_BUILD_DIR:-$REPO_DIR/build}"

PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-charts-dev libqt6opengl6-dev libgl-dev
  libsodium-dev libsqlite3-dev
  xvfb xauth
  p7zip-full      # 7za: the backup archive of the answers and the database
  libzip-dev      # workbooks (.xlsx) are zip archives
  libpugixml-dev  # the XML inside the workbooks
  python3-openpyxl  # makes the report templates and checks the written workbooks in tests
  libreoffice-calc  # opens the reports; turns them into PDF in tests
  poppler-utils     # PDF pages to pictures; tests read printed journals back (pdftotext)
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

# build [extra cmake arguments...]
build() {
  local werror=OFF
  [ "${CI:-}" = "true" ] && werror=ON
  cmake -S "$REPO_DIR" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVELTIKA_WERROR="$werror" "$@"
  cmake --build "$BUILD_DIR" -j"$(nproc)"
}
