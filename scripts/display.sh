# Sourced by scripts/test: `start_display` gives the run one X display for all
# its test runs. Where $DISPLAY is already set it is used as it is; otherwise
# one Xvfb is started for the whole run and stopped when the script exits.
#
# One server for everything, with -noreset: an X server without it resets
# itself each time its last client leaves, and a test that connects in that
# moment fails with "could not connect to display" (xvfb-run around each
# ctest run did exactly that, now and then). -displayfd lets Xvfb choose a free
# display number itself, so runs side by side never race for one.
start_display() {
  if [ -n "${DISPLAY:-}" ]; then
    return 0
  fi
  if ! command -v Xvfb >/dev/null; then
    echo "test: no display and no Xvfb (scripts/setup installs it); the OpenGL tests cannot run" >&2
    return 1
  fi
  display_dir="$(mktemp -d)"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -noreset -nolisten tcp \
    3>"$display_dir/number" >"$display_dir/log" 2>&1 &
  display_pid=$!
  trap stop_display EXIT
  # Xvfb writes the number once it accepts connections.
  local waited=0
  until [ -s "$display_dir/number" ]; do
    if ! kill -0 "$display_pid" 2>/dev/null || [ $waited -ge 300 ]; then
      echo "test: Xvfb did not start:" >&2
      cat "$display_dir/log" >&2
      return 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  export DISPLAY=":$(head -1 "$display_dir/number")"
  echo "test: Xvfb on display $DISPLAY for the whole run"
}

stop_display() {
  if [ -n "${display_pid:-}" ]; then
    kill "$display_pid" 2>/dev/null || true
    wait "$display_pid" 2>/dev/null || true
    display_pid=""
  fi
  if [ -n "${display_dir:-}" ]; then
    rm -rf "$display_dir"
  fi
}
