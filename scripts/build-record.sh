# shellcheck shell=bash
# The release's build record: what a release was built from, shipped beside its files so that
# anyone can rebuild it and compare (scripts/release.sh writes, checks and reads it). Sourced, not
# run: it defines functions only.
#
# One fact a line, "KIND VALUE" or "KIND NAME VALUE", the whole file sorted (LC_ALL=C), so two
# builds of one commit with one toolchain write the same bytes:
#   # ...                                  one comment line, first
#   commit <hash>                          the commit built (all 40 digits)
#   file <name> <sha256>                   each released file
#   host-package <package:arch> <version>  what the root holds of this Debian 12 machine: CMake
#                                          (with the libraries it loads) and qemu-aarch64
#   juce-source-package juce <version>     Debian's JUCE source package the framework comes from
#   juce-tree-sha256 <hash>                the framework tree as built: that source, patched
#   root-package <package:arch> <version>  every package installed in the Debian 11 root
#   root-suite <suite>                     the Debian release the root was made from
#   source-date-epoch <seconds>            the time stamped into the files: the commit's
# The toolchain is every line but commit, file and source-date-epoch: the part a rebuild next
# year may find moved, and compares first (record_compare).

# The SHA-256 of a folder's files, names and contents (and symbolic links' targets), independent
# of times, owners and the folder's own path.
tree_sha256() { # FOLDER
  (
    cd "$1" || exit
    {
      find . -type f -print0 | LC_ALL=C sort -z | xargs -0 -r sha256sum --
      find . -type l -printf 'link %p %l\n' | LC_ALL=C sort
    } | sha256sum | cut -d' ' -f1
  )
}

# The packages a build uses of this machine, as "package:arch version" lines, sorted: the ones
# that own FILE...; a file may be named through a symbolic link, or on either side of the merged
# /usr (dpkg knows each file under the one name its package installs it by). One dpkg-query for
# all of them: it reads its whole database each time.
host_packages_of() { # FILE...
  local file name candidate line owner candidates=() owners=()
  local -A owner_of
  for file in "$@"; do
    for name in "$file" "$(readlink -f "$file")"; do
      candidates+=("$name" "/usr$name" "${name#/usr}")
    done
  done
  # "package[, package...]: path" lines, and "diversion by ..." ones to skip.
  while IFS= read -r line; do
    case "$line" in diversion\ *) continue ;; esac
    owner="${line%%: *}"
    owner_of["${line#*: }"]="${owner%%,*}"
  done < <(dpkg-query -S "${candidates[@]}" 2> /dev/null || true)
  for file in "$@"; do
    owner=""
    for name in "$file" "$(readlink -f "$file")"; do
      for candidate in "$name" "/usr$name" "${name#/usr}"; do
        owner="${owner_of[$candidate]:-}"
        [ -z "$owner" ] || break 2
      done
    done
    [ -n "$owner" ] || { echo "no package owns $file" >&2; return 1; }
    owners+=("$owner")
  done
  # "libc6:amd64", or an architecture-independent package's bare name: ask dpkg for both fields.
  dpkg-query -W -f='${Package}:${Architecture} ${Version}\n' "${owners[@]}" | LC_ALL=C sort -u
}

# The toolchain lines of the record for a root folder (its dpkg database, and the .dod-packages
# lists of what the cmake stage copied into it from this machine) and a patched JUCE tree.
record_toolchain() { # ROOT SUITE JUCE_TREE
  local root="$1" suite="$2" juce="$3" version
  printf 'root-suite %s\n' "$suite"
  dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${db:Status-Abbrev}|${Package}:${Architecture} ${Version}\n' \
    | sed -n 's/^ii *|/root-package /p'
  sed 's/^/host-package /' "$root/opt/cmake/.dod-packages" "$root/opt/qemu/.dod-packages"
  version="$(sed -n '1s/^juce (\([^)]*\)).*/\1/p' "$juce/debian/changelog" 2> /dev/null)"
  printf 'juce-source-package juce %s\n' "${version:-unknown}"
  printf 'juce-tree-sha256 %s\n' "$(tree_sha256 "$juce")"
}

