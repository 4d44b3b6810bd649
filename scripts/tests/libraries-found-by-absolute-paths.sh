#!/usr/bin/env bash
# No program of ours loads a library from the folder it is started in.
#
#   libraries-found-by-absolute-paths.sh dynamic-sections BUILD_DIR
#     Every executable and shared library under BUILD_DIR names its library
#     folders (RUNPATH, RPATH) by absolute paths or from $ORIGIN: the loader
#     reads an empty or relative entry from the working folder.
#
#   libraries-found-by-absolute-paths.sh planted LIBRARY PROGRAM...
#     Each program (the launcher, which replaces itself with the application
#     keeping the working folder, and the application) is started from a
#     folder holding LIBRARY under the name of a library the application
#     needs: a library whose constructor leaves a mark there and ends the
#     process. It starts as from any other folder: no mark, and the
#     application's own first answer. That answer is its refusal of an
#     address-space limit too small for the browser-hosted workspace, given
#     before any window or thread, so the run ends at once. The same run with
#     LD_LIBRARY_PATH=. leaves the mark or fails to start, which shows the
#     planted library would be seen.
#
#   libraries-found-by-absolute-paths.sh option-files PLUGIN PROGRAM...
#     Each program is started in the native workspace from a folder holding
#     files named like the toolkit's own options, given by the shell's "*"
#     (and after "--"): a folder "-platformpluginpathz" holding PLUGIN (the
#     planted library as the platform theme "-platformthemez") beside files
#     "-platformpluginpath", "-platformtheme" and "-platformthemez", a
#     platform that does not exist, a style sheet, a window icon, the web
#     view's arguments. Qt would read each pair as its option wherever it
#     stands. No mark is left, and the start is the one from an empty home
#     folder: the window comes up, and a quit (SIGTERM) ends it with the same
#     output. The same theme named through Qt's environment variables does
#     leave the mark, which shows the plugin would be loaded.
set -uo pipefail

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

is_elf_program_or_library() { # file
  [ "$(head -c 4 "$1" | od -An -tx1 | tr -d ' \n')" = 7f454c46 ] || return 1
  readelf -h "$1" 2>/dev/null | grep -Eq '^ *Type: *(EXEC|DYN) '
}

dynamic_sections() { # build folder
  local build="$1" file value entry checked=0
  while IFS= read -r -d '' file; do
    is_elf_program_or_library "$file" || continue
    checked=$((checked + 1))
    while IFS= read -r value; do
      if [ -z "$value" ]; then
        fail "$file: an empty library path"
        continue
      fi
      # Splitting with awk keeps empty entries, a trailing one included.
      while IFS= read -r entry; do
        case "$entry" in
          /* | '$ORIGIN' | '$ORIGIN/'* | '${ORIGIN}' | '${ORIGIN}/'*) ;;
          '') fail "$file: an empty entry in its library path \"$value\"" ;;
          *) fail "$file: a relative entry \"$entry\" in its library path \"$value\"" ;;
        esac
      done < <(awk -F: '{ for (i = 1; i <= NF; i++) print $i }' <<<"$value")
    done < <(readelf -d "$file" | sed -n 's/^.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]$/\2/p')
  done < <(find "$build" -path '*/CMakeFiles' -prune -o -type f \( -perm -u+x -o -name '*.so' -o -name '*.so.*' \) -print0)
  [ "$checked" -gt 0 ] || fail "no program or library found under $build"
  echo "read the dynamic sections of $checked programs and libraries"
}

# Starts a program in a folder, under an 8 GB address-space limit and with no
# session bus to hand a command line to; prints its exit status.
start_in() { # folder, program, extra environment...
  local folder="$1" program="$2"
  shift 2
  (cd "$folder" && ulimit -v 8388608 &&
    env -u LD_LIBRARY_PATH DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent QT_QPA_PLATFORM=offscreen "$@" \
      "$program" >"$folder/out" 2>&1)
  echo $?
}

planted() { # library, programs...
  local library="$1" program name folder status
  shift
  local work
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' RETURN
  for program in "$@"; do
    [ -x "$program" ] || { fail "$program was not built"; continue; }
    # LAPACKE as in the report that found it; a planted expat stopped the
    # application from starting at all.
    for name in liblapacke.so.3 libexpat.so.1; do
      folder="$work/$(basename "$program")-$name"
      mkdir -p "$folder"
      cp "$library" "$folder/$name"
      status="$(start_in "$folder" "$program" LD_LIBRARY_PATH=.)"
      [ -e "$folder/planted-library-ran" ] || [ "$status" -ne 1 ] ||
        fail "$program: the planted $name is not seen even through LD_LIBRARY_PATH"
      rm -f "$folder/planted-library-ran"
      status="$(start_in "$folder" "$program")"
      [ -e "$folder/planted-library-ran" ] && fail "$program ran the $name planted in its working folder"
      if [ "$status" -ne 1 ] || ! grep -q "orra-studio: cannot start: this process may use" "$folder/out"; then
        fail "$program started beside a planted $name ended with $status: $(head -c 400 "$folder/out")"
      fi
    done
  done
}

