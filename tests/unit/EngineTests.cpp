#include "BusLayouts.h"
#include "ChorusModel.h"
#include "ChorusSteps.h"
#include "ProcessorProbe.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>

namespace
{
struct Settings
{
    float rate = 0.8f, depth = 4.0f, feedback = 10.0f, mix = 45.0f;
};

void apply (ChorusProcessor& p, const Settings& s)
{
    setPlain (p, Params::ID::rate, s.rate);
    setPlain (p, Params::ID::depth, s.depth);
    setPlain (p, Params::ID::feedback, s.feedback);
    setPlain (p, Params::ID::mix, s.mix);
}

// The engine's current plain values, as the model must see them.
void applyToModel (ChorusProcessor& p, ChorusModel& model)
{
    model.setParameters (getPlain (p, Params::ID::rate), getPlain (p, Params::ID::depth), getPlain (p, Params::ID::feedback), getPlain (p, Params::ID::mix));
}

// Runs a stereo signal through the processor in place, in blocks of the given size.
void render (ChorusProcessor& p, std::vector<float>& left, std::vector<float>& right, int blockSize)
{
    juce::MidiBuffer midi;
    const auto total = static_cast<int> (left.size());
    for (int start = 0; start < total; start += blockSize)
    {
        const auto n = std::min (blockSize, total - start);
        float* channels[] = { left.data() + start, right.data() + start };
        juce::AudioBuffer<float> block (channels, 2, n);
        p.processBlock (block, midi);
    }
}

void renderModel (ChorusModel& model, std::vector<float>& left, std::vector<float>& right)
{
    juce::ScopedNoDenormals noDenormals; // as the processor runs
    model.process (left.data(), right.data(), static_cast<int> (left.size()));
}

std::vector<float> noise (size_t length, uint32_t seed, float amplitude = 0.5f)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);
    std::vector<float> v (length);
    for (auto& x : v)
        x = dist (rng);
    return v;
}

// Same value, or both NaN: the engine and the model may not differ in a single bit otherwise.
bool same (float a, float b)
{
    return std::memcmp (&a, &b, sizeof a) == 0 || (std::isnan (a) && std::isnan (b));
}

// Index of the first sample where the two signals differ, or -1.
int firstDifference (const float* a, const float* b, int n)
{
    for (int i = 0; i < n; ++i)
        if (! same (a[i], b[i]))
            return i;
    return -1;
}

struct EngineSnapshot
{
    std::vector<float> left, right;
    int writeLeft, writeRight;
    double phase;
    float lastWetLeft, lastWetRight;

    explicit EngineSnapshot (const ChorusProcessor& p)
        : left (ChorusProcessorProbe::delayLeft (p)),
          right (ChorusProcessorProbe::delayRight (p)),
          writeLeft (ChorusProcessorProbe::writeLeft (p)),
          writeRight (ChorusProcessorProbe::writeRight (p)),
          phase (ChorusProcessorProbe::lfoPhase (p)),
          lastWetLeft (ChorusProcessorProbe::lastWetLeft (p)),
          lastWetRight (ChorusProcessorProbe::lastWetRight (p))
    {
    }

    bool operator== (const EngineSnapshot&) const = default;
};
}

// Impulses through a fixed tap (depth 0, mix 100): where they come out, how loud, and that the
// channels stay apart. The delay is one sample longer on each trip round the feedback loop.
TEST (Engine, ImpulsesComeOutOfTheirOwnChannelAtTheTapDelay)
{
    struct Case
    {
        double sampleRate;
        float feedback;
        std::map<int, float> expected; // output sample index -> exact amplitude
    };
    const Case cases[] = {
        { 48000.0, 0.0f, { { 864, 1.0f } } },
        { 48000.0, 50.0f, { { 864, 1.0f }, { 1729, 0.5f }, { 2594, 0.25f } } },
        { 44100.0, 0.0f, { { 793, 0.199951171875f }, { 794, 0.79998779296875f } } },
    };
    constexpr int length = 3400; // before the fourth repeat at 3459

    for (const auto& c : cases)
    {
        for (int channel = 0; channel < 2; ++channel)
        {
            SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, feedback " << c.feedback << ", channel " << channel);
            ChorusProcessor p;
            apply (p, { 0.8f, 0.0f, c.feedback, 100.0f });
            p.prepareToPlay (c.sampleRate, 512);

            std::vector<float> io[2] = { std::vector<float> (length), std::vector<float> (length) };
            io[channel][0] = 1.0f;
            render (p, io[0], io[1], 512);

            for (int i = 0; i < length; ++i)
            {
                const auto it = c.expected.find (i);
                const auto expected = it != c.expected.end() ? it->second : 0.0f;
                ASSERT_EQ (io[channel][(size_t) i], expected) << "at sample " << i;
                ASSERT_EQ (io[1 - channel][(size_t) i], 0.0f) << "crossed over at sample " << i;
            }
        }
    }
}

