// The factory presets and the processor's program interface.
#include "Params.h"
#include "Presets.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The plain values each factory preset must hold, listed in program order.
struct ExpectedPreset
{
    const char* name;
    float rate, depth, feedback, mix;
};

const ExpectedPreset factoryTable[] = {
    { "Subtle", 0.6f, 3.0f, 8.0f, 30.0f },
    { "Lush", 0.9f, 6.0f, 15.0f, 55.0f },
    { "Wide", 0.4f, 8.0f, 5.0f, 50.0f },
    { "Vibrato", 5.0f, 4.0f, 0.0f, 100.0f },
    { "Shimmer", 1.4f, 5.0f, 20.0f, 45.0f },
};

// Everything the host hears from the processor while a program is selected.
struct HostLog final : juce::AudioProcessorListener
{
    // Registers on construction and unregisters on destruction, so a log sees only calls made
    // while it exists; tests create it after any setup they do not want logged.
    explicit HostLog (ChorusProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostLog() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        // Records the program the processor reports at the moment of each change, which shows
        // whether the program index was stored before the values were sent.
        changes.push_back ({ index, value, processor.getCurrentProgram() });
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    // Begin and end calls both add to one total; the tests only check that neither kind happens.
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestures; }

    struct Change
    {
        int index;
        float normalised;
        int programAtTheTime;
    };
    ChorusProcessor& processor;
    std::vector<Change> changes;
    int gestures = 0;
};

// Compares all four chorus values in plain units with the given numbers.
void expectPlainValues (ChorusProcessor& p, float rate, float depth, float feedback, float mix)
{
    EXPECT_NEAR (getPlain (p, Params::ID::rate), rate, 1e-5f);
    EXPECT_NEAR (getPlain (p, Params::ID::depth), depth, 1e-5f);
    EXPECT_NEAR (getPlain (p, Params::ID::feedback), feedback, 1e-5f);
    EXPECT_NEAR (getPlain (p, Params::ID::mix), mix, 1e-5f);
}
}

TEST (Preset, FactoryTableInProgramOrder)
{
    const auto& presets = Presets::getFactoryPresets();
    // Both calls return the same object, so the table is built once and shared.
    EXPECT_EQ (&presets, &Presets::getFactoryPresets()); // built once

    ASSERT_EQ (presets.size(), std::size (factoryTable));
    for (size_t i = 0; i < presets.size(); ++i)
    {
        SCOPED_TRACE (i);
        const auto& expected = factoryTable[i];
        EXPECT_EQ (presets[i].name, expected.name);

        // Exactly these four, in the order they are applied; never "bypass".
        const std::vector<std::pair<juce::String, float>> values {
            { Params::ID::rate, expected.rate }, { Params::ID::depth, expected.depth }, { Params::ID::feedback, expected.feedback }, { Params::ID::mix, expected.mix }
        };
        // Compared as whole vectors, so an extra entry, a missing one or a different order each
        // fails.
        EXPECT_EQ (presets[i].values, values);
    }
}

TEST (Preset, ProgramCountAndNames)
{
    ChorusProcessor p;
    EXPECT_EQ (p.getNumPrograms(), 5);

    const std::pair<int, const char*> names[] = {
        { 0, "Subtle" },
        { 1, "Lush" },
        { 2, "Wide" },
        { 3, "Vibrato" },
        { 4, "Shimmer" },
        { -1, "" },
        { 5, "" },
        { std::numeric_limits<int>::min(), "" },
        { std::numeric_limits<int>::max(), "" },
    };
    // Indexes outside 0..4, including the int extremes, must give an empty name.
    for (const auto& [index, name] : names)
        EXPECT_EQ (p.getProgramName (index), name) << index;

    // Renaming is ignored: factory names stay fixed.
    p.changeProgramName (0, "Renamed");
    EXPECT_EQ (p.getProgramName (0), "Subtle");
}

