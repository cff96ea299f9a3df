#!/usr/bin/env bash
# Frame time of level 1 played by the bot in headless Chromium beside the native headless run of
# the same frames (their ratio), the page's bundle size (gzip) and the time to its first frame.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
"$here/scripts/build.sh" >/dev/null
"$here/scripts/web.sh" >/dev/null
exec node "$here/tests/web/web_test.js" --bench --site "${CONTORT_WEB_BUILD_DIR:-$here/build-web}/site" \
  --native "${CONTORT_BUILD_DIR:-$here/build}/contort" --assets "$here/assets"