// Right after preparing, the left modulator starts at 0.5 (tap at 18 ms + depth / 2) and the
// right one close to 1.0 (tap close to 18 ms + depth). With the slowest rate and the widest depth
// an impulse at the very start comes out where those first values put it.
TEST (Engine, ModulatorStartsMidSweepOnTheLeftAndNearTheTopOnTheRight)
{
    EXPECT_EQ (ChorusModel::modulator (0.0), 0.5f);
    EXPECT_NEAR (ChorusModel::modulator (0.25 + 0.8 / 48000.0), 1.0f, 1.0e-6f);

    struct Case
    {
        int channel;
        double lowest, highest; // where the impulse's centre may lie
    };
    const Case cases[] = {
        { 0, 1104.0, 1107.0 }, // 864 + 0.5 * 480 samples, drifting up slowly
        { 1, 1343.0, 1344.0 }, // 864 + 480 samples, at the top of the sweep
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.channel);
        ChorusProcessor p;
        apply (p, { 0.05f, 10.0f, 0.0f, 100.0f });
        p.prepareToPlay (48000.0, 512);

        std::vector<float> io[2] = { std::vector<float> (2000), std::vector<float> (2000) };
        io[c.channel][0] = 1.0f;
        render (p, io[0], io[1], 512);

        double weight = 0.0, moment = 0.0;
        for (size_t i = 0; i < io[c.channel].size(); ++i)
        {
            weight += std::abs (io[c.channel][i]);
            moment += std::abs (io[c.channel][i]) * (double) i;
        }
        ASSERT_NEAR (weight, 1.0, 1.0e-2);
        EXPECT_GE (moment / weight, c.lowest);
        EXPECT_LE (moment / weight, c.highest);
    }
}

// Bypass and the mono layout both leave the audio alone and freeze the engine; bypass even skips
// the per-block settings, the mono layout still refreshes them.
TEST (Engine, BypassAndMonoPassThroughAndFreezeTheEngine)
{
    struct Case
    {
        const char* name;
        bool bypass, mono;
    };
    const Case cases[] = { { "bypass", true, false }, { "mono", false, true }, { "bypassed mono", true, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ChorusProcessor p;
        p.prepareToPlay (44100.0, 512);

        // Some history first, so that there is something to freeze.
        auto left = noise (3000, 1), right = noise (3000, 2);
        render (p, left, right, 512);
        const EngineSnapshot before (p);
        const auto mixBefore = ChorusProcessorProbe::mixAmount (p);

        if (c.mono)
            ASSERT_TRUE (setMatchingLayout (p, juce::AudioChannelSet::mono()));
        setPlain (p, Params::ID::bypass, c.bypass ? 1.0f : 0.0f);
        setPlain (p, Params::ID::mix, 80.0f);

        const int channels = c.mono ? 1 : 2;
        juce::AudioBuffer<float> buffer (channels, 700);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < 700; ++i)
                buffer.setSample (ch, i, 0.9f * std::sin (0.01f * (float) (i * (ch + 1))));
        juce::AudioBuffer<float> input (buffer);
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);

        for (int ch = 0; ch < channels; ++ch)
            EXPECT_EQ (firstDifference (buffer.getReadPointer (ch), input.getReadPointer (ch), 700), -1) << "channel " << ch;
        EXPECT_EQ (p.levels.inputPeak.load(), p.levels.outputPeak.load());
        EXPECT_EQ (p.levels.inputPeak.load(), input.getMagnitude (0, 700));
        EXPECT_TRUE (EngineSnapshot (p) == before);
        EXPECT_EQ (ChorusProcessorProbe::mixAmount (p), c.bypass ? mixBefore : 0.8f);
    }
}

