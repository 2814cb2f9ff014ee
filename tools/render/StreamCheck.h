#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// What reading a file through its format's own library found: whether the stream is whole, and
// how many frames (samples per channel) it holds up to the first problem.
struct StreamCheck
{
    enum class Verdict
    {
        whole,
        truncated, // the data stops early: a cut file or an unfinished download
        damaged,   // a checksum or a sequence number does not match
        misdecoded // every frame holds, but the audio is not what the header's MD5 says
    };

    Verdict verdict = Verdict::whole;
    int64_t framesIntact = 0;    // up to the first problem
    int64_t framesPromised = -1; // what the stream header promises; -1 when it does not say
};

// FLAC, through libFLAC's decoder: frame checksums, the MD5 of the audio where the header holds
// one, and the header's frame count. Throws Failure when the file cannot be read.
StreamCheck checkFlac (const juce::File& input);

// Ogg, through libogg's page sync: every page's checksum and sequence number, and an
// end-of-stream page for every stream. Throws Failure when the file cannot be read.
StreamCheck checkOgg (const juce::File& input);
