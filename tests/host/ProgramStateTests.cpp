// Programs and saved state as a VST3 host sees them: the component and edit controller created
// from the bundle's factory and connected to each other, then driven through the raw interfaces.
#include "HostFixture.h"
#include "Params.h"
#include "RawPlugin.h"

#include <pluginterfaces/vst/ivstunits.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace
{
using namespace Steinberg;

using host::RawPlugin;
using host::stateTitles;
using host::toJuce;

const char* const programNames[] = { "Subtle", "Lush", "Wide", "Vibrato", "Shimmer" };
}

TEST (ProgramState, OneFactoryListUnderTheRootUnit)
{
    RawPlugin plugin;
    ASSERT_TRUE (plugin.ready());

    Vst::IUnitInfo* units = nullptr;
    ASSERT_EQ (plugin.controller->queryInterface (Vst::IUnitInfo_iid, reinterpret_cast<void**> (&units)), kResultOk);

    ASSERT_EQ (units->getUnitCount(), 1);
    Vst::UnitInfo unit {};
    ASSERT_EQ (units->getUnitInfo (0, unit), kResultOk);
    EXPECT_EQ (toJuce (unit.name), "Root Unit");
    EXPECT_EQ (unit.id, Vst::kRootUnitId);

    ASSERT_EQ (units->getProgramListCount(), 1);
    Vst::ProgramListInfo list {};
    ASSERT_EQ (units->getProgramListInfo (0, list), kResultOk);
    EXPECT_EQ (toJuce (list.name), "Factory Presets");
    EXPECT_EQ (unit.programListId, list.id);
    ASSERT_EQ (list.programCount, 5);

    for (int32 i = 0; i < 5; ++i)
    {
        Vst::String128 name {};
        ASSERT_EQ (units->getProgramName (list.id, i, name), kResultOk);
        EXPECT_EQ (toJuce (name), programNames[i]);
    }
    units->release();
}

TEST (ProgramState, ProgramParameterAfterBypassSelectsPresets)
{
    RawPlugin plugin;
    ASSERT_TRUE (plugin.ready());

    ASSERT_EQ (plugin.controller->getParameterCount(), 7);
    const auto bypass = plugin.parameter (5);
    EXPECT_EQ (toJuce (bypass.title), "Bypass");
    EXPECT_NE (bypass.flags & Vst::ParameterInfo::kIsBypass, 0);

    const auto program = plugin.parameter (6);
    EXPECT_EQ (toJuce (program.title), "Program");
    EXPECT_EQ (program.stepCount, 4); // 0 to 4
    EXPECT_NE (program.flags & Vst::ParameterInfo::kIsProgramChange, 0);

    plugin.controller->setParamNormalized (program.id, 3.0 / 4.0);

    // The plug-in's parameters, as its saved state shows them. (The controller's own copies
    // follow later, on the plug-in's message thread.)
    const auto state = plugin.componentState();
    const std::pair<const char*, double> expected[] = { { Params::ID::rate, 5.0 }, { Params::ID::depth, 4.0 }, { Params::ID::feedback, 0.0 }, { Params::ID::mix, 100.0 } };
    for (const auto& [id, value] : expected)
        EXPECT_NEAR (static_cast<double> (state.getChildWithProperty ("id", id)["value"]), value, 1e-6) << id;

    Vst::String128 name {};
    plugin.controller->getParamStringByValue (program.id, plugin.controller->getParamNormalized (program.id), name);
    EXPECT_EQ (toJuce (name), "Vibrato");
}

TEST (ProgramState, ComponentStateCarriesTheTrailerAndRestoresEverything)
{
    RawPlugin plugin;
    ASSERT_TRUE (plugin.ready());

    const auto bypassId = plugin.parameter (4).id; // the plug-in's own switch
    const auto hostBypassId = plugin.parameter (5).id;
    auto setAll = [&] (double rate, double depth, double feedback, double mix, double bypass, double hostBypass) {
        const double values[] = { rate, depth, feedback, mix };
        for (int i = 0; i < 4; ++i)
            plugin.controller->setParamNormalized (plugin.idOf (stateTitles[i]), values[i]);
        plugin.controller->setParamNormalized (bypassId, bypass);
        plugin.controller->setParamNormalized (hostBypassId, hostBypass);
    };
    auto snapshot = [&] { // every value as the host shows it
        juce::StringArray texts;
        for (auto id : { plugin.idOf ("Rate"), plugin.idOf ("Depth"), plugin.idOf ("Feedback"), plugin.idOf ("Mix"), bypassId, hostBypassId })
        {
            Vst::String128 text {};
            plugin.controller->getParamStringByValue (id, plugin.controller->getParamNormalized (id), text);
            texts.add (toJuce (text));
        }
        return texts;
    };

    setAll (0.6, 0.75, 0.5, 0.2, 1.0, 1.0);
    const auto saved = snapshot();
    EXPECT_EQ (saved.joinIntoString ("|"), "2.27 Hz|7.5 ms|45%|20%|On|On");

    MemoryStream stream;
    ASSERT_EQ (plugin.component->getState (&stream), kResultOk);
    const juce::String trailer ("JUCEPrivateData");
    const auto size = static_cast<size_t> (stream.getSize());
    ASSERT_GT (size, 11u + trailer.length());
    EXPECT_EQ (std::memcmp (stream.getData(), "PARAMETERS", 11), 0); // our block comes first
    EXPECT_EQ (std::memcmp (stream.getData() + size - trailer.length(), trailer.toRawUTF8(), trailer.length()), 0);

    setAll (0.1, 0.1, 0.1, 0.9, 0.0, 0.0);
    ASSERT_NE (snapshot(), saved);

    // As a host loads a project: the component first, then the controller.
    stream.seek (0, IBStream::kIBSeekSet, nullptr);
    ASSERT_EQ (plugin.component->setState (&stream), kResultOk);
    stream.seek (0, IBStream::kIBSeekSet, nullptr);
    plugin.controller->setComponentState (&stream);

    EXPECT_EQ (snapshot(), saved);
}

