#!/usr/bin/env bash
# Installs what the build needs on Debian 12 and fetches JUCE 8 (Debian trixie's
# source package) into a cache folder outside the repository, then makes the copy
# the build uses: that source with the project's fixes (patches/juce/) applied.
# Safe to re-run: packages are installed only when missing, JUCE is reused when
# present, and the patched copy is remade only when the patches change.
#
# Prints the JUCE tree's path on its last line of standard output.
set -euo pipefail

repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$repo_root/scripts/lib.sh"

packages=(
  build-essential cmake ninja-build pkg-config ccache git
  libx11-dev libxrandr-dev libxinerama-dev libxext-dev libxcursor-dev libxtst-dev
  libfreetype-dev libfontconfig-dev libpng-dev libjpeg-dev zlib1g-dev
  libflac-dev libvorbis-dev libogg-dev
  fonts-dejavu-core libgtest-dev libbenchmark-dev
  xvfb xauth xsettingsd openbox python3 dpkg-dev debian-archive-keyring file
  clang libclang-rt-14-dev clang-format-14 alsa-utils patch lintian
)

# With --arm64: also the cross build for 64-bit Arm (scripts/cross-arm64.sh): GCC's aarch64
# cross compiler, qemu to run what it builds, and the build's libraries as :arm64 packages,
# installed beside the amd64 ones (Debian's multiarch). The programs it builds run under qemu on
# the :arm64 runtimes, so libstdc++6 is among them.
arm64_libraries=(
  libstdc++6
  libx11-dev libxrandr-dev libxinerama-dev libxext-dev libxcursor-dev libxtst-dev
  libfreetype-dev libfontconfig-dev libpng-dev libjpeg-dev zlib1g-dev
  libflac-dev libvorbis-dev libogg-dev libgtest-dev
)
if [ "${1:-}" = "--arm64" ]; then
  packages+=(g++-aarch64-linux-gnu qemu-user python3 "${arm64_libraries[@]/%/:arm64}")
fi

log() { printf '[setup] %s\n' "$*" >&2; }

install_packages() {
  if [ "${1:-}" = "--arm64" ] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
    log "adding the arm64 architecture to dpkg"
    as_root dpkg --add-architecture arm64
  fi
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ "${#missing[@]}" -gt 0 ]; then
    log "installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" >&2
  fi
}

juce_tree_version() {
  # Reads "project(JUCE VERSION x.y.z ...)" from the tree's top CMakeLists.txt.
  sed -n 's/^project(JUCE VERSION \([0-9.]*\).*/\1/p' "$1/CMakeLists.txt" 2>/dev/null | head -n1
}

fetch_juce() {
  local dest="$SOURCE_TREE"
  if [ -f "$dest/CMakeLists.txt" ] && [ "$(juce_tree_version "$dest")" = "$JUCE_VERSION" ]; then
    return
  fi
  log "fetching JUCE $JUCE_VERSION from Debian trixie's source package"
  local mirror # the Debian archive this machine's apt uses, which carries trixie too
  mirror="$(debian_mirror)"
  local apt_dir="$CACHE_ROOT/apt"
  local work="$CACHE_ROOT/juce-src.tmp"
  rm -rf "$work"
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$work"
  cat > "$apt_dir/sources.list" <<SRC
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror trixie main
SRC
  local apt_opts=(
    -o "Dir::Etc::sourcelist=$apt_dir/sources.list"
    -o "Dir::Etc::sourceparts=-"
    -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache=$apt_dir/cache"
    -o "APT::Get::List-Cleanup=0"
  )
  apt-get "${apt_opts[@]}" update -qq >&2
  (cd "$work" && apt-get "${apt_opts[@]}" source "juce=$(apt-cache "${apt_opts[@]}" showsrc juce \
      | sed -n 's/^Version: //p' | grep "^$JUCE_VERSION" | head -n1)" >&2)
  local tree
  tree=$(find "$work" -maxdepth 1 -mindepth 1 -type d -name 'juce-*' | head -n1)
  if [ -z "$tree" ] || [ "$(juce_tree_version "$tree")" != "$JUCE_VERSION" ]; then
    log "error: the fetched JUCE tree is not version $JUCE_VERSION"
    exit 1
  fi
  rm -rf "$dest"
  mv "$tree" "$dest"
  rm -rf "$work"
}

# The tree the build uses: a copy of the fetched source with the patches applied, one copy per set
# of patches (juce-<version>+<stamp>), so that checkouts with different patches never remake a
# tree under each other's builds. The few most recently used copies are kept.
patched_juce() {
  local stamp="$PATCH_STAMP" tree="$PATCHED_TREE" work
  if [ "$(cat "$tree/.dod-patches" 2>/dev/null)" = "$stamp" ]; then
    touch "$tree/.dod-patches"
    printf '%s\n' "$tree"
    return
  fi
  fetch_juce
  log "applying patches/juce/ to a copy of JUCE $JUCE_VERSION"
  work="$tree.tmp.$$"
  rm -rf "$work"
  cp -a "$SOURCE_TREE" "$work"
  bash "$repo_root/scripts/patch-juce.sh" "$work"
  printf '%s\n' "$stamp" > "$work/.dod-patches"
  # Another set-up may have made the same tree meanwhile; its copy is as good as ours.
  mv -T "$work" "$tree" 2> /dev/null || rm -rf "$work"
  ls -1dt "$CACHE_ROOT/juce-$JUCE_VERSION+"*/ 2> /dev/null | tail -n +5 | xargs -r rm -rf
  printf '%s\n' "$tree"
}

# --no-packages: only the JUCE tree (the quick test loop installs nothing).
[ "${1:-}" = "--no-packages" ] || install_packages "$@"
if [ -n "${JUCE_DIR:-}" ]; then
  printf '%s\n' "$JUCE_DIR"
  exit 0
fi

# The version, the cache folder and the patched tree the build expects (cmake/JuceTree.cmake).
while IFS='=' read -r fact value; do
  case "$fact" in
    version) JUCE_VERSION="$value" ;;
    cache) CACHE_ROOT="$value" ;;
    stamp) PATCH_STAMP="$value" ;;
    tree) PATCHED_TREE="$value" ;;
  esac
done < <(dod_juce_facts)
SOURCE_TREE="$CACHE_ROOT/juce-$JUCE_VERSION-debian" # as fetched
patched_juce
