#!/bin/sh
# Runs the desktop integration tests in a D-Bus session of their own, with a
# private home and XDG folders in which the built program is registered as
# `make run` registers it (for the browser-hosted workspace on the test page).
# The session's bus starts the program for the cold-start test, so
# everything it needs is exported before the bus starts.
#   sh run-desktop-tests.sh path/to/OrraStudioDesktopTests path/to/orra-studio [gtest options]
set -eu

binary=${1:?usage: run-desktop-tests.sh TESTS ORRA-STUDIO}
program=${2:?usage: run-desktop-tests.sh TESTS ORRA-STUDIO}
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
binary=$(absolute "$binary")
program=$(absolute "$program")
tests=$(cd "$(dirname "$0")/.." && pwd)
for tool in dbus-run-session gapplication gdbus gio desktop-file-validate update-mime-database php; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$0: $tool is not installed" >&2; exit 1; }
done

. "$tests/private-xdg.sh"
# Qt's test mode reads shared data from XDG_DATA_DIRS only: the private data
# folder goes first there too.
export XDG_DATA_DIRS="$XDG_DATA_HOME:/usr/local/share:/usr/share"
export VANTREL_V4_ROOT="$tests/web/data/webroot" ORRA_TEST_PAGE_LOG="$work/pages.log"
# The launcher, and the application register-desktop finds beside it.
export ORRA_TEST_STUDIO="$program" ORRA_TEST_APPLICATION="$(dirname "$program")/orra-studio-app"

bash "$tests/../../scripts/register-desktop" "$program" >/dev/null

shift 2
dbus-run-session -- "$binary" "$@"
