// Everything a host and the editor may do at the same time, run at once for a few seconds.
// Built with ThreadSanitizer in CI, where any data race fails the run.
//
// Every thread draws its choices from a generator seeded from one number, printed on every run;
// DOD_STRESS_SEED=<number> runs with that number again. The threads' interleaving still differs
// from run to run, so a replay repeats what each thread did, not the order the threads did it in.
#include "AudioThread.h"
#include "MessagePump.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <random>
#include <thread>

namespace
{
constexpr int blockSize = 256;
constexpr double sampleRate = 48000.0;

juce::AudioBuffer<float> renderFixedInput (ChorusProcessor& p)
{
    std::mt19937 rng (2024);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> all (2, blockSize * 64);
    juce::AudioBuffer<float> block (2, blockSize);
    for (int b = 0; b < 64; ++b)
    {
        fillNoise (block, rng, 0.8f);
        p.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            all.copyFrom (ch, b * blockSize, block, ch, 0, blockSize);
    }
    return all;
}

void applyKnownSettings (ChorusProcessor& p)
{
    setPlain (p, Params::ID::rate, 1.3f);
    setPlain (p, Params::ID::depth, 6.5f);
    setPlain (p, Params::ID::feedback, 35.0f);
    setPlain (p, Params::ID::mix, 60.0f);
    setPlain (p, Params::ID::bypass, 0.0f);
}

// From DOD_STRESS_SEED when it holds a number, otherwise a fresh one.
uint32_t stressSeed()
{
    if (const auto* text = std::getenv ("DOD_STRESS_SEED"); text != nullptr && *text != '\0')
    {
        char* end = nullptr;
        const auto value = std::strtoul (text, &end, 10);
        if (*end == '\0')
            return static_cast<uint32_t> (value);
        ADD_FAILURE() << "DOD_STRESS_SEED is not a number: " << text;
    }
    return std::random_device {}();
}

class Worker
{
public:
    template <typename Fn>
    Worker (std::atomic<bool>& stopFlagIn, uint32_t seed, Fn fn)
        : stopFlag (stopFlagIn), thread ([&stopFlagIn, seed, fn] { for (std::mt19937 rng (seed); ! stopFlagIn.load();) fn (rng); })
    {
    }
    ~Worker()
    {
        stopFlag = true; // also when a failed assertion leaves the test early
        thread.join();
    }

private:
    std::atomic<bool>& stopFlag;
    std::thread thread;
};
}

TEST (Stress, HostAndEditorThreadsRaceTheAudioThreadSafely)
{
    const auto seed = stressSeed();
    std::cout << "stress seed: " << seed << " (DOD_STRESS_SEED=" << seed << " replays it)" << std::endl;
    RecordProperty ("seed", std::to_string (seed));
    SCOPED_TRACE (testing::Message() << "DOD_STRESS_SEED=" << seed);

    ChorusProcessor p;
    p.prepareToPlay (sampleRate, blockSize);

    juce::MemoryBlock savedState;
    p.getStateInformation (savedState);

    std::atomic<bool> stop { false };
    AudioThread audio (p, { .blockSize = blockSize, .holdCallbackLock = true, .fill = [rng = std::mt19937 (seed)] (juce::AudioBuffer<float>& block, int) mutable { fillNoise (block, rng, 0.8f); } });
    {
        Worker automation (stop, seed + 1, [&] (std::mt19937& rng) {
            const char* ids[] = { Params::ID::rate, Params::ID::depth, Params::ID::feedback, Params::ID::mix, Params::ID::bypass };
            auto* parameter = p.parameters.getParameter (ids[rng() % 5]);
            parameter->setValueNotifyingHost (std::uniform_real_distribution<float> (0.0f, 1.0f) (rng));
        });

        Worker programs (stop, seed + 2, [&] (std::mt19937& rng) {
            p.setCurrentProgram (static_cast<int> (rng() % 7) - 1);
            juce::ignoreUnused (p.getCurrentProgram(), p.getProgramName (static_cast<int> (rng() % 5)));
        });

        Worker state (stop, seed + 3, [&] (std::mt19937&) {
            juce::MemoryBlock block;
            p.getStateInformation (block);
            p.setStateInformation (savedState.getData(), static_cast<int> (savedState.getSize()));
        });

        Worker meters (stop, seed + 4, [&] (std::mt19937&) {
            volatile float sink = p.levels.inputPeak.load (std::memory_order_relaxed) + p.levels.outputPeak.load (std::memory_order_relaxed);
            juce::ignoreUnused (sink);
            std::this_thread::yield();
        });

        // This thread is the message thread: editors come and go, paint, and receive their messages,
        // for three seconds and at least six editors and eleven blocks, however slow the machine
        // (a sanitizer build on a busy runner manages only a few editors in three seconds).
        const auto end = juce::Time::getMillisecondCounter() + 3000;
        int editors = 0;
        while (juce::Time::getMillisecondCounter() < end || editors < 6 || audio.blocks() < 11)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);
            juce::ignoreUnused (editor->createComponentSnapshot (editor->getLocalBounds()));
            pumpMessages (20);
            p.editorBeingDeleted (editor.get());
            editor.reset();
            ++editors;
        }

        stop = true;
    }
    audio.stop();
    pumpMessages (50);

    // Whatever happened, the engine must come back exact: same settings and preparation give the
    // output of a fresh instance.
    ChorusProcessor fresh;
    applyKnownSettings (p);
    applyKnownSettings (fresh);
    p.prepareToPlay (sampleRate, blockSize);
    fresh.prepareToPlay (sampleRate, blockSize);

    const auto survivor = renderFixedInput (p);
    const auto reference = renderFixedInput (fresh);
    EXPECT_TRUE (identical (survivor, reference));
}
