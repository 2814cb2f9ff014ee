#!/usr/bin/env bash
# What a stock Linux desktop can load. A root folder holds only the libraries every desktop has:
# glibc, the C++ runtime, zlib, libpng, FreeType, Fontconfig and the X client libraries, unpacked
# from Debian 12's own packages, and no JPEG library. The build's module must load there, list its
# three classes and unload completely, three runs of three cycles; and its renderer must render
# the render table there to the committed hashes (tests/release/render_table.py).
#
#   scripts/desktop-root.sh check BUNDLE RENDERER PROBE
#       PROBE is the build's dod_load_probe (tests/release/LoadProbe.cpp)
#
# The root is kept in the cache folder and remade when the package list changes. Needs root
# (chroot and a mount namespace) and apt's package lists.
set -euo pipefail
repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CACHE_ROOT="${DOD_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/dod-ovadod}"
ROOT="$CACHE_ROOT/desktop-root"

packages=(
  libc6 libgcc-s1 libstdc++6
  zlib1g libpng16-16 libfreetype6 libbrotli1 libfontconfig1 libexpat1 fontconfig-config
  libx11-6 libx11-data libxcb1 libxau6 libxdmcp6 libbsd0 libmd0
  libxext6 libxrender1 libxrandr2 libxinerama1 libxcursor1 libxfixes3
)

log() { printf '[desktop-root] %s\n' "$*" >&2; }
fail() { printf '[desktop-root] error: %s\n' "$*" >&2; exit 1; }

make_root() {
  if [ "$(cat "$ROOT/.dod-packages" 2> /dev/null)" = "${packages[*]}" ]; then
    return
  fi
  log "unpacking ${#packages[@]} Debian packages into $ROOT"
  local partial="$ROOT.partial" debs
  rm -rf "$partial"
  mkdir -p "$partial/debs"
  (cd "$partial/debs" && { apt-get download "${packages[@]}" > /dev/null 2>&1 ||
     { apt-get update -qq && apt-get download "${packages[@]}" > /dev/null; }; })
  for debs in "$partial"/debs/*.deb; do
    dpkg-deb -x "$debs" "$partial"
  done
  rm -rf "$partial/debs"
  mkdir -p "$partial"/{proc,dev,sys,tmp,run,etc}
  if find "$partial" -name 'libjpeg*' | grep -q .; then
    fail "a JPEG library came with the packages"
  fi
  printf '%s\n' "${packages[*]}" > "$partial/.dod-packages"
  rm -rf "$ROOT"
  mv "$partial" "$ROOT"
}

# Runs a command in the root, with FOLDER at the same path inside as outside.
in_root() { # FOLDER COMMAND...
  bash "$repo_root/scripts/enter-root.sh" "$ROOT" --bind "$1" "$1" -- "${@:2}"
}

check() { # BUNDLE RENDERER PROBE
  [ "$(id -u)" -eq 0 ] || fail "needs root: chroot and a mount namespace"
  local bundle="$1" renderer="$2" probe="$3" module
  module="$(ls "$bundle"/Contents/x86_64-linux/*.so)" || fail "no x86-64 module in $bundle"
  [ -x "$renderer" ] && [ -x "$probe" ] || fail "no renderer at $renderer or probe at $probe"
  make_root

  local work
  work="$(mktemp -d "${TMPDIR:-/tmp}/dod-desktop-root.XXXXXX")"
  trap 'rm -rf "$work"' EXIT
  cp -a "$bundle" "$work/"
  cp "$renderer" "$probe" "$work/"
  local inside="$work/DOD OVADOD.vst3/Contents/x86_64-linux/$(basename "$module")"

  log "the module: load, list the classes, unload (three runs of three cycles)"
  local run
  for run in 1 2 3; do
    in_root "$work" "$work/dod_load_probe" "$inside" 3 || fail "run $run: the module did not load, list or unload"
  done

  log "the renderer: the render table, against the committed hashes"
  python3 "$repo_root/tests/release/render_table.py" check --bundle "$work/DOD OVADOD.vst3" --out "$work" -- \
    bash "$repo_root/scripts/enter-root.sh" "$ROOT" --bind "$work" "$work" -- "$work/ovadod-render"
  log "check passed"
}

case "${1:-}" in
  check) [ $# -eq 4 ] || { sed -n '2,13p' "$0" >&2; exit 2; }; check "$2" "$3" "$4" ;;
  *) sed -n '2,13p' "$0" >&2; exit 2 ;;
esac
