#!/bin/sh
# Runs the bridge's keychain tests against a private, unlocked gnome-keyring,
# then with no Secret Service reachable. Start it inside its own D-Bus session:
#   dbus-run-session -- sh run-bridge-keychain.sh path/to/OrraStudioBridgeTests
set -eu

binary=${1:?usage: run-bridge-keychain.sh path/to/OrraStudioBridgeTests}
tests=$(dirname "$0")/../../tests
. "$tests/test-keyring.sh"

run_phase reachable 'BridgeKeychain*:BridgeAIKeyring*:BridgeSurveyKeyring*' 11

DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" run_phase unreachable 'BridgeKeychain*' 1
