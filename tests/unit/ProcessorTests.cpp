/*
 * Checks the processor's fixed answers to the host, its starting buses and levels, which bus
 * layouts it accepts, and what prepareToPlay sizes and resets. ChorusProcessorProbe reads the
 * engine's delay lines, write positions, LFO phase, last wet samples and sample rate, so the tests
 * can check engine state directly. The layout table comes from BusLayouts.h.
 */
#include "BusLayouts.h"
#include "ProcessorProbe.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

TEST (Processor, FixedAnswers)
{
    ChorusProcessor p;
    EXPECT_EQ (p.getName(), "DOD OVADOD");
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_FALSE (p.supportsDoublePrecisionProcessing());
    EXPECT_EQ (p.getLatencySamples(), 0);
    // The processor names no parameter as its host bypass, even though its tree holds a bypass
    // parameter.
    EXPECT_EQ (p.getBypassParameter(), nullptr);
}

TEST (Processor, StartsStereoWithNamedBusesAndQuietLevels)
{
    ChorusProcessor p;
    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (p.getMainBusNumOutputChannels(), 2);
    EXPECT_EQ (p.levels.inputPeak.load(), 0.0f);
    EXPECT_EQ (p.levels.outputPeak.load(), 0.0f);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    // Before prepareToPlay the delay lines are empty and the sample rate reads 48 kHz.
    EXPECT_TRUE (ChorusProcessorProbe::delayLeft (p).empty());
    EXPECT_EQ (ChorusProcessorProbe::sampleRate (p), 48000.0);
}

TEST (Processor, AcceptsOnlyMatchingMonoOrStereo)
{
    ChorusProcessor p;
    for (const auto& c : layoutCases())
    {
        SCOPED_TRACE (c.name());
        EXPECT_EQ (p.checkBusesLayoutSupported (layoutOf (c.in, c.out)), c.accepted);
    }

    // Beyond the table's cases, a layout with a stereo input and no output bus at all is also
    // rejected.
    juce::AudioProcessor::BusesLayout noOutput;
    noOutput.inputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_FALSE (p.checkBusesLayoutSupported (noOutput));
}

TEST (Processor, PrepareSizesAndClearsBothLines)
{
    struct Case
    {
        double rate;
        size_t length;
    };
    // Expected delay line length in samples for each sample rate; one processor is prepared for
    // each rate in turn, so every prepare must resize the lines.
    const Case cases[] = { { 44100.0, 1768 }, { 48000.0, 1924 }, { 88200.0, 3532 }, { 96000.0, 3844 }, { 192000.0, 7684 } };

    ChorusProcessor p;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        p.prepareToPlay (c.rate, 512);
        for (const auto* line : { &ChorusProcessorProbe::delayLeft (p), &ChorusProcessorProbe::delayRight (p) })
        {
            EXPECT_EQ (line->size(), c.length);
            // Every sample must be zero after each prepare, so no audio from an earlier rate
            // survives.
            EXPECT_TRUE (std::all_of (line->begin(), line->end(), [] (float s) { return s == 0.0f; }));
        }
        EXPECT_EQ (ChorusProcessorProbe::writeLeft (p), 0);
        EXPECT_EQ (ChorusProcessorProbe::writeRight (p), 0);
        EXPECT_EQ (ChorusProcessorProbe::lfoPhase (p), 0.0);
        EXPECT_EQ (ChorusProcessorProbe::sampleRate (p), c.rate);
    }
}

TEST (Processor, RepreparingResetsTheEngineButNotParametersProgramOrLevels)
{
    ChorusProcessor p;
    p.prepareToPlay (44100.0, 256);

    juce::AudioBuffer<float> buffer (2, 256);
    // Fills both channels with a sine of amplitude 0.25, shifted by one radian per channel, so the
    // block leaves nonzero levels and delay contents behind.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            buffer.setSample (ch, i, 0.25f * std::sin (0.05f * (float) i + (float) ch));
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);

    setPlain (p, Params::ID::rate, 3.0f);
    setPlain (p, Params::ID::mix, 70.0f);
    const auto inputPeak = p.levels.inputPeak.load();
    const auto outputPeak = p.levels.outputPeak.load();
    ASSERT_GT (inputPeak, 0.0f);

    // Preparing again at a different rate and block size is the step under test.
    p.prepareToPlay (96000.0, 1024);

    EXPECT_EQ (ChorusProcessorProbe::delayLeft (p).size(), 3844u);
    EXPECT_EQ (ChorusProcessorProbe::writeLeft (p), 0);
    EXPECT_EQ (ChorusProcessorProbe::lfoPhase (p), 0.0);
    // The last wet samples are cleared along with the lines, the write positions and the phase.
    EXPECT_EQ (ChorusProcessorProbe::lastWetLeft (p), 0.0f);
    EXPECT_EQ (ChorusProcessorProbe::lastWetRight (p), 0.0f);
    EXPECT_FLOAT_EQ (getPlain (p, Params::ID::rate), 3.0f);
    EXPECT_FLOAT_EQ (getPlain (p, Params::ID::mix), 70.0f);
    // Program, parameter values and level meters are left exactly as they were before the second
    // prepare.
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.levels.inputPeak.load(), inputPeak);
    EXPECT_EQ (p.levels.outputPeak.load(), outputPeak);
}
