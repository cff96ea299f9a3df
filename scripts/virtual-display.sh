# Sourced by the scripts that need a display: start_virtual_display FIRST LAST starts Xvfb at the
# phone's size (720x1280) on the first free display number in FIRST..LAST, exports DISPLAY, and
# stops it when the script exits. Returns 1 when no number is free.
xvfb_pid=""
stop_virtual_display() { if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi; }
start_virtual_display() {
  trap stop_virtual_display EXIT
  local n
  for n in $(seq "$1" "$2"); do
    if [ ! -e "/tmp/.X$n-lock" ]; then
      Xvfb ":$n" -screen 0 720x1280x24 -nolisten tcp >/dev/null 2>&1 &
      xvfb_pid=$!
      export DISPLAY=":$n"
      for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
      return 0
    fi
  done
  return 1
}
