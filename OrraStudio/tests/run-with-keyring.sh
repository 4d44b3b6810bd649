#!/bin/sh
# Runs the Secret Service tests of the state test binary against a private,
# unlocked gnome-keyring. Start it inside its own D-Bus session:
#   dbus-run-session -- sh run-with-keyring.sh path/to/OrraStudioStateTests
set -eu

binary=${1:?usage: run-with-keyring.sh path/to/OrraStudioStateTests}
tests=$(dirname "$0")
. "$tests/test-keyring.sh"

store() { # account, secret bytes on stdin
    secret-tool store --label='Orra Studio test key' service com.vantrel.orrastudio.v6 account "$1"
}

# Stored exactly as given: blanks around it, a tab and non-ASCII letters.
key=$(printf '  sk-t\303\253st-42\t.')
key=${key%.}
printf '%s' "$key" | store ai-api-key
ORRA_KEYRING_EXPECTED_KEY=$key run_phase stored 'SecretServiceKeychain*' 1

# A secret that is not UTF-8 is no key.
printf '\377\376sk' | store ai-api-key
run_phase absent 'SecretServiceKeychain*' 1

# Only the item of this account is the key.
secret-tool clear service com.vantrel.orrastudio.v6 account ai-api-key
printf '%s' 'sk-other' | store other-account
run_phase absent 'SecretServiceKeychain*' 1

# No Secret Service reachable: nothing, at once.
printf '%s' 'sk-unreachable' | store ai-api-key
DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" run_phase absent 'SecretServiceKeychain*' 1
