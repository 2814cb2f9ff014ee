#include "InputCheck.h"

#include "Failure.h"
#include "StreamScan.h"

namespace
{
juce::String shown (const juce::File& file) { return quoted (file.getFullPathName()); }

void refuse (const juce::File& input, const StreamScan& scan)
{
    const auto intact = juce::String (scan.framesIntact);
    if (scan.verdict == StreamScan::Verdict::damaged)
        fail (shown (input) + " is corrupt: its data is damaged after frame " + intact + " (a checksum or sequence number does not match)");
    if (scan.framesPromised >= 0)
        fail (shown (input) + " is corrupt: it ends after frame " + intact + " of the " + juce::String (scan.framesPromised)
              + " its header promises (truncated?)");
    fail (shown (input) + " is corrupt: it ends after frame " + intact + ", before the end of its stream (truncated?)");
}

// WAV and AIFF say how long their sample data is; the framework maps only what the file holds.
StreamScan scanUncompressed (const juce::File& input, juce::AudioFormat& format, const juce::AudioFormatReader& reader)
{
    StreamScan scan;
    scan.framesPromised = reader.lengthInSamples;
    std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped (format.createMemoryMappedReader (input));
    if (mapped == nullptr)
    {
        scan.framesIntact = scan.framesPromised; // nothing to map: no sample data promised
        return scan;
    }
    scan.framesIntact = mapped->mapEntireFile() ? mapped->getMappedSection().getEnd() : 0;
    if (scan.framesIntact < scan.framesPromised)
        scan.verdict = StreamScan::Verdict::truncated;
    return scan;
}

StreamScan scanCompressed (const juce::File& input, StreamScan (*scan) (const uint8_t*, size_t))
{
    juce::MemoryMappedFile file (input, juce::MemoryMappedFile::readOnly);
    if (file.getData() == nullptr)
        fail ("cannot read " + shown (input));
    return scan (static_cast<const uint8_t*> (file.getData()), file.getSize());
}
}

void checkInputIsWhole (const juce::File& input, juce::AudioFormat& format, const juce::AudioFormatReader& reader)
{
    const auto name = format.getFormatName();
    StreamScan scan;
    if (name == juce::FlacAudioFormat().getFormatName())
        scan = scanCompressed (input, scanFlac);
    else if (name == juce::OggVorbisAudioFormat().getFormatName())
        scan = scanCompressed (input, scanOgg);
    else
        scan = scanUncompressed (input, format, reader);

    if (scan.verdict != StreamScan::Verdict::whole)
        refuse (input, scan);
}
