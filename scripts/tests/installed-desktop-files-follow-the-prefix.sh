#!/usr/bin/env bash
# The desktop entry and the D-Bus service file an install writes run the
# programs of that install, wherever it goes.
#
#   installed-desktop-files-follow-the-prefix.sh BUILD_DIR
#
# Installs the build (cmake --install) into two prefixes it was not configured
# with, one holding a space, a "%" and a "$", and once more staged under
# DESTDIR. In each, the entry's and the service's Exec lines, read back as a
# desktop environment and the bus read them, name the programs of that
# prefix (never the staging folder), and the program each names starts: asked
# for an action that does not exist, it answers with its own sentence and
# exit status 2.
set -uo pipefail

build="$(cd "$1" && pwd -P)"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
work="$(cd "$work" && pwd -P)"
id=com.vantrel.OrraStudio

# The words of an Exec value, unquoted as freedesktop.org's desktop entry format
# says: the entry's own escapes first (\\ is \), then the quoting of the
# command line (\" \` \$ \\ inside double quotes), then %% as %; field codes
# (%F) are left out.
exec_words() { # value, "entry" or "service"
  /usr/bin/python3 - "$1" "$2" <<'EOF'
import sys
value, kind = sys.argv[1], sys.argv[2]
if kind == "entry":
    value = value.replace("\\\\", "\\")
# Words apart at spaces; inside double quotes \" \` \$ \\ stand for the character.
words, word, quoted, started, at = [], "", False, False, 0
while at < len(value):
    c = value[at]
    if quoted and c == "\\" and at + 1 < len(value) and value[at + 1] in "\"`$\\":
        word += value[at + 1]
        at += 1
    elif c == '"':
        quoted, started = not quoted, True
    elif c == " " and not quoted:
        if started or word:
            words.append(word)
        word, started = "", False
    else:
        word += c
    at += 1
if started or word:
    words.append(word)
if kind == "entry":
    words = [w.replace("%%", "%") for w in words if not (len(w) == 2 and w[0] == "%" and w[1] != "%")]
print("\0".join(words), end="")
EOF
}

exec_of() { # file, group
  awk -v group="$2" '/^\[/ { in_group = ($0 == "[" group "]") } in_group && /^Exec=/ { sub(/^Exec=/, ""); print; exit }' "$1"
}

check_install() { # label, place of the files, prefix the programs run from
  local label=$1 root=$2 prefix=$3
  local entry="$root/share/applications/$id.desktop" service="$root/share/dbus-1/services/$id.service"
  [ -f "$entry" ] || { fail "$label: no desktop entry at $entry"; return; }
  [ -f "$service" ] || { fail "$label: no D-Bus service file at $service"; return; }
  if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$entry" >"$work/validate.out" 2>&1 || fail "$label: the entry is not valid: $(cat "$work/validate.out")"
  fi
  local kind file group expected words program
  for kind in entry service; do
    if [ "$kind" = entry ]; then
      file=$entry group="Desktop Entry" expected="$prefix/bin/orra-studio"
    else
      file=$service group="D-BUS Service" expected="$prefix/bin/orra-studio-app"
    fi
    mapfile -d '' words < <(exec_words "$(exec_of "$file" "$group")" "$kind")
    program=${words[0]:-}
    [ "$program" = "$expected" ] || { fail "$label: the $kind runs \"$program\", not \"$expected\""; continue; }
    # The program it names is the installed one: run from where it is installed.
    local ran="$root/bin/$(basename "$program")"
    [ -x "$ran" ] || { fail "$label: the $kind's program is not installed at $ran"; continue; }
    local said status
    said=$(env -i PATH=/usr/bin:/bin HOME="$work/home" QT_QPA_PLATFORM=offscreen DBUS_SESSION_BUS_ADDRESS=disabled: \
      "$ran" "${words[@]:1}" --action no-such-action 2>&1 >/dev/null)
    status=$?
    [ "$status" -eq 2 ] || fail "$label: the $kind's program ended with $status: $said"
    case "$said" in
      *'orra-studio: unknown action "no-such-action"'*) ;;
      *) fail "$label: the $kind's program said: $said" ;;
    esac
  done
  # Each action of the entry runs the same launcher.
  local action
  for action in open-joint-displays open-report-builder open-overview new-project import-data; do
    mapfile -d '' words < <(exec_words "$(exec_of "$entry" "Desktop Action $action")" entry)
    [ "${words[0]:-}" = "$prefix/bin/orra-studio" ] && [ "${words[*]:1}" = "--action $action" ] ||
      fail "$label: the action $action runs: ${words[*]}"
  done
}

mkdir -p "$work/home"
for prefix in "$work/first prefix" "$work/second 100% \$HOME"; do
  cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || {
    cat "$work/install.log"
    exit 1
  }
  check_install "$prefix" "$prefix" "$prefix"
done

# Staged for a package: the files go under DESTDIR, and name the prefix.
DESTDIR="$work/stage" cmake --install "$build" --prefix /opt/orra-studio >"$work/install.log" 2>&1 || {
  cat "$work/install.log"
  exit 1
}
for file in "$work/stage/opt/orra-studio/share/applications/$id.desktop" "$work/stage/opt/orra-studio/share/dbus-1/services/$id.service"; do
  grep -q "$work" "$file" && fail "staged: $file names the staging folder: $(grep Exec= "$file" | head -1)"
done
mapfile -d '' words < <(exec_words "$(exec_of "$work/stage/opt/orra-studio/share/applications/$id.desktop" "Desktop Entry")" entry)
[ "${words[0]:-}" = /opt/orra-studio/bin/orra-studio ] || fail "staged: the entry runs ${words[0]:-nothing}"

if [ "$failures" -gt 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "passed"
