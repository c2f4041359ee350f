# Taking a slot of the bench's pool (tools/bench.sh): sourced by whatever
# starts Windows programs under the bench (tools/wine-run, test scripts).
#
#   bench_take_slot   waits for a free slot, holds it on file descriptor 9
#                     until the calling shell ends, and exports the slot's
#                     environment (prefix, display, sound sink); a shell
#                     that already holds one (TIV_BENCH_SLOT) keeps it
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
        return 0
      fi
      exec 9>&-
    done
    sleep 0.2
  done
}

# A stand-in of the service for one run (the test's CTest entry names its
# site: tiv_use_standin in cmake/tiv_test.cmake):
#
#   bench_start_standin  where TIV_STANDIN_SITE is set, starts a stand-in
#                        from a fresh folder on port 80 of the slot's own
#                        address (TIV_STANDIN_NET.<100 + slot>) and exports
#                        TIV_STANDIN_ADDR and TIV_STANDIN_DIR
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
