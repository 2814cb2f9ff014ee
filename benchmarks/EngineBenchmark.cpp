// Cost of the chorus per stereo frame at 48 kHz, beside the plain model of its loop, a copy of
// the block (the floor) and the framework's own chorus (a simpler effect, as a peer). Every
// contender works in place on the same noise, block after block, as a host would drive it.

#include "ChorusModel.h"
#include "NoiseBlocks.h"
#include "PluginProcessor.h"
#include "VectorSine.h"

#include <juce_dsp/juce_dsp.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <iostream>
#include <map>

namespace
{
constexpr double sampleRate = 48000.0;

void finish (benchmark::State& state, int blockSize)
{
    // Counting frames as items makes the reported rate frames per second; 10 000 iterations of
    // 512-frame blocks, for instance, give 5 120 000 items.
    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["frames"] = blockSize; // read by the summary below
}

void Engine (benchmark::State& state)
{
    const auto blockSize = static_cast<int> (state.range (0));
    ChorusProcessor processor; // at its defaults: 0.8 Hz, 4 ms, 10 %, 45 %
    // The processor must be prepared at the block size before its first processBlock.
    processor.prepareToPlay (sampleRate, blockSize);
    juce::MidiBuffer midi;
    NoiseBlocks signal;

    for (auto _ : state)
        signal.nextBlock (state, blockSize, [&] (float* const* channels, const float* const*) {
            // The buffer refers to the working copy's channel pointers, so the processor writes
            // into the noise in place, with no copy timed.
            juce::AudioBuffer<float> block (channels, 2, blockSize);
            processor.processBlock (block, midi);
        });
    finish (state, blockSize);
}

void Model (benchmark::State& state)
{
    const auto blockSize = static_cast<int> (state.range (0));
    ChorusModel model;
    model.prepare (sampleRate);
    // The same values as the processor's defaults noted above, so the model and the engine are set
    // alike.
    model.setParameters (0.8f, 4.0f, 10.0f, 45.0f);
    NoiseBlocks signal;

    for (auto _ : state)
        signal.nextBlock (state, blockSize, [&] (float* const* channels, const float* const*) {
            // Flushes denormals to zero for the length of the block, so the timing does not hang
            // on slow denormal arithmetic.
            juce::ScopedNoDenormals noDenormals;
            model.process (channels[0], channels[1], blockSize);
        });
    finish (state, blockSize);
}

void Memcpy (benchmark::State& state)
{
    const auto blockSize = static_cast<int> (state.range (0));
    NoiseBlocks signal;

    for (auto _ : state)
        signal.nextBlock (state, blockSize, [&] (float* const* channels, const float* const* sources) {
            std::memcpy (channels[0], sources[0], sizeof (float) * (size_t) blockSize);
            std::memcpy (channels[1], sources[1], sizeof (float) * (size_t) blockSize);
            // Nothing reads the copies, so this keeps them from being optimised away.
            benchmark::ClobberMemory();
        });
    finish (state, blockSize);
}

void JuceChorus (benchmark::State& state)
{
    const auto blockSize = static_cast<int> (state.range (0));
    juce::dsp::Chorus<float> chorus;
    chorus.prepare ({ sampleRate, static_cast<juce::uint32> (blockSize), 2 });
    chorus.setRate (0.8f);
    chorus.setDepth (0.4f);
    chorus.setCentreDelay (18.0f);
    chorus.setFeedback (0.1f);
    chorus.setMix (0.45f);
    NoiseBlocks signal;

    for (auto _ : state)
        signal.nextBlock (state, blockSize, [&] (float* const* channels, const float* const*) {
            juce::ScopedNoDenormals noDenormals;
            juce::dsp::AudioBlock<float> block (channels, 2, (size_t) blockSize);
            chorus.process (juce::dsp::ProcessContextReplacing<float> (block));
        });
    finish (state, blockSize);
}

// Each contender runs at 64 and 512 frames; the reporter groups by frame count and name, so the
// order here does not change the ratios.
BENCHMARK (Model)->Arg (64)->Arg (512);
BENCHMARK (Engine)->Arg (64)->Arg (512);
BENCHMARK (JuceChorus)->Arg (64)->Arg (512);
BENCHMARK (Memcpy)->Arg (64)->Arg (512);

// The usual console output, then each contender's CPU time per stereo frame and its ratio to the
// plain model at the same block size (the fastest repetition of each, when repeated).
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
        {
            // Skips aggregates from repetitions (mean, median and the like), failed runs and
            // anything without the frames counter.
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.counters.count ("frames") == 0)
                continue;
            const auto frames = static_cast<int> (run.counters.at ("frames").value);
            // The adjusted CPU time is per iteration in the run's own unit; 3.2 µs for a 512-frame
            // block gives 3200 / 512 = 6.25 ns per frame.
            const auto nsPerFrame = run.GetAdjustedCPUTime() * nanosecondsPer (run.time_unit) / frames;
            auto& best = results[frames][run.run_name.function_name];
            // A new entry starts at 0.0, which marks it unset; after that only the fastest
            // repetition is kept.
            best = best == 0.0 ? nsPerFrame : std::min (best, nsPerFrame);
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        auto& out = GetOutputStream();
        out << "\nCPU time per stereo frame at 48 kHz, and the ratio to the plain model (the engine's sines: "
            << VectorSine::name (VectorSine::chosenKernel()) << ")\n";
        for (const auto& [frames, byName] : results)
        {
            // Without a Model entry at this block size, the ratio column is left out.
            const auto model = byName.count ("Model") != 0 ? byName.at ("Model") : 0.0;
            for (const auto& [name, ns] : byName)
            {
                // The stream manipulators stay set for later lines; the maps list rows by frame
                // count, then by name in alphabetical order.
                out << "  " << std::left << std::setw (12) << name << std::right << std::setw (5) << frames << " frames "
                    << std::fixed << std::setprecision (2) << std::setw (8) << ns << " ns";
                if (model > 0.0)
                    out << std::setw (8) << std::setprecision (3) << ns / model << " x model";
                out << '\n';
            }
        }
    }

private:
    // Turns a time unit into its length in nanoseconds; kNanosecond, and any unit not listed, give
    // 1.
    static double nanosecondsPer (benchmark::TimeUnit unit)
    {
        switch (unit)
        {
            case benchmark::kSecond: return 1.0e9;
            case benchmark::kMillisecond: return 1.0e6;
            case benchmark::kMicrosecond: return 1.0e3;
            case benchmark::kNanosecond: break;
        }
        return 1.0;
    }

    // Frame count, then function name, to the best CPU time per frame in nanoseconds.
    std::map<int, std::map<std::string, double>> results;
};
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework; // the processor's parameter tree wants it
    benchmark::Initialize (&argc, argv);
    // Initialize has already taken the flags it knows, so anything left is unknown and ends the
    // program with status 1.
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    RatioReporter reporter;
    // The custom reporter takes the place of the default console output, which it still prints
    // before its summary.
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
