// Hosts that ask for a layout the plug-in refuses and then process with the channel counts they
// wanted anyway. The plug-in settles on the nearest layout it accepts; whatever the host hands
// it, every output that carries the track gets sound, never silence or what was there before.
#include "HostFixture.h"
#include "RawPlugin.h"

#include <pluginterfaces/vst/vstspeaker.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace Steinberg;
using host::RawPlugin;
namespace speakers = Vst::SpeakerArr;

constexpr int blockSize = 256;
constexpr float stale = 7.0f; // what a host's output buffer held before the block

std::vector<float> tone (int offset)
{
    std::vector<float> samples (blockSize);
    for (int i = 0; i < blockSize; ++i)
        samples[(size_t) i] = 0.5f * std::sin (0.05f * static_cast<float> (offset + i));
    return samples;
}

float rms (const std::vector<float>& samples)
{
    double sum = 0.0;
    for (auto s : samples)
        sum += static_cast<double> (s) * s;
    return static_cast<float> (std::sqrt (sum / static_cast<double> (samples.size())));
}
}

TEST (HostChannels, RefusedLayoutsStillCarryTheTrack)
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

        for (int block = 0; block < 20; ++block)
        {
            std::vector<std::vector<float>> inputs, outputs;
            for (int ch = 0; ch < c.hostIns; ++ch)
                inputs.push_back (tone (block * blockSize));
            outputs.assign ((size_t) c.hostOuts, std::vector<float> (blockSize, stale));

            ASSERT_EQ (plugin.process (inputs, outputs), kResultOk);

            for (size_t ch = 0; ch < outputs.size(); ++ch)
            {
                SCOPED_TRACE (ch);
                for (auto s : outputs[ch])
                    ASSERT_TRUE (std::isfinite (s) && std::abs (s) < 1.0f) << "stale or broken output";
                if (c.inputOnEveryOutput)
                    EXPECT_EQ (outputs[ch], inputs[0]);
                else if (block > 2) // the dry share carries the track from the first block on
                    EXPECT_GT (rms (outputs[ch]), 0.5f * rms (inputs[0]));
            }
        }
    }
}

TEST (HostChannels, InPlaceBuffersOfAMonoTrackKeepTheirSound)
{
    // Ardour processes in place: the same two channels are the input and the output.
    RawPlugin plugin;
    ASSERT_TRUE (plugin.ready());
    EXPECT_NE (plugin.arrange (speakers::kStereo, speakers::kMono), kResultTrue);
    plugin.startProcessing (48000.0, blockSize);

    std::vector<float> left = tone (0), right (blockSize, 0.0f);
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
