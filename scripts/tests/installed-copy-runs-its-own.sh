#!/usr/bin/env bash
# An installed copy runs only what was installed with it.
#
#   installed-copy-runs-its-own.sh BUILD_DIR SOURCE_DIR IMPORT_TOOL DOCUMENT
#
# Installs the build (cmake --install) into a fresh prefix, puts the import
# tool (the engine's one import entry, which the application runs too) beside
# the installed programs, and imports the Numbers DOCUMENT with it from a
# folder of its own. Where the system lets a mount namespace be made, the
# build and source trees are hidden under empty folders, as if moved away.
# The import gives what the build tree's tool gives; the pellix helper, where
# the installed application looks for it, answers and reads a PDF; and a
# trace of every file the tool, the helper and their children name
# (strace -f) holds no path in either tree, and none outside the prefix, the
# work folder and the system's own folders.
set -uo pipefail

build="$(cd "$1" && pwd -P)"
source="$(cd "$2" && pwd -P)"
tool="$(cd "$(dirname "$3")" && pwd -P)/$(basename "$3")"
document="$(cd "$(dirname "$4")" && pwd -P)/$(basename "$4")"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
command -v strace >/dev/null || { echo "FAIL: strace is missing (scripts/install-deps installs it)"; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
[ -z "${KEEP_TRACE:-}" ] || trap 'echo "kept $work"' EXIT
work="$(cd "$work" && pwd -P)"
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || {
  cat "$work/install.log"
  exit 1
}
cp "$tool" "$prefix/bin/"
cp "$document" "$work/document.numbers"
mkdir -p "$work/home"

# The build tree's own answer, for comparison.
(cd "$work" && "$tool" document.numbers >"$work/from-build.out" 2>&1) || fail "the build tree's tool failed: $(head -c 400 "$work/from-build.out")"

# Runs the named function with the build and source trees hidden under empty
# folders when a mount namespace can be made, else as they are.
hide_trees_and() {
  for tree in "$build" "$source"; do
    [ -d "$tree" ] && mount -t tmpfs -o size=1m,mode=0755 none "$tree" || return 99
  done
  "$1"
}
run_hidden() {
  if unshare --mount --propagation private true 2>/dev/null; then
    unshare --mount --propagation private bash -c "hide_trees_and $1"
    status=$?
    [ "$status" -ne 99 ] || fail "could not hide the build and source trees"
    echo "the build and source trees were hidden"
  else
    "$1"
    status=$?
    echo "no mount namespace here: the trees stay, the trace alone shows what was used"
  fi
}

# The installed tool, traced.
run_installed() {
  cd "$work" && env -i PATH=/usr/bin:/bin HOME="$work/home" TMPDIR="$work" LANG=C.UTF-8 \
    strace -f -qq -s 4096 -e trace=%file -e signal=none -o "$work/trace" \
    "$prefix/bin/$(basename "$tool")" document.numbers >"$work/installed.out" 2>&1
}
export -f run_installed hide_trees_and
export work prefix tool build source
run_hidden run_installed
[ "$status" -eq 0 ] || fail "the installed tool failed ($status): $(head -c 400 "$work/installed.out")"
cmp -s "$work/from-build.out" "$work/installed.out" ||
  fail "the installed tool's import differs: $(diff "$work/from-build.out" "$work/installed.out" | head -20)"

# The tool copied out alone, with nothing installed beside it, runs no
# converter at all: the import is refused with the converter's sentence.
mkdir -p "$work/alone"
cp "$tool" "$work/alone/"
(cd "$work" && env -i PATH=/usr/bin:/bin HOME="$work/home" strace -f -qq -e trace=execve -e signal=none \
  -o "$work/alone-trace" "$work/alone/$(basename "$tool")" document.numbers >"$work/alone.out" 2>&1)
grep -q "The Numbers converter could not start" "$work/alone.out" ||
  fail "the tool copied out alone did not refuse: $(head -c 400 "$work/alone.out")"
[ "$(grep -c 'execve(' "$work/alone-trace")" -eq 1 ] ||
  fail "the tool copied out alone started another program: $(grep 'execve(' "$work/alone-trace" | cut -c1-200)"

# The pellix helper, where the application looks for it from its own folder
# (ProgramFolders: "../share/orra-studio" from <prefix>/bin, then
# "apple/pellix"), answers a ping and reads a PDF with the module installed
# beside its real self.
helper="$prefix/bin/../share/orra-studio/apple/pellix"
if [ -x "$helper" ]; then
  case "$(readlink -f "$helper")" in
    "$prefix"/*) ;;
    *) fail "the installed helper is not in its prefix: $(readlink -f "$helper")" ;;
  esac
  cp "$source/pellix/tests/data/documents/report.pdf" "$work/report.pdf"
  printf '%s\n' '{"id":1,"op":"ping"}' '{"id":2,"op":"pdf.extract","args":{"path":"'"$work"'/report.pdf"}}' \
    >"$work/pellix.in"
  run_helper() {
    cd "$work" && env -i PATH=/usr/bin:/bin HOME="$work/home" TMPDIR="$work" LANG=C.UTF-8 \
      strace -f -qq -s 4096 -e trace=%file -e signal=none -o "$work/helper-trace" \
      "$helper" <"$work/pellix.in" >"$work/pellix.out" 2>"$work/pellix.err"
  }
  export -f run_helper
  export helper
  run_hidden run_helper
  [ "$status" -eq 0 ] || fail "the installed helper failed ($status): $(head -c 400 "$work/pellix.err")"
  grep -q '^{"id":1,"ok":true,"result":{"helper":"apple","pong":true}}$' "$work/pellix.out" ||
    fail "the installed helper did not answer the ping: $(head -c 400 "$work/pellix.out")"
  grep -q '^{"id":2,"ok":true,"result":{"pages":3,' "$work/pellix.out" ||
    fail "the installed helper did not read the PDF: $(head -c 400 "$work/pellix.out")"
  cat "$work/helper-trace" >>"$work/trace"
else
  fail "no pellix helper where the installed application looks for it: $helper"
fi

# Every absolute path the traces name.
grep -o '"/[^"]*"' "$work/trace" | tr -d '"' | sort -u >"$work/paths"
grep -q "^$prefix/bin/vantrel-numbers-converter$" "$work/paths" || fail "the installed converter did not run"
grep -q "^$prefix/share/orra-studio/sheetjs/xlsx.full.min.js$" "$work/paths" || fail "the installed script was not read"
grep -q "^$prefix/.*/pellix-pdf.so$" "$work/paths" || fail "the installed helper's PDF module was not loaded"
while IFS= read -r path; do
  case "$path" in
    "$build" | "$build"/* | "$source" | "$source"/*) fail "named a path of the build or source tree: $path" ;;
    "$prefix"/* | "$work"/* | /usr/* | /lib/* | /lib64/* | /etc/* | /proc/* | /sys/* | /dev/* | /selinux) ;;
    *) fail "named a path outside its prefix: $path" ;;
  esac
done <"$work/paths"
echo "$(wc -l <"$work/paths") paths named"

if [ "$failures" -gt 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "passed"