// With the mix at 0 the dry signal comes through untouched while the lines keep running.
TEST (Engine, MixZeroGivesTheInputExactly)
{
    ChorusProcessor p;
    apply (p, { 3.0f, 10.0f, 90.0f, 0.0f });
    p.prepareToPlay (48000.0, 512);

    const auto inLeft = noise (5000, 3, 1.0f), inRight = noise (5000, 4, 1.0f);
    auto left = inLeft, right = inRight;
    render (p, left, right, 333);

    EXPECT_EQ (left, inLeft);
    EXPECT_EQ (right, inRight);
    EXPECT_EQ (ChorusProcessorProbe::writeLeft (p), 5000 % 1924);
    EXPECT_EQ (ChorusProcessorProbe::writeRight (p), 5000 % 1924);
    EXPECT_NE (ChorusProcessorProbe::lastWetLeft (p), 0.0f);
}

// The meters get the block's peak before and after the chorus.
TEST (Engine, LevelsArePeaksOfTheBlockBeforeAndAfter)
{
    ChorusProcessor p;
    apply (p, { 0.8f, 0.0f, 0.0f, 100.0f });
    p.prepareToPlay (48000.0, 2048);

    // Quiet signal first, then a loud one that reaches the output 864 samples later.
    juce::AudioBuffer<float> buffer (2, 1024);
    buffer.clear();
    buffer.setSample (1, 10, -0.75f);
    buffer.setSample (0, 900, 0.25f);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);

    EXPECT_EQ (p.levels.inputPeak.load(), 0.75f);
    EXPECT_EQ (p.levels.outputPeak.load(), 0.75f); // sample 10 of the right, delayed to 874
    EXPECT_EQ (buffer.getSample (1, 874), -0.75f);

    buffer.clear();
    p.processBlock (buffer, midi);
    EXPECT_EQ (p.levels.inputPeak.load(), 0.0f);
    EXPECT_EQ (p.levels.outputPeak.load(), 0.25f); // sample 900 of the left, at 1764 = 740 here
}

// The peak is the framework's magnitude of the buffer, whatever the length (vector bodies and
// tails) and wherever the loudest sample sits; NaN never becomes the peak, infinity does.
TEST (Engine, PeakMagnitudeMatchesTheFrameworksAndPassesOverNaN)
{
    std::mt19937 rng (13);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    for (const int length : { 1, 3, 8, 17, 64, 100, 1027 })
    {
        for (const int loudest : { 0, length / 2, length - 1 })
        {
            SCOPED_TRACE (testing::Message() << length << " samples, loudest at " << loudest);
            juce::AudioBuffer<float> buffer (2, length);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < length; ++i)
                    buffer.setSample (ch, i, dist (rng));
            buffer.setSample (1, loudest, -0.875f);
            EXPECT_EQ (ChorusSteps::peakMagnitude (buffer), buffer.getMagnitude (0, length));
            EXPECT_EQ (ChorusSteps::peakMagnitude (buffer), 0.875f);

            buffer.setSample (0, length - 1 - loudest, std::numeric_limits<float>::quiet_NaN());
            EXPECT_EQ (ChorusSteps::peakMagnitude (buffer), 0.875f);
            buffer.setSample (0, loudest, -std::numeric_limits<float>::infinity());
            EXPECT_EQ (ChorusSteps::peakMagnitude (buffer), std::numeric_limits<float>::infinity());
        }
    }

    juce::AudioBuffer<float> cleared (2, 16);
    cleared.clear();
    EXPECT_EQ (ChorusSteps::peakMagnitude (cleared), 0.0f);
    juce::AudioBuffer<float> empty (2, 0);
    EXPECT_EQ (ChorusSteps::peakMagnitude (empty), 0.0f);
}

