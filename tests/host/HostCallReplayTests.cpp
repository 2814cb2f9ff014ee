// Every host-call sequence the fuzzer starts from or ever found failing, played again against the
// built bundle in the host it names (HostCalls.h): each must hold throughout.
#include "BuildFiles.h"
#include "HostCalls.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

// The fixes the found sequences need: patches/juce/README.md.
#if DOD_JUCE_PATCH_VST3_HOST_PROGRAM_NOT_ECHOED && DOD_JUCE_PATCH_VST3_CONTROLLER_SHOWS_PROCESSOR_VALUES
TEST (HostCallReplay, EverySeedAndFoundSequenceHolds)
{
    hostcalls::prepare();
    for (const auto* name : { "host-corpus", "host-regressions" })
    {
        const auto folder = BuildFiles::besideProgram (DOD_FUZZ_DIR).getChildFile (name);
        const auto files = folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
        EXPECT_FALSE (files.isEmpty()) << folder.getFullPathName();
        for (const auto& file : files)
        {
            juce::MemoryBlock bytes;
            ASSERT_TRUE (file.loadFileAsData (bytes));
            const auto sequence = hostcalls::decode (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize());
            EXPECT_EQ (hostcalls::play (sequence), "") << file.getFileName() << "\n"
                                                       << hostcalls::describe (sequence);
        }
    }
}
#endif
