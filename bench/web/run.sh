#!/usr/bin/env bash
# The browser build beside the native game, in one run: the game step with nothing drawn (web
# over native, headless on both sides), the drawn frame in two software rasterisers (CPU time
# per frame), the page's bundle size (gzip) and the time to its first frame. See README.md here.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
"$here/scripts/build.sh" >/dev/null
"$here/scripts/web.sh" >/dev/null

# The native window needs a display: a virtual one of the phone's size when there is none.
. "$here/scripts/virtual-display.sh"
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null 2>&1; then start_virtual_display 130 160 || true; fi
export SDL_AUDIODRIVER=dummy
node "$here/tests/web/web_test.js" --bench --site "${CONTORT_WEB_BUILD_DIR:-$here/build-web}/site" \
  --native "${CONTORT_BUILD_DIR:-$here/build}/contort" --assets "$here/assets"
