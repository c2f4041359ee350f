# Taking a slot of the bench's pool (tools/bench.sh): sourced by whatever
# starts Windows programs under the bench (tools/wine-run, test scripts).
#
#   bench_take_slot   waits for a free slot, holds it on file descriptor 9
#                     until the calling shell ends, and exports the slot's
#                     environment (prefix, display, sound sink); a shell
#                     that already holds one (TIV_BENCH_SLOT) keeps it
#   bench_sweep_slot  ends every program still running in the slot taken
#                     by this shell, but Wine's own and the desktop's holder
#                     (done on taking it too)
#
# The lock is a flock on the slot's file, so a slot is free again the moment
# its holder ends, however it ends. Programs started from the holder must
# not keep descriptor 9 open (run them with 9>&-), or a program left running
# would keep the slot.
bench_take_slot() {
  [ -n "${TIV_BENCH_POOL:-}" ] || return 0
  [ -z "${TIV_BENCH_SLOT:-}" ] || return 0
  local i k n=${TIV_BENCH_SLOTS:-1} start=$((RANDOM % ${TIV_BENCH_SLOTS:-1}))
  while :; do
    for ((i = 0; i < n; i++)); do
      k=$(((start + i) % n))
      exec 9>>"$TIV_BENCH_POOL/$k/lock"
      if flock -n 9; then
        . "$TIV_BENCH_POOL/$k/env.sh"
        export TIV_BENCH_SLOT=$k
        bench_slot_taken=1
        # What a runner killed in its test's time-out could not end.
        bench_sweep_slot
        return 0
      fi
      exec 9>&-
    done
    sleep 0.2
  done
}

# bench_ended <pid>: the process is gone, or has ended and is not yet reaped
# (its parent may be gone too). The state follows the command's name, which
# may hold blanks and brackets.
bench_ended() {
  local st=") Z"
  read -r st 2>/dev/null < "/proc/$1/stat" || true
  st=${st##*) }
  [ "${st%% *}" = Z ]
}

# A test's programs start others (the launcher starts the game runner, which
# starts the game and outlives it to delete it; the updater; the player),
# and a test ends only those it started itself. What is left would run into
# the next test of the slot: its windows on the slot's display, its files
# held open in a folder the next test clears. So when a test ends, the
# shell that took the slot for it ends every Windows program of the slot's
# prefix: a Wine process whose command line is not one of Wine's own
# (C:\windows\...) nor the bench's holder of the desktop. The slot is this
# shell's alone, so nothing of another test is met.
bench_sweep_slot() {
  [ -n "${bench_slot_taken:-}" ] || return 0
  # One pass over the machine's processes (a test runs this twice, with
  # hundreds of processes about): no command is started per process.
  local f p args parts left=() t
  for f in $(grep -lzxF "WINEPREFIX=$WINEPREFIX" /proc/[0-9]*/environ 2>/dev/null); do
    p=${f#/proc/}; p=${p%/environ}
    [ "/proc/$p/exe" -ef "$WINELOADER" ] || [ "/proc/$p/exe" -ef "$WINELOADER-preloader" ] || continue
    mapfile -d '' -t parts 2>/dev/null < "/proc/$p/cmdline" || continue
    args="${parts[*]}"
    case $args in
      [Cc]:\\[Ww][Ii][Nn][Dd][Oo][Ww][Ss]\\* | *tivtool.exe\ holddesktop*) continue ;;
    esac
    left+=("$p")
  done
  [ ${#left[@]} -gt 0 ] || return 0
  kill -9 "${left[@]}" 2>/dev/null || true
  for t in $(seq 50); do
    for p in "${!left[@]}"; do
      bench_ended "${left[p]}" && unset "left[p]"
    done
    [ ${#left[@]} -gt 0 ] || return 0
    sleep 0.1
  done
  echo "bench: programs ${left[*]} of slot ${TIV_BENCH_SLOT:-} did not end" >&2
}

# A stand-in of the service for one run (the test's CTest entry names its
# site: tiv_use_standin in cmake/tiv_test.cmake):
#
#   bench_start_standin  where TIV_STANDIN_SITE is set, starts a stand-in
#                        from a fresh folder on port 80 of the slot's own
#                        address (TIV_STANDIN_NET.<100 + slot>) and exports
#                        TIV_STANDIN_ADDR and TIV_STANDIN_DIR; status 77
#                        (the test is skipped) where the bench cannot have
#                        port 80 (TIV_STANDIN_NOPORT says why)
#   bench_stop_standin   stops it and waits until it has let go of its port
#   bench_standin_ctl    the stand-in's start and stop (tests/service/standin_ctl.sh)
#
# One slot runs one program at a time, so the address and folder are the
# run's alone: tests that read the stand-in's request log or put packs in
# its folder never wait for each other.
bench_standin_ctl() {
  bash "$(dirname "${BASH_SOURCE[0]}")/../tests/service/standin_ctl.sh" "$@"
}
bench_start_standin() {
  [ -n "${TIV_STANDIN_SITE:-}" ] || return 0
  [ -n "${TIV_BENCH_POOL:-}" ] || { echo "bench: a stand-in needs the bench's pool (tools/bench.sh)" >&2; return 1; }
  if [ -n "${TIV_STANDIN_NOPORT:-}" ]; then
    echo "SKIPPED: no stand-in of the service: $TIV_STANDIN_NOPORT"
    return 77
  fi
  local slot=${TIV_BENCH_SLOT:-0}
  [ "$slot" -lt 150 ] || { echo "bench: slot $slot has no stand-in address of its own (150 at most)" >&2; return 1; }
  export TIV_STANDIN_ADDR=$TIV_STANDIN_NET.$((100 + slot))
  export TIV_STANDIN_DIR=$TIV_BENCH_POOL/$slot/standin
  bench_standin_ctl start "$TIV_STANDIN_BIN" "$TIV_STANDIN_ADDR" "$TIV_STANDIN_DIR" "$TIV_STANDIN_SITE" 9>&-
}
bench_stop_standin() {
  [ -n "${TIV_STANDIN_DIR:-}" ] || return 0
  bench_standin_ctl stop "$TIV_STANDIN_DIR"
}
