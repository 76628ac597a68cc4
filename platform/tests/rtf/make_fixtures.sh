#!/bin/sh
# Converts the LibreOffice Writer sources (*.fodt) of the RTF fixtures into the RTF files the
# tests and the demo templates use, then refills the expected results with rtffill.
# Needs LibreOffice (soffice) and a built rtffill; the tests themselves need neither.
#   platform/tests/rtf/make_fixtures.sh [build directory]
set -e
HERE="$(cd "$(dirname "$0")" && pwd)"
BUILD="${1:-$HERE/../../../build}"
RTFFILL="$BUILD/tools/rtffill/rtffill"
PROFILE="$(mktemp -d)"
trap 'rm -rf "$PROFILE"' EXIT
cd "$HERE"
soffice -env:UserInstallation=file://"$PROFILE" --headless --convert-to rtf --outdir "$HERE" ./*.fodt
mkdir -p expected
for rtf in old_letter.rtf lo_*.rtf; do
  "$RTFFILL" "$rtf" "expected/$rtf" < letter_variables.txt
done
