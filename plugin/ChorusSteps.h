#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The steps of the chorus engine, in the order a chunk of samples goes through them. Each sample
// comes out exactly as if it were computed on its own, one after the other; working a chunk at a
// time only lets the processor compute many of them at once.
namespace ChorusSteps
{
// Samples per chunk at most; a chunk's scratch arrays live on the stack.
inline constexpr int chunkSize = 64;

// The longest chunk for which runLine gives the sample-by-sample result at this sample rate
// and line length: chunkSize, except at sample rates far below any in use.
int longestExactChunk (double baseDelayMs, double sampleRate, int lineLength) noexcept;

// The modulator's phase for each of n samples, as 2π × phase: the left tap's at [0, n), the
// right tap's, a quarter cycle ahead of the advanced phase, at [n, 2n). Returns the new phase.
double modulatorArguments (double phase, double increment, double* arguments, int n) noexcept;

// Turns sines, in place, into modulator values in [0, 1] and then into tap delays in samples:
// 18 ms + depth × value.
void tapDelays (float* values, int count, float depthMs, double baseDelayMs, double sampleRate) noexcept;

// One channel's delay line over a chunk of n samples, in place: each input sample goes into
// the line with the previous tap output fed back, the tap is read delaySamples behind it by
// linear interpolation and crossfaded with the dry sample. Returns the new write position.
int runLine (float* io, float* line, int length, int write, const float* delaySamples, int n,
             float& lastWet, float feedback, float mix) noexcept;

// The largest absolute sample value over all channels; 0 for a buffer flagged as clear.
float peakMagnitude (const juce::AudioBuffer<float>& buffer) noexcept;
}
