# Sourced by the test scripts: a private home and XDG folders inside one
# temporary folder, $work, removed on exit (after the caller's $on_exit
# command). Nothing reaches for an X11 or Wayland display.
work=$(mktemp -d)
on_exit=:
cleanup() {
    status=$?
    set +e
    eval "$on_exit"
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" XDG_DATA_HOME="$work/data" \
       XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
mkdir -m 700 -p "$XDG_RUNTIME_DIR" "$HOME"
unset DISPLAY WAYLAND_DISPLAY
