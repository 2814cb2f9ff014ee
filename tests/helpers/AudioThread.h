#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

namespace audiothread
{
// The default signal: a steady sine, continued from block to block.
inline void sine (juce::AudioBuffer<float>& block, int blockIndex)
{
    const auto first = blockIndex * block.getNumSamples();
    for (int ch = 0; ch < block.getNumChannels(); ++ch)
        for (int i = 0; i < block.getNumSamples(); ++i)
            block.setSample (ch, i, 0.5f * std::sin (0.05f * static_cast<float> (first + i)));
}

struct Options
{
    int blockSize = 512;
    bool holdCallbackLock = false;                                                     // as the plug-in's format wrapper does around each block
    std::chrono::milliseconds pause { 0 };                                             // between blocks, for a thread that should not hog a core
    std::function<void (juce::AudioBuffer<float>& block, int blockIndex)> fill = sine; // the next block's input
};
}

// A host's audio thread: hands a processor stereo blocks one after another until stopped, while
// the test goes on with the message thread's side.
class AudioThread
{
public:
    using Options = audiothread::Options;

    explicit AudioThread (juce::AudioProcessor& processor, Options options = {})
        : thread ([this, &processor, options] { run (processor, options); })
    {
    }

    ~AudioThread() { stop(); }

    // Returns once the block in progress is done; no block follows.
    void stop()
    {
        stopFlag = true;
        if (thread.joinable())
            thread.join();
    }

    int blocks() const { return blocksDone.load(); }

private:
    void run (juce::AudioProcessor& processor, const Options& options)
    {
        juce::AudioBuffer<float> block (2, options.blockSize);
        juce::MidiBuffer midi;
        for (int n = 0; ! stopFlag.load(); ++n)
        {
            options.fill (block, n);
            if (options.holdCallbackLock)
            {
                const juce::ScopedLock lock (processor.getCallbackLock());
                processor.processBlock (block, midi);
            }
            else
            {
                processor.processBlock (block, midi);
            }
            ++blocksDone;
            if (options.pause.count() > 0)
                std::this_thread::sleep_for (options.pause);
        }
    }

    std::atomic<bool> stopFlag { false };
    std::atomic<int> blocksDone { 0 };
    std::thread thread; // last: starts once the flags above exist
};
