#!/bin/sh
# Runs the Secret Service tests of the state test binary against a private,
# unlocked gnome-keyring. Start it inside its own D-Bus session:
#   dbus-run-session -- sh run-with-keyring.sh path/to/OrraStudioStateTests
# Needs gnome-keyring, libsecret-tools (secret-tool) and dbus (dbus-send).
set -eu

binary=${1:?usage: run-with-keyring.sh path/to/OrraStudioStateTests}
for tool in gnome-keyring-daemon secret-tool dbus-send; do
    command -v "$tool" >/dev/null 2>&1 || { echo "run-with-keyring.sh: $tool is not installed" >&2; exit 1; }
done
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || { echo "run-with-keyring.sh: run me under dbus-run-session" >&2; exit 1; }

# Everything the keyring writes stays in one temporary folder, and nothing
# reaches for an X11 display or the user's own keyrings.
work=$(mktemp -d)
daemon=
cleanup() {
    status=$?
    set +e
    if [ -n "$daemon" ]; then
        kill "$daemon" 2>/dev/null
        wait "$daemon" 2>/dev/null
    fi
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" XDG_DATA_HOME="$work/data" \
       XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
mkdir -m 700 -p "$XDG_RUNTIME_DIR" "$HOME"
unset DISPLAY WAYLAND_DISPLAY GNOME_KEYRING_CONTROL

# The login keyring is created and unlocked with this password.
printf '%s' 'orra-test-keyring' | gnome-keyring-daemon --foreground --unlock --components=secrets >"$work/daemon.log" 2>&1 &
daemon=$!
tries=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$daemon" 2>/dev/null; then
        echo "run-with-keyring.sh: gnome-keyring-daemon did not start:" >&2
        cat "$work/daemon.log" >&2
        exit 1
    fi
    sleep 0.1
done

store() { # account, secret bytes on stdin
    secret-tool store --label='Orra Studio test key' service com.vantrel.orrastudio.v6 account "$1"
}

# One run of the tests for a phase; fails unless exactly one test ran and passed.
run_phase() {
    echo "== $1"
    ORRA_KEYRING_PHASE=$1 "$binary" --gtest_filter='SecretServiceKeychain*' >"$work/out.txt" 2>&1 || { cat "$work/out.txt"; exit 1; }
    cat "$work/out.txt"
    grep -q 'PASSED  \] 1 test' "$work/out.txt" || { echo "run-with-keyring.sh: the test did not run" >&2; exit 1; }
}

# Stored exactly as given: blanks around it, a tab and non-ASCII letters.
key=$(printf '  sk-t\303\253st-42\t.')
key=${key%.}
printf '%s' "$key" | store ai-api-key
ORRA_KEYRING_EXPECTED_KEY=$key run_phase stored

# A secret that is not UTF-8 is no key.
printf '\377\376sk' | store ai-api-key
run_phase absent

# Only the item of this account is the key.
secret-tool clear service com.vantrel.orrastudio.v6 account ai-api-key
printf '%s' 'sk-other' | store other-account
run_phase absent

# No Secret Service reachable: nothing, at once.
printf '%s' 'sk-unreachable' | store ai-api-key
DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" run_phase absent
