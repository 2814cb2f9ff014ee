// A render stopped by Ctrl-C or SIGTERM takes its hidden temporary file with it, keeps an
// existing output as it was, and ends as interrupted (130 and 143 in a shell).
#include "RenderFixture.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

using RenderSignal = RenderTest; // the suite takes this file's name, the fixture is shared

namespace
{
// An hour of stereo silence that costs no disk: the data of a sparse file reads as zeros.
void writeLongSilence (const std::string& path)
{
    constexpr double rate = 48000.0;
    constexpr int64_t frames = static_cast<int64_t> (rate) * 3600;
    writeText (path, wavHeader (rate, 2, frames, WavEncoding::pcm16));
    std::filesystem::resize_file (path, 44 + frames * 4);
}
}

TEST_F (RenderSignal, SignalStopsARenderWithoutLeavingFiles)
{
    writeLongSilence (path ("long.wav"));
    writeText (path ("out.wav"), "the earlier render");
    const auto before = filesInFolder();

    for (const auto [signalNumber, status] : { std::pair { SIGINT, 130 }, std::pair { SIGTERM, 143 } })
    {
        SCOPED_TRACE (strsignal (signalNumber));
        const auto renderer = startRenderer ({ path ("long.wav"), path ("out.wav") });
        ASSERT_GT (renderer.pid, 0);

        // Signalled once the temporary file is being written.
        const auto writing = [&] {
            for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, ".*"))
                if (file.getSize() > 0)
                    return true;
            return false;
        };
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (60);
        while (! writing() && ! hasFinished (renderer) && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        EXPECT_TRUE (writing()) << "no temporary file appeared";

        kill (renderer.pid, signalNumber);
        const auto stopBy = std::chrono::steady_clock::now() + std::chrono::seconds (30);
        while (! hasFinished (renderer) && std::chrono::steady_clock::now() < stopBy)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        if (! hasFinished (renderer))
        {
            ADD_FAILURE() << "the renderer went on after the signal";
            kill (renderer.pid, SIGKILL);
        }
        const auto run = finishRenderer (renderer);
        EXPECT_EQ (run.signal, signalNumber) << run.err;
        EXPECT_EQ (run.exitCode, status);
        EXPECT_EQ (filesInFolder(), before);
        EXPECT_EQ (folder.getChildFile ("out.wav").loadFileAsString(), "the earlier render");
    }
}