TEST (Preset, FreshInstanceReportsSubtleButHoldsTheDefaults)
{
    ChorusProcessor p;
    // A fresh instance reports program 0, yet its parameters hold their own defaults (0.8 Hz, 4
    // ms, 10%, 45%) rather than Subtle's values, because nothing has applied the program.
    EXPECT_EQ (p.getCurrentProgram(), 0);
    expectPlainValues (p, 0.8f, 4.0f, 10.0f, 45.0f);
}

TEST (Preset, EveryProgramAppliesItsValuesAndLeavesBypassAlone)
{
    ChorusProcessor p;
    // Bypass is switched on first and must still be on after every program, because programs set
    // only the four chorus values.
    setPlain (p, Params::ID::bypass, 1.0f);

    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE (i);
        p.setCurrentProgram (i);
        EXPECT_EQ (p.getCurrentProgram(), i);
        const auto& e = factoryTable[i];
        expectPlainValues (p, e.rate, e.depth, e.feedback, e.mix);
        EXPECT_EQ (getPlain (p, Params::ID::bypass), 1.0f);
    }
}

TEST (Preset, ProgramIndexIsStoredFirstThenRateToMixReachTheHostInOrder)
{
    ChorusProcessor p;
    HostLog log (p);
    // Program 3 (Vibrato) is selected with the log attached, so every notification is captured.
    p.setCurrentProgram (3);

    // Parameter indexes in layout order: rate 0, depth 1, feedback 2, mix 3.
    ASSERT_EQ (log.changes.size(), 4u);
    // Each change arrives while the processor already reports program 3, so the index is stored
    // before any value reaches the host; the index check also fixes the order as rate, depth,
    // feedback, mix.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (log.changes[(size_t) i].index, i);
        EXPECT_EQ (log.changes[(size_t) i].programAtTheTime, 3);
    }
    // Values are sent without any gesture begin or end calls.
    EXPECT_EQ (log.gestures, 0);
    expectPlainValues (p, 5.0f, 4.0f, 0.0f, 100.0f);
}

TEST (Preset, SubtleHandsTheHostNormalisedValues)
{
    ChorusProcessor p;
    setPlain (p, Params::ID::rate, 3.0f); // so that every value really changes
    HostLog log (p);
    p.setCurrentProgram (0);

    ASSERT_EQ (log.changes.size(), 4u);
    // Traced: (0.6 - 0.05) / 7.95 ≈ 0.0692, and 0.0692^0.4 ≈ 0.3436.
    EXPECT_NEAR (log.changes[0].normalised, 0.3436f, 1e-4f); // 0.6 Hz on the skewed rate range
    // Mix is linear on 0..100, so 30% is sent as 0.3.
    EXPECT_NEAR (log.changes[3].normalised, 0.3f, 1e-6f);
}

TEST (Preset, OutOfRangeProgramIndexesChangeNothing)
{
    ChorusProcessor p;
    p.setCurrentProgram (2);
    // The log starts after program 2 is applied, so only the rejected calls below could add
    // entries.
    HostLog log (p);

    for (auto index : { -1, 5, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() })
    {
        p.setCurrentProgram (index);
        EXPECT_EQ (p.getCurrentProgram(), 2) << index;
    }
    // None of the rejected indexes changed the program index or any value.
    EXPECT_TRUE (log.changes.empty());
    expectPlainValues (p, 0.4f, 8.0f, 5.0f, 50.0f);
}

TEST (Preset, ReselectingTheCurrentProgramReappliesIt)
{
    ChorusProcessor p;
    p.setCurrentProgram (1);
    setPlain (p, Params::ID::depth, 9.0f);
    setPlain (p, Params::ID::mix, 12.0f);

    // Selecting the same index again is not skipped: the edited depth and mix go back to Lush's
    // values.
    p.setCurrentProgram (1);
    expectPlainValues (p, 0.9f, 6.0f, 15.0f, 55.0f);
}
