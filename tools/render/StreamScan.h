#pragma once

#include <cstddef>
#include <cstdint>

// What a walk through a compressed file's own structure found: whether the stream is whole, and
// how many frames (samples per channel) it holds up to the first problem.
struct StreamScan
{
    enum class Verdict
    {
        whole,
        truncated, // the data stops early: a cut file or an unfinished download
        damaged    // a checksum or a sequence number does not match
    };

    Verdict verdict = Verdict::whole;
    int64_t framesIntact = 0;    // up to the first problem
    int64_t framesPromised = -1; // what the stream header promises; -1 when it does not say
};

// FLAC: the stream header's frame count against the frames whose checksums hold.
StreamScan scanFlac (const uint8_t* data, size_t size);

// Ogg: every page's checksum and sequence number, and an end-of-stream page for every stream.
StreamScan scanOgg (const uint8_t* data, size_t size);
