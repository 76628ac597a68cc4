#!/usr/bin/env bash
# The package as built from this build tree: made by cpack into a temporary folder, its
# files and dependencies checked, and lintian finding no errors (when it is installed).
# Usage: check_package.sh BUILD_DIR VERSION
set -euo pipefail
build="$1"
version="$2"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack --config CPackConfig.cmake -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log"; exit 1; }
deb="$(ls "$out"/veltika_"$version"_*.deb)"
failures=0
check() { if ! "$@"; then echo "FAIL: $*"; failures=$((failures + 1)); fi; }
files="$(dpkg-deb -c "$deb" | awk '{print $6 ($7 ? " " $7 " " $8 : "")}')"
for path in ./usr/lib/veltika/Inquiry ./usr/lib/veltika/Updater ./usr/lib/veltika/veltika ./usr/lib/veltika/Inquiry.qch \
            ./usr/lib/veltika/movedb "./usr/bin/veltika-movedb -> ../lib/veltika/movedb" \
            ./usr/share/man/man1/veltika-movedb.1.gz \
            ./usr/share/veltika/schema/sqlite.sql ./usr/share/veltika/schema/postgresql.sql \
            ./usr/share/veltika/templates/report.xlsx \
            ./usr/share/veltika/templates/report_s.xlsx ./usr/share/veltika/templates/report_y.xlsx \
            "./usr/bin/veltika -> ../lib/veltika/veltika" "./usr/bin/veltika-updater -> ../lib/veltika/veltika" \
            ./usr/share/applications/veltika.desktop ./usr/share/applications/veltika-updater.desktop \
            ./usr/share/icons/hicolor/scalable/apps/veltika.svg ./usr/share/icons/hicolor/48x48/apps/veltika.png \
            ./usr/share/doc/veltika/copyright; do
  check grep -qxF "$path" <<<"$files"
done
# Nothing outside /usr: no configuration and no program folder belong to the package.
check bash -c '! grep -v "^\./usr/" <<<"$1" | grep -v "^\./ *$"' _ "$files"
# No maintainer scripts: installing, upgrading and removing never touch a program folder.
check bash -c '! dpkg-deb --ctrl-tarfile "$1" | tar -t | grep -E "(pre|post)(inst|rm)$"' _ "$deb"
depends="$(dpkg-deb -f "$deb" Depends)"
for p in libqt6widgets6 libqt6help6 libqt6sql6-sqlite qt6-translations-l10n libsodium23 libzip4 libpugixml1v5 \
         p7zip-full fonts-wine; do
  check grep -qE "(^|, )$p( |,|$)" <<<"$depends"
done
check grep -qx "libreoffice-writer, libreoffice-calc, libreoffice-l10n-ru" <<<"$(dpkg-deb -f "$deb" Recommends)"
if command -v lintian >/dev/null; then
  check lintian --fail-on error "$deb"
else
  echo "lintian is not installed: not run"
fi
[ "$failures" -eq 0 ] && echo "The package $(basename "$deb") is complete."
exit "$failures"
