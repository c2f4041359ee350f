#!/usr/bin/env bash
# What one test leaves in its bench slot must not meet the next test there.
# - Wine closes a prefix's desktop about a second after the last program on
#   it has ended, and a program that starts while it closes gets windows and
#   message boxes that fail at once: the bench keeps one program on every
#   slot's desktop for the whole run (tools/bench.sh).
# - A test's programs start others that outlive the test: the shell that
#   took the slot ends them when the test ends (bench_sweep_slot), but not
#   Wine's own programs nor the desktop's holder.
# Run inside tools/bench.sh:   bench_slot.sh <tivtool.exe> <work folder>
set -euo pipefail
tivtool=$1 work=$2
. "$(dirname "$0")/../../tools/bench-slot.sh"
bench_take_slot
fail() { echo "FAIL: $*"; exit 1; }

# The slot's processes whose command line matches: running, not ended.
running() {
  local p
  for p in $(pgrep -f "$1" || true); do
    tr '\0' '\n' < "/proc/$p/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
    bench_ended "$p" || echo "$p"
  done
}
use_desktop() { wine "$tivtool" exists TivNoSuchWindow </dev/null >/dev/null 2>&1 9>&- || true; }

# The desktop that served one program is still there after it ended and
# after a second program came and went, well past Wine's second.
use_desktop
first=$(running 'explorer.exe /desktop')
[ -n "$first" ] || fail "no desktop process for $WINEPREFIX after a program used it"
sleep 3
use_desktop
sleep 3
now=$(running 'explorer.exe /desktop')
[ "$now" = "$first" ] || fail "the desktop did not stay: it was process $first, now '${now:-none}'"

# A program a test left running (a copy of tivtool under another name, as
# the game runner is left by the launcher) is ended; the desktop and its
# holder stay.
rm -rf "$work" && mkdir -p "$work"
cp "$tivtool" "$work/leftover.exe"
(exec wine "$work/leftover.exe" holddesktop </dev/null >/dev/null 2>&1 9>&-) &
for _ in $(seq 100); do [ -n "$(running 'leftover.exe holddesktop')" ] && break; sleep 0.1; done
[ -n "$(running 'leftover.exe holddesktop')" ] || fail "the left program did not start"
holder=$(running 'tivtool.exe holddesktop')
bench_sweep_slot
[ -z "$(running 'leftover.exe holddesktop')" ] || fail "the program the test left is still running"
[ "$(running 'explorer.exe /desktop')" = "$first" ] || fail "the sweep ended the desktop"
[ -n "$holder" ] && [ "$(running 'tivtool.exe holddesktop')" = "$holder" ] || fail "the sweep ended the desktop's holder"
echo "the desktop stayed (process $first); the left program was ended, the holder kept"
