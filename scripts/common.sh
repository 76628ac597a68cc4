# Shared by scripts/run and scripts/test: installs missing Debian packages and builds.

REPO_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${VELTIKA_BUILD_DIR:-$REPO_DIR/build}"

PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-charts-dev libqt6opengl6-dev libgl-dev
  libsodium-dev libsqlite3-dev
  xvfb xauth
  qt6-tools-dev qt6-tools-dev-tools   # Qt Help and the help file compiler
  p7zip-full      # 7za: the backup archive of the answers and the database
  libzip-dev      # workbooks (.xlsx) are zip archives
  libpugixml-dev  # the XML inside the workbooks
  python3-openpyxl  # makes the report templates and checks the written workbooks in tests
  libreoffice-calc  # opens the reports; turns them into PDF in tests
  poppler-utils     # PDF pages to pictures for the documentation
  libxkbcommon-dev       # Qt's CMake package looks for it; without it configure warns
  fonts-wine             # the metric-compatible Tahoma the windows are designed for
  qt6-translations-l10n  # Qt's own Russian texts (context menus, standard buttons)
  xdg-utils              # xdg-open: documents and folders handed to the desktop
  xdotool                # scripts/run: waits for the journal's window on a virtual display
  imagemagick            # scripts/run: the screenshot of that display
  openbox                # the end-to-end tests: a window manager on the virtual display
  x11-utils x11-xserver-utils  # the end-to-end tests: xprop, xwininfo, xmodmap
  xclip                  # the end-to-end tests: what a message box says, copied as a user copies it
  dpkg-dev lintian       # the package test: dpkg-shlibdeps for its dependencies, lintian checks it
  libpq-dev              # the server engine's client library
  postgresql-15 postgresql-client-15  # scripts/test: a throwaway database server; pg_dump/pg_restore for a server database's backup archive
)

# Only for running the program (scripts/run); the tests never need them.
RUN_PACKAGES=(
  libreoffice-writer # opens, edits and prints answer letters and templates
  libreoffice-l10n-ru # LibreOffice's menus and dialogs in Russian, as the journal's users read them
)

# Only for making the Debian package (scripts/package, scripts/package-check).
PACKAGE_PACKAGES=(
  file                # lintian looks at the files with it
  desktop-file-utils  # scripts/package-check validates the menu entries
)

# ensure_packages [more packages...]: PACKAGES and the ones given.
ensure_packages() {
  local missing=()
  for p in "${PACKAGES[@]}" "$@"; do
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
