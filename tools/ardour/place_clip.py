"""Step 2: puts an audio clip into the placeholder takes that record.lua left in the session.

Ardour's headless Lua interpreter cannot import files (import belongs to the editor), so the
session records takes from the dummy backend and this script overwrites each take's files with
the clip: same length, 32-bit float, the clip starting after a short lead-in so that the region's
default fade-in touches only silence. A mono clip goes to every channel; a stereo clip feeds the
stereo track's two channels and its left channel feeds the mono track. The peak files are removed
so that Ardour rebuilds them.

Usage: place_clip.py SESSION_DIR CLIP.wav
"""

import array
import glob
import os
import re
import sys

import wavfile

LEAD_IN = 2400  # 50 ms at 48 kHz


def main():
    session_dir, clip_path = sys.argv[1], sys.argv[2]
    clip = wavfile.read(clip_path)
    if clip.rate != 48000:
        sys.exit(f"{clip_path}: {clip.rate} Hz; the session runs at 48000 Hz, convert the clip first")

    takes = sorted(glob.glob(os.path.join(session_dir, "interchange", "*", "audiofiles", "*.wav")))
    if not takes:
        sys.exit(f"{session_dir}: no recorded takes")
    for take in takes:
        frames = wavfile.read(take).frames
        if frames < LEAD_IN + clip.frames:
            sys.exit(f"{take}: {frames} samples, too short for the clip ({clip.frames} samples); record longer")
        right = re.search(r"%R\.wav$", take) is not None
        source = clip.channels[1 if right and len(clip.channels) > 1 else 0]
        samples = array.array("f", bytes(4 * frames))
        samples[LEAD_IN:LEAD_IN + clip.frames] = source
        wavfile.write_float(take, clip.rate, [samples])
        print(f"placed {os.path.basename(clip_path)} ({clip.frames} samples) into {os.path.basename(take)} ({frames} samples)")

    for peak in glob.glob(os.path.join(session_dir, "peaks", "*")):
        os.remove(peak)


if __name__ == "__main__":
    main()
