// Many instances of the built bundle in one process, as a session in a DAW runs them: each with
// its own settings, sample rate and block lengths, processed by two audio threads that take
// whichever instance is due next (so an instance moves from thread to thread), while the host's
// main thread saves and restores every instance's state, reads its parameters and opens and
// closes editors. Every instance's output must be bit-exact with the same instance rendered
// alone: state shared between instances, or touched by a restore or an editor, shows as a
// difference. The ThreadSanitizer stage runs it too, where any data race fails it.
//
// DOD_INSTANCES=<n> sets how many instances run together (64 unless set).
#include "RawEditor.h"
#include "RawPlugin.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Channels = std::vector<std::vector<float>>;
using Clock = std::chrono::steady_clock;

// How much of each instance's output is compared with its render alone; the audio threads go on
// after it until the host's side is done, so that every step of that side meets running audio.
constexpr double comparedSeconds = 1.0;

struct Setting
{
    const char* name;
    int program;                                        // a factory preset picked from the host's list first, or -1
    std::vector<std::pair<const char*, double>> values; // then these, by parameter title, normalised
};

bool bypassed (const Setting& setting)
{
    return ! setting.values.empty() && setting.values[0].first == std::string ("Bypass");
}

// "Bypass" is the plug-in's own switch: the first parameter of that title.
const Setting settings[] = {
    { "Subtle", 0, {} },
    { "Lush", 1, {} },
    { "Wide", 2, {} },
    { "Vibrato", 3, {} },
    { "Shimmer", 4, {} },
    { "defaults", -1, {} },
    { "fast, deep, most feedback", -1, { { "Rate", 0.9 }, { "Depth", 1.0 }, { "Feedback", 1.0 }, { "Mix", 0.7 } } },
    { "Lush, bypassed", 1, { { "Bypass", 1.0 } } },
};

struct Blocks
{
    const char* name;
    int longest; // the most the host ever hands over, as it tells the plug-in beforehand
    bool random; // lengths from 1 to the longest, or always the longest
};

const Blocks blockings[] = {
    { "32", 32, false },
    { "128", 128, false },
    { "1024", 1024, false },
    { "333", 333, false },
    { "77", 77, false },
    { "random up to 1024", 1024, true },
    { "random up to 64", 64, true },
};

const double rates[] = { 44100.0, 48000.0, 96000.0 };

// Instance i's configuration. The table sizes (8, 3, 7) share no factor, so the first 168
// instances all differ.
struct Config
{
    const Setting& setting;
    double rate;
    const Blocks& blocks;
    unsigned seed;

    std::string name() const
    {
        std::ostringstream text;
        text << setting.name << ", " << rate / 1000.0 << " kHz, blocks of " << blocks.name;
        return text.str();
    }
};

Config configFor (size_t i)
{
    return { settings[i % std::size (settings)], rates[i % std::size (rates)], blockings[i % std::size (blockings)], 1000u + (unsigned) i };
}

int instanceCount()
{
    const auto* text = std::getenv ("DOD_INSTANCES");
    return text != nullptr && std::atoi (text) > 0 ? std::atoi (text) : 64;
}

// What one instance is fed: noise and block lengths from generators seeded by its index, so that
// its run alone and its run among the others see the same blocks.
class Feed
{
public:
    explicit Feed (const Config& config) : blocks (config.blocks), noise (config.seed), lengths (config.seed + 7919u) {}

    void next (Channels& in, Channels& out)
    {
        const auto length = blocks.random ? std::uniform_int_distribution<int> (1, blocks.longest) (lengths) : blocks.longest;
        std::uniform_real_distribution<float> sample (-0.5f, 0.5f);
        for (size_t c = 0; c < 2; ++c)
        {
            in[c].resize ((size_t) length);
            out[c].assign ((size_t) length, 0.0f);
            for (auto& value : in[c])
                value = sample (noise);
        }
    }

private:
    const Blocks& blocks;
    std::mt19937 noise, lengths;
};

// As a host adds the plug-in with a configuration: stereo, the setting, then processing. Its run
// loop is served before the first block, so that whatever the plug-in left for its message
// thread is done alone as among the others.
bool setUp (host::RawPlugin& plugin, const Config& config, host::RunLoop& loop)
{
    using namespace Steinberg::Vst;
    if (! plugin.ready() || plugin.arrange (SpeakerArr::kStereo, SpeakerArr::kStereo) != Steinberg::kResultOk)
        return false;
    if (config.setting.program >= 0)
        plugin.selectProgram (config.setting.program);
    for (const auto& [title, value] : config.setting.values)
        plugin.controller->setParamNormalized (plugin.idOf (title), value);
    loop.serveFor (std::chrono::milliseconds (10));
    plugin.startProcessing (config.rate, config.blocks.longest);
    return true;
}

