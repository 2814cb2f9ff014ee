// What a host user feels of the whole plug-in: the time to load the bundle and create the first
// instance, the time to create one more, the memory each instance and each open editor adds and
// what stays once the editors are closed, the cost of a block through the module, and the size
// of the shared object that ships. The bundle is loaded the way a DAW loads it, through VST3
// hosting. --bundle=PATH measures another build's bundle (two links of the same code, say)
// instead of this build's; --exit-after-editors stops once the editors are closed, for a heap
// profiler (docs/MEASUREMENTS.md).

#include "BuildFiles.h"
#include "NoiseBlocks.h"
#include "PrivateXServer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

// The host tests' raw VST3 host; last, for X11's macros.
#include "RawEditor.h"
#include "RawPlugin.h"

#include <malloc.h>

#include <chrono>
#include <ctime>
#include <iomanip>
#include <iostream>
#include <thread>

namespace
{
juce::File bundlePath; // --bundle=PATH; this build's bundle without it

juce::File bundle() { return bundlePath == juce::File() ? BuildFiles::bundleToLoad() : bundlePath; }

// <bundle>/Contents/<arch>-linux/<bundle's name>.so, as hosts find it (so a copy may be renamed)
juce::File sharedObject()
{
    return BuildFiles::moduleInBundle (bundle()).getSiblingFile (bundle().getFileNameWithoutExtension() + ".so");
}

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

// Blocks in use in the heap's arenas and those mapped on their own: an editor's window images are
// large enough to be mapped.
long heapBytes()
{
    const auto info = mallinfo2();
    return static_cast<long> (info.uordblks + info.hblkhd);
}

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

// --exit-after-editors: end the program as soon as the last editor has closed, unloading nothing.
bool exitAfterEditors = false;

double kib (long bytes) { return static_cast<double> (bytes) / 1024.0; }

// Xlib's default handler ends the process on any error; a host installs its own.
int ignoreXError (::Display*, XErrorEvent*) { return 0; }

// What the plug-in's editors take from the heap. The module is loaded afresh (the instances
// above are gone, and the framework's hosting let it go with them) by a host without a GUI
// framework of its own, through the raw VST3 interfaces: its views are embedded in plain X windows
// on an Xvfb of this program's own, and its run loop is offered as Ardour 8 offers it. The host
// itself then adds next to nothing around them, so the differences are the plug-in's.
void reportEditorMemory()
{
    PrivateXServer x;
    if (! x.isRunning())
    {
        std::cout << "Editors: not measured, Xvfb did not start\n\n";
        return;
    }
    const auto* hostDisplay = std::getenv ("DISPLAY");
    const std::string previousDisplay = hostDisplay != nullptr ? hostDisplay : "";
    const juce::ScopeGuard restoreDisplay { [&] {
        if (previousDisplay.empty())
            unsetenv ("DISPLAY");
        else
            setenv ("DISPLAY", previousDisplay.c_str(), 1);
    } };
    setenv ("DISPLAY", x.displayName().c_str(), 1);
    XSetErrorHandler (ignoreXError);

    constexpr int together = 4;
    const auto beforeLoad = heapBytes();
    long firstInstance = 0, beforeEditors = 0, firstOpen = 0, firstClosed = 0, allOpen = 0, afterFive = 0, afterMany = 0;
    int opened = 0;
    {
        host::RunLoop loop;
        host::HostContext context (&loop);
        std::vector<std::unique_ptr<host::RawPlugin>> instances;
        for (int i = 0; i < together; ++i)
        {
            instances.push_back (std::make_unique<host::RawPlugin> (&context, sharedObject()));
            if (! instances.back()->ready())
            {
                std::cout << "Editors: not measured, the raw host could not load " << sharedObject().getFullPathName() << "\n\n";
                return;
            }
            instances.back()->startProcessing (48000.0, 512);
            loop.serveFor (std::chrono::milliseconds (20));
            if (i == 0)
                firstInstance = heapBytes();
        }
        beforeEditors = heapBytes();

        // Opens editors on the first instances, lets them paint, and closes them; the heap while
        // they were open.
        const auto openAndClose = [&] (int count) {
            std::vector<std::unique_ptr<host::RawEditor>> editors;
            for (int i = 0; i < count; ++i)
                editors.push_back (std::make_unique<host::RawEditor> (*instances[(size_t) i]->controller, loop));
            loop.serveFor (std::chrono::milliseconds (200));
            const auto open = heapBytes();
            editors.clear();
            loop.serveFor (std::chrono::milliseconds (100));
            opened += count;
            return open;
        };
        firstOpen = openAndClose (1);
        firstClosed = heapBytes();
        allOpen = openAndClose (together);
        while (opened < 5)
            openAndClose (1);
        afterFive = heapBytes();
        while (opened < 65)
            openAndClose (together);
        afterMany = heapBytes();
        if (exitAfterEditors)
        {
            // Everything the module still holds is left as it is, for a heap profiler to list as
            // leaked (heaptrack writes its record out within a few milliseconds).
            std::cout << "Editors closed: " << kib (afterMany - beforeEditors) << " KiB kept; exiting\n"
                      << std::flush;
            std::this_thread::sleep_for (std::chrono::milliseconds (500));
            std::_Exit (0);
        }
    }
    const auto unloaded = heapBytes();

    std::cout << std::fixed << std::setprecision (1)
              << "Heap, raw host, prepared at 48 kHz: the module loaded afresh with its first instance " << kib (firstInstance - beforeLoad)
              << " KiB, each further instance " << kib (beforeEditors - firstInstance) / (together - 1) << " KiB\n"
              << "Heap, editors: the first open +" << kib (firstOpen - beforeEditors) << " KiB, closed again +" << kib (firstClosed - beforeEditors)
              << " KiB; each of " << together << " open at once +" << kib (allOpen - firstClosed) / together << " KiB\n"
              << "Heap kept once the last editor is closed: " << kib (afterFive - beforeEditors) << " KiB after 5 editors, "
              << kib (afterMany - beforeEditors) << " KiB after " << opened << "; after the module unloads: "
              << kib (unloaded - beforeLoad) << " KiB\n\n"
              << std::defaultfloat;
}

// Takes --bundle=PATH and --exit-after-editors out of the arguments before Google Benchmark reads
// them.
void takeOwnArguments (int& argc, char** argv)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument (argv[i]);
        if (argument.startsWith ("--bundle="))
            bundlePath = juce::File::getCurrentWorkingDirectory().getChildFile (argument.fromFirstOccurrenceOf ("=", false, false));
        else if (argument == "--exit-after-editors")
            exitAfterEditors = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
}
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    takeOwnArguments (argc, argv);
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    reportFirstLoadAndFootprint();
    reportEditorMemory();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
