# A network of the caller's own, where the stand-ins of the service get
# port 80 without root; sourced by the bench (tools/bench.sh,
# tools/bench-user.sh) and the demo.
#
#   port80_here            whether a program of this caller may listen on
#                          port 80 in the network it runs in (root's right,
#                          or unprivileged ports that start at 80 or below);
#                          else $port80_why says why not
#   own_net_can            whether this caller can make a network of its
#                          own; else $own_net_why says why not
#   own_net_exec <cmd>...  replaces the shell with <cmd> run in a network
#                          namespace of its own: its loopback up, its
#                          unprivileged ports starting at 0
#
# Root makes the namespace directly. Anyone else makes it through a user
# namespace that maps them to themselves; its capabilities serve only to
# make the network, and the command runs without any.
#
# Inside, a program reaches what is in the namespace and what the file
# system holds: an X server's socket file (/tmp/.X11-unix/X<n>) and Wine's
# and PulseAudio's sockets are reached, an X server's abstract socket and
# anything on the host's TCP ports are not. So an Xvfb for the programs
# inside is started inside (tools/bench.sh starts its own so).

port80_here() {
  local start
  start=$(cat /proc/sys/net/ipv4/ip_unprivileged_port_start 2>/dev/null || echo 1024)
  port80_why=
  if [ "$(id -u)" = 0 ] || [ "$start" -le 80 ]; then return 0; fi
  port80_why="port 80 needs root here (unprivileged ports start at $start)"
  return 1
}

own_net_can() {
  own_net_why=
  if ! command -v ip >/dev/null || ! command -v setpriv >/dev/null; then
    own_net_why="ip or setpriv is missing (tools/setup.sh installs iproute2)"
    return 1
  fi
  if [ "$(id -u)" = 0 ]; then
    unshare --net true 2>/dev/null && return 0
    own_net_why="this host makes no network namespace, not even for root"
  else
    unshare --user --map-current-user --keep-caps --net true 2>/dev/null && return 0
    own_net_why="this host makes no user namespace for $(id -un)"
  fi
  return 1
}

own_net_exec() {
  local open='ip link set lo up && echo 0 > /proc/sys/net/ipv4/ip_unprivileged_port_start'
  if [ "$(id -u)" = 0 ]; then
    exec unshare --net -- bash -c "$open"' && exec "$@"' own-net "$@"
  fi
  exec unshare --user --map-current-user --keep-caps --net -- bash -c \
    "$open"' && exec setpriv --inh-caps=-all --ambient-caps=-all --bounding-set=-all -- "$@"' own-net "$@"
}
