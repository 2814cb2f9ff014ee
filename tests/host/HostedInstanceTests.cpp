// The plug-in as a host sees it through the framework's VST3 hosting.
#include "BusLayouts.h"
#include "HostFixture.h"

#include <gtest/gtest.h>

TEST (HostedInstance, ScanListsOneEffectWithItsIdentity)
{
    const auto d = host::describe();
    EXPECT_EQ (d.name, "DOD OVADOD");
    EXPECT_EQ (d.manufacturerName, "DIZ Azozo");
    EXPECT_EQ (d.version, "0.1.0");
    EXPECT_EQ (d.category, "Fx");
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_FALSE (d.isInstrument);
}

TEST (HostedInstance, ParametersInHostOrderWithTheirDefaultTexts)
{
    auto instance = host::instantiate();
    ASSERT_NE (instance, nullptr);

    struct Expected
    {
        const char* name;
        const char* text;
    };
    const Expected plugInOwn[] = {
        { "Rate", "0.80 Hz" },
        { "Depth", "4.0 ms" },
        { "Feedback", "10%" },
        { "Mix", "45%" },
        { "Bypass", nullptr },
    };

    const auto& params = instance->getParameters();
    ASSERT_EQ (params.size(), 7);
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (params[i]->getName (64), plugInOwn[i].name);
        if (plugInOwn[i].text != nullptr)
            EXPECT_EQ (params[i]->getCurrentValueAsText(), plugInOwn[i].text);
    }
    EXPECT_EQ (params[4]->getValue(), 0.0f);

    // The framework adds the host's own bypass after the plug-in's five, then the program parameter.
    EXPECT_EQ (params[5]->getName (64), "Bypass");
    EXPECT_EQ (instance->getBypassParameter(), params[5]);
    EXPECT_EQ (params[6]->getName (64), "Program");
}

TEST (HostedInstance, AcceptsMatchingMonoOrStereoOnly)
{
    auto instance = host::instantiate();
    ASSERT_NE (instance, nullptr);

    for (const auto& c : layoutCases())
    {
        // VST3 has no disabled layout: for one, the framework's hosting switches the bus off and
        // asks with its last layout instead, which is another question.
        if (c.in.isDisabled() || c.out.isDisabled())
            continue;
        SCOPED_TRACE (c.name());
        EXPECT_EQ (instance->checkBusesLayoutSupported (layoutOf (c.in, c.out)), c.accepted);
    }
}

TEST (HostedInstance, SinglePrecisionNoLatencyNoTail)
{
    auto instance = host::instantiate();
    ASSERT_NE (instance, nullptr);
    EXPECT_FALSE (instance->supportsDoublePrecisionProcessing());
    EXPECT_EQ (instance->getLatencySamples(), 0);
    EXPECT_EQ (instance->getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_TRUE (instance->hasEditor());
}
