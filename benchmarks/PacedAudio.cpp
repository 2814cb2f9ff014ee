/*
 * Plays the loop through the instance on its own thread, started by the constructor and joined by
 * the destructor once the stop flag is set.
 */
#include "PacedAudio.h"

#include <chrono>

PacedAudio::PacedAudio (juce::AudioPluginInstance& p, juce::AudioBuffer<float> signal, double rate)
    : instance (p), loop (std::move (signal)), sampleRate (rate), thread ([this] { run(); })
{
}

PacedAudio::~PacedAudio()
{
    stop = true;
    thread.join();
}

void PacedAudio::run()
{
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (blockSize / sampleRate));

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    auto due = Clock::now();

    for (int position = 0; ! stop.load();)
    {
        for (int i = 0; i < blockSize; ++i, position = (position + 1) % loop.getNumSamples())
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, loop.getSample (ch, position));

        instance.processBlock (buffer, midi);

        // Each deadline follows the last one rather than the wake-up, so lateness does not pile
        // up: 512 frames at 48 kHz is one block every 10.67 ms.
        due += period;
        std::this_thread::sleep_until (due);
    }
}
