// The module as hosts load it and let it go: over and over in one process, and as two copies from
// two folders at once (a host that scans both ~/.vst3 and /usr/lib/vst3).
#include "RawEditor.h"
#include "RawPlugin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace
{
using Channels = std::vector<std::vector<float>>;

bool isMapped (const juce::File& module)
{
    std::ifstream maps ("/proc/self/maps");
    const auto path = module.getFullPathName().toStdString();
    for (std::string line; std::getline (maps, line);)
        if (line.ends_with (path))
            return true;
    return false;
}

[[maybe_unused]] int threadCount() // in the test of the fix unicode-cache-per-module
{
    return (int) std::distance (std::filesystem::directory_iterator ("/proc/self/task"), std::filesystem::directory_iterator());
}

Channels noise (int frames)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> sample (-0.5f, 0.5f);
    Channels channels (2, std::vector<float> ((size_t) frames));
    for (auto& channel : channels)
        for (auto& value : channel)
            value = sample (random);
    return channels;
}

// About a second of noise through the instance from a fresh start, in blocks of 512.
Channels render (host::RawPlugin& plugin)
{
    constexpr int block = 512;
    const auto input = noise (block * 94);
    Channels output (2, std::vector<float>());
    plugin.startProcessing (48000.0, block);
    for (size_t start = 0; start < input[0].size(); start += block)
    {
        Channels in (2), out (2, std::vector<float> (block));
        for (size_t c = 0; c < 2; ++c)
            in[c].assign (input[c].begin() + (long) start, input[c].begin() + (long) start + block);
        plugin.process (in, out);
        for (size_t c = 0; c < 2; ++c)
            output[c].insert (output[c].end(), out[c].begin(), out[c].end());
    }
    plugin.stopProcessing();
    return output;
}

// The bundle copied into a folder of its own, as another install of the same plug-in.
struct InstalledCopy
{
    explicit InstalledCopy (const char* folder)
        : root (juce::File::createTempFile ("dod-copy")), bundle (root.getChildFile (folder).getChildFile (host::bundle().getFileName()))
    {
        bundle.createDirectory();
        host::bundle().copyDirectoryTo (bundle);
    }
    ~InstalledCopy() { root.deleteRecursively(); }

    juce::File module() const { return bundle.getChildFile (host::sharedObject().getRelativePathFrom (host::bundle())); }

    juce::File root, bundle;
};

struct HostStyle
{
    const char* name;
    bool contextOffersRunLoop; // Ardour 8 offers its run loop to the factory; Ardour 7 only to a view
};
}

// Once an editor has drawn text, only the fix lets the module go (patches/juce/README.md).
#if DOD_JUCE_PATCH_UNICODE_CACHE_PER_MODULE
TEST (ModuleLifecycle, UnloadsCompletelyAndLoadsAgainFiftyTimes)
{
    using namespace Steinberg::Vst;
    ASSERT_TRUE (host::hostDesktopReady()) << "needs an X server (the display, or the Xvfb the program starts without one)";
    const auto module = host::sharedObject();
    const auto threadsBefore = threadCount();

    for (int cycle = 0; cycle < 50; ++cycle)
    {
        const HostStyle style = cycle % 2 == 0 ? HostStyle { "run loop for everything", true } : HostStyle { "run loop for the view only", false };
        SCOPED_TRACE (testing::Message() << "cycle " << cycle << ", " << style.name);
        {
            host::RunLoop loop;
            host::HostContext context (style.contextOffersRunLoop ? &loop : nullptr);
            host::RawPlugin plugin (&context, module);
            ASSERT_TRUE (plugin.ready());
            ASSERT_EQ (plugin.arrange (SpeakerArr::kStereo, SpeakerArr::kStereo), Steinberg::kResultOk);

            Channels in = noise (256), out (2, std::vector<float> (256));
            plugin.startProcessing (48000.0, 256);
            for (int block = 0; block < 4; ++block)
                ASSERT_EQ (plugin.process (in, out), Steinberg::kResultOk);
            plugin.stopProcessing();

            {
                host::RawEditor editor (*plugin.controller, loop);
                ASSERT_TRUE (editor.open());
                EXPECT_EQ (editor.pluginWindowSize(), (host::Size { 640, 400 }));
            }
            loop.serveFor (std::chrono::milliseconds (20));
            EXPECT_TRUE (isMapped (module));
        }
        // The instance, its editor and the module are all let go: nothing of it may stay.
        ASSERT_FALSE (isMapped (module)) << "still mapped after ModuleExit and dlclose";
        ASSERT_EQ (threadCount(), threadsBefore) << "a thread of the module's outlived it";
    }
}
#endif

TEST (ModuleLifecycle, TwoCopiesFromTwoFoldersRunSideBySide)
{
    using namespace Steinberg::Vst;
    const InstalledCopy user (".vst3"), system ("lib/vst3");
    auto first = std::make_unique<host::RawPlugin> (nullptr, user.module());
    host::RawPlugin second (nullptr, system.module());
    ASSERT_TRUE (first->ready());
    ASSERT_TRUE (second.ready());
    ASSERT_NE (first->module.handle, second.module.handle) << "the host got one module for two paths";
    EXPECT_TRUE (isMapped (user.module()));
    EXPECT_TRUE (isMapped (system.module()));

    for (auto* plugin : { first.get(), &second })
        ASSERT_EQ (plugin->arrange (SpeakerArr::kStereo, SpeakerArr::kStereo), Steinberg::kResultOk);
    first->selectProgram (1); // Lush
    second.selectProgram (3); // Vibrato
    const auto firstSound = render (*first);
    const auto secondSound = render (second);
    ASSERT_NE (firstSound, secondSound) << "two presets should sound different";

    // Each takes the other's project: each must then sound as the other did.
    const auto firstState = first->saveState();
    const auto secondState = second.saveState();
    ASSERT_EQ (first->loadState (secondState), Steinberg::kResultOk);
    ASSERT_EQ (second.loadState (firstState), Steinberg::kResultOk);
    EXPECT_EQ (render (*first), secondSound);
    EXPECT_EQ (render (second), firstSound);

    // One copy goes (the host drops a duplicate): the other keeps working on its own.
    first.reset();
    EXPECT_FALSE (isMapped (user.module()));
    EXPECT_EQ (render (second), firstSound);
    ASSERT_EQ (second.loadState (secondState), Steinberg::kResultOk);
    EXPECT_EQ (render (second), secondSound);
    EXPECT_EQ (second.saveState(), secondState);
}
