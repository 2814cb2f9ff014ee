// Every sample rate, block size, parameter extreme and layout a host may throw at the engine,
// and the awkward orders in which hosts call it.
#include "BusLayouts.h"
#include "ProcessorProbe.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
// From 8 kHz up to 384 kHz.
const double sampleRates[] = { 8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0 };
constexpr int announcedBlock = 512;
// Zero-length blocks, odd sizes, and 2051 samples, more than the 512 passed to prepareToPlay.
const int blockSizes[] = { 0, 1, 2, 7, 64, 513, 4096, 4 * announcedBlock + 3 }; // the last one larger than announced

struct Setting
{
    const char* id;
    float value;
};
using Settings = std::vector<Setting>;

// All parameters at once at minimum, default and maximum, then each one alone at its extremes.
std::vector<Settings> parameterExtremes()
{
    const char* ids[] = { Params::ID::rate, Params::ID::depth, Params::ID::feedback, Params::ID::mix };
    const float mins[] = { 0.05f, 0.0f, 0.0f, 0.0f };
    const float maxs[] = { 8.0f, 10.0f, 90.0f, 100.0f };

    // Slot 0 gets every minimum, slot 2 every maximum, and slot 1 stays empty so the defaults
    // remain. With one set per extreme per parameter and bypass on, that makes 12 sets.
    std::vector<Settings> sets { {}, {}, {} };
    for (int i = 0; i < 4; ++i)
    {
        sets[0].push_back ({ ids[i], mins[i] });
        sets[2].push_back ({ ids[i], maxs[i] });
        sets.push_back ({ { ids[i], mins[i] } });
        sets.push_back ({ { ids[i], maxs[i] } });
    }
    sets.push_back ({ { Params::ID::bypass, 1.0f } });
    return sets;
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}

void expectSaneLevels (const ChorusProcessor& p)
{
    // Both peaks must be finite and never negative.
    for (auto level : { p.levels.inputPeak.load(), p.levels.outputPeak.load() })
    {
        EXPECT_TRUE (std::isfinite (level));
        EXPECT_GE (level, 0.0f);
    }
}
}

TEST (Sweep, EveryRateBlockSizeExtremeAndLayoutStaysFinite)
{
    // A fixed seed, so a failure repeats with the same noise.
    std::mt19937 rng (1234);
    juce::MidiBuffer midi;

    for (const auto& set : { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono() })
    {
        for (auto rate : sampleRates)
        {
            for (const auto& settings : parameterExtremes())
            {
                // A fresh processor for each layout, rate and setting, prepared once; the block
                // sizes then run one after another on it, so state carries from block to block.
                ChorusProcessor p;
                ASSERT_TRUE (setMatchingLayout (p, set));
                for (const auto& s : settings)
                    setPlain (p, s.id, s.value);
                p.prepareToPlay (rate, announcedBlock);

                for (auto blockSize : blockSizes)
                {
                    SCOPED_TRACE (testing::Message() << set.getDescription() << " " << rate << " Hz, block " << blockSize
                                                     << ", " << settings.size() << " settings");
                    // A zero-sample buffer is also passed straight to processBlock.
                    juce::AudioBuffer<float> buffer (set.size(), blockSize);
                    fillNoise (buffer, rng);
                    p.processBlock (buffer, midi);
                    ASSERT_TRUE (allFinite (buffer));
                    expectSaneLevels (p);
                }
            }
        }
    }
}

