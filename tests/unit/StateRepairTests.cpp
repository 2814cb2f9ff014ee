// What a restored tree goes through before the parameters take it, on trees built by hand: the
// saved program taken off, the values made numbers the parameters can hold, and nodes added for
// the parameters the tree leaves out.
#include "StateRepair.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

namespace
{
// Non-finite inputs: an infinite value is expected to clamp to a range end, and NaN is expected to
// be dropped.
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Builds a child shaped like a saved parameter: a PARAM node with an id and, only when one is
// given, a value property; nullopt leaves the value off, so that the cases without a value can be
// built.
juce::ValueTree paramNode (const char* id, std::optional<juce::var> value)
{
    juce::ValueTree node ("PARAM");
    node.setProperty ("id", id, nullptr);
    if (value)
        node.setProperty ("value", *value, nullptr);
    return node;
}

// Lists the children's id properties in tree order; a child without one gives an empty string,
// which is how the foreign child shows up in the expected lists.
std::vector<juce::String> idsOf (const juce::ValueTree& state)
{
    std::vector<juce::String> ids;
    for (const auto& child : state)
        ids.push_back (child["id"].toString());
    return ids;
}
}

TEST (StateRepair, TakeProgramKeepsOnlyAWholeNumberOfAProgramAndAlwaysRemovesIt)
{
    constexpr int numPrograms = 5;
    // Each case stores a program value of a given var type, or none at all, and names the index
    // takeProgram should return.
    const struct Case
    {
        const char* name;
        std::optional<juce::var> stored;
        std::optional<int> expected;
    } cases[] = {
        { "none, as 0.1.0 saved", std::nullopt, std::nullopt },
        { "the first", juce::var (0), 0 },
        { "the last", juce::var (4), 4 },
        { "a 64-bit int", juce::var (juce::int64 { 3 }), 3 },
        { "a whole double", juce::var (2.0), 2 },
        { "negative", juce::var (-1), std::nullopt },
        { "past the last", juce::var (numPrograms), std::nullopt },
        { "far past the last", juce::var (1.0e10), std::nullopt },
        { "fractional", juce::var (1.5), std::nullopt },
        { "NaN", juce::var (notANumber), std::nullopt },
        { "infinite", juce::var (inf), std::nullopt },
        { "text of a number", juce::var ("2"), std::nullopt },
        { "a bool", juce::var (true), std::nullopt },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::ValueTree state ("PARAMETERS");
        state.setProperty ("note", "kept", nullptr);
        // A nullopt case leaves the property off entirely.
        if (c.stored)
            state.setProperty (StateRepair::programProperty(), *c.stored, nullptr);
        // A note property and one child sit beside the program, so the checks below can show that
        // only the program property goes.
        state.appendChild (paramNode (Params::ID::mix, 70.0), nullptr);

        // Only a whole number from 0 to numPrograms - 1 comes back, whether it is stored as an
        // int, a 64-bit int or a double. The values -1, 5, 1e10, 1.5, NaN, infinity, the text "2"
        // and true all give nullopt.
        EXPECT_EQ (StateRepair::takeProgram (state, numPrograms), c.expected);

        // Off the tree whatever it held, so that the parameters never take it as their own.
        EXPECT_FALSE (state.hasProperty (StateRepair::programProperty()));
        EXPECT_EQ (state["note"], juce::var ("kept"));
        EXPECT_EQ (state.getNumChildren(), 1);
    }

    juce::ValueTree noPrograms ("PARAMETERS");
    noPrograms.setProperty (StateRepair::programProperty(), 0, nullptr);
    // With zero programs even 0 is out of range, so nothing is returned.
    EXPECT_EQ (StateRepair::takeProgram (noPrograms, 0), std::nullopt);
}

