// Without its editor the plug-in needs no display, and a program that names none gets none: a
// host that loads the module, reads its classes and parameters, processes, saves and restores
// state and unloads it, and the renderer, must not reach an X server. One they reached but never
// asked for ends them when it goes away, through Xlib's default I/O error handler: a render died
// when an unrelated X server on :0 exited. They run with DISPLAY unset beside an X server on :0,
// where the framework went when no display was named, of this program's own (OwnDisplayZero.h).
#include "HostContext.h"
#include "OwnDisplayZero.h"
#include "RawPlugin.h"
#include "RunRenderer.h"
#include "WavIo.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#if DOD_JUCE_PATCH_LINUX_X_DISPLAY_ONLY_FOR_EDITORS // the fix these need: patches/juce/README.md

namespace
{
using Channels = std::vector<std::vector<float>>;

std::string listed (const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += "\n  " + line;
    return text;
}

// The server, checked to list a client that does connect: the test's own, which then goes.
void expectConnectionsAreListed (OwnDisplayZero::Server& server)
{
    const auto before = server.connections().size();
    auto* display = XOpenDisplay (":0");
    ASSERT_NE (display, nullptr) << "the test's own X server takes no connection";
    XCloseDisplay (display);
    ASSERT_EQ (server.connections().size(), before + 1) << "the server does not list its clients" << listed (server.connections());
}
}

TEST (NoDisplay, AHostThatOpensNoEditorReachesNoXServer)
{
    using namespace Steinberg;
    if (! OwnDisplayZero::entered())
        GTEST_SKIP() << "needs namespaces of its own for an X server on :0 that nobody else reaches: " << OwnDisplayZero::whyNotEntered();
    OwnDisplayZero::Server server;
    ASSERT_TRUE (server.isRunning()) << "needs Xvfb";
    ASSERT_NO_FATAL_FAILURE (expectConnectionsAreListed (server));

    const struct
    {
        const char* name;
        const char* display; // DISPLAY, or unset
        bool contextRunLoop; // the host's run loop in its context, as Ardour 8 offers it
    } hosts[] = {
        { "no display named", nullptr, false },
        { "no display named, a run loop in the host context", nullptr, true },
        { "display :0 named, no editor asked for", ":0", false },
        { "display :0 named, a run loop in the host context", ":0", true },
    };
    for (const auto& h : hosts)
    {
        SCOPED_TRACE (h.name);
        if (h.display != nullptr)
            setenv ("DISPLAY", h.display, 1);
        else
            unsetenv ("DISPLAY");

        auto known = server.connections();
        const auto expectNoNewClient = [&] (const char* step) {
            const auto now = server.connections();
            EXPECT_EQ (now.size(), known.size()) << "X clients while " << step << ":" << listed ({ now.begin() + (long) known.size(), now.end() });
            known = now;
        };
        {
            host::RunLoop loop;
            host::HostContext context (h.contextRunLoop ? &loop : nullptr);
            host::RawPlugin plugin (&context);
            ASSERT_TRUE (plugin.ready());
            for (int32 i = 0; i < plugin.module.factory->countClasses(); ++i)
            {
                PClassInfo info {};
                EXPECT_EQ (plugin.module.factory->getClassInfo (i, &info), kResultOk);
            }
            for (int32 i = 0; i < plugin.controller->getParameterCount(); ++i)
                EXPECT_GT (std::strlen (host::toJuce (plugin.parameter (i).title).toRawUTF8()), 0u);
            loop.serveFor (std::chrono::milliseconds (100));
            expectNoNewClient ("loading");

            ASSERT_EQ (plugin.arrange (Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kStereo), kResultOk);
            Channels in (2, std::vector<float> (256, 0.25f)), out (2, std::vector<float> (256));
            plugin.startProcessing (48000.0, 256);
            for (int block = 0; block < 50; ++block)
                ASSERT_EQ (plugin.process (in, out), kResultOk);
            plugin.stopProcessing();
            loop.serveFor (std::chrono::milliseconds (100));
            expectNoNewClient ("processing");

            plugin.selectProgram (2);
            const auto saved = plugin.saveState();
            ASSERT_FALSE (saved.empty());
            plugin.selectProgram (0);
            ASSERT_EQ (plugin.loadState (saved), kResultOk);
            loop.serveFor (std::chrono::milliseconds (100));
            expectNoNewClient ("saving and restoring the state");
        }
        expectNoNewClient ("unloading");
    }
    unsetenv ("DISPLAY");
}

TEST (NoDisplay, TheRendererReachesNoXServerAndOutlivesOneThatGoes)
{
    if (! OwnDisplayZero::entered())
        GTEST_SKIP() << "needs namespaces of its own for an X server on :0 that nobody else reaches: " << OwnDisplayZero::whyNotEntered();
    OwnDisplayZero::Server server;
    ASSERT_TRUE (server.isRunning()) << "needs Xvfb";
    ASSERT_NO_FATAL_FAILURE (expectConnectionsAreListed (server));
    unsetenv ("DISPLAY");
    const auto known = server.connections();

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("dod-no-display", "");
    ASSERT_TRUE (folder.createDirectory());
    const auto input = folder.getChildFile ("in.wav").getFullPathName().toStdString();
    const auto output = folder.getChildFile ("out.wav").getFullPathName().toStdString();

    // Long enough to be caught rendering: a minute of silence, as a sparse file.
    constexpr double rate = 48000.0;
    constexpr int64_t frames = 60 * 48000;
    std::ofstream (input, std::ios::binary) << wavHeader (rate, 2, frames, WavEncoding::pcm16);
    std::filesystem::resize_file (input, 44 + frames * 4);

    // The server goes while the renderer is held mid-render, which then goes on.
    const auto renderer = startRenderer ({ input, output });
    ASSERT_GT (renderer.pid, 0);
    const auto rendering = [&] {
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, ".*"))
            if (file.getSize() > 0)
                return true;
        return false;
    };
    while (! rendering() && ! hasFinished (renderer)) // a hung renderer is ended by the test's timeout
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    kill (renderer.pid, SIGSTOP);
    const bool caughtRendering = ! hasFinished (renderer);
    server.kill();
    kill (renderer.pid, SIGCONT);
    const auto run = finishRenderer (renderer);

    EXPECT_TRUE (caughtRendering) << "the render ended before the server could go under it";
    EXPECT_EQ (run.exitCode, 0) << run.err;
    EXPECT_EQ (run.err, "");
    EXPECT_EQ (readWav (output).numFrames(), frames);
    const auto now = server.connections();
    EXPECT_EQ (now.size(), known.size()) << "X clients while rendering:" << listed ({ now.begin() + (long) known.size(), now.end() });
    folder.deleteRecursively();
}

#endif
