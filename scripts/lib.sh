# shellcheck shell=bash
# Shell helpers shared by the scripts. Sourced, not run:
#   source "$repo_root/scripts/lib.sh"
# It defines functions only: no shell options, no variables, nothing run on sourcing.

# Runs a command as root: directly when this is root, otherwise through sudo.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# What the build states about its framework, one fact a line (cmake/JuceTree.cmake): version=,
# cache= (the folder kept between runs), stamp= (of patches/juce/) and tree= (the patched copy).
dod_juce_facts() {
  cmake -P "$(dirname "${BASH_SOURCE[0]}")/../cmake/JuceTree.cmake"
}

# The folder kept between runs: JUCE, the release's Debian 11 root, the Ardour root.
dod_cache_dir() {
  dod_juce_facts | sed -n 's/^cache=//p'
}

# The entries of this machine's apt sources, one a line: TYPE URI SUITE..., in the order apt reads
# them (sources.list, then sources.list.d/'s *.list and *.sources files by name). Stanzas switched
# off with "Enabled: no" are left out. apt-config names the files, so APT_CONFIG is honoured.
apt_source_entries() {
  local list=/etc/apt/sources.list parts=/etc/apt/sources.list.d/ file
  if command -v apt-config > /dev/null; then
    eval "$(apt-config shell list Dir::Etc::sourcelist/f parts Dir::Etc::sourceparts/d)"
  fi
  {
    printf '%s\n' "$list"
    for file in "${parts%/}"/*; do
      case "$file" in *.list | *.sources) printf '%s\n' "$file" ;; esac
    done
  } | while IFS= read -r file; do
    [ -f "$file" ] || continue
    case "$file" in
      *.sources) apt_deb822_entries < "$file" ;;
      *) apt_one_line_entries < "$file" ;;
    esac
  done
}

# "deb [options] URI SUITE COMPONENT..." lines; comments and anything else skipped.
apt_one_line_entries() {
  awk '$1 == "deb" || $1 == "deb-src" {
      i = 2
      if ($i ~ /^\[/) { while ($i !~ /\]$/ && i < NF) i++; i++ }
      if (i + 1 <= NF) print $1, $i, $(i + 1)
    }'
}

# deb822 stanzas (Types:, URIs:, Suites:, Enabled:), each type and URI crossed with the suites.
apt_deb822_entries() {
  awk 'function flush(  nt, nu, t, u, ts, us) {
      if (tolower(f["enabled"]) !~ /^(no|false|off|0|disable|without)$/) {
        nt = split(f["types"], ts); nu = split(f["uris"], us)
        for (t = 1; t <= nt; t++) for (u = 1; u <= nu; u++) print ts[t], us[u], f["suites"]
      }
      split("", f); name = ""
    }
    /^#/ { next }
    /^[ \t]*$/ { flush(); next }
    /^[ \t]/ { if (name != "") { v = $0; gsub(/^[ \t]+|[ \t]+$/, "", v); f[name] = f[name] " " v }; next }
    { c = index($0, ":"); if (c == 0) next
      name = tolower(substr($0, 1, c - 1)); v = substr($0, c + 1); gsub(/^[ \t]+|[ \t]+$/, "", v)
      f[name] = v }
    END { flush() }' | awk '{ $1 = $1; print }'
}

# This machine's Debian release (bookworm, ...), empty when it does not say.
debian_codename() {
  [ -r /etc/os-release ] || return 0
  sed -n 's/^VERSION_CODENAME=//p' /etc/os-release | tr -d "\"'"
}

# The Debian archive this machine's apt uses: the first entry that serves the release itself (its
# codename, or stable, testing, unstable, sid), so neither the security archive nor another
# vendor's. DEBIAN_MIRROR, when set, is used instead.
debian_mirror() {
  if [ -n "${DEBIAN_MIRROR:-}" ]; then
    printf '%s\n' "${DEBIAN_MIRROR%/}"
    return
  fi
  local codename mirror
  codename="$(debian_codename)"
  # awk reads to the end: leaving early could stop the listing with SIGPIPE, a failure under pipefail.
  mirror="$(apt_source_entries | awk -v codename="$codename" '
    { for (i = 3; i <= NF && !found; i++)
        if ($i == codename || $i ~ /^(stable|testing|unstable|sid)$/) { found = 1; sub(/\/+$/, "", $2); print $2 } }')"
  if [ -z "$mirror" ]; then
    echo "no Debian archive for '${codename:-this release}' in this machine's apt sources; set DEBIAN_MIRROR" >&2
    return 1
  fi
  printf '%s\n' "$mirror"
}

# The host names of this machine's apt sources, one a line, each once. Loopback and names without
# a dot (a local proxy) are left out: they name no archive.
apt_source_hosts() {
  apt_source_entries | awk '{ print $2 }' \
    | sed -n 's#^[A-Za-z0-9+.-]*://\([^@/]*@\)\{0,1\}\(\[[^]]*\]\|[^/:]*\).*#\2#p' \
    | awk '{ $0 = tolower($0) } /\./ && !/^(localhost|127\.)/ && !seen[$0]++'
}

# The bundle a build folder makes (the plug-in target's output): built_bundle BUILD_DIR
built_bundle() {
  printf '%s/DodOvadod_artefacts/Release/VST3/DOD OVADOD.vst3\n' "$1"
}
