"""Step 6: checks Ardour's exports.

Usage: analyse.py OUT_DIR TAKE.wav

OUT_DIR holds Ardour's exports and saved-Voice.txt (from mix.lua); TAKE.wav is the stereo
track's left take file, the clip as Ardour plays it.

The plug-in's modulator runs freely and Ardour starts an export a varying number of blocks after
resetting the plug-in, so two exports of one setting are not sample-identical. The checks
therefore compare phase-independent measures: how much an export differs from the dry track,
and its dry share, the least-squares gain of the dry take within the export where the clip
starts. The chorus taps are 18 ms or more late, so over the clip's first 17 ms the export holds
only the dry part, and the dry share there is 1 - mix whatever the modulator does.
"""

import math
import os
import sys

import wavfile

results = []


def check(ok, text):
    results.append(ok)
    print(("ok:   " if ok else "FAIL: ") + text)
    return ok


def db(value):
    return 20 * math.log10(value) if value > 0 else -math.inf


def rms(samples):
    return math.sqrt(sum(v * v for v in samples) / len(samples)) if samples else 0.0


def max_diff(a, b):
    return max((abs(x - y) for x, y in zip(a, b)), default=0.0)


def diff_rms(a, b):
    return rms([x - y for x, y in zip(a, b)])


def dry_share(out, dry):
    return sum(x * y for x, y in zip(out, dry)) / sum(v * v for v in dry)


def onset_dry_share(out, dry, rate):
    """The dry share over the 17 ms after the clip starts, before any chorus tap can carry it."""
    peak = max(abs(v) for v in dry)
    start = next(i for i, v in enumerate(dry) if abs(v) > 0.01 * peak)
    end = start + int(0.017 * rate)
    return dry_share(out[start:end], dry[start:end])


def describe(name, wav):
    for c, samples in enumerate(wav.channels):
        bad = sum(1 for v in samples if math.isnan(v) or math.isinf(v))
        over = sum(1 for v in samples if abs(v) > 1.0)
        peak = max(abs(v) for v in samples)
        print(f"  {name:16s} ch{c}: {wav.frames} samples at {wav.rate} Hz, peak {db(peak):6.1f} dBFS, "
              f"RMS {db(rms(samples)):6.1f} dBFS, NaN/Inf {bad}, over full scale {over}")
        check(bad == 0 and over == 0 and peak > 1e-3, f"{name} ch{c}: finite, not clipped, not silent")


def saved_mix(out):
    for line in open(os.path.join(out, "saved-Voice.txt")):
        _, label, value = line.rstrip("\n").split("\t")
        if label == "Mix":
            return float(value)
    raise ValueError("no Mix in saved-Voice.txt")


def main():
    out, take_path = sys.argv[1], sys.argv[2]
    take = wavfile.read(take_path).channels[0]
    names = ["voice-chorus", "voice-dry", "reopened-chorus", "mono-plugin", "mono-dry", "monoflex-plugin",
             "monoflex-dry"]
    wavs = {}
    for n in names:
        path = os.path.join(out, n + ".wav")
        if check(os.path.exists(path), f"{n}.wav was exported"):
            wavs[n] = wavfile.read(path)
            describe(n, wavs[n])

    chorus, dry, reopened = wavs.get("voice-chorus"), wavs.get("voice-dry"), wavs.get("reopened-chorus")
    mix = saved_mix(out)
    if dry:
        d = max(max_diff(ch, take) for ch in dry.channels)
        check(d < 1e-6, f"voice-dry (plug-in off) is the take on both channels (largest difference {d:.3g})")
    if chorus and dry:
        for c in range(2):
            change = db(diff_rms(chorus.channels[c], dry.channels[c]) / rms(dry.channels[c]))
            check(change > -20, f"voice-chorus ch{c} differs from the dry track: difference {change:.1f} dB re dry")
        spread = db(diff_rms(chorus.channels[0], chorus.channels[1]) / rms(chorus.channels[0]))
        check(spread > -40, f"voice-chorus left and right differ ({spread:.1f} dB re left), the dry take's do not")
    for name, wav in (("voice-chorus", chorus), ("reopened-chorus", reopened)):
        if wav:
            shares = [onset_dry_share(ch, take, wav.rate) for ch in wav.channels]
            # Seen: within 0.02 of 1 - mix; a Mix lost to a preset's 55 % shows 0.45. (Over the
            # whole clip, speech's own correlation at the chorus delay moved it by up to 0.3.)
            check(all(abs(s - (1 - mix)) < 0.1 for s in shares),
                  f"{name}: dry share {shares[0]:.2f} / {shares[1]:.2f}, saved Mix {100 * mix:.0f} % expects "
                  f"about {1 - mix:.2f}")

    for track in ("mono", "monoflex"):
        on, off = wavs.get(track + "-plugin"), wavs.get(track + "-dry")
        if on and off:
            d = max(max_diff(a, b) for a, b in zip(on.channels, off.channels))
            spread = max_diff(on.channels[0], on.channels[1])
            shares = [dry_share(ch, off.channels[0]) for ch in on.channels]
            print(f"  {track}: plug-in on against off: largest difference {d:.3g}, left against right {spread:.3g}, "
                  f"dry share {shares[0]:.2f} / {shares[1]:.2f}")
            if track == "mono":
                # Strict I/O: Ardour keeps the track mono, the plug-in runs mono in, mono out and
                # passes the take through unchanged on both of the track's channels.
                check(d < 1e-6, f"mono track (strict I/O): the plug-in passes the take through unchanged")
            else:
                # Strict I/O off: Ardour feeds the take to both inputs of the stereo plug-in, so
                # the track gets the stereo chorus at the default Mix of 45 %.
                check(spread > 1e-3 and all(abs(s - 0.55) < 0.25 for s in shares),
                      f"mono track (strict I/O off): the stereo chorus of the take, dry share about 0.55")

    failed = results.count(False)
    print(f"{len(results) - failed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
