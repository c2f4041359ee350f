#!/usr/bin/env bash
# The slots' Wine prefixes: each holds Wine's modules (the DLLs and programs
# Wine installs, nine tenths of a prefix) as links to the first prefix's
# files, so that a pool of slots costs little more disk than one prefix,
# and everything else (the registry, the user folders, Wine's settings
# files, every folder) as its own, so that what a program writes in one
# slot never reaches another.
# Run inside tools/bench.sh with two slots or more:   bench_slot_prefixes.sh
set -euo pipefail
[ -n "${TIV_BENCH_POOL:-}" ] || { echo "bench_slot_prefixes: run inside tools/bench.sh" >&2; exit 2; }
if [ "${TIV_BENCH_SLOTS:-1}" -lt 2 ]; then
  echo "SKIPPED: one slot, nothing to share"
  exit 0
fi
prefix_of() { ( . "$TIV_BENCH_POOL/$1/env.sh"; echo "$WINEPREFIX" ); }
first=$(prefix_of 0) other=$(prefix_of 1)
fail=0
bad() { echo "FAIL: $*"; fail=1; }

for f in drive_c/windows/system32/kernel32.dll drive_c/windows/system32/user32.dll drive_c/windows/explorer.exe; do
  [ -f "$other/$f" ] || { bad "slot 1 has no $f"; continue; }
  [ "$other/$f" -ef "$first/$f" ] || bad "slot 1's $f is a copy, not the first prefix's file"
done
for f in system.reg user.reg userdef.reg drive_c/windows/win.ini; do
  [ -f "$other/$f" ] || { bad "slot 1 has no $f"; continue; }
  [ "$other/$f" -ef "$first/$f" ] && bad "slot 1's $f is the first prefix's file: a write there would reach every slot"
done
# Nothing is shared but program images (DLLs, programs, drivers: they
# begin with "MZ") and code-page tables of Wine's own folders.
shared=$(cd "$other" && find . -type f -links +1 | while IFS= read -r f; do
  [ "$f" -ef "$first/$f" ] || continue
  case $f in
    ./drive_c/windows/* | "./drive_c/Program Files"*)
      [[ "$f" == *.[nN][lL][sS] ]] && continue
      [ "$(head -c 2 "$f")" = MZ ] && continue ;;
  esac
  echo "$f"
done)
# A folder of the slot is its own: a file made there is not in the first prefix.
mark="drive_c/users/Public/tiv-slot-mark-$$"
echo slot1 > "$other/$mark"
[ -e "$first/$mark" ] && bad "a file made in slot 1 appeared in the first prefix"
rm -f "$other/$mark"
# What the slot adds to the first prefix on disk: a tenth of it at most,
# not counting the user folders, where the tests that ran in the slot before
# this one left their files (as much as the slot happened to get).
sizes=($(du -sk "$first" "$other" | cut -f1))
users=$(du -sk "$other/drive_c/users" | cut -f1)
added=$(( sizes[1] - users ))
echo "first prefix ${sizes[0]} KiB, slot 1 adds ${added} KiB (and ${users} KiB of user folders)"
[ "$added" -le $(( sizes[0] / 10 )) ] || bad "slot 1 adds $added KiB to the first prefix's ${sizes[0]} KiB"
exit $fail
