// Saved component states with a damaged or crafted framework trailer, handed to the component
// as a host hands a project's bytes to it. Run under AddressSanitizer, a read outside the block
// fails the test; otherwise the plug-in's own block must still restore.
#include "BuildFiles.h"
#include "HostFixture.h"
#include "Params.h"
#include "RawPlugin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#if DOD_JUCE_PATCH_VST3_STATE_TRAILER_BOUNDS // the fix these need: patches/juce/README.md

namespace
{
using namespace Steinberg;
using host::RawPlugin;

constexpr size_t identifierSize = 15; // "JUCEPrivateData"
constexpr size_t sizeFieldSize = 8;

std::vector<char> withSizeField (std::vector<char> bytes, std::uint64_t claimed)
{
    if (bytes.size() < identifierSize + sizeFieldSize)
        return bytes;
    std::memcpy (bytes.data() + bytes.size() - identifierSize - sizeFieldSize, &claimed, sizeFieldSize); // little-endian hosts
    return bytes;
}

// Replaces the private data with other bytes and states their true size.
std::vector<char> withPrivateData (const std::vector<char>& saved, size_t pluginBlockSize, const std::vector<char>& privateData)
{
    std::vector<char> bytes (saved.begin(), saved.begin() + static_cast<std::ptrdiff_t> (pluginBlockSize + sizeFieldSize));
    bytes.insert (bytes.end(), privateData.begin(), privateData.end());
    bytes.resize (bytes.size() + sizeFieldSize);
    bytes.insert (bytes.end(), saved.end() - identifierSize, saved.end());
    return withSizeField (bytes, privateData.size());
}
}

TEST (StateTrailer, CraftedTrailersNeitherCrashNorLoseThePluginsBlock)
{
    std::vector<char> saved;
    size_t pluginBlockSize = 0;
    {
        RawPlugin source;
        ASSERT_TRUE (source.ready());
        source.controller->setParamNormalized (source.idOf ("Mix"), 0.9);
        source.controller->setParamNormalized (source.idOf ("Depth"), 0.25);
        saved = source.saveState();
        juce::MemoryOutputStream block;
        source.componentState().writeToStream (block);
        pluginBlockSize = block.getDataSize();
    }
    ASSERT_GT (saved.size(), pluginBlockSize + 2 * sizeFieldSize + identifierSize);
    const auto total = saved.size();

    // A private tree that claims 2^31 - 1 properties, then one that claims as many children. The
    // bytes are spelled as a string: char is signed on x86-64 and unsigned on arm64.
    const auto bytesOf = [] (std::string_view text) { return std::vector<char> (text.begin(), text.end()); };
    using namespace std::string_view_literals;
    const std::vector<char> hugeCounts[] = {
        bytesOf ("JUCEPrivateData\0\x04\xFF\xFF\xFF\x7F"sv),
        bytesOf ("JUCEPrivateData\0\0\x04\xFF\xFF\xFF\x7F"sv),
    };

    const struct Case
    {
        const char* name;
        std::vector<char> bytes;
    } cases[] = {
        { "size one past the block", withSizeField (saved, total + 1) },
        { "size far past the block", withSizeField (saved, total * 1000) },
        { "size 2^63", withSizeField (saved, std::uint64_t { 1 } << 63) },
        { "size 2^64 - 1", withSizeField (saved, std::numeric_limits<std::uint64_t>::max()) },
        { "size 2^64 - 8", withSizeField (saved, std::numeric_limits<std::uint64_t>::max() - 7) },
        { "size zero", withSizeField (saved, 0) },
        { "size of everything before it", withSizeField (saved, total - identifierSize - sizeFieldSize) },
        { "size of the whole block", withSizeField (saved, total) },
        { "private data with 2^31 - 1 properties", withPrivateData (saved, pluginBlockSize, hugeCounts[0]) },
        { "private data with 2^31 - 1 children", withPrivateData (saved, pluginBlockSize, hugeCounts[1]) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RawPlugin plugin;
        ASSERT_TRUE (plugin.ready());
        EXPECT_EQ (plugin.loadState (c.bytes), kResultOk);
        EXPECT_NEAR (plugin.plainValue (Params::ID::mix), 90.0, 1e-4);
        EXPECT_NEAR (plugin.plainValue (Params::ID::depth), 2.5, 1e-4);
    }
}

TEST (StateTrailer, TrailerAloneOrShorterChangesNothing)
{
    std::vector<char> saved;
    {
        RawPlugin source;
        ASSERT_TRUE (source.ready());
        saved = source.saveState();
    }
    const std::vector<char> trailerOnly (saved.end() - identifierSize - sizeFieldSize, saved.end());

    for (const auto claimed : { std::uint64_t { 0 }, std::uint64_t { 8 }, std::uint64_t { 23 }, std::numeric_limits<std::uint64_t>::max() })
    {
        SCOPED_TRACE (claimed);
        RawPlugin plugin;
        ASSERT_TRUE (plugin.ready());
        plugin.controller->setParamNormalized (plugin.idOf ("Mix"), 0.2);
        plugin.loadState (withSizeField (trailerOnly, claimed));
        EXPECT_NEAR (plugin.plainValue (Params::ID::mix), 20.0, 1e-4);
    }
}

TEST (StateTrailer, EveryRecordedFuzzInputLoadsThroughTheHostPath)
{
    // The seeds and every input that once broke the state fuzzer, as a project's bytes.
    for (const auto* name : { "corpus", "regressions" })
        for (const auto& file : BuildFiles::besideProgram (DOD_FUZZ_DIR).getChildFile (name).findChildFiles (juce::File::findFiles, false))
        {
            SCOPED_TRACE (file.getFileName());
            juce::MemoryBlock bytes;
            ASSERT_TRUE (file.loadFileAsData (bytes));
            RawPlugin plugin;
            ASSERT_TRUE (plugin.ready());
            plugin.loadState ({ static_cast<const char*> (bytes.getData()), static_cast<const char*> (bytes.getData()) + bytes.getSize() });

            // What it then saves brings a new instance to the very same state.
            const auto saved = plugin.saveState();
            RawPlugin reloaded;
            ASSERT_TRUE (reloaded.ready());
            reloaded.loadState (saved);
            EXPECT_EQ (reloaded.saveState(), saved);
        }
}

#endif