// A block of no samples moves nothing but the per-block settings, and reads as silence.
TEST (Engine, ZeroSampleBlockChangesOnlyTheSettings)
{
    ChorusProcessor p;
    p.prepareToPlay (96000.0, 512);
    auto left = noise (1000, 5), right = noise (1000, 6);
    render (p, left, right, 512);
    ASSERT_GT (p.levels.inputPeak.load(), 0.0f);
    const EngineSnapshot before (p);

    apply (p, { 5.0f, 7.0f, 60.0f, 20.0f });
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    p.processBlock (empty, midi);

    EXPECT_TRUE (EngineSnapshot (p) == before);
    EXPECT_EQ (ChorusProcessorProbe::lfoIncrement (p), 5.0 / 96000.0);
    EXPECT_EQ (ChorusProcessorProbe::depthMs (p), 7.0f);
    EXPECT_EQ (ChorusProcessorProbe::feedbackAmount (p), 0.6f);
    EXPECT_EQ (ChorusProcessorProbe::mixAmount (p), 0.2f);
    EXPECT_EQ (p.levels.inputPeak.load(), 0.0f);
    EXPECT_EQ (p.levels.outputPeak.load(), 0.0f);
}

// At the defaults and 48 kHz the float sum that wraps a read position into the line can round up
// to exactly the line's length, one past its last element. With the rate exactly 0.8 Hz that
// happens at frame 305000; the parameter tree's default is the float next to it, 0.800000072 Hz
// (the normalised round trip), and there it first happens at frame 2984988. The tap must wrap
// to the start of the line.
TEST (Engine, ReadPositionRoundingUpToTheLineLengthWrapsToTheStart)
{
    ChorusProcessor p;
    p.prepareToPlay (48000.0, 512);
    ChorusModel model;
    model.prepare (48000.0);
    applyToModel (p, model);

    constexpr int blockSize = 512;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int64_t frame = 0;
    for (; frame < 3'000'000 && model.readsAtLineEnd == 0; frame += blockSize)
    {
        auto left = noise (blockSize, (uint32_t) frame), right = noise (blockSize, (uint32_t) frame + 1);
        buffer.copyFrom (0, 0, left.data(), blockSize);
        buffer.copyFrom (1, 0, right.data(), blockSize);
        p.processBlock (buffer, midi);
        {
            juce::ScopedNoDenormals noDenormals;
            model.process (left.data(), right.data(), blockSize);
        }
        ASSERT_EQ (firstDifference (buffer.getReadPointer (0), left.data(), blockSize), -1) << "block at " << frame;
        ASSERT_EQ (firstDifference (buffer.getReadPointer (1), right.data(), blockSize), -1) << "block at " << frame;
    }

    EXPECT_EQ (getPlain (p, Params::ID::rate), 0.800000072f);
    ASSERT_EQ (model.readsAtLineEnd, 1);
    EXPECT_EQ (model.firstReadAtLineEnd, 2984988);
}

// A faulty plug-in upstream may send NaN or infinity. The samples computed from them are what the
// arithmetic gives, but nothing non-finite may stay in the lines or the feedback path.
TEST (Engine, NonFiniteInputDoesNotOutliveItself)
{
    const Settings cases[] = { { 0.8f, 4.0f, 0.0f, 45.0f }, { 8.0f, 10.0f, 90.0f, 100.0f }, { 0.05f, 0.0f, 50.0f, 0.0f } };
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };

    for (const auto& s : cases)
    {
        SCOPED_TRACE (testing::Message() << "feedback " << s.feedback << ", mix " << s.mix);
        ChorusProcessor p;
        apply (p, s);
        p.prepareToPlay (48000.0, 256);
        ChorusModel model;
        model.prepare (48000.0);
        applyToModel (p, model);

        constexpr int frames = 12000;
        auto left = noise (frames, 9), right = noise (frames, 10);
        for (int i = 0; i < 40; ++i)
        {
            left[size_t (2000 + i)] = bad[i % 3];
            right[size_t (2000 + 2 * i)] = bad[(i + 1) % 3]; // with finite samples in between
        }
        const auto inLeft = left, inRight = right;
        auto modelLeft = left, modelRight = right;
        render (p, left, right, 256);
        renderModel (model, modelLeft, modelRight);

        for (size_t i = 0; i < frames; ++i)
        {
            ASSERT_TRUE (std::isfinite (left[i]) || ! std::isfinite (inLeft[i])) << "left, at sample " << i;
            ASSERT_TRUE (std::isfinite (right[i]) || ! std::isfinite (inRight[i])) << "right, at sample " << i;
        }
        EXPECT_EQ (firstDifference (left.data(), modelLeft.data(), frames), -1);
        EXPECT_EQ (firstDifference (right.data(), modelRight.data(), frames), -1);
        for (const auto* line : { &ChorusProcessorProbe::delayLeft (p), &ChorusProcessorProbe::delayRight (p) })
            EXPECT_TRUE (std::all_of (line->begin(), line->end(), [] (float x) { return std::isfinite (x); }));
    }
}

