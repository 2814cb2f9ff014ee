// What a host user feels of the whole plug-in: the time to load the bundle and create the first
// instance, the time to create one more, the memory each instance adds, the cost of a block
// through the module, and the size of the shared object that ships. The bundle is loaded the way
// a DAW loads it, through VST3 hosting. --bundle=PATH measures another build's bundle (two links
// of the same code, say) instead of this build's.

#include "BuildFiles.h"
#include "NoiseBlocks.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <ctime>
#include <iostream>

namespace
{
juce::File bundlePath; // --bundle=PATH; this build's bundle without it

juce::File bundle() { return bundlePath == juce::File() ? BuildFiles::bundleToLoad() : bundlePath; }

juce::File sharedObject() { return BuildFiles::moduleInBundle (bundle()); }

juce::PluginDescription describe()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle().getFullPathName());
    return found.isEmpty() ? juce::PluginDescription {} : *found[0];
}

std::unique_ptr<juce::AudioPluginInstance> create (const juce::PluginDescription& description)
{
    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (description, 48000.0, 512, error);
    if (instance == nullptr)
        std::cerr << "could not instantiate: " << error << '\n';
    return instance;
}

long residentBytes()
{
    long pages = 0, resident = 0;
    if (auto* f = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (f);
    }
    return resident * sysconf (_SC_PAGESIZE);
}

long heapBytes() { return static_cast<long> (mallinfo2().uordblks); }

// Creating (and destroying) one more instance beside one that is already running. (With none
// alive, the plug-in's framework also starts and stops its own message thread every time.)
void CreateInstance (benchmark::State& state)
{
    const auto description = describe();
    const auto running = create (description);
    for (auto _ : state)
    {
        auto instance = create (description);
        instance->prepareToPlay (48000.0, 512);
        benchmark::DoNotOptimize (instance.get());
    }
}
BENCHMARK (CreateInstance)->Unit (benchmark::kMillisecond);

// One block of stereo noise through the module, in place, as a host's audio callback drives it.
// Frames per second include the VST3 wrapper's parameter and bus handling around the engine.
void ProcessBlock (benchmark::State& state)
{
    const auto blockSize = static_cast<int> (state.range (0));
    const auto instance = create (describe());
    instance->setPlayConfigDetails (2, 2, 48000.0, blockSize);
    instance->prepareToPlay (48000.0, blockSize);

    juce::MidiBuffer midi;
    NoiseBlocks signal;

    for (auto _ : state)
        signal.nextBlock (state, blockSize, [&] (float* const* channels, const float* const*) {
            juce::AudioBuffer<float> block (channels, 2, blockSize);
            instance->processBlock (block, midi);
        });
    instance->releaseResources();
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (ProcessBlock)->Arg (64)->Arg (512);

// The first load happens once per process, so it is timed once, before the benchmarks.
void reportFirstLoadAndFootprint()
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto cpuStart = std::clock();
    auto first = create (describe());
    first->prepareToPlay (48000.0, 512);
    const auto loaded = Clock::now();
    const auto cpuLoaded = std::clock();

    constexpr int extra = 16;
    const auto heapBefore = heapBytes();
    const auto residentBefore = residentBytes();
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    for (int i = 0; i < extra; ++i)
    {
        instances.push_back (create (describe()));
        instances.back()->prepareToPlay (48000.0, 512);
    }
    const auto heapPerInstance = (heapBytes() - heapBefore) / extra;
    const auto residentPerInstance = (residentBytes() - residentBefore) / extra;

    std::cout << "Load the bundle and create the first instance: "
              << std::chrono::duration<double, std::milli> (loaded - start).count() << " ms ("
              << 1000.0 * static_cast<double> (cpuLoaded - cpuStart) / CLOCKS_PER_SEC << " ms of CPU time, all threads)\n"
              << "Memory per further instance, prepared at 48 kHz: " << heapPerInstance / 1024.0 << " KiB of heap, "
              << residentPerInstance / 1024.0 << " KiB resident\n"
              << "Shipped shared object: " << sharedObject().getSize() / 1024.0 << " KiB (" << sharedObject().getFileName() << ")\n\n";
}

// Takes --bundle=PATH out of the arguments before Google Benchmark reads them.
void takeBundleArgument (int& argc, char** argv)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument (argv[i]);
        if (argument.startsWith ("--bundle="))
            bundlePath = juce::File::getCurrentWorkingDirectory().getChildFile (argument.fromFirstOccurrenceOf ("=", false, false));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
}
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    takeBundleArgument (argc, argv);
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    reportFirstLoadAndFootprint();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
