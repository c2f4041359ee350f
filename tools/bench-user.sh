#!/usr/bin/env bash
# Runs a command of the Wine bench as an ordinary user, as every member runs
# Wine: root's rights hide a whole kind of fault (read-only files, folders a
# member cannot write, files with another owner).
#
#   tools/bench-user.sh <user> <build-dir>... -- <command> [args...]
#
# Run by root, the command runs as <user> (tools/setup.sh makes the bench's
# own, tivtest), given what it needs and no more: the right to pass through
# the folders above the tree and to read the tree (a clone under /root, say),
# and the build folders, which hold what the bench and the tests write (the
# Wine prefixes, the tests' outputs, CTest's logs). Run by anyone else, it
# runs as that user; <user> must then be that user.
#
# The stand-ins of the service listen on port 80, which needs root. The
# command runs in a network of its own where port 80 is anyone's
# (tools/own-net.sh): made by root before the rights are dropped, or by an
# ordinary user through a user namespace. Where none can be made, the
# command runs in the host's network, and the bench says whether port 80
# can be had there (tools/bench.sh). Xvfb's sockets and the programs meet in
# the same namespace.
set -euo pipefail
[ $# -ge 3 ] || { echo "usage: $0 <user> <build-dir>... -- <command> [args...]" >&2; exit 2; }
user=$1; shift
builds=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do builds+=("$1"); shift; done
[ $# -ge 2 ] || { echo "usage: $0 <user> <build-dir>... -- <command> [args...]" >&2; exit 2; }
shift
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/tools/own-net.sh"

uid=$(id -u "$user" 2>/dev/null) || { echo "bench-user: no user $user (tools/setup.sh makes it)" >&2; exit 1; }
gid=$(id -g "$user")

if [ "$(id -u)" != 0 ]; then
  [ "$uid" = "$(id -u)" ] || { echo "bench-user: only root runs the bench as another user ($user)" >&2; exit 1; }
  if own_net_can; then
    echo "bench-user: as $user (uid $uid), in a network namespace of its own (a user namespace made it)"
    own_net_exec "$@"
  fi
  echo "bench-user: as $user (uid $uid), in the host's network: $own_net_why"
  exec "$@"
fi

if [ "$uid" = 0 ]; then
  echo "bench-user: as root"
  exec "$@"
fi

# user_can <test args>: what the user may do with a path.
user_can() { setpriv --reuid="$uid" --regid="$gid" --init-groups -- test "$@"; }

# The way through: search rights on every folder above the tree that the
# user cannot pass (an ACL entry for the user alone where the file system
# has them, else search rights for all).
d=$root
above=()
while [ "$d" != / ]; do d=$(dirname "$d"); above=("$d" "${above[@]}"); done
for d in "${above[@]}" "$root"; do
  user_can -x "$d" && continue
  if setfacl -m "u:$user:x" "$d" 2>/dev/null; then
    echo "bench-user: $user may now pass through $d (an ACL entry)"
  else
    chmod o+x "$d"
    echo "bench-user: every user may now pass through $d (this file system has no ACLs)"
  fi
done
# The tree readable: a clone made under a strict umask is not.
if [ -n "$(find "$root" -path "$root/build" -prune -o \( ! -perm -o=r -o -type d ! -perm -o=x \) -print -quit)" ]; then
  if ! setfacl -R -m "u:$user:rX" -- $(find "$root" -mindepth 1 -maxdepth 1 ! -name build) 2>/dev/null; then
    find "$root" -path "$root/build" -prune -o -print0 | xargs -0 chmod o+rX
  fi
  echo "bench-user: $user may now read the tree"
fi
# The build folders its own: the prefixes, the tests' outputs and CTest's
# logs are written there.
# A Wine prefix is its user's: made by them (their profile folder, the
# shell's folders, the private folder of Debian's Wine server), so one that
# another user made is made again by the bench.
for b in "${builds[@]}"; do
  mkdir -p "$b"
  for w in "$b"/wine/win32 "$b"/wine/win64; do
    if [ -e "$w" ] && [ "$(stat -c %u "$w")" != "$uid" ]; then
      echo "bench-user: $w was made by $(stat -c %U "$w"): the bench makes it again for $user"
      rm -rf "$w"
    fi
  done
  chown -R "$uid:$gid" "$b"
done

echo "bench-user: as $user (uid $uid), in a network namespace of its own (made by root)"
# The user's home is the first build folder (the bench gives each prefix a
# home of its own): the user has none.
home=$(cd "${builds[0]:-/tmp}" && pwd)
own_net_exec setpriv --reuid="$uid" --regid="$gid" --init-groups --inh-caps=-all -- \
  env HOME="$home" USER="$user" LOGNAME="$user" "$@"
