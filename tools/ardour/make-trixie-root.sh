#!/usr/bin/env bash
# Makes a Debian 13 (trixie) root folder with Debian 13's Ardour 8 in it, so that run.sh can try
# the plug-in in that Ardour too on a Debian 12 machine, and keeps it in the user's cache folder
# (beside the JUCE tree, see scripts/setup.sh) for reuse: a second run only prints its path.
# Needs root (debootstrap and chroot), or sudo; about 700 MB and a few minutes the first time.
#
# Prints the root folder's path on its last line of standard output.
#
# Environment (optional): DOD_CACHE_DIR, XDG_CACHE_HOME as for scripts/setup.sh;
# DEBIAN_MIRROR (default: the Debian archive this machine's apt uses).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../../scripts/lib.sh"
CACHE_ROOT="$(dod_cache_dir)"
ROOT="$CACHE_ROOT/trixie-ardour8"

log() { printf '[trixie-root] %s\n' "$*" >&2; }

# The marker is written last, so a root folder left half-made by a stopped run is remade.
if [ -f "$ROOT/.dod-ready" ]; then
  log "reusing $ROOT ($(cat "$ROOT/.dod-ready"))"
  printf '%s\n' "$ROOT"
  exit 0
fi

if ! command -v debootstrap > /dev/null; then
  log "installing debootstrap"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends debootstrap >&2
fi

MIRROR="$(debian_mirror)"
partial="$ROOT.partial"
as_root rm -rf "$partial"
mkdir -p "$CACHE_ROOT"
log "debootstrap trixie into $partial from $MIRROR"
as_root debootstrap --variant=minbase trixie "$partial" "$MIRROR" >&2

# No service may start inside the root folder.
printf '#!/bin/sh\nexit 101\n' | as_root tee "$partial/usr/sbin/policy-rc.d" > /dev/null
as_root chmod +x "$partial/usr/sbin/policy-rc.d"

log "installing Ardour 8 (no recommends)"
as_root "$here/../../scripts/enter-root.sh" "$partial" -- sh -c '
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq &&
  apt-get install -y -qq --no-install-recommends ardour &&
  apt-get clean' >&2

version="$(as_root chroot "$partial" dpkg-query -W -f='${Version}' ardour)"
command -v "$partial/usr/bin/ardour8-lua" > /dev/null \
  || { log "error: no ardour8-lua in the root folder (ardour $version)"; exit 1; }
printf 'ardour %s\n' "$version" | as_root tee "$partial/.dod-ready" > /dev/null
as_root rm -rf "$ROOT"
as_root mv "$partial" "$ROOT"
log "made $ROOT (ardour $version)"
printf '%s\n' "$ROOT"
