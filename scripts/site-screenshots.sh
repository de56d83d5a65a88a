#!/usr/bin/env bash
# Refreshes the user manual's pictures of the fleet site
# (docs/manual/images/site-index.png and site-instrument.png): collects from
# the built-in simulated instrument into a fresh data folder, publishes the
# site, and has headless Chromium take the index and the instrument's page.
# Run it after the site's pages changed, then review and commit the pictures.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
cmake --build "$BUILD_DIR" --target tolvi-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cli="$BUILD_DIR/cli/tolvi-cli"
"$cli" --demo --data-dir "$work/data" collect --site "$work/site" >/dev/null
serial=$(basename "$(ls "$work/site"/*.html | grep -v -e index.html -e collections.html | head -1)" .html)
shoot() {
  chromium --headless --no-sandbox --disable-gpu --user-data-dir="$work/profile" --hide-scrollbars \
    --window-size="$3" --screenshot="docs/manual/images/$2" "file://$work/site/$1" >/dev/null 2>&1
}
shoot index.html site-index.png 1450,400
shoot "$serial.html" site-instrument.png 900,1300
git status --short docs/manual/images
