#!/usr/bin/env bash
# Checks how scripts/lib.sh reads apt's sources, on source folders made up here: which entry is
# the Debian mirror, and which host names the format stage looks for. No network, no root.
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib.sh"

debian_codename() { echo bookworm; } # the release the cases are written for, whatever this is

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export APT_CONFIG="$work/apt.conf"
printf 'Dir::Etc::sourcelist "%s";\nDir::Etc::sourceparts "%s";\n' \
  "$work/etc/sources.list" "$work/etc/sources.list.d" > "$APT_CONFIG"
failures=0

# A fresh set of sources from NAME TEXT pairs: "sources.list", or a file in sources.list.d/.
sources() {
  rm -rf "${work:?}/etc"
  mkdir -p "$work/etc/sources.list.d"
  while [ $# -gt 0 ]; do
    if [ "$1" = sources.list ]; then
      printf '%s\n' "$2" > "$work/etc/sources.list"
    else
      printf '%s\n' "$2" > "$work/etc/sources.list.d/$1"
    fi
    shift 2
  done
}

# CASE MIRROR HOSTS: the mirror found ("-" for none) and the host names, space-separated.
expect() {
  local mirror hosts
  mirror="$(debian_mirror 2> /dev/null || echo -)"
  hosts="$(apt_source_hosts | tr '\n' ' ')"
  hosts="${hosts% }"
  if [ "$mirror" != "$2" ] || [ "$hosts" != "$3" ]; then
    printf 'FAIL %s\n  mirror: %s (expected %s)\n  hosts:  %s (expected %s)\n' "$1" "$mirror" "$2" "$hosts" "$3"
    failures=$((failures + 1))
  fi
}

sources debian.sources 'Types: deb
URIs: http://security.example.org/debian-security
Suites: bookworm-security
Components: main

Types: deb deb-src
# a comment inside a stanza
URIs: http://mirror.example.org/debian/
Suites: bookworm bookworm-updates
Components: main'
expect "the security stanza first" http://mirror.example.org/debian "security.example.org mirror.example.org"

sources a-vendor.sources 'Types: deb
URIs: https://vendor.example.com/node_20.x
Suites: nodistro
Components: main' \
  debian.sources 'Types: deb
URIs: http://mirror.example.org/debian
Suites: bookworm'
expect "another vendor's file first" http://mirror.example.org/debian "vendor.example.com mirror.example.org"

sources debian.sources 'Enabled: no
Types: deb
URIs: http://old.example.org/debian
Suites: bookworm

types: deb
uris: http://first.example.org/debian
  http://second.example.org/debian
suites: stable
  stable-updates'
expect "a switched-off stanza, two URIs, lower-case fields, an alias" \
  http://first.example.org/debian "first.example.org second.example.org"

sources sources.list '# deb http://commented.example.org/debian bookworm main
deb-src [ arch=amd64 signed-by=/usr/share/keyrings/x.gpg ] https://deploy.bot:pw@list.example.org:8080/debian bookworm main
deb http://security.example.org/debian-security bookworm-security main' \
  other.list 'deb [arch=amd64] http://other.example.net/debian bookworm main # the second'
expect "one-line entries, sources.list first" \
  https://deploy.bot:pw@list.example.org:8080/debian "list.example.org security.example.org other.example.net"

sources debian.sources 'Types: deb
URIs: http://security.example.org/debian-security
Suites: bookworm-security' \
  vendor.list 'deb https://vendor.example.com/apt cloud-sdk-bookworm main'
expect "no entry for the release itself" - "security.example.org vendor.example.com"

sources proxy.list 'deb http://localhost:3142/debian bookworm main
deb http://127.0.0.1:3142/debian-security bookworm-security main
deb http://apt-proxy/debian bookworm-updates main'
expect "a local proxy names no archive" http://localhost:3142/debian ""

sources debian.sources 'Types: deb
URIs: http://mirror.example.org/debian
Suites: bookworm'
DEBIAN_MIRROR=http://override.example.org/debian/ expect "DEBIAN_MIRROR wins" \
  http://override.example.org/debian "mirror.example.org"

if [ "$failures" -gt 0 ]; then
  echo "apt sources: $failures case(s) failed"
  exit 1
fi
echo "apt sources: all cases pass"
