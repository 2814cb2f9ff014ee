// Hosts that ask for a layout the plug-in refuses and then process with the channel counts they
// wanted anyway. The plug-in settles on the nearest layout it accepts; whatever the host hands
// it, every output that carries the track gets sound, never silence or what was there before.
#include "HostFixture.h"
#include "RawPlugin.h"

#include <pluginterfaces/vst/vstspeaker.h>

#include <gtest/gtest.h>

#include <cmath>

#if DOD_JUCE_PATCH_VST3_HOST_CHANNEL_COUNTS // the fix these need: patches/juce/README.md

namespace
{
using namespace Steinberg;
using host::RawPlugin;
namespace speakers = Vst::SpeakerArr;

constexpr int blockSize = 256;
constexpr float stale = 7.0f; // what a host's output buffer held before the block

// Noise, so that the chorus's delayed copy is unrelated to the dry sound of the same block.
std::vector<float> noise (juce::Random& random)
{
    std::vector<float> samples (blockSize);
    for (auto& s : samples)
        s = 0.5f * (2.0f * random.nextFloat() - 1.0f);
    return samples;
}

// How much of the dry signal an output carries: 1 for the signal itself, 0 for none of it.
double dryShare (const std::vector<float>& output, const std::vector<float>& dry)
{
    double cross = 0.0, energy = 0.0;
    for (size_t i = 0; i < dry.size(); ++i)
    {
        cross += static_cast<double> (output[i]) * dry[i];
        energy += static_cast<double> (dry[i]) * dry[i];
    }
    return cross / energy;
}
}

TEST (HostChannel, RefusedLayoutsStillCarryTheTrack)
{
    const struct Case
    {
        const char* name;
        Vst::SpeakerArrangement in, out; // what the host asks for, and is refused
        int hostIns, hostOuts;           // what it then processes with
        bool inputOnEveryOutput;         // the plug-in settled on mono: its input unchanged on all
    } cases[] = {
        // Ardour 7 on a mono track with strict I/O: stereo in, mono out, then two and two.
        { "stereo in, mono out; processed 2 in, 2 out", speakers::kStereo, speakers::kMono, 2, 2, true },
        { "mono in, stereo out; processed 1 in, 2 out", speakers::kMono, speakers::kStereo, 1, 2, false },
        { "stereo in, mono out; processed 1 in, 2 out", speakers::kStereo, speakers::kMono, 1, 2, true },
        { "mono in, stereo out; processed 2 in, 2 out", speakers::kMono, speakers::kStereo, 2, 2, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RawPlugin plugin;
        ASSERT_TRUE (plugin.ready());
        EXPECT_NE (plugin.arrange (c.in, c.out), kResultTrue);
        plugin.startProcessing (48000.0, blockSize);
        juce::Random random (1);

        for (int block = 0; block < 20; ++block)
        {
            std::vector<std::vector<float>> inputs (1, noise (random)), outputs;
            for (int ch = 1; ch < c.hostIns; ++ch)
                inputs.push_back (inputs.front()); // a mono track's take on every input
            outputs.assign ((size_t) c.hostOuts, std::vector<float> (blockSize, stale));

            ASSERT_EQ (plugin.process (inputs, outputs), kResultOk);

            for (size_t ch = 0; ch < outputs.size(); ++ch)
            {
                SCOPED_TRACE (ch);
                for (auto s : outputs[ch])
                    ASSERT_TRUE (std::isfinite (s) && std::abs (s) < 1.0f) << "stale or broken output";
                if (c.inputOnEveryOutput)
                    EXPECT_EQ (outputs[ch], inputs[0]);
                else // the stereo chorus of the take: its dry share at the default mix of 45 %
                    EXPECT_NEAR (dryShare (outputs[ch], inputs[0]), 0.55, 0.1);
            }
        }
    }
}

TEST (HostChannel, InPlaceBuffersOfAMonoTrackKeepTheirSound)
{
    // Ardour processes in place: the same two channels are the input and the output.
    RawPlugin plugin;
    ASSERT_TRUE (plugin.ready());
    EXPECT_NE (plugin.arrange (speakers::kStereo, speakers::kMono), kResultTrue);
    plugin.startProcessing (48000.0, blockSize);

    juce::Random random (2);
    std::vector<float> left = noise (random), right (blockSize, 0.0f);
    const auto dry = left;
    float* channels[] = { left.data(), right.data() };

    Vst::AudioBusBuffers in {}, out {};
    in.numChannels = out.numChannels = 2;
    in.channelBuffers32 = out.channelBuffers32 = channels;
    Vst::ProcessData data {};
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = blockSize;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &in;
    data.outputs = &out;
    ASSERT_EQ (plugin.processor->process (data), kResultOk);

    EXPECT_EQ (left, dry);
    EXPECT_EQ (right, dry);
}

#endif