TEST (StateRepair, NormaliseValuesLeavesEveryValueANumberItsParameterCanHold)
{
    ChorusProcessor processor;
    // Each case is one child: its stored value, the parameter it names, the value expected
    // afterwards and how closely to compare.
    const struct Case
    {
        const char* name;
        std::optional<juce::var> stored;
        const char* id;
        std::optional<double> expected; // nullopt: the value is dropped
        double tolerance;               // 0: exactly, the bits of the double
    } cases[] = {
        { "on the grid, untouched", 4.0, Params::ID::depth, 4.0, 0.0 },
        { "within rounding of the grid, kept to the bit", 3.4600001, Params::ID::depth, 3.4600001, 0.0 },
        { "off the grid, snapped", 3.456, Params::ID::depth, 3.46, 1.0e-6 },
        { "above the range", 100.0, Params::ID::rate, 8.0, 1.0e-6 },
        { "below the range", -5.0, Params::ID::feedback, 0.0, 0.0 },
        { "infinite", inf, Params::ID::mix, 100.0, 1.0e-6 },
        { "minus infinite", -inf, Params::ID::rate, 0.05, 1.0e-6 },
        { "huge", 1.0e300, Params::ID::depth, 10.0, 1.0e-6 },
        { "an int, made a double", juce::var (50), Params::ID::mix, 50.0, 0.0 },
        { "an on-off value between the two", 0.7, Params::ID::bypass, 1.0, 0.0 },
        { "text of a number", "62.5", Params::ID::mix, 62.5, 0.0 },
        { "text without a number reads as zero", "abc", Params::ID::rate, 0.05, 1.0e-6 },
        { "NaN", notANumber, Params::ID::feedback, std::nullopt, 0.0 },
        { "text of NaN", "nan", Params::ID::mix, std::nullopt, 0.0 },
        { "no value: nothing added", std::nullopt, Params::ID::mix, std::nullopt, 0.0 },
        { "no such parameter: not clamped", 1.0e9, "chorus2", 1.0e9, 0.0 },
        { "no such parameter, NaN", notANumber, "chorus2", std::nullopt, 0.0 },
        { "no id", 1.0e9, nullptr, 1.0e9, 0.0 },
    };

    // All in one tree: every child is seen to, not just the first.
    juce::ValueTree state ("PARAMETERS");
    // Cases go into the tree in table order, so child i is checked against case i below.
    for (const auto& c : cases)
    {
        auto node = paramNode (c.id != nullptr ? c.id : "", c.stored);
        // paramNode always sets an id, so the no-id case removes it afterwards.
        if (c.id == nullptr)
            node.removeProperty ("id", nullptr);
        state.appendChild (node, nullptr);
    }

    // Repairs every child in place against the processor's parameters: a child whose id names a
    // parameter has its value bounded and snapped, while an unknown id or no id leaves the value
    // unclamped.
    StateRepair::normaliseValues (state, processor.parameters);

    ASSERT_EQ (state.getNumChildren(), (int) std::size (cases));
    for (int i = 0; i < state.getNumChildren(); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.name);
        const auto* value = state.getChild (i).getPropertyPointer ("value");
        // A NaN value, whether a number or the text nan, is removed rather than replaced, and a
        // node that had no value gets none added.
        if (! c.expected)
        {
            EXPECT_EQ (value, nullptr);
            continue;
        }
        ASSERT_NE (value, nullptr);
        // Every kept value ends as a double, including the int 50 and the text 62.5.
        EXPECT_TRUE (value->isDouble()) << value->toString();
        // A tolerance of 0 demands the exact double, as in the 3.4600001 case, which must not be
        // rewritten to 3.46. The other cases allow float error from snapping, e.g. 3.456 becoming
        // 3.46 on depth's 0.01 step, or "abc" reading as 0 and clamping to rate's 0.05.
        if (c.tolerance == 0.0)
            EXPECT_EQ (static_cast<double> (*value), *c.expected);
        else
            EXPECT_NEAR (static_cast<double> (*value), *c.expected, c.tolerance);
    }
}

TEST (StateRepair, AddNodesForUnnamedParametersAppendsTheCurrentValuesInIdOrder)
{
    ChorusProcessor processor;
    // Every parameter is moved off its default, so nodes added from current values cannot be
    // mistaken for defaults.
    setPlain (processor, Params::ID::rate, 2.5f);
    setPlain (processor, Params::ID::depth, 3.0f);
    setPlain (processor, Params::ID::feedback, 20.0f);
    setPlain (processor, Params::ID::mix, 70.0f);
    setPlain (processor, Params::ID::bypass, 1.0f);

    // Builds a child of a type other than PARAM, with or without an id, to show that an id alone
    // decides whether a parameter is named.
    const auto extra = [] (const char* id) {
        juce::ValueTree node ("EXTRA");
        if (id != nullptr)
            node.setProperty ("id", id, nullptr);
        return node;
    };

    const struct Case
    {
        const char* name;
        std::vector<juce::ValueTree> children;
        std::vector<juce::String> idsAfter; // the children's ids, in order, once the nodes are added
    } cases[] = {
        { "none named", {}, { "bypass", "depth", "feedback", "mix", "rate" } },
        { "two named, out of order", { paramNode ("mix", 1.0), paramNode ("depth", 1.0) }, { "mix", "depth", "bypass", "feedback", "rate" } },
        { "all named", { paramNode ("rate", 1.0), paramNode ("mix", 1.0), paramNode ("bypass", 0.0), paramNode ("depth", 1.0), paramNode ("feedback", 1.0) }, { "rate", "mix", "bypass", "depth", "feedback" } },
        { "named without a value", { paramNode ("rate", std::nullopt) }, { "rate", "bypass", "depth", "feedback", "mix" } },
        { "named by a child of another type", { extra ("depth") }, { "depth", "bypass", "feedback", "mix", "rate" } },
        { "a foreign child naming none", { extra (nullptr) }, { "", "bypass", "depth", "feedback", "mix", "rate" } },
        { "an id in other letter case", { paramNode ("Rate", 1.0) }, { "Rate", "bypass", "depth", "feedback", "mix", "rate" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::ValueTree state ("PARAMETERS");
        for (const auto& child : c.children)
            state.appendChild (child.createCopy(), nullptr);

        // Appends one PARAM node after the existing children for each parameter no child names, in
        // alphabetical id order (bypass, depth, feedback, mix, rate). Matching is case-sensitive,
        // so "Rate" does not name rate, and a child without an id names nothing.
        StateRepair::addNodesForUnnamedParameters (state, processor.parameters);

        EXPECT_EQ (idsOf (state), c.idsAfter);
        for (int i = 0; i < state.getNumChildren(); ++i)
        {
            const auto child = state.getChild (i);
            // Children present before the call keep their position and contents, even a named
            // child without a value.
            if (i < (int) c.children.size())
            {
                EXPECT_TRUE (child.isEquivalentTo (c.children[(size_t) i])) << "a named child changed"; // values stay as restored
                continue;
            }
            const auto id = child["id"].toString();
            EXPECT_EQ (child.getType().toString(), "PARAM") << id;
            // An added node holds just an id and a value.
            EXPECT_EQ (child.getNumProperties(), 2) << id;
            // The added value is the parameter's current plain value, e.g. 2.5 for rate rather
            // than its 0.8 default.
            EXPECT_EQ (static_cast<double> (child["value"]), static_cast<double> (getPlain (processor, id.toRawUTF8()))) << id;
        }
    }
}
