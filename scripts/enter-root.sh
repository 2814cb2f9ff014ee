#!/usr/bin/env bash
# Runs a command inside a root folder (the release's Debian 11 root, the desktop root of
# tests/release/desktop_root.py, the Ardour 8 root of tools/ardour/make-trixie-root.sh), as root and without a
# screen: in a mount namespace of its own, so that nothing stays mounted when the command ends,
# with /proc, /dev, /sys, the host's DNS set-up and fresh /tmp and /run, and host folders mounted
# where asked. Mount host folders under /run or /tmp: those are empty in-memory folders, so the
# cached root folder is left as it was.
#
# Usage: enter-root.sh ROOT [--bind HOST_DIR INNER_DIR]... -- COMMAND [ARG]...
# The command runs with this environment; every step execs the next, so a signal sent to this
# script's process reaches the command itself.
set -euo pipefail

if [ -z "${OVADOD_IN_NAMESPACE:-}" ]; then
  OVADOD_IN_NAMESPACE=1 exec unshare --mount --propagation private -- "$0" "$@"
fi
unset OVADOD_IN_NAMESPACE

root="$1"
shift
binds=()
while [ "${1:-}" = --bind ]; do
  binds+=("$2" "$3")
  shift 3
done
[ "${1:-}" = -- ] && shift
[ $# -gt 0 ] || { echo "usage: $0 ROOT [--bind HOST_DIR INNER_DIR]... -- COMMAND [ARG]..." >&2; exit 2; }

mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount --rbind /sys "$root/sys"
mount -t tmpfs tmpfs "$root/tmp"
mount -t tmpfs tmpfs "$root/run"
if [ -f /etc/resolv.conf ] && [ -f "$root/etc/resolv.conf" ]; then
  mount --bind /etc/resolv.conf "$root/etc/resolv.conf"
fi
for ((i = 0; i < ${#binds[@]}; i += 2)); do
  mkdir -p "$root${binds[i + 1]}"
  mount --bind "${binds[i]}" "$root${binds[i + 1]}"
done
exec chroot "$root" "$@"
