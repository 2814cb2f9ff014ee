#include "ChorusSteps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// The data-parallel steps are compiled twice on x86-64 and the right copy is picked when the
// plug-in loads: once for any processor, once for processors with AVX2 (wider vectors, gathers,
// a one-step integer maximum). Both copies do the same IEEE arithmetic in the same order; fused
// multiply-add is never formed (-ffp-contract=off). ThreadSanitizer builds keep one copy: the
// load-time resolver would run instrumented before the sanitizer's runtime is up.
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && ! defined(__SANITIZE_THREAD__)
    #define DOD_ALSO_FOR_AVX2 __attribute__ ((target_clones ("avx2", "default")))
#else
    #define DOD_ALSO_FOR_AVX2
#endif

namespace ChorusSteps
{
namespace
{
constexpr double twoPi = 6.283185307179586;

// A value that must never poison a delay line: one NaN or infinity recirculating through the
// feedback path would silence the plug-in until the host prepares it again.
inline float finiteOrZero (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}

// The largest magnitude among n samples, compared as bit patterns (an integer maximum, which the
// compiler vectorises); NaN is passed over.
DOD_ALSO_FOR_AVX2 std::int32_t peakBits (const float* samples, int n) noexcept
{
    constexpr std::int32_t magnitudeBits = 0x7fffffff, infinityBits = 0x7f800000;
    std::int32_t peak = 0;
    for (int i = 0; i < n; ++i)
    {
        std::int32_t bits;
        std::memcpy (&bits, samples + i, sizeof bits);
        bits &= magnitudeBits;
        peak = std::max (peak, bits > infinityBits ? 0 : bits);
    }
    return peak;
}
}

// runLine writes a chunk's first sample, then reads all the chunk's taps, then writes the other
// samples. That matches writing and reading sample by sample as long as no tap of sample i reaches
// what samples 1 to i write, that is, as long as every delay exceeds n - 1. No delay is shorter
// than the one at modulator value 0.
int longestExactChunk (double baseDelayMs, double sampleRate, int lineLength) noexcept
{
    const auto shortest = std::min (static_cast<float> (lineLength - 2),
                                    std::max (1.0f, static_cast<float> (baseDelayMs * 0.001 * sampleRate)));
    return static_cast<int> (std::min (static_cast<float> (chunkSize), shortest));
}

// The phase is one sequential chain of double additions; its rounding is part of the sound.
double modulatorArguments (double phase, double increment, double* arguments, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const auto p = phase;
        phase += increment;
        if (phase >= 1.0)
            phase -= 1.0;

        auto q = phase + 0.25;
        if (q >= 1.0)
            q -= 1.0;

        arguments[i] = twoPi * p;
        arguments[n + i] = twoPi * q;
    }
    return phase;
}

DOD_ALSO_FOR_AVX2 void tapDelays (float* values, int count, float depthMs, double baseDelayMs, double sampleRate) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const auto mod = 0.5f + 0.5f * values[i];
        values[i] = static_cast<float> ((static_cast<double> (mod * depthMs) + baseDelayMs) * 0.001 * sampleRate);
    }
}

DOD_ALSO_FOR_AVX2 int runLine (float* io, float* line, int length, int write, const float* delaySamples, int n,
                               float& lastWet, float feedback, float mix) noexcept
{
    const auto lengthAsFloat = static_cast<float> (length);
    const auto longest = static_cast<float> (length - 2);

    alignas (64) float toWrite[chunkSize];
    toWrite[0] = finiteOrZero (io[0] + feedback * lastWet);
    line[write] = toWrite[0];

    // Read positions, delaySamples behind the sample just written.
    alignas (64) int first[chunkSize], second[chunkSize];
    alignas (64) float frac[chunkSize];
    for (int i = 0; i < n; ++i)
    {
        const auto written = write + i + 1 < length ? write + i + 1 : write + i + 1 - length;
        const auto delay = std::min (longest, std::max (1.0f, delaySamples[i]));
        auto position = static_cast<float> (written) - 1.0f - delay;
        position += position < 0.0f ? lengthAsFloat : 0.0f; // once is enough: the delay is at most length - 2

        const auto i0 = static_cast<int> (position);
        frac[i] = position - static_cast<float> (i0);
        first[i] = i0 < length ? i0 : 0; // the float sum above can round up to exactly length
        second[i] = first[i] + 1 < length ? first[i] + 1 : 0;
    }

    alignas (64) float wet[chunkSize];
    for (int i = 0; i < n; ++i)
        wet[i] = (1.0f - frac[i]) * line[first[i]] + frac[i] * line[second[i]];

    // The rest of the chunk goes into the line, each sample with the tap output before it.
    for (int i = 1; i < n; ++i)
        toWrite[i] = finiteOrZero (io[i] + feedback * finiteOrZero (wet[i - 1]));
    const auto beforeEnd = std::min (n, length - write);
    std::copy (toWrite + 1, toWrite + beforeEnd, line + write + 1);
    std::copy (toWrite + std::max (1, beforeEnd), toWrite + n, line);

    const auto dry = 1.0f - mix;
    for (int i = 0; i < n; ++i)
        io[i] = dry * io[i] + mix * wet[i];

    lastWet = finiteOrZero (wet[n - 1]);
    return write + n < length ? write + n : write + n - length;
}

// What juce::AudioBuffer::getMagnitude gives, at a fraction of its cost on short blocks.
float peakMagnitude (const juce::AudioBuffer<float>& buffer) noexcept
{
    if (buffer.hasBeenCleared())
        return 0.0f;

    std::int32_t peak = 0;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        peak = std::max (peak, peakBits (buffer.getReadPointer (channel), buffer.getNumSamples()));

    float magnitude;
    std::memcpy (&magnitude, &peak, sizeof magnitude);
    return magnitude;
}
}
