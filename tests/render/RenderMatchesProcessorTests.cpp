// The renderer drives the built bundle through JUCE's VST3 hosting; its output must equal, sample
// for sample, what ChorusProcessor produces in process from the same input with the same blocks.
#include "BusLayouts.h"
#include "RenderFixture.h"

#include "Params.h"
#include "PluginProcessor.h"

#include <functional>

using RenderMatchesProcessor = RenderTest; // the suite takes this file's name, the fixture is shared

namespace
{
// Mirrors one command line for the in-process run; the "defaults" case passes no options and this
// Reference as it stands, so these values must be what the renderer uses when given none.
struct Reference
{
    int channels = 2;
    int blockSize = 512;
    double tailSeconds = 0.0;
    // Picks processBlockBypassed instead of processBlock, the way a host's own bypass (the
    // --bypass case) reaches the processor.
    bool hostBypass = false;
    // Runs after prepareToPlay, for the program and parameter changes that the case's options ask
    // of the renderer.
    std::function<void (ChorusProcessor&)> configure = [] (ChorusProcessor&) {};
};

// Goes through the parameter's own text parsing, so "30 %" or "2.5 Hz" is turned into a value the
// same way as the renderer's --set text.
void setText (ChorusProcessor& processor, const char* id, const char* text)
{
    auto* parameter = processor.parameters.getParameter (id);
    // getValueForText gives the normalised 0 to 1 value that setValueNotifyingHost expects.
    parameter->setValueNotifyingHost (parameter->getValueForText (text));
}

// The same block grid as the renderer: input, then the tail's silence, in blocks of exactly
// blockSize frames, the last one shorter; a mono file feeds both sides of the stereo pair.
Audio processInProcess (const Audio& input, const Reference& how)
{
    ChorusProcessor processor;
    // Only the --mono case asks for a mono layout; a mono file without it still runs stereo and is
    // spread over both channels below.
    if (how.channels == 1)
        EXPECT_TRUE (setMatchingLayout (processor, juce::AudioChannelSet::mono()));
    processor.prepareToPlay (input.sampleRate, how.blockSize);
    how.configure (processor);

    // For example, 44.1 kHz with a 0.25 s tail adds 11025 frames to the 33112 input frames, 44137
    // in all; in blocks of 333 that is 132 whole blocks and a last one of 181.
    const auto total = input.numFrames() + juce::roundToInt (how.tailSeconds * input.sampleRate);
    Audio output;
    output.sampleRate = input.sampleRate;
    output.channels.resize ((size_t) how.channels);

    // Allocated once at full size; setSize with avoidReallocating only shrinks the last block,
    // keeping the processor's view of block sizes as prepared.
    juce::AudioBuffer<float> block (how.channels, how.blockSize);
    juce::MidiBuffer midi;
    for (int64_t position = 0; position < total; position += how.blockSize)
    {
        const auto frames = static_cast<int> (std::min<int64_t> (how.blockSize, total - position));
        block.setSize (how.channels, frames, false, false, true);
        for (int c = 0; c < how.channels; ++c)
        {
            // Clamping the channel index makes input channel 0 feed both sides when the file is
            // mono; frames past the input's end are zeros, which gives the tail its silence.
            const auto& source = input.channels[(size_t) std::min (c, input.numChannels() - 1)];
            for (int i = 0; i < frames; ++i)
                block.setSample (c, i, position + i < input.numFrames() ? source[(size_t) (position + i)] : 0.0f);
        }

        if (how.hostBypass)
            processor.processBlockBypassed (block, midi);
        else
            processor.processBlock (block, midi);

        // Only the block's real frames are appended, so the output length equals total.
        for (int c = 0; c < how.channels; ++c)
            output.channels[(size_t) c].insert (output.channels[(size_t) c].end(), block.getReadPointer (c), block.getReadPointer (c) + frames);
    }
    return output;
}

// Index of the first differing sample, or -1; exact float comparison on purpose.
int64_t firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    // memcmp compares bit patterns, so 0.0 and -0.0 count as different and tolerance plays no
    // part.
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        if (std::memcmp (&a[i], &b[i], sizeof (float)) != 0)
            return static_cast<int64_t> (i);
    // When one vector is a prefix of the other, the first missing index is the difference.
    return a.size() == b.size() ? -1 : static_cast<int64_t> (std::min (a.size(), b.size()));
}

// options go to the renderer; inputChannels and sampleRate shape the test signal; reference must
// do in process what options do on the command line.
struct Case
{
    const char* name;
    std::vector<std::string> options;
    int inputChannels;
    double sampleRate;
    Reference reference;
};

