// What an open editor costs the host: the CPU time of this process (a JUCE host that loads the
// built bundle the way a DAW does, audio running in real time) over a span with the plug-in's
// editor open in a real window, minus the same span with it closed, as a share of one core. The
// X server is an Xvfb of this program's own, so its CPU time is what this program's drawing costs
// it; it is reported beside the host's.
//
//   dod_bench_open_editor [--span=SECONDS] [benchmark flags]   (span: 10 s unless given)
#include "CpuTime.h"
#include "PacedAudio.h"
#include "PinnedFonts.h"
#include "PrivateXServer.h"
#include "TestSignals.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace
{
constexpr double sampleRate = 48000.0;
double spanSeconds = 10.0;
pid_t xServer = -1;

void onMessageThread (const std::function<void()>& job)
{
    juce::WaitableEvent done;
    juce::MessageManager::callAsync ([&] {
        job();
        done.signal();
    });
    done.wait();
}

void wait (double seconds)
{
    std::this_thread::sleep_for (std::chrono::duration<double> (seconds));
}

std::unique_ptr<juce::AudioPluginInstance> instantiate()
{
    // <bundle>/Contents/<arch>-linux/<name>.so
    const auto bundle = juce::File (DOD_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());
    if (found.isEmpty())
        return {};

    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], sampleRate, PacedAudio::blockSize, error);
    if (instance != nullptr)
        instance->prepareToPlay (sampleRate, PacedAudio::blockSize);
    return instance;
}

// The plug-in's editor in a window of the host's own, as a DAW shows it.
struct EditorWindow
{
    explicit EditorWindow (juce::AudioPluginInstance& instance)
        : editor (instance.createEditorIfNeeded()),
          window ("DOD OVADOD", juce::Colours::black, 0, true)
    {
        window.setUsingNativeTitleBar (true);
        window.setContentNonOwned (editor.get(), true);
        window.setVisible (true);
    }

    ~EditorWindow() { window.clearContentComponent(); }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::DocumentWindow window;
};

// Shares of one core over one span.
struct Usage
{
    double host = 0.0, xServer = 0.0;
};

Usage measureSpan()
{
    const auto start = std::chrono::steady_clock::now();
    const auto host = cpu::ofThisProcess();
    const auto x = cpu::ofProcess (xServer);
    wait (spanSeconds);
    const auto elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    return { 100.0 * (cpu::ofThisProcess() - host) / elapsed, 100.0 * (cpu::ofProcess (xServer) - x) / elapsed };
}

void openEditorCost (benchmark::State& state)
{
    const auto kind = static_cast<signals::Kind> (state.range (0));
    state.SetLabel (signals::name (kind));

    std::unique_ptr<juce::AudioPluginInstance> instance;
    onMessageThread ([&] { instance = instantiate(); });
    if (instance == nullptr)
    {
        state.SkipWithError ("could not load the built bundle");
        return;
    }

    {
        PacedAudio audio (*instance, signals::makeLoop (kind, sampleRate), sampleRate);
        wait (1.0);

        for (auto _ : state)
        {
            const auto closed = measureSpan();

            std::unique_ptr<EditorWindow> window;
            onMessageThread ([&] { window = std::make_unique<EditorWindow> (*instance); });
            wait (2.0); // first paints, fonts, the window manager's dance
            const auto open = measureSpan();
            onMessageThread ([&] { window.reset(); });

            state.SetIterationTime (spanSeconds);
            state.counters["host_closed_pct"] = closed.host;
            state.counters["editor_adds_pct"] = open.host - closed.host;
            state.counters["xserver_adds_pct"] = open.xServer - closed.xServer;
        }
    }

    onMessageThread ([&] {
        instance->releaseResources();
        instance.reset();
    });
}
BENCHMARK (openEditorCost)
    ->ArgName ("signal")
    ->Arg (static_cast<int> (signals::Kind::silence))
    ->Arg (static_cast<int> (signals::Kind::tone))
    ->Arg (static_cast<int> (signals::Kind::noiseBursts))
    ->Iterations (1)
    ->UseManualTime()
    ->Unit (benchmark::kSecond);

// Runs the benchmarks on a thread of their own while the message thread sits in the framework's
// event loop, as a host's does; the editor's timers, repaints and X events all run there.
class BenchmarkHost final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "dod_bench_open_editor"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        runner = std::thread ([] {
            benchmark::RunSpecifiedBenchmarks();
            juce::MessageManager::callAsync ([] { quit(); });
        });
    }

    void shutdown() override { runner.join(); }

private:
    std::thread runner;
};
}

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    for (int i = 1; i < argc; ++i)
        if (juce::String (argv[i]).startsWith ("--span="))
            spanSeconds = std::max (1.0, juce::String (argv[i]).fromFirstOccurrenceOf ("=", false, false).getDoubleValue());

    PrivateXServer x;
    if (! x.isRunning())
    {
        std::cerr << "dod_bench_open_editor: could not start Xvfb\n";
        return 1;
    }
    xServer = x.processId();
    setenv ("DISPLAY", x.displayName().c_str(), 1);
    pinDejaVuFonts();

    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return new BenchmarkHost(); };
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