// The instance alone: whole blocks until the compared span is covered.
Channels renderAlone (host::HostContext& context, host::RunLoop& loop, const Config& config)
{
    host::RawPlugin plugin (&context);
    if (! setUp (plugin, config, loop))
        return {};
    Feed feed (config);
    Channels in (2), out (2), all (2);
    const auto frames = (size_t) (comparedSeconds * config.rate);
    bool changed = false;
    while (all[0].size() < frames)
    {
        feed.next (in, out);
        if (plugin.process (in, out) != Steinberg::kResultOk)
            return {};
        changed = changed || in != out;
        for (size_t c = 0; c < 2; ++c)
            all[c].insert (all[c].end(), out[c].begin(), out[c].end());
    }
    // A setting that never reached the processor would pass the comparison just as well.
    EXPECT_EQ (changed, ! bypassed (config.setting)) << config.name() << ": the output should differ from the input unless bypassed";
    return all;
}

// One instance among the others, and what the audio threads have done with it so far. Only the
// thread that holds it (busy) touches the fields below that flag.
struct Lane
{
    Lane (host::HostContext& context, const Config& configIn, const Channels& aloneIn)
        : config (configIn), plugin (&context), alone (aloneIn), feed (config)
    {
    }

    // One block, compared with the same block of the render alone while that lasts.
    void step()
    {
        feed.next (in, out);
        if (plugin.process (in, out) != Steinberg::kResultOk && difference.empty())
            difference = "process() failed";
        const auto length = out[0].size();
        for (size_t c = 0; c < 2 && difference.empty(); ++c)
            for (size_t i = 0; i < length && frames + i < alone[c].size(); ++i)
                if (std::memcmp (&out[c][i], &alone[c][frames + i], sizeof (float)) != 0)
                {
                    std::ostringstream text;
                    text << "channel " << c << ", frame " << frames + i << ": " << out[c][i] << " instead of " << alone[c][frames + i];
                    difference = text.str();
                    break;
                }
        frames += length;
    }

    bool comparedAll() const { return frames >= alone[0].size(); }
    double seconds() const { return (double) frames / config.rate; }

    const Config config;
    host::RawPlugin plugin;
    const Channels& alone;
    std::vector<char> state;    // as saved once set up; every restore puts it back
    std::vector<double> values; // every parameter's value, as the controller showed it then

    std::atomic<bool> busy { false };
    Feed feed;
    Channels in { 2 }, out { 2 };
    size_t frames = 0;
    std::string difference; // the first from the render alone, if any
};

// A host's two audio threads, rendering at the pace of real time: each goes round the instances,
// takes every one that the other thread does not hold and whose audio is behind the clock, and
// runs one block of it. On a slow build they simply fall behind.
class AudioThreads
{
public:
    explicit AudioThreads (std::vector<std::unique_ptr<Lane>>& lanesIn) : lanes (lanesIn)
    {
        for (size_t t = 0; t < 2; ++t)
            threads.emplace_back ([this, t] { run (t * lanes.size() / 2); });
    }

    ~AudioThreads() { stop(); }

    void stop()
    {
        quit = true;
        for (auto& thread : threads)
            if (thread.joinable())
                thread.join();
    }

