#!/usr/bin/env bash
# The table of renders that two builds of the plug-in must agree on to the bit: another processor
# (arm64 under qemu against x86-64), another distribution (Debian 11 against Debian 12).
#
#   render-table.sh inputs DIR
#       writes the input files: stereo noise at 44.1, 48 and 96 kHz, and 63 s at 48 kHz
#   render-table.sh render INPUTS OUT BUNDLE RENDERER [RUNNER...]
#       renders every case with RENDERER (run through RUNNER, e.g. qemu-aarch64) into OUT
#   render-table.sh compare A B
#       prints the table, case by case, and fails unless every file in A is identical in B
#
# Cases: each sample rate x blocks of 1, 37 and 512 x each factory preset and Lush with feedback
# at 90 %; and the defaults at 48 kHz past frame 2,984,988, where a read position rounds up to
# the delay line's length and wraps. Output is 32-bit float, so that no rounding to 24 bits can
# hide a difference.
set -euo pipefail

rates=(44100 48000 96000)
blocks=(1 37 512)
settings=("Subtle" "Lush" "Wide" "Vibrato" "Shimmer" "Lush feedback=90")

make_inputs() {
  mkdir -p "$1"
  # A fixed seed: the same bytes on every machine. Full-scale 24-bit noise, different per channel.
  python3 - "$1" <<'PY'
import random, sys, wave
def write(path, rate, frames, seed):
    rng = random.Random(seed)
    with wave.open(path, "wb") as w:
        w.setnchannels(2); w.setsampwidth(3); w.setframerate(rate)
        w.writeframes(rng.randbytes(frames * 2 * 3))
for rate in (44100, 48000, 96000):
    write(f"{sys.argv[1]}/noise-{rate}.wav", rate, rate * 3 // 2, rate)
write(f"{sys.argv[1]}/long-48000.wav", 48000, 63 * 48000, 2984988)
PY
}

render_all() {
  local inputs="$1" out="$2" bundle="$3"
  shift 3
  mkdir -p "$out"
  local rate block setting preset extra name
  for rate in "${rates[@]}"; do
    for block in "${blocks[@]}"; do
      for setting in "${settings[@]}"; do
        read -r preset extra <<< "$setting"
        name="$rate-b$block-$preset${extra:+-${extra//=/}}"
        "$@" --plugin "$bundle" --preset "$preset" ${extra:+--set "$extra"} --block "$block" \
          --format float32 --tail 0.5 "$inputs/noise-$rate.wav" "$out/$name.wav" > /dev/null
      done
    done
  done
  # The parameters' defaults, the setting whose read position wraps at frame 2,984,988.
  "$@" --plugin "$bundle" --block 512 --format float32 "$inputs/long-48000.wav" "$out/48000-b512-defaults-63s.wav" > /dev/null
}

compare() {
  local a="$1" b="$2" failed=0 count=0 f name offset
  printf '%-34s %s\n' "case" "result"
  for f in "$a"/*.wav; do
    name="$(basename "$f" .wav)"
    count=$((count + 1))
    if [ ! -f "$b/$name.wav" ]; then
      printf '%-34s %s\n' "$name" "MISSING"
      failed=1
    elif cmp -s "$f" "$b/$name.wav"; then
      printf '%-34s %s\n' "$name" "identical ($(stat -c %s "$f") bytes)"
    else
      offset="$(cmp "$f" "$b/$name.wav" 2>&1 | head -n1 | sed 's/^cmp: //' || true)"
      printf '%-34s %s\n' "$name" "DIFFERS: $offset"
      failed=1
    fi
  done
  [ "$count" -gt 0 ] || { echo "no renders in $a" >&2; return 1; }
  [ "$failed" -eq 0 ] && echo "all $count renders identical"
  return "$failed"
}

case "${1:-}" in
  inputs) make_inputs "$2" ;;
  render) shift; render_all "$@" ;;
  compare) compare "$2" "$3" ;;
  *) sed -n '2,16p' "$0" >&2; exit 2 ;;
esac
