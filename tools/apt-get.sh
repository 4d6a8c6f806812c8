#!/usr/bin/env bash
# apt-get, once no other apt-get or dpkg holds apt's locks:
#   tools/apt-get.sh ARG...
# runs `apt-get ARG...` (through sudo for a user who is not root) and exits
# with its status. While another process holds one of the locks, as
# unattended upgrades do for minutes on a real machine, it says which lock
# and which process, waits, and goes on once the lock is free; after
# SHINGO_APT_LOCK_TIMEOUT seconds (1200 by default) it gives up with an
# error that names them.
#
# apt-get's own -o DPkg::Lock::Timeout waits for the dpkg locks only, and
# `apt-get update` takes the package lists' lock without waiting at all, so
# the wait is done here for all four; the option is still passed, for a
# holder that takes a dpkg lock between our look and apt-get's.
#
# For the tests of this script (tests/tools/test_apt_get.py) and nothing
# else: SHINGO_APT_LOCKS, the lock files to watch, and SHINGO_APT_GET, the
# command run in apt-get's place.
set -uo pipefail

timeout=${SHINGO_APT_LOCK_TIMEOUT:-1200}
read -r -a locks <<<"${SHINGO_APT_LOCKS:-/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock}"
apt_get=${SHINGO_APT_GET:-apt-get}
poll=${SHINGO_APT_LOCK_POLL:-1}

# "PID (COMMAND)" of each process holding a lock on FILE, from the kernel's
# table of locks (/proc/locks names the file by device and inode): dpkg and
# apt take fcntl locks, flock(1) takes flock ones, and both are listed.
lock_holders() {
  local file=$1 dev inode major minor
  [ -e "$file" ] || return 0
  read -r dev inode < <(stat -L -c '%d %i' "$file") || return 0
  major=$(((dev >> 8) & 0xfff))
  minor=$(((dev & 0xff) | ((dev >> 12) & 0xfff00)))
  local want
  want=$(printf '%02x:%02x:%d' "$major" "$minor" "$inode")
  local line pid id
  # "1: POSIX  ADVISORY  WRITE 1234 fe:00:10954929 0 EOF"; a lock someone
  # waits for ("1: -> POSIX ...") is not held by that process.
  while read -r line; do
    set -- $line
    [ "$2" = "->" ] && continue
    pid=$5 id=$6
    [ "$id" = "$want" ] || continue
    if [ "$pid" -gt 0 ] 2>/dev/null; then
      echo "$pid ($(cat "/proc/$pid/comm" 2>/dev/null || echo "gone"))"
    else
      echo "an open file description (no process named)"
    fi
  done </proc/locks | sort -u
}

# The first of our locks that is held, as "FILE is held by process PID
# (COMMAND)"; nothing if none is.
busy_lock() {
  local file holders
  for file in "${locks[@]}"; do
    holders=$(lock_holders "$file" | paste -sd, -)
    if [ -n "$holders" ]; then
      echo "$file is held by process ${holders//,/, }"
      return
    fi
  done
}

# Waits until no lock of ours is held; 1 once the time is up. The kernel
# writes /proc/locks a page at a time, and a line can slip between two
# pages while other locks come and go (a busy machine takes and drops
# thousands), so the locks count as free only when three looks in a row
# find none of them held.
wait_for_locks() {
  local said="" busy look
  while :; do
    busy=$(busy_lock)
    for look in 2 3; do
      [ -n "$busy" ] && break
      sleep 0.1
      busy=$(busy_lock)
    done
    [ -z "$busy" ] && return 0
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "apt-get.sh: gave up after ${timeout} s waiting for apt's lock: $busy." \
        "Let that finish (or end it), then run this again." >&2
      return 1
    fi
    if [ "$busy" != "$said" ]; then
      echo "apt-get.sh: waiting (at most $((deadline - SECONDS)) s more) for $busy" >&2
      said=$busy
    fi
    sleep "$poll"
  done
}

as_root=()
if [ "$(id -u)" -ne 0 ] && [ -z "${SHINGO_APT_GET:-}" ]; then
  if ! command -v sudo >/dev/null; then
    echo "apt-get.sh: not root and no sudo: run this as root (apt-get $*)" >&2
    exit 1
  fi
  as_root=(sudo)
fi

deadline=$((SECONDS + timeout))
out=$(mktemp)
trap 'rm -f "$out"' EXIT
while :; do
  wait_for_locks || exit 1
  remaining=$((deadline - SECONDS))
  [ "$remaining" -lt 1 ] && remaining=1
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive "$apt_get" \
    -o DPkg::Lock::Timeout="$remaining" "$@" 2> >(tee "$out" >&2)
  status=$?
  wait  # for tee, so that $out is complete
  # Another apt-get that took a lock between our look and this one's start
  # (the lists' lock, which apt-get never waits for): wait again.
  if [ "$status" -ne 0 ] && grep -q "Could not get lock" "$out" && [ "$SECONDS" -lt "$deadline" ]; then
    echo "apt-get.sh: apt-get found a lock taken after all; waiting again" >&2
    continue
  fi
  exit "$status"
done