TEST (ProgramState, FrameworkHostListsTheProgramsByName)
{
    auto instance = host::instantiate();
    ASSERT_NE (instance, nullptr);
    ASSERT_EQ (instance->getNumPrograms(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (instance->getProgramName (i), programNames[i]);
}

#if DOD_JUCE_PATCH_VST3_PROGRAM_CHANGE_IN_PROCESS // the fix this needs: patches/juce/README.md

namespace
{
// One stereo block of a fixed test signal through the instance, with what the host sends and
// what the plug-in reports back.
struct Block
{
    std::vector<std::vector<float>> output;
    host::ParameterChanges reported;
};

Block processBlock (RawPlugin& plugin, host::ParameterChanges* sent = nullptr)
{
    std::vector<std::vector<float>> input (2, std::vector<float> (512));
    for (size_t i = 0; i < 512; ++i)
    {
        input[0][i] = 0.5f * std::sin (0.05f * (float) i);
        input[1][i] = 0.5f * std::cos (0.031f * (float) i);
    }
    Block block { std::vector<std::vector<float>> (2, std::vector<float> (512)), {} };
    EXPECT_EQ (plugin.process (input, block.output, sent, &block.reported), kResultOk);
    return block;
}

host::ParameterChanges oneChange (Vst::ParamID id, double value)
{
    host::ParameterChanges changes;
    int32 index = 0;
    changes.addParameterData (id, index)->addPoint (0, value, index);
    return changes;
}
}

// A host plays an automation lane of its Program parameter back through process(): the program
// takes effect from that very block, as the same pick through the controller before the block
// does; the host hears of the program and its values from that block's reported changes; and
// sending the program that is current again changes nothing, on either path.
TEST (ProgramState, ProgramChangeInABlockSelectsItAsTheControllerDoes)
{
    RawPlugin inBlock, throughController;
    for (auto* plugin : { &inBlock, &throughController })
    {
        ASSERT_TRUE (plugin->ready());
        plugin->startProcessing (48000.0, 512);
    }
    const auto program = inBlock.idOf ("Program");

    auto lush = oneChange (program, 0.25);
    const auto automated = processBlock (inBlock, &lush);
    throughController.selectProgram (1);
    const auto picked = processBlock (throughController);

    EXPECT_EQ (automated.output, picked.output) << "not the program's sound from that block on";
    EXPECT_EQ (inBlock.saveState(), throughController.saveState()) << "not the same state (values or program)";
    EXPECT_FLOAT_EQ (inBlock.plainValue ("rate"), 0.9f);

    std::map<Vst::ParamID, double> reported;
    for (const auto& queue : automated.reported.queues)
        if (! queue->points.empty())
            reported[queue->id] = queue->points.back().second;
    EXPECT_EQ (reported[program], 0.25) << "the host was not told the program";
    for (const auto* title : stateTitles)
        EXPECT_EQ (reported.count (inBlock.idOf (title)), 1u) << "the host was not told the program's " << title;

    // The user turns the rate, then the current program comes again: both paths keep the rate.
    const auto rate = inBlock.idOf ("Rate");
    for (auto* plugin : { &inBlock, &throughController })
    {
        auto turned = oneChange (rate, 0.1);
        processBlock (*plugin, &turned);
    }
    auto again = oneChange (program, 0.25);
    processBlock (inBlock, &again);
    throughController.selectProgram (1);
    EXPECT_EQ (inBlock.saveState(), throughController.saveState());
    EXPECT_NE (inBlock.plainValue ("rate"), 0.9f) << "re-sending the current program re-applied it";

    // A block with another program and, after it, the host's own rate: the block reports the rate
    // the processor ends it with, the host's, not the program's.
    auto programThenRate = oneChange (program, 0.5); // Wide
    int32 index = 0;
    programThenRate.addParameterData (rate, index)->addPoint (0, 0.8, index);
    const auto both = processBlock (inBlock, &programThenRate);
    EXPECT_GT (inBlock.plainValue ("rate"), 2.0) << "the host's rate was not taken (Wide's is 0.4 Hz)";
    for (const auto& queue : both.reported.queues)
        if (queue->id == rate && ! queue->points.empty()) // the rate snaps to its steps
            EXPECT_NEAR (queue->points.back().second, 0.8, 0.002) << "the block reported a rate the processor does not hold";
}

#endif
