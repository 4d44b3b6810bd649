#!/usr/bin/env bash
# scripts/install-packages against a stand-in package manager: stubs of
# dpkg-query, apt-get, lslocks, sudo, id and sleep on PATH. The stub lslocks
# reports the dpkg lock as held for a set number of looks; the stub apt-get
# fails as the real one does when it runs while the lock is held.
set -uo pipefail

script="$(cd "$(dirname "$0")/.." && pwd)/install-packages"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

stub() { # name, body
  printf '#!/usr/bin/env bash\n%s\n' "$2" >"$work/bin/$1"
  chmod +x "$work/bin/$1"
}

setup() { # looks for which the lock stays held, apt-get's exit status when free
  rm -rf "$work/bin" "$work/state"
  mkdir -p "$work/bin" "$work/state"
  echo "$1" >"$work/state/held"
  echo "$2" >"$work/state/apt-status"
  : >"$work/state/apt-calls"
  stub dpkg-query 'case "$*" in *already-here*) echo "install ok installed";; *) exit 1;; esac'
  stub id 'echo 1000'
  stub sudo 'exec "$@"'
  stub sleep ':'
  stub lslocks "n=\$(cat '$work/state/held')
if [ \"\$n\" -gt 0 ]; then
  echo \$((n - 1)) >'$work/state/held'
  echo '4242 unattended-upgr /var/lib/dpkg/lock-frontend'
fi
echo '77 other /home/someone/.cache/lock'"
  stub apt-get "echo \"\$*\" >>'$work/state/apt-calls'
if [ \"\$(cat '$work/state/held')\" -gt 0 ]; then
  echo 'E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (unattended-upgr)' >&2
  exit 100
fi
exit \$(cat '$work/state/apt-status')"
}

check() { # case name, condition text, command...
  local name="$1" what="$2"
  shift 2
  if ! "$@"; then
    echo "FAIL [$name]: $what"
    failures=$((failures + 1))
  fi
}

run() {
  PATH="$work/bin:$PATH" bash "$script" "$@" >"$work/out" 2>&1
}

run_with_timeout() { # seconds, packages...
  local seconds="$1"
  shift
  PACKAGE_LOCK_TIMEOUT="$seconds" run "$@"
}

# case: lock held (looks), apt status, lock timeout, expected exit status, expected apt-get calls, expected words
while IFS='|' read -r name held apt_status timeout want_status want_calls want_words; do
  setup "$held" "$apt_status"
  status=0
  run_with_timeout "$timeout" already-here tool-a tool-b || status=$?
  calls="$(wc -l <"$work/state/apt-calls")"
  check "$name" "exit status $status, expected $want_status; output: $(cat "$work/out")" [ "$status" -eq "$want_status" ]
  check "$name" "apt-get ran $calls times, expected $want_calls" [ "$calls" -eq "$want_calls" ]
  check "$name" "output lacks \"$want_words\": $(cat "$work/out")" grep -qF "$want_words" "$work/out"
  if [ "$want_calls" -eq 2 ]; then
    check "$name" "apt-get did not get a lock timeout: $(cat "$work/state/apt-calls")" \
      grep -q -- "-o DPkg::Lock::Timeout=$timeout install -y -qq --no-install-recommends tool-a tool-b$" "$work/state/apt-calls"
  fi
done <<'CASES'
free lock|0|0|600|0|2|installing tool-a tool-b
held for a while, then free|5|0|600|0|2|holds the lock (process 4242 unattended-upgr); waiting for it to finish
held for a while, then free|5|0|600|0|2|the package manager is free again
held for good|100000|0|20|1|0|stayed busy for 20 s (process 4242 unattended-upgr)
a failure that is not the lock|0|100|600|100|1|installing tool-a tool-b
CASES

# Nothing missing: the package manager is not asked at all.
setup 0 0
check "nothing missing" "failed: $(cat "$work/out")" run already-here
check "nothing missing" "apt-get ran" [ ! -s "$work/state/apt-calls" ]

# Free when first looked at, but taken before apt-get update started (update
# does not wait for the lists' lock itself): wait and run it again.
setup 0 0
stub apt-get "echo \"\$*\" >>'$work/state/apt-calls'
if [ ! -e '$work/state/raced' ]; then
  touch '$work/state/raced'; echo 2 >'$work/state/held'
  echo 'E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)' >&2
  exit 100
fi"
status=0
run tool-a || status=$?
check "lock taken meanwhile" "exit status $status: $(cat "$work/out")" [ "$status" -eq 0 ]
check "lock taken meanwhile" "update not retried: $(cat "$work/state/apt-calls")" [ "$(grep -c " update -qq" "$work/state/apt-calls")" -eq 2 ]
check "lock taken meanwhile" "no word of the wait: $(cat "$work/out")" grep -qF "waiting for it to finish" "$work/out"

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "all passed"
