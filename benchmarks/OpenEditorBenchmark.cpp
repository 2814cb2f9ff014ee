// What an open editor costs the host: the CPU time of this process (a JUCE host that loads the
// built bundle the way a DAW does, audio running in real time) over a span with the plug-in's
// editor open in a real window, minus the same span with it closed, as a share of one core. The
// X server is an Xvfb of this program's own, so its CPU time is what this program's drawing costs
// it; it is reported beside the host's.
//
//   dod_bench_open_editor [--span=SECONDS] [benchmark flags]   (span: 10 s unless given)
//   DOD_VST3_BUNDLE=<path to a .vst3> dod_bench_open_editor      (another build, to compare)
#include "BuildFiles.h"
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
double spanSeconds = 10.0; // with the editor open, and as much with it closed
constexpr int turns = 5;
constexpr double settleSeconds = 1.0;
pid_t xServerProcess = -1;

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
    // DOD_VST3_BUNDLE measures another copy, such as another build's; by default this build's.
    const auto bundle = BuildFiles::bundleToLoad();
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

// Shares of one core.
struct Usage
{
    double host = 0.0, xServer = 0.0;
};

// With a steady tone, a moving chorus does not give a steady output: the dry tone and its swept
// copy drift in and out of phase, so the output meter really moves. Depth 0 holds the delay
// still, so that nothing on screen changes, to show what the editor costs then.
bool holdChorusStill (juce::AudioPluginInstance& instance)
{
    for (auto* parameter : instance.getParameters())
    {
        if (parameter->getName (64) == "Depth")
        {
            parameter->setValueNotifyingHost (0.0f);
            return true;
        }
    }
    return false;
}

// CPU seconds spent over one stretch of wall-clock time.
struct Spent
{
    double host = 0.0, xServer = 0.0, wall = 0.0;

    void add (double seconds)
    {
        const auto start = std::chrono::steady_clock::now();
        const auto hostBefore = cpu::ofThisProcess();
        const auto xBefore = cpu::ofProcess (xServerProcess);
        wait (seconds);
        host += cpu::ofThisProcess() - hostBefore;
        xServer += cpu::ofProcess (xServerProcess) - xBefore;
        wall += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    Usage share() const { return { 100.0 * host / wall, 100.0 * xServer / wall }; }
};
void openEditorCost (benchmark::State& state)
{
    const auto kind = static_cast<signals::Kind> (state.range (0));
    const auto still = state.range (1) != 0;
    state.SetLabel (std::string (signals::name (kind)) + (still ? ", chorus still" : ""));

    std::unique_ptr<juce::AudioPluginInstance> instance;
    onMessageThread ([&] { instance = instantiate(); });
    if (instance == nullptr)
    {
        state.SkipWithError ("could not load the built bundle");
        return;
    }

    auto heldStill = false;
    if (still)
        onMessageThread ([&] { heldStill = holdChorusStill (*instance); });
    if (still && ! heldStill)
        state.SkipWithError ("the plug-in has no Depth parameter");

    {
        PacedAudio audio (*instance, signals::makeLoop (kind, sampleRate), sampleRate);
        wait (settleSeconds);

        for (auto _ : state)
        {
            // The span in turns of closed and open, so that a change in the machine's load
            // falls on both sides alike; the settling after each open and close is not counted.
            Spent closed, open;
            const auto turn = spanSeconds / turns;
            for (int i = 0; i < turns; ++i)
            {
                closed.add (turn);

                std::unique_ptr<EditorWindow> window;
                onMessageThread ([&] { window = std::make_unique<EditorWindow> (*instance); });
                wait (settleSeconds); // first paints, fonts, the window manager's dance
                open.add (turn);
                onMessageThread ([&] { window.reset(); });
                wait (settleSeconds);
            }

            state.SetIterationTime (open.wall);
            state.counters["host_closed_pct"] = closed.share().host;
            state.counters["editor_adds_pct"] = open.share().host - closed.share().host;
            state.counters["xserver_adds_pct"] = open.share().xServer - closed.share().xServer;
        }
    }

    onMessageThread ([&] {
        instance->releaseResources();
        instance.reset();
    });
}
BENCHMARK (openEditorCost)
    ->ArgNames ({ "signal", "still" })
    ->Args ({ static_cast<int> (signals::Kind::silence), 0 })
    ->Args ({ static_cast<int> (signals::Kind::tone), 0 })
    ->Args ({ static_cast<int> (signals::Kind::tone), 1 })
    ->Args ({ static_cast<int> (signals::Kind::noiseBursts), 0 })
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
    xServerProcess = x.processId();
    setenv ("DISPLAY", x.displayName().c_str(), 1);
    pinDejaVuFonts();

    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return new BenchmarkHost(); };
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