const Case cases[] = {
    { "defaults", {}, 2, 48000.0, {} },
    // A fresh instance already reports program 0, so selecting it needs care on the host side.
    { "first preset by name", { "--preset", "subtle" }, 2, 48000.0, { .configure = [] (ChorusProcessor& p) { p.setCurrentProgram (0); } } },
    { "preset by index, then value texts", { "--preset", "4", "--set", "mix=30 %", "--set", "rate=2.5 Hz" }, 2, 48000.0, { .blockSize = 256, .configure = [] (ChorusProcessor& p) { p.setCurrentProgram (4); setText (p, Params::ID::mix, "30 %"); setText (p, Params::ID::rate, "2.5 Hz"); } } },
    // Settings win over the preset whatever their order on the command line.
    { "setting given before the preset", { "--set", "mix=80", "--preset", "Lush" }, 2, 48000.0, { .configure = [] (ChorusProcessor& p) { p.setCurrentProgram (1); setText (p, Params::ID::mix, "80"); } } },
    { "odd block size and a tail at 44.1 kHz", { "--preset", "Shimmer", "--block", "333", "--tail", "0.25" }, 2, 44100.0, { .blockSize = 333, .tailSeconds = 0.25, .configure = [] (ChorusProcessor& p) { p.setCurrentProgram (4); } } },
    { "single-frame blocks with the most feedback", { "--set", "feedback=90", "--set", "depth=0.5", "--set", "mix=100", "--block", "1" }, 2, 48000.0, { .blockSize = 1, .configure = [] (ChorusProcessor& p) { setText (p, Params::ID::feedback, "90"); setText (p, Params::ID::depth, "0.5"); setText (p, Params::ID::mix, "100"); } } },
    { "mono file as a stereo pair", { "--preset", "Wide" }, 1, 48000.0, { .configure = [] (ChorusProcessor& p) { p.setCurrentProgram (2); } } },
    { "mono layout passes through", { "--mono", "--preset", "Vibrato" }, 1, 48000.0, { .channels = 1, .configure = [] (ChorusProcessor& p) { p.setCurrentProgram (3); } } },
    { "the plug-in's own bypass", { "--preset", "Lush", "--set", "bypass=on" }, 2, 48000.0, { .configure = [] (ChorusProcessor& p) { p.setCurrentProgram (1); setText (p, Params::ID::bypass, "On"); } } },
    { "the host's bypass", { "--bypass", "--preset", "Lush" }, 2, 48000.0, { .hostBypass = true, .configure = [] (ChorusProcessor& p) { p.setCurrentProgram (1); } } },
};
}

TEST_F (RenderMatchesProcessor, OutputEqualsTheInProcessProcessorSampleForSample)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // 0.75 s plus 37 frames keeps the length off any block grid; at 48 kHz, 36037 frames in
        // 512-frame blocks leave a last block of 197.
        const auto input = testSignal (c.sampleRate, c.inputChannels, static_cast<int64_t> (c.sampleRate * 0.75) + 37);
        writeWav (path ("in.wav"), input, WavEncoding::float32);

        auto arguments = c.options;
        // float32 output keeps the file bit-exact with the processor's floats; the options stay
        // first, as typed.
        arguments.insert (arguments.end(), { "--format", "float32", path ("in.wav"), path ("out.wav") });
        const auto run = runRenderer (arguments);
        ASSERT_EQ (run.exitCode, 0) << run.err;
        // A successful render prints nothing on standard error.
        EXPECT_EQ (run.err, "");

        const auto rendered = readWav (path ("out.wav"));
        const auto expected = processInProcess (input, c.reference);
        EXPECT_EQ (rendered.sampleRate, c.sampleRate);
        ASSERT_EQ (rendered.numChannels(), expected.numChannels());
        for (int channel = 0; channel < expected.numChannels(); ++channel)
            EXPECT_EQ (firstDifference (rendered.channels[(size_t) channel], expected.channels[(size_t) channel]), -1)
                << "channel " << channel << " of " << expected.numFrames() << " frames";
    }
}

// The first run gives no --format, so it takes the default, which this test treats as the 24-bit
// integer output.
TEST_F (RenderMatchesProcessor, TwentyFourBitOutputIsTheFloatOutputToWithinOneStep)
{
    const auto input = testSignal (48000.0, 2, 20000);
    writeWav (path ("in.wav"), input, WavEncoding::float32);
    ASSERT_EQ (runRenderer ({ "--preset", "Lush", path ("in.wav"), path ("out24.wav") }).exitCode, 0);
    ASSERT_EQ (runRenderer ({ "--preset", "Lush", "--format", "float32", path ("in.wav"), path ("out32.wav") }).exitCode, 0);

    const auto fixed = readWav (path ("out24.wav"));
    const auto floating = readWav (path ("out32.wav"));
    ASSERT_EQ (fixed.numChannels(), 2);
    ASSERT_EQ (fixed.numFrames(), floating.numFrames());
    float worst = 0.0f;
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < (size_t) fixed.numFrames(); ++i)
            worst = std::max (worst, std::abs (fixed.channels[c][i] - floating.channels[c][i]));
    // 8388608 is 2 to the 23rd, one 24-bit step in a full scale of ±1; the extra 0.1% leaves room
    // for float rounding.
    EXPECT_LE (worst, 1.001f / 8388608.0f); // truncation to 24 bits
    EXPECT_GT (worst, 0.0f);                // really 24-bit, not the float data again
}