# Starts PROGRAM -OrraStudioLegacyNative ARGUMENTS... in FOLDER (the
# arguments are expanded there, so "*" names its files) with a home of its
# own and no session bus to hand a command line to. Waits for its window (at
# most a minute) or its end, asks it to quit, and prints its exit status; its
# output goes to OUTPUT, the window's start time taken out.
start_window_in() { # folder, home, output, program, arguments (a shell word list), extra environment...
  local folder="$1" home="$2" output="$3" program="$4" arguments="$5" pid waited=0 status
  shift 5
  (cd "$folder" && exec env -u LD_LIBRARY_PATH -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME \
      HOME="$home" DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent QT_QPA_PLATFORM=offscreen "$@" \
      bash -c "exec \"\$0\" -OrraStudioLegacyNative $arguments" "$program" >"$output.raw" 2>&1) &
  pid=$!
  while kill -0 "$pid" 2>/dev/null && ! grep -q "window on screen" "$output.raw" && [ "$waited" -lt 600 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  kill -TERM "$pid" 2>/dev/null
  wait "$pid"
  status=$?
  # The paths after the first are each named as not opened: the start
  # folder's files give those lines and nothing else.
  sed -e 's/window on screen [0-9]* ms/window on screen N ms/' \
    -e '/is not opened: one file opens at a time, the first one given\.$/d' "$output.raw" >"$output"
  echo "$status"
}

option_files() { # plugin, programs...
  local plugin program row name folder status home_status
  plugin="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
  shift
  local work
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' RETURN
  mkdir -p "$work/home"
  # Each row: the files of the start folder (a trailing "/" marks the folder
  # holding the plugin), then the arguments before the shell's "*".
  local rows=(
    "-platformpluginpath -platformpluginpathz/ -platformtheme -platformthemez|"
    "-platformpluginpath -platformpluginpathz/ -platformtheme -platformthemez|--"
    "-platform -platformz|"
    "-stylesheet -stylesheetz -style -stylez -qwindowicon -qwindowiconz -plugin -pluginz|"
    "--webEngineArgs --zygote-cmd-prefix=touch|"
    "-display -geometry -icon -name -nograb -dograb -qmljsdebugger=port:1 -qwindowgeometry -qwindowtitle -reverse -session -sync -testability -title -widgetcount -platformpluginpath -platformpluginpathz/ -platformtheme -platformthemez|--"
  )
  for program in "$@"; do
    [ -x "$program" ] || { fail "$program was not built"; continue; }
    program="$(cd "$(dirname "$program")" && pwd)/$(basename "$program")"
    name="$(basename "$program")"
    home_status="$(start_window_in "$work/home" "$work/home" "$work/$name-home.out" "$program" "")"
    [ "$home_status" -eq 0 ] && grep -q "window on screen" "$work/$name-home.out" ||
      fail "$program from its home folder ended with $home_status: $(head -c 400 "$work/$name-home.out")"
    local index=0
    for row in "${rows[@]}"; do
      index=$((index + 1))
      folder="$work/$name-row$index"
      mkdir -p "$folder"
      for file in ${row%%|*}; do
        case "$file" in
          */) mkdir -p "$folder/$file" && cp "$plugin" "$folder/$file" ;;
          *) printf '* { background: url(planted.png) }\n' >"$folder/$file" ;;
        esac
      done
      status="$(start_window_in "$folder" "$work/home" "$work/$name-row$index.out" "$program" "${row#*|} *")"
      [ -e "$folder/planted-library-ran" ] && fail "$program ran the plugin planted for \"${row%%|*}\""
      if [ "$status" -ne "$home_status" ] || ! cmp -s "$work/$name-home.out" "$work/$name-row$index.out"; then
        fail "$program started among \"${row%%|*}\" ended with $status, not as from home: $(head -c 400 "$work/$name-row$index.out")"
      fi
    done
    # The planted theme through Qt's own variables is loaded.
    folder="$work/$name-row1"
    rm -f "$folder/planted-library-ran"
    status="$(start_window_in "$folder" "$work/home" "$work/$name-control.out" "$program" "" \
      QT_QPA_PLATFORM_PLUGIN_PATH="$folder/-platformpluginpathz" QT_QPA_PLATFORMTHEME=-platformthemez)"
    [ -e "$folder/planted-library-ran" ] && [ "$status" -eq 97 ] ||
      fail "$program: the planted theme is not loaded even through QT_QPA_PLATFORMTHEME ($status)"
  done
}

case "${1:-}" in
  dynamic-sections) dynamic_sections "$2" ;;
  planted) shift; planted "$@" ;;
  option-files) shift; option_files "$@" ;;
  *) echo "usage: $0 dynamic-sections BUILD_DIR | planted LIBRARY PROGRAM... | option-files PLUGIN PROGRAM..." >&2; exit 2 ;;
esac

if [ "$failures" -gt 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "passed"
