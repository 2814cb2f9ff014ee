#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <benchmark/benchmark.h>

// One second of stereo noise at 48 kHz, handed out block by block to be processed in place, as a
// host drives an effect. The processed copy is refilled from the clean one, outside the timing,
// when the blocks run out.
class NoiseBlocks
{
public:
    NoiseBlocks()
    {
        juce::Random random (42);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < frames; ++i)
                clean.setSample (ch, i, random.nextFloat() - 0.5f);
        work.makeCopyOf (clean);
    }

    // Calls action (channels, sources) with the next block of the working copy and of the clean one.
    template <typename Action>
    void nextBlock (benchmark::State& state, int blockSize, Action&& action)
    {
        if (position + blockSize > frames)
        {
            state.PauseTiming();
            work.makeCopyOf (clean);
            position = 0;
            state.ResumeTiming();
        }
        float* channels[] = { work.getWritePointer (0) + position, work.getWritePointer (1) + position };
        const float* sources[] = { clean.getReadPointer (0) + position, clean.getReadPointer (1) + position };
        action (channels, sources);
        position += blockSize;
    }

private:
    static constexpr int frames = 48000;
    juce::AudioBuffer<float> clean { 2, frames }, work { 2, frames };
    int position = 0;
};
