/*
 * Checks the chorus processor's parameter layout as a host sees it. It covers the order and fixed
 * properties of all five parameters, and each float parameter's range, skew, default and display
 * texts. It also covers the bypass switch, and how the framework's default text parsing and range
 * mapping treat these ranges. The floatCases table drives the range test, and the Parameter
 * fixture gives each test a fresh processor and looks parameters up by ID in its parameter tree.
 */
#include "TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
// One row per float parameter: the plain range and step, the range's skew factor, the plain
// default, and the texts expected at the default and at normalised 0 and 1.
struct FloatParameterCase
{
    const char* id;
    const char* name;
    float min, max, step, skew, defaultValue;
    const char* defaultText;
    const char* minText;
    const char* maxText;
};

const FloatParameterCase floatCases[] = {
    { Params::ID::rate, "Rate", 0.05f, 8.0f, 0.01f, 0.4f, 0.8f, "0.80 Hz", "0.05 Hz", "8.00 Hz" },
    { Params::ID::depth, "Depth", 0.0f, 10.0f, 0.01f, 1.0f, 4.0f, "4.0 ms", "0.0 ms", "10.0 ms" },
    { Params::ID::feedback, "Feedback", 0.0f, 90.0f, 0.1f, 1.0f, 10.0f, "10%", "0%", "90%" },
    { Params::ID::mix, "Mix", 0.0f, 100.0f, 0.1f, 1.0f, 45.0f, "45%", "0%", "100%" },
};

// Each test gets its own processor, so values set in one test never reach another.
class Parameter : public ::testing::Test
{
protected:
    ChorusProcessor processor;

    // The tree's lookup is dereferenced without a check, so id must be one of the IDs the
    // processor's layout creates.
    juce::RangedAudioParameter& param (const char* id) { return *processor.parameters.getParameter (id); }
};
}

TEST_F (Parameter, HostOrderIsRateDepthFeedbackMixBypass)
{
    const auto& params = processor.getParameters();
    ASSERT_EQ (params.size(), 5);
    // Spelled out: these IDs are what projects saved by every version hold.
    const char* expected[] = { "rate", "depth", "feedback", "mix", "bypass" };
    for (int i = 0; i < 5; ++i)
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (params[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getParameterID(), expected[i]);
        // Every one of the five parameters must carry version hint 1.
        EXPECT_EQ (withId->getVersionHint(), 1);
        EXPECT_EQ (withId->getLabel(), "");
        EXPECT_TRUE (withId->isAutomatable());
        EXPECT_FALSE (withId->isMetaParameter());
        EXPECT_EQ (withId->getCategory(), juce::AudioProcessorParameter::genericParameter);
    }
}

TEST_F (Parameter, FloatRangesDefaultsAndTexts)
{
    for (const auto& c : floatCases)
    {
        SCOPED_TRACE (c.id);
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (&param (c.id));
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getName (64), c.name);
        EXPECT_EQ (p->range.start, c.min);
        EXPECT_EQ (p->range.end, c.max);
        EXPECT_EQ (p->range.interval, c.step);
        // A skew of 1 keeps a range linear; only rate uses 0.4, which gives low rates more of the
        // normalised span.
        EXPECT_EQ (p->range.skew, c.skew);
        EXPECT_FALSE (p->range.symmetricSkew);
        EXPECT_EQ (p->get(), c.defaultValue);
        EXPECT_EQ (p->getCurrentValueAsText(), c.defaultText);
        const juce::AudioProcessorParameter& base = *p;
        EXPECT_EQ (base.getText (0.0f, 0), c.minText);
        EXPECT_EQ (base.getText (1.0f, 0), c.maxText);
    }
}

TEST_F (Parameter, BypassIsAnOffSwitch)
{
    auto* p = dynamic_cast<juce::AudioParameterBool*> (&param (Params::ID::bypass));
    ASSERT_NE (p, nullptr);
    EXPECT_EQ (p->getName (64), "Bypass");
    EXPECT_FALSE (p->get());
    // Read through the base class, the bool parameter's default is normalised 0, that is, off.
    EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (p)->getDefaultValue(), 0.0f);
}

TEST_F (Parameter, PercentTextsTruncateTowardZero)
{
    // Percent texts show no decimals and drop the fraction rather than round it, so 89.9 shows as
    // 89% and 99.9 as 99%.
    EXPECT_EQ (param (Params::ID::feedback).getText (param (Params::ID::feedback).convertTo0to1 (89.9f), 0), "89%");
    EXPECT_EQ (param (Params::ID::mix).getText (param (Params::ID::mix).convertTo0to1 (99.9f), 0), "99%");
    EXPECT_EQ (param (Params::ID::mix).getText (param (Params::ID::mix).convertTo0to1 (45.9f), 0), "45%");
}

TEST_F (Parameter, TypedTextIsParsedByTheFrameworkDefault)
{
    struct Case
    {
        const char* id;
        const char* text;
        float plain;
    };
    const Case cases[] = {
        { Params::ID::rate, "2.5 Hz", 2.5f },
        { Params::ID::rate, "2.5", 2.5f },
        { Params::ID::mix, "30 %", 30.0f },
        { Params::ID::depth, "7.25 ms", 7.25f },
        { Params::ID::feedback, "90", 90.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " <- " + c.text);
        auto& p = param (c.id);
        // The text goes through getValueForText to a normalised value and back to plain, so a unit
        // suffix, a space before it or no suffix at all must give the same number; the tolerance
        // absorbs the float round trip.
        EXPECT_NEAR (p.convertFrom0to1 (p.getValueForText (c.text)), c.plain, 1.0e-4f);
    }
}

TEST_F (Parameter, RateRangeIsSkewedTowardsLowRates)
{
    auto& rate = param (Params::ID::rate);
    // With skew 0.4 on 0.05 to 8 Hz, plain = 0.05 + 7.95 * 0.5^(1/0.4) = 0.05 + 7.95 * 0.1768 ≈
    // 1.455, so the lower half of the control covers less than a fifth of the span.
    EXPECT_NEAR (rate.convertFrom0to1 (0.5f), 1.455f, 0.005f);
    // The inverse: (0.8 - 0.05) / 7.95 ≈ 0.0943, and 0.0943^0.4 ≈ 0.389, so the default rate sits
    // well below the middle of the control.
    EXPECT_NEAR (rate.convertTo0to1 (0.8f), 0.389f, 0.001f);
    EXPECT_NEAR (rate.convertTo0to1 (1.0f), 0.428f, 0.001f);
    EXPECT_NEAR (rate.convertTo0to1 (4.0f), 0.756f, 0.001f);
    // Depth is linear, so its midpoint of 5 ms maps to exactly 0.5.
    EXPECT_NEAR (param (Params::ID::depth).convertTo0to1 (5.0f), 0.5f, 1.0e-6f);
}

TEST_F (Parameter, PlainValuesSnapToTheStepAndClampToTheRange)
{
    auto& mix = param (Params::ID::mix);
    // 33.33 snaps to mix's 0.1 step on the way through, giving 33.3 after the round trip.
    EXPECT_NEAR (mix.convertFrom0to1 (mix.convertTo0to1 (33.33f)), 33.3f, 1.0e-4f);
    // Values past either end clamp instead of leaving 0..1: 250 on mix gives 1, and -3 Hz on rate
    // gives 0.
    EXPECT_EQ (mix.convertTo0to1 (250.0f), 1.0f);
    EXPECT_EQ (param (Params::ID::rate).convertTo0to1 (-3.0f), 0.0f);
}
