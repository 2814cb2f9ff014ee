/*
 * Builds the benchmark's input loops: a cleared stereo buffer of two seconds at the caller's rate
 * that is left silent, filled with a sine, or filled with seeded noise bursts. It also gives each
 * kind a short label. The tone writes the same value to both channels, while the noise draws a
 * separate random value for each channel.
 */
#include "TestSignals.h"

#include <cmath>

namespace signals
{
const char* name (Kind kind)
{
    switch (kind)
    {
        case Kind::silence: return "silence";
        case Kind::tone: return "tone";
        case Kind::noiseBursts: return "noise_bursts";
    }
    // Reached only for a value outside the three enumerators, such as one cast from an integer.
    return "?";
}

juce::AudioBuffer<float> makeLoop (Kind kind, double sampleRate)
{
    // Truncated toward zero: at 44100 Hz the loop holds 88200 samples.
    const auto length = static_cast<int> (2.0 * sampleRate);
    juce::AudioBuffer<float> loop (2, length);
    loop.clear();

    if (kind == Kind::tone)
    {
        for (int i = 0; i < length; ++i)
        {
            const auto v = 0.5f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / sampleRate));
            loop.setSample (0, i, v);
            loop.setSample (1, i, v);
        }
    }
    else if (kind == Kind::noiseBursts)
    {
        // Fixed seed: every run sees the same bursts. 40 to 250 ms of noise between -42 and
        // -3 dBFS, then 20 to 150 ms of silence, so both meters rise and fall all the time.
        juce::Random random (12);
        const auto ms = [sampleRate] (int milliseconds) { return static_cast<int> (milliseconds * sampleRate / 1000.0); };
        for (int start = 0; start < length;)
        {
            // The last burst is cut off at the loop's end, and a gap that runs past the end simply
            // ends the loop.
            const auto burst = std::min (ms (40 + random.nextInt (211)), length - start);
            const auto gain = juce::Decibels::decibelsToGain (-42.0f + 39.0f * random.nextFloat());
            for (int i = start; i < start + burst; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    loop.setSample (ch, i, gain * (2.0f * random.nextFloat() - 1.0f));
            start += burst + ms (20 + random.nextInt (131));
        }
    }
    return loop;
}
}
