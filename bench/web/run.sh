#!/usr/bin/env bash
# The browser build beside the native game, in one run: the game step with nothing drawn (web
# over native, headless on both sides), the drawn frame in two software rasterisers (CPU time
# per frame), the page's bundle size (gzip) and the time to its first frame. See README.md here.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
"$here/scripts/build.sh" >/dev/null
"$here/scripts/web.sh" >/dev/null

# The native window needs a display: a virtual one of the phone's size when there is none.
xvfb_pid=""
cleanup() { if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null 2>&1; then
  for n in $(seq 130 160); do
    if [ ! -e "/tmp/.X$n-lock" ]; then
      Xvfb ":$n" -screen 0 720x1280x24 -nolisten tcp >/dev/null 2>&1 &
      xvfb_pid=$!
      export DISPLAY=":$n"
      for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
      break
    fi
  done
fi
export SDL_AUDIODRIVER=dummy
node "$here/tests/web/web_test.js" --bench --site "${CONTORT_WEB_BUILD_DIR:-$here/build-web}/site" \
  --native "${CONTORT_BUILD_DIR:-$here/build}/contort" --assets "$here/assets"