// Every read position a tap can take is reached in a long enough sweep; AddressSanitizer turns a
// read one past a line into a failure, so these runs are the bounds check at every rate.
TEST (Sweep, LongRunsAtEveryRateKeepTapsInsideTheirLines)
{
    std::mt19937 rng (99);
    juce::MidiBuffer midi;
    for (auto rate : sampleRates)
    {
        for (auto depth : { 0.0f, 4.0f, 10.0f })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, depth " << depth);
            ChorusProcessor p;
            setPlain (p, Params::ID::rate, 8.0f);
            setPlain (p, Params::ID::depth, depth);
            setPlain (p, Params::ID::feedback, 90.0f);
            // Prepared for blocks of 4096, the same size as the buffer used below.
            p.prepareToPlay (rate, 4096);

            juce::AudioBuffer<float> buffer (2, 4096);
            // At 48 kHz: 96000 / 4096 = 23.4, cast down to 23, plus 1 gives 24 blocks, just over
            // two seconds.
            const auto blocks = static_cast<int> (rate * 2.0 / 4096.0) + 1; // two seconds
            for (int b = 0; b < blocks; ++b)
            {
                fillNoise (buffer, rng);
                p.processBlock (buffer, midi);
                ASSERT_TRUE (allFinite (buffer));
                // After every block, the left write index must lie within the left line.
                ASSERT_GE (ChorusProcessorProbe::writeLeft (p), 0);
                ASSERT_LT (ChorusProcessorProbe::writeLeft (p), (int) ChorusProcessorProbe::delayLeft (p).size());
            }
        }
    }
}

TEST (Sweep, BlockBeforeAnyPrepareToPlayPassesThrough)
{
    ChorusProcessor p;
    juce::AudioBuffer<float> buffer (2, 256);
    std::mt19937 rng (5);
    fillNoise (buffer, rng);
    juce::AudioBuffer<float> original (buffer);
    juce::MidiBuffer midi;

    // No prepareToPlay has been called, so this is the first and only call the processor sees.
    p.processBlock (buffer, midi);

    EXPECT_TRUE (identical (buffer, original));
    // The no-argument-channel form of getMagnitude spans all channels, so the input peak is the
    // largest absolute sample over both.
    EXPECT_EQ (p.levels.inputPeak.load(), original.getMagnitude (0, 256));
    // The output is the unchanged input, so both peaks match.
    EXPECT_EQ (p.levels.outputPeak.load(), p.levels.inputPeak.load());
}

TEST (Sweep, NewRateMidSessionRestartsCleanly)
{
    // A processor that played at 44.1 kHz and is then prepared at 96 kHz must behave exactly like
    // one that was only ever prepared at 96 kHz.
    ChorusProcessor veteran, fresh;
    juce::MidiBuffer midi;
    std::mt19937 rng (7);

    veteran.prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    for (int b = 0; b < 20; ++b)
    {
        fillNoise (buffer, rng);
        veteran.processBlock (buffer, midi);
    }

    // Preparing again at the new rate must clear everything from the earlier session.
    veteran.prepareToPlay (96000.0, 512);
    fresh.prepareToPlay (96000.0, 512);

    for (int b = 0; b < 40; ++b)
    {
        fillNoise (buffer, rng);
        juce::AudioBuffer<float> copy (buffer);
        veteran.processBlock (buffer, midi);
        fresh.processBlock (copy, midi);
        // Bit-identical in every block, so nothing from the 44.1 kHz session leaks through.
        ASSERT_TRUE (identical (buffer, copy)) << "block " << b;
    }
}

TEST (Sweep, ReleaseResourcesThenProcessingKeepsGoingWithTheOldLines)
{
    ChorusProcessor released, uninterrupted;
    juce::MidiBuffer midi;
    std::mt19937 rng (11);
    released.prepareToPlay (48000.0, 256);
    uninterrupted.prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> buffer (2, 256);
    for (int b = 0; b < 30; ++b)
    {
        if (b == 10)
            released.releaseResources();

        fillNoise (buffer, rng);
        juce::AudioBuffer<float> copy (buffer);
        released.processBlock (buffer, midi);
        uninterrupted.processBlock (copy, midi);
        // Output after the release matches the processor that was never released, block for block.
        ASSERT_TRUE (identical (buffer, copy)) << "block " << b;
    }
    // The left line keeps its 48 kHz length through the release.
    EXPECT_EQ (ChorusProcessorProbe::delayLeft (released).size(), 1924u);
}
