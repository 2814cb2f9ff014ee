#!/usr/bin/env python3
"""The render table: the renders every build of the plug-in must make to the bit, on any
processor (arm64 under qemu as on x86-64) and any distribution (Debian 11 as Debian 12).

    render_table.py check --bundle BUNDLE [--hashes FILE] [--out DIR] -- [RUNNER...] RENDERER
        renders every case and compares each file's SHA-256 with the committed one; a changed
        hash fails and names the case. With DOD_UPDATE_GOLDEN=1 the hashes file is written anew.
    render_table.py render --bundle BUNDLE --out DIR -- [RUNNER...] RENDERER
        renders every case into DIR (through RUNNER: qemu-aarch64, or a root folder's entry)

Cases: each sample rate x blocks of 1, 37 and 512 x each factory preset and Lush with feedback at
90 %; and the defaults at 48 kHz past frame 2,984,988, where a read position rounds up to the
delay line's length and wraps. Output is 32-bit float, so that no rounding to 24 bits can hide a
difference. The inputs are noise from a fixed seed, the same bytes on every machine. Paths given
to the renderer are absolute, so a runner that enters a root folder must show them at the same
place inside.
"""
import argparse
import hashlib
import os
import random
import subprocess
import sys
import tempfile
import wave
from pathlib import Path

RATES = (44100, 48000, 96000)
BLOCKS = (1, 37, 512)
SETTINGS = (("Subtle", None), ("Lush", None), ("Wide", None), ("Vibrato", None), ("Shimmer", None),
            ("Lush", "feedback=90"))
GOLDEN = Path(__file__).parent / "golden" / "renders.sha256"


def write_noise(path, rate, frames, seed):
    """Full-scale 24-bit stereo noise, different per channel."""
    generator = random.Random(seed)
    with wave.open(str(path), "wb") as out:
        out.setnchannels(2)
        out.setsampwidth(3)
        out.setframerate(rate)
        out.writeframes(generator.randbytes(frames * 2 * 3))


def make_inputs(folder):
    for rate in RATES:
        write_noise(folder / f"noise-{rate}.wav", rate, rate * 3 // 2, rate)
    write_noise(folder / "long-48000.wav", 48000, 63 * 48000, 2984988)


def cases(inputs):
    """(name, arguments after the plug-in's) for every render of the table."""
    for rate in RATES:
        for block in BLOCKS:
            for preset, extra in SETTINGS:
                name = f"{rate}-b{block}-{preset}" + (f"-{extra.replace('=', '')}" if extra else "")
                arguments = ["--preset", preset] + (["--set", extra] if extra else [])
                arguments += ["--block", str(block), "--format", "float32", "--tail", "0.5", str(inputs / f"noise-{rate}.wav")]
                yield name, arguments
    yield "48000-b512-defaults-63s", ["--block", "512", "--format", "float32", str(inputs / "long-48000.wav")]


def render_all(renderer, bundle, out):
    """Renders the table into out; the names of the files it wrote."""
    out.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory(dir=out) as scratch:
        inputs = Path(scratch)
        make_inputs(inputs)
        names = []
        for name, arguments in cases(inputs):
            command = renderer + ["--plugin", str(bundle)] + arguments + [str(out / f"{name}.wav")]
            if subprocess.run(command, stdout=subprocess.DEVNULL).returncode != 0:
                sys.exit(f"{name}: the renderer failed: {' '.join(command)}")
            names.append(name)
    return names


def digest(path):
    return hashlib.sha256(path.read_bytes()).hexdigest()


def check(renderer, bundle, hashes, scratch):
    with tempfile.TemporaryDirectory(dir=scratch) as folder:
        out = Path(folder).resolve()
        rendered = {name: digest(out / f"{name}.wav") for name in render_all(renderer, bundle, out)}
    if os.environ.get("DOD_UPDATE_GOLDEN") == "1":
        hashes.write_text("".join(f"{value}  {name}.wav\n" for name, value in rendered.items()))
        print(f"wrote {len(rendered)} hashes to {hashes}")
        return 0
    expected = {}
    for line in hashes.read_text().splitlines():
        value, name = line.split()
        expected[name.removesuffix(".wav")] = value
    failed = 0
    for name in expected.keys() | rendered.keys():
        if expected.get(name) != rendered.get(name):
            state = "missing" if name not in rendered else "not in the hashes" if name not in expected else "DIFFERS"
            print(f"{name}: {state}")
            failed += 1
    print(f"{len(rendered) - failed} of {len(expected)} renders identical to the committed hashes")
    return 1 if failed else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("command", choices=("check", "render"))
    parser.add_argument("--bundle", required=True, type=lambda p: Path(p).resolve())
    parser.add_argument("--hashes", default=GOLDEN, type=Path)
    parser.add_argument("--out", type=lambda p: Path(p).resolve(),
                        help="where the renders go (check: the folder its scratch folder goes in)")
    parser.add_argument("renderer", nargs="+", help="the renderer, after any runner")
    options = parser.parse_args()
    if options.command == "render":
        if options.out is None:
            parser.error("render needs --out")
        print(f"rendered {len(render_all(options.renderer, options.bundle, options.out))} cases into {options.out}")
        return 0
    return check(options.renderer, options.bundle, options.hashes, options.out)


if __name__ == "__main__":
    sys.exit(main())
