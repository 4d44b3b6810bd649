# Sourced by the keyring test scripts (with $tests, this folder): starts a
# private, unlocked gnome-keyring for this D-Bus session (run under
# dbus-run-session) and removes it on exit. Sets $work, a scratch folder that
# goes with it.
# Needs gnome-keyring, libsecret-tools (secret-tool) and dbus (dbus-send).
for tool in gnome-keyring-daemon secret-tool dbus-send; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$0: $tool is not installed" >&2; exit 1; }
done
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || { echo "$0: run me under dbus-run-session" >&2; exit 1; }

# Everything the keyring writes stays in one temporary folder, and nothing
# reaches for the user's own keyrings or a file backend.
. "$tests/private-xdg.sh"
daemon=
on_exit='if [ -n "$daemon" ]; then kill "$daemon" 2>/dev/null; wait "$daemon" 2>/dev/null; fi'
unset GNOME_KEYRING_CONTROL SECRET_BACKEND

# The login keyring is created and unlocked with this password.
printf '%s' 'orra-test-keyring' | gnome-keyring-daemon --foreground --unlock --components=secrets >"$work/daemon.log" 2>&1 &
daemon=$!
# Until it answers or ends (its end is the failure): a loaded machine starts
# it slowly, a fast one goes on at once, and the test stage's one limit ends
# a daemon that hangs.
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; do
    if ! kill -0 "$daemon" 2>/dev/null; then
        echo "$0: gnome-keyring-daemon did not start:" >&2
        cat "$work/daemon.log" >&2
        exit 1
    fi
    sleep 0.1
done

# One run of the tests matching $2 for the phase $1; fails unless exactly $3
# tests ran and passed.
run_phase() {
    echo "== $1"
    ORRA_KEYRING_PHASE=$1 "$binary" --gtest_filter="$2" >"$work/out.txt" 2>&1 || { cat "$work/out.txt"; exit 1; }
    cat "$work/out.txt"
    grep -q "PASSED  \] $3 test" "$work/out.txt" || { echo "$0: the tests did not run" >&2; exit 1; }
}
