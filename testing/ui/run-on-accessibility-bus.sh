#!/bin/sh
# Runs a test binary where a screen reader's user runs the application: an X
# server of its own (Xvfb; Qt's AT-SPI bridge comes with the xcb platform, the
# offscreen platform has none), a D-Bus session of its own with at-spi2-core's
# accessibility bus and registry, and the screen reader switched on, as Orca
# switches it on. Nothing is shared with other runs: Xvfb picks a free display
# and listens on no TCP port, the buses are sockets in a private folder.
#   sh run-on-accessibility-bus.sh path/to/tests [gtest options]
set -eu

launcher=/usr/libexec/at-spi-bus-launcher

if [ "${1:-}" = --inside-session ]; then
    shift
    "$launcher" --launch-immediately &
    launched=$!
    gdbus wait --session org.a11y.Bus
    gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
        --method org.freedesktop.DBus.Properties.Set org.a11y.Status ScreenReaderEnabled '<true>' >/dev/null
    status=0
    "$@" || status=$?
    kill "$launched" 2>/dev/null || true
    wait "$launched" 2>/dev/null || true
    exit "$status"
fi

binary=${1:?usage: run-on-accessibility-bus.sh TESTS [gtest options]}
shift
for tool in Xvfb dbus-run-session gdbus "$launcher" /usr/libexec/at-spi2-registryd /usr/bin/python3; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$0: $tool is not installed (scripts/install-deps installs it)" >&2; exit 1; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "$0: python3-pyatspi is not installed (scripts/install-deps installs it)" >&2; exit 1; }

work=$(mktemp -d)
server=
cleanup() {
    status=$?
    set +e
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" XDG_CONFIG_HOME="$work/config" \
       XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data" GSETTINGS_BACKEND=memory
mkdir -m 700 -p "$XDG_RUNTIME_DIR" "$HOME"
unset WAYLAND_DISPLAY AT_SPI_BUS_ADDRESS

# Xvfb writes the display it took to the pipe once it accepts clients.
mkfifo "$work/display"
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 2560x1600x24 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
read -r display <"$work/display" || true
if [ -z "${display:-}" ]; then
    echo "$0: Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$display"

dbus-run-session -- sh "$0" --inside-session "$binary" "$@"
