// The renderer streams: a file of several minutes must not cost more memory than a short one.
#include "RenderFixture.h"

#include <fstream>

using RenderMemory = RenderTest; // the suite takes this file's name, the fixture is shared

namespace
{
// Written in pieces, so that the test itself stays small too.
void writeLongFile (const std::string& path, double sampleRate, int64_t frames)
{
    std::ofstream out (path, std::ios::binary);
    out << wavHeader (sampleRate, 2, frames, WavEncoding::pcm16);
    std::vector<int16_t> chunk (2 * 4096);
    for (int64_t done = 0; done < frames;)
    {
        const auto n = std::min<int64_t> (4096, frames - done);
        for (int64_t i = 0; i < n; ++i)
        {
            const auto value = static_cast<int16_t> (8000.0 * std::sin (0.05 * static_cast<double> (done + i)));
            chunk[(size_t) (2 * i)] = value;
            chunk[(size_t) (2 * i + 1)] = static_cast<int16_t> (-value);
        }
        out.write (reinterpret_cast<const char*> (chunk.data()), static_cast<std::streamsize> (n * 4));
        done += n;
    }
}
}

TEST_F (RenderMemory, LongFileRendersInBoundedMemory)
{
    constexpr double rate = 48000.0;
    constexpr int64_t longFrames = static_cast<int64_t> (rate * 60 * 6); // six minutes: 132 MiB as floats
    writeLongFile (path ("short.wav"), rate, static_cast<int64_t> (rate));
    writeLongFile (path ("long.wav"), rate, longFrames);

    const auto shortRun = runRenderer ({ "--preset", "Lush", "--format", "float32", path ("short.wav"), path ("short-out.wav") });
    const auto longRun = runRenderer ({ "--preset", "Lush", "--format", "float32", path ("long.wav"), path ("long-out.wav") });
    ASSERT_EQ (shortRun.exitCode, 0) << shortRun.err;
    ASSERT_EQ (longRun.exitCode, 0) << longRun.err;

    // Every frame made it out: a 32-bit stereo WAV of the same length.
    EXPECT_GE (folder.getChildFile ("long-out.wav").getSize(), longFrames * 8);

    const auto growthKiB = longRun.peakMemoryKiB - shortRun.peakMemoryKiB;
    RecordProperty ("peak_kib_short", std::to_string (shortRun.peakMemoryKiB));
    RecordProperty ("peak_kib_long", std::to_string (longRun.peakMemoryKiB));
    EXPECT_LT (growthKiB, 8 * 1024) << "short " << shortRun.peakMemoryKiB << " KiB, long " << longRun.peakMemoryKiB << " KiB";
}
