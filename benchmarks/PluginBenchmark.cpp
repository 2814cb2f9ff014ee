// What a host user feels of the whole plug-in: the time to load the bundle and create the first
// instance, the time to create one more, the memory each instance adds, and the size of the
// shared object that ships. The bundle is loaded the way a DAW loads it, through VST3 hosting.

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <ctime>
#include <iostream>

namespace
{
juce::File sharedObject() { return juce::File (DOD_VST3_BINARY); }

// <bundle>/Contents/<arch>-linux/<name>.so
juce::File bundle() { return sharedObject().getParentDirectory().getParentDirectory().getParentDirectory(); }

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
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    reportFirstLoadAndFootprint();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