# The whole record, sorted: the commit, its time, the toolchain (TOOLCHAIN, a file of
# record_toolchain's lines) and the SHA-256 of each FILE (named without its folder).
record_write() { # COMMIT EPOCH TOOLCHAIN FILE...
  local commit="$1" epoch="$2" toolchain="$3" file
  shift 3
  {
    echo "# DOD OVADOD build record: scripts/release.sh rebuild THIS-FILE rebuilds and compares"
    echo "commit $commit"
    echo "source-date-epoch $epoch"
    cat "$toolchain"
    for file in "$@"; do
      printf 'file %s %s\n' "${file##*/}" "$(sha256sum -- "$file" | cut -d' ' -f1)"
    done
  } | LC_ALL=C sort
}

# One value of a record: record_value RECORD KIND [NAME]
record_value() {
  awk -v kind="$2" -v name="${3:-}" '$1 == kind && (name == "" ? NF == 2 : $2 == name) { print $NF }' "$1"
}

# The record's own check: sorted, every line a known kind, one commit, time, suite and JUCE, a
# hash for each of FILE... (and for no other file), a root-package line for each root package
# REQUIRED (package:arch) and a host-package line for each HOST one. Prints what is wrong.
record_check() { # RECORD "REQUIRED..." "HOST..." FILE...
  local record="$1" required="$2" host="$3" problems=0 kind package file
  shift 3
  LC_ALL=C sort -c "$record" 2> /dev/null || { echo "$record: not sorted"; problems=$((problems + 1)); }
  [ -z "$(LC_ALL=C sort "$record" | uniq -d)" ] || { echo "$record: a line twice"; problems=$((problems + 1)); }
  while IFS= read -r kind; do
    echo "$record: an unknown line: $kind"
    problems=$((problems + 1))
  done < <(grep -Ev '^(# .*|commit [0-9a-f]{40}|source-date-epoch [0-9]+|root-suite [a-z]+|juce-source-package juce [^ ]+|juce-tree-sha256 [0-9a-f]{64}|(root|host)-package [^ ]+:[a-z0-9]+ [^ ]+|file [^ ]+ [0-9a-f]{64})$' "$record")
  for kind in commit source-date-epoch root-suite juce-tree-sha256; do
    [ "$(record_value "$record" "$kind" | wc -l)" -eq 1 ] || { echo "$record: not one '$kind' line"; problems=$((problems + 1)); }
  done
  [ "$(record_value "$record" juce-source-package juce | wc -l)" -eq 1 ] \
    || { echo "$record: not one 'juce-source-package' line"; problems=$((problems + 1)); }
  for package in $required; do
    [ -n "$(record_value "$record" root-package "$package")" ] || { echo "$record: no root-package $package"; problems=$((problems + 1)); }
  done
  for package in $host; do
    [ -n "$(record_value "$record" host-package "$package")" ] || { echo "$record: no host-package $package"; problems=$((problems + 1)); }
  done
  for file in "$@"; do
    [ "$(record_value "$record" file "${file##*/}")" = "$(sha256sum -- "$file" | cut -d' ' -f1)" ] \
      || { echo "$record: no file line with ${file##*/}'s SHA-256"; problems=$((problems + 1)); }
  done
  [ "$(grep -c '^file ' "$record")" -eq "$#" ] || { echo "$record: file lines for other files than the $# released"; problems=$((problems + 1)); }
  [ "$problems" -eq 0 ]
}

# The toolchain of RECORD against the one here (HERE, a file of record_toolchain's lines): one line
# for every difference, each named. Returns 1 when there is any.
record_compare() { # RECORD HERE
  local differences
  differences="$(awk '
    function id() { return NF == 3 ? $1 " " $2 : $1 }
    /^(root-suite|root-package|host-package|juce-source-package|juce-tree-sha256) / {
      k = id(); order[++n] = k
      if (FILENAME == ARGV[1]) recorded[k] = $NF; else here[k] = $NF
    }
    END {
      for (i = 1; i <= n; i++) {
        k = order[i]
        if (k in seen) continue
        seen[k] = 1
        if (!(k in here)) printf "  %s: %s in the record, missing here\n", k, recorded[k]
        else if (!(k in recorded)) printf "  %s: not in the record, %s here\n", k, here[k]
        else if (recorded[k] != here[k]) printf "  %s: %s in the record, %s here\n", k, recorded[k], here[k]
      }
    }' "$1" "$2" | LC_ALL=C sort)"
  [ -z "$differences" ] || printf '%s\n' "$differences"
  [ -z "$differences" ]
}
