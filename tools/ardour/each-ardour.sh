# Sourced first by run.sh and gui-preset.sh: their --ardour option, and with no option the script
# run once for each Ardour, each in a folder of its own, with the lines it prints that start with
# "<tag>: " gathered at the end (a run that printed none is named, with its log).
#
#   each_ardour TAG HEADING WORK_TEMPLATE "$@"
# Sets version when --ardour names one; otherwise runs both Ardours and exits.
each_ardour() {
    local tag="$1" heading="$2" template="$3" script="$0"
    shift 3
    version=""
    case "${1:-}" in
        --ardour) version="${2:-}" ;;
        --ardour=*) version="${1#--ardour=}" ;;
        "") ;;
        *) echo "usage: $script [--ardour 7|8]" >&2; exit 2 ;;
    esac
    [ -z "$version" ] || return 0

    local work="${OVADOD_WORK:-$(mktemp -d -t "$template")}" status=0 rc v before lines=()
    mkdir -p "$work" && work="$(cd "$work" && pwd)"
    for v in 7 8; do
        echo "=== Ardour $v"
        OVADOD_WORK="$work/ardour$v" "$script" --ardour "$v" 2>&1 | tee "$work/ardour$v.log"
        rc=${PIPESTATUS[0]}
        [ "$rc" -eq 0 ] || status=1
        before=${#lines[@]}
        mapfile -t -O "$before" lines < <(sed -n "s/^$tag: //p" "$work/ardour$v.log")
        [ "${#lines[@]}" -gt "$before" ] || lines+=("Ardour $v: stopped early (exit $rc), see $work/ardour$v.log")
    done
    echo "=== $heading"
    printf '%s\n' "${lines[@]}"
    exit "$status"
}