    int lanesCompared() const { return compared.load(); }

private:
    void run (size_t first)
    {
        while (! quit.load())
        {
            const auto now = std::chrono::duration<double> (Clock::now() - start).count();
            bool stepped = false;
            for (size_t k = 0; k < lanes.size(); ++k)
            {
                auto& lane = *lanes[(first + k) % lanes.size()];
                if (lane.busy.exchange (true, std::memory_order_acquire))
                    continue;
                if (lane.seconds() <= now)
                {
                    const auto wasCompared = lane.comparedAll();
                    lane.step();
                    compared += ! wasCompared && lane.comparedAll() ? 1 : 0;
                    stepped = true;
                }
                lane.busy.store (false, std::memory_order_release);
            }
            if (! stepped)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    std::vector<std::unique_ptr<Lane>>& lanes;
    const Clock::time_point start = Clock::now();
    std::atomic<bool> quit { false };
    std::atomic<int> compared { 0 };
    std::vector<std::thread> threads; // last: they start once the rest exists
};

std::vector<double> controllerValues (host::RawPlugin& plugin)
{
    std::vector<double> values;
    for (Steinberg::int32 i = 0; i < plugin.controller->getParameterCount(); ++i)
        values.push_back (plugin.controller->getParamNormalized (plugin.parameter (i).id));
    return values;
}

// One round of the host's main thread: editors open on two instances (where there is a display),
// then every instance's state saved, checked and restored and its parameters read, as the
// values and their texts a host's generic view shows.
void hostRound (std::vector<std::unique_ptr<Lane>>& lanes, host::RunLoop& loop, int round, bool withEditors)
{
    std::vector<std::unique_ptr<host::RawEditor>> editors;
    for (size_t k = 0; withEditors && k < std::min<size_t> (2, lanes.size()); ++k)
    {
        auto& lane = *lanes[(2 * (size_t) round + k) % lanes.size()];
        editors.push_back (std::make_unique<host::RawEditor> (*lane.plugin.controller, loop));
        EXPECT_TRUE (editors.back()->open()) << lane.config.name();
    }

    for (auto& lane : lanes)
    {
        auto& plugin = lane->plugin;
        EXPECT_TRUE (plugin.saveState() == lane->state) << lane->config.name() << ": the state changed";
        EXPECT_EQ (plugin.loadState (lane->state), Steinberg::kResultOk) << lane->config.name();
        EXPECT_EQ (controllerValues (plugin), lane->values) << lane->config.name();
        for (Steinberg::int32 i = 0; i < plugin.controller->getParameterCount(); ++i)
        {
            Steinberg::Vst::String128 text {};
            const auto id = plugin.parameter (i).id;
            plugin.controller->getParamStringByValue (id, plugin.controller->getParamNormalized (id), text);
        }
        loop.serveOnce();
    }
    loop.serveFor (std::chrono::milliseconds (withEditors ? 100 : 300));
    // Each editor is let go between two rounds of the loop, which it then serves for a while.
}
}

TEST (ManyInstances, EachStaysBitExactWithItselfAloneWhileTheHostWorks)
{
    const auto count = (size_t) instanceCount();
    const auto withEditors = host::hostDesktopReady();
    if (! withEditors)
        std::cout << "no X server: the host opens no editors\n";

    // The host's main thread serves its run loop, as Ardour 8 offers it: it is then the plug-in's
    // message thread too. The module stays loaded throughout, as in a host with a session open.
    host::RunLoop loop;
    host::HostContext context (&loop);
    const host::RawModule module;
    ASSERT_NE (module.factory, nullptr);
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer's own atexit() takes the module's calls to it (the framework's HarfBuzz
    // frees its statics that way) and runs them when the program ends, unloaded module or not:
    // the module stays mapped until then.
    dlopen (host::sharedObject().getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NODELETE);
#endif

    const auto aloneStart = Clock::now();
    std::vector<Channels> alone;
    for (size_t i = 0; i < count; ++i)
    {
        alone.push_back (renderAlone (context, loop, configFor (i)));
        ASSERT_FALSE (alone.back().empty()) << configFor (i).name() << ": could not render alone";
    }
    const auto togetherStart = Clock::now();

    std::vector<std::unique_ptr<Lane>> lanes;
    for (size_t i = 0; i < count; ++i)
    {
        lanes.push_back (std::make_unique<Lane> (context, configFor (i), alone[i]));
        ASSERT_TRUE (setUp (lanes.back()->plugin, lanes.back()->config, loop)) << lanes.back()->config.name();
    }
    loop.serveFor (std::chrono::milliseconds (100)); // the controllers take the values set
    // The values as the controller shows them once a state has been restored: then it reads the
    // processor's, each on its parameter's steps, rather than the host's own as it sent them.
    for (auto& lane : lanes)
    {
        lane->state = lane->plugin.saveState();
        ASSERT_EQ (lane->plugin.loadState (lane->state), Steinberg::kResultOk);
        lane->values = controllerValues (lane->plugin);
    }

    int rounds = 0;
    {
        AudioThreads audio (lanes);
        for (; rounds < 3 || audio.lanesCompared() < (int) count; ++rounds)
        {
            ASSERT_LT (rounds, 500) << "the audio threads did not get through the compared span";
            hostRound (lanes, loop, rounds, withEditors);
        }
    }

    for (const auto& lane : lanes)
    {
        EXPECT_TRUE (lane->comparedAll()) << lane->config.name();
        EXPECT_EQ (lane->difference, "") << lane->config.name() << ": not as rendered alone";
    }

    using Seconds = std::chrono::duration<double>;
    std::cout << count << " instances on two audio threads, " << comparedSeconds << " s compared each; rendered alone in "
              << Seconds (togetherStart - aloneStart).count() << " s, together in " << Seconds (Clock::now() - togetherStart).count()
              << " s, while the host made " << rounds << " rounds (" << (withEditors ? 2 * rounds : 0) << " editors)\n";
}
