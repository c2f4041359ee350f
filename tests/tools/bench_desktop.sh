#!/usr/bin/env bash
# Wine closes a prefix's desktop about a second after the last program on it
# has ended, and a program that starts while it closes gets windows and
# message boxes that fail at once. The bench keeps one program on every
# slot's desktop for the whole run (tools/bench.sh), so that one test's
# program ending never takes the desktop from under the next one's.
# Checks, on the test's own slot: the desktop process that served one
# program is still the one there after it ended and after a second program
# came and went, well past Wine's second.
# Run inside tools/bench.sh:   bench_desktop.sh <tivtool.exe>
set -euo pipefail
tivtool=$1
. "$(dirname "$0")/../../tools/bench-slot.sh"
bench_take_slot

# The slot's desktop process: explorer.exe /desktop of this prefix.
desktop() {
  local p
  for p in $(pgrep -f 'explorer.exe /desktop' || true); do
    if tr '\0' '\n' < "/proc/$p/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
      # A process that has ended but is not yet reaped still has its environment.
      [ "$(awk '{print $3}' "/proc/$p/stat" 2>/dev/null)" = Z ] || echo "$p"
    fi
  done
}
use_desktop() { wine "$tivtool" exists TivNoSuchWindow </dev/null >/dev/null 2>&1 9>&- || true; }

use_desktop
first=$(desktop)
[ -n "$first" ] || { echo "no desktop process for $WINEPREFIX after a program used it"; exit 1; }
sleep 3
use_desktop
sleep 3
now=$(desktop)
if [ "$now" != "$first" ]; then
  echo "the desktop did not stay: it was process $first, now '${now:-none}'"
  exit 1
fi
echo "the desktop stayed (process $first)"
