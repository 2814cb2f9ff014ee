/*
 * Decides whether an input holds all the audio it claims, and throws Failure through refuse when
 * it does not. checkInputIsWhole picks the check by format name: FLAC and Ogg Vorbis have their
 * own checks, and any other format is measured through a memory-mapped reader. Each check fills a
 * StreamCheck, whose verdict and frame counts choose refuse's message.
 */
#include "InputCheck.h"

#include "Failure.h"
#include "StreamCheck.h"

namespace
{
juce::String shown (const juce::File& file) { return quoted (file.getFullPathName()); }

// A bad checksum outranks damage, which outranks truncation. A framesPromised below zero means no
// count is known, so the last message names none.
void refuse (const juce::File& input, const StreamCheck& check)
{
    const auto intact = juce::String (check.framesIntact);
    if (check.verdict == StreamCheck::Verdict::misdecoded)
        fail (shown (input) + " is corrupt: its audio does not match the MD5 checksum in its header");
    if (check.verdict == StreamCheck::Verdict::damaged)
        fail (shown (input) + " is corrupt: its data is damaged after frame " + intact + " (a checksum or sequence number does not match)");
    if (check.framesPromised >= 0)
        fail (shown (input) + " is corrupt: it ends after frame " + intact + " of the " + juce::String (check.framesPromised) + " its header promises (truncated?)");
    fail (shown (input) + " is corrupt: it ends after frame " + intact + ", before the end of its stream (truncated?)");
}

// WAV and AIFF say how long their sample data is; the framework maps only what the file holds.
StreamCheck checkUncompressed (const juce::File& input, juce::AudioFormat& format, const juce::AudioFormatReader& reader)
{
    StreamCheck check;
    check.framesPromised = reader.lengthInSamples;
    std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped (format.createMemoryMappedReader (input));
    if (mapped == nullptr)
    {
        check.framesIntact = check.framesPromised; // nothing to map: no sample data promised
        return check;
    }
    // The mapped section ends at the last frame the file really holds. If the header says 1000
    // frames and the file holds 600, the verdict is truncated. A failed map counts as zero intact
    // frames.
    check.framesIntact = mapped->mapEntireFile() ? mapped->getMappedSection().getEnd() : 0;
    if (check.framesIntact < check.framesPromised)
        check.verdict = StreamCheck::Verdict::truncated;
    return check;
}
}

void checkInputIsWhole (const juce::File& input, juce::AudioFormat& format, const juce::AudioFormatReader& reader)
{
    const auto name = format.getFormatName();
    StreamCheck check;
    if (name == juce::FlacAudioFormat().getFormatName())
        check = checkFlac (input);
    else if (name == juce::OggVorbisAudioFormat().getFormatName())
        check = checkOgg (input);
    else
        check = checkUncompressed (input, format, reader);

    if (check.verdict != StreamCheck::Verdict::whole)
        refuse (input, check);
}