// Minutes of noise through the processor and the plain model side by side, with the parameters
// changed at random block boundaries (through the host path) and random block sizes. Not one bit
// may differ.
TEST (Engine, MatchesThePlainModelBitForBitOverMinutesOfNoise)
{
    const double rates[] = { 44100.0, 48000.0, 96000.0 };
    constexpr double secondsPerRate = 60.0;
    const char* ids[] = { Params::ID::rate, Params::ID::depth, Params::ID::feedback, Params::ID::mix };
    int64_t readsAtLineEnd = 0;

    for (const auto sampleRate : rates)
    {
        SCOPED_TRACE (sampleRate);
        std::mt19937 rng (static_cast<uint32_t> (sampleRate));
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        std::uniform_real_distribution<float> signal (-1.0f, 1.0f);

        ChorusProcessor p;
        p.prepareToPlay (sampleRate, 1024);
        ChorusModel model;
        model.prepare (sampleRate);

        juce::AudioBuffer<float> buffer (2, 4096);
        std::vector<float> modelLeft (4096), modelRight (4096);
        juce::MidiBuffer midi;
        const auto total = static_cast<int64_t> (sampleRate * secondsPerRate);

        for (int64_t done = 0, block = 0; done < total; ++block)
        {
            // Parameter changes: often one, sometimes all at once, sometimes to an end of the range.
            for (const auto* id : ids)
            {
                if (unit (rng) < 0.25f)
                {
                    const auto u = unit (rng);
                    const auto normalised = u < 0.05f ? 0.0f : u > 0.95f ? 1.0f
                                                                         : unit (rng);
                    p.parameters.getParameter (id)->setValueNotifyingHost (normalised);
                }
            }
            if (unit (rng) < 0.01f)
                setPlain (p, Params::ID::bypass, getPlain (p, Params::ID::bypass) < 0.5f ? 1.0f : 0.0f);

            const auto r = unit (rng);
            const int n = r < 0.02f ? 0 : r < 0.05f ? 1
                : r < 0.5f                          ? 1 + (int) (unit (rng) * 127.0f)
                                                    : (int) (unit (rng) * 4096.0f);
            buffer.setSize (2, n, false, false, true);
            for (int i = 0; i < n; ++i)
            {
                modelLeft[(size_t) i] = signal (rng);
                modelRight[(size_t) i] = signal (rng);
            }
            buffer.copyFrom (0, 0, modelLeft.data(), n);
            buffer.copyFrom (1, 0, modelRight.data(), n);

            p.processBlock (buffer, midi);
            if (getPlain (p, Params::ID::bypass) < 0.5f)
            {
                applyToModel (p, model);
                juce::ScopedNoDenormals noDenormals;
                model.process (modelLeft.data(), modelRight.data(), n);
            }

            const auto left = firstDifference (buffer.getReadPointer (0), modelLeft.data(), n);
            const auto right = firstDifference (buffer.getReadPointer (1), modelRight.data(), n);
            ASSERT_EQ (left, -1) << "left, block " << block << " at frame " << done + left;
            ASSERT_EQ (right, -1) << "right, block " << block << " at frame " << done + right;
            done += n;
        }

        EXPECT_EQ (ChorusProcessorProbe::lfoPhase (p), model.phase);
        EXPECT_EQ (ChorusProcessorProbe::writeLeft (p), model.writeLeft);
        readsAtLineEnd += model.readsAtLineEnd;
    }
    RecordProperty ("readsAtLineEnd", std::to_string (readsAtLineEnd));
}
