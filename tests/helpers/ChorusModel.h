#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

// A deliberately plain model of the chorus, written straight from the description of the
// per-sample loop: one sample at a time, every rounding step spelled out.
// It shares no code with the processor; the tests compare the processor with it bit for bit,
// and the benchmark uses it as the reference cost.
class ChorusModel
{
public:
    void prepare (double newSampleRate)
    {
        sampleRate = newSampleRate;
        const auto length = static_cast<size_t> (newSampleRate * 0.04) + 4;
        lineLeft.assign (length, 0.0f);
        lineRight.assign (length, 0.0f);
        writeLeft = 0;
        writeRight = 0;
        phase = 0.0;
        lastWetLeft = 0.0f;
        lastWetRight = 0.0f;
    }

    // The per-block settings, from the plain parameter values the block starts with.
    void setParameters (float rate, float depth, float feedback, float mix)
    {
        increment = static_cast<double> (rate) / sampleRate;
        depthMs = depth;
        mixAmount = mix / 100.0f;
        feedbackAmount = feedback / 100.0f;
        if (feedbackAmount > 0.95f)
            feedbackAmount = 0.95f;
    }

    void process (float* left, float* right, int numSamples)
    {
        for (int n = 0; n < numSamples; ++n)
        {
            const double p = phase;
            phase = phase + increment;
            if (phase >= 1.0)
                phase = phase - 1.0;

            double q = phase + 0.25;
            if (q >= 1.0)
                q = q - 1.0;

            const float modLeft = modulator (p);
            const float modRight = modulator (q);
            const float delayLeft = tapDelay (modLeft);
            const float delayRight = tapDelay (modRight);

            const float inLeft = left[n];
            const float inRight = right[n];

            write (lineLeft, writeLeft, inLeft + feedbackAmount * lastWetLeft);
            write (lineRight, writeRight, inRight + feedbackAmount * lastWetRight);

            const float wetLeft = read (lineLeft, writeLeft, delayLeft);
            const float wetRight = read (lineRight, writeRight, delayRight);

            lastWetLeft = std::isfinite (wetLeft) ? wetLeft : 0.0f;
            lastWetRight = std::isfinite (wetRight) ? wetRight : 0.0f;

            left[n] = (1.0f - mixAmount) * inLeft + mixAmount * wetLeft;
            right[n] = (1.0f - mixAmount) * inRight + mixAmount * wetRight;
        }
    }

    static float modulator (double cyclePhase)
    {
        const double s = std::sin (6.283185307179586 * cyclePhase);
        return 0.5f + 0.5f * static_cast<float> (s);
    }

    // How often a read position, wrapped into the line, came out at exactly the line's length.
    int64_t readsAtLineEnd = 0;
    int64_t samplesRead = 0;
    int64_t firstReadAtLineEnd = -1; // sample index (per channel pair) of the first such read

    double phase = 0.0;
    int writeLeft = 0;
    int writeRight = 0;
    float lastWetLeft = 0.0f;
    float lastWetRight = 0.0f;

private:
    float tapDelay (float mod) const
    {
        const double ms = static_cast<double> (mod * depthMs) + 18.0;
        return static_cast<float> (ms * 0.001 * sampleRate);
    }

    static void write (std::vector<float>& line, int& position, float value)
    {
        line[static_cast<size_t> (position)] = std::isfinite (value) ? value : 0.0f;
        position = position + 1 == static_cast<int> (line.size()) ? 0 : position + 1;
    }

    float read (const std::vector<float>& line, int position, float delay)
    {
        const int length = static_cast<int> (line.size());

        float e = delay;
        if (e < 1.0f)
            e = 1.0f;
        if (e > static_cast<float> (length - 2))
            e = static_cast<float> (length - 2);

        float r = static_cast<float> (position) - 1.0f - e;
        while (r < 0.0f)
            r = r + static_cast<float> (length);

        int i0 = static_cast<int> (r);
        const float frac = r - static_cast<float> (i0);
        if (i0 == length)
        {
            ++readsAtLineEnd;
            if (firstReadAtLineEnd < 0)
                firstReadAtLineEnd = samplesRead / 2;
            i0 = 0;
        }
        ++samplesRead;
        const int i1 = i0 + 1 == length ? 0 : i0 + 1;
        return (1.0f - frac) * line[static_cast<size_t> (i0)] + frac * line[static_cast<size_t> (i1)];
    }

    double sampleRate = 48000.0;
    double increment = 0.0;
    float depthMs = 0.0f;
    float mixAmount = 0.0f;
    float feedbackAmount = 0.0f;
    std::vector<float> lineLeft, lineRight;
};
