"""Minimal WAV reading and writing with the standard library only: PCM 16/24/32-bit and 32-bit
float, as Ardour and alsa-utils write them (WAVE_FORMAT_EXTENSIBLE included)."""

import array
import struct
import sys

PCM = 1
FLOAT = 3
EXTENSIBLE = 0xFFFE


class Wav:
    def __init__(self, rate, channels):
        self.rate = rate
        self.channels = channels  # list of array('f'), one per channel

    @property
    def frames(self):
        return len(self.channels[0]) if self.channels else 0


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] not in (b"RIFF", b"RF64") or data[8:12] != b"WAVE":
        raise ValueError(f"{path}: not a WAV file")
    fmt = None
    payload = None
    pos = 12
    while pos + 8 <= len(data):
        chunk, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if chunk == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
            if fmt[0] == EXTENSIBLE:
                fmt = (struct.unpack("<H", body[24:26])[0],) + fmt[1:]
        elif chunk == b"data":
            payload = body
        pos += 8 + size + (size & 1)
    if fmt is None or payload is None:
        raise ValueError(f"{path}: no fmt or data chunk")
    tag, count, rate, _, align, bits = fmt
    frames = len(payload) // align
    if tag == FLOAT and bits == 32:
        samples = array.array("f")
        samples.frombytes(payload[:frames * align])
    elif tag == PCM and bits in (16, 32):
        ints = array.array("h" if bits == 16 else "i")
        ints.frombytes(payload[:frames * align])
        scale = 1.0 / (1 << (bits - 1))
        samples = array.array("f", (v * scale for v in ints))
    elif tag == PCM and bits == 24:
        scale = 1.0 / (1 << 23)
        samples = array.array("f", (
            int.from_bytes(payload[i:i + 3], "little", signed=True) * scale
            for i in range(0, frames * align, 3)))
    else:
        raise ValueError(f"{path}: unsupported format tag {tag} with {bits} bits")
    if sys.byteorder != "little":
        samples.byteswap()
    return Wav(rate, [samples[c::count] for c in range(count)])


def write_float(path, rate, channels):
    count = len(channels)
    frames = len(channels[0])
    interleaved = array.array("f", bytes(4 * frames * count))
    for c, samples in enumerate(channels):
        interleaved[c::count] = array.array("f", samples)
    if sys.byteorder != "little":
        interleaved.byteswap()
    payload = interleaved.tobytes()
    header = b"RIFF" + struct.pack("<I", 4 + 24 + 12 + 8 + len(payload)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, FLOAT, count, rate, rate * 4 * count, 4 * count, 32)
    header += b"fact" + struct.pack("<II", 4, frames)
    header += b"data" + struct.pack("<I", len(payload))
    with open(path, "wb") as f:
        f.write(header + payload)
