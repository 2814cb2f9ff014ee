// Saving and restoring the parameter tree, and reading damaged or hostile state blocks.
#include "BuildFiles.h"
#include "Params.h"
#include "StateChecks.h"
#include "StateReader.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

// Writes the encoding table by hand, independently of the framework's writer.
struct Encoder
{
    // Grows as each call appends, so a whole block is built as one chained expression and read out
    // through this field.
    Bytes bytes;

    // Each value is cast to a byte, so anything outside 0 to 255 wraps.
    Encoder& raw (std::initializer_list<int> values)
    {
        for (auto v : values)
            bytes.push_back (static_cast<std::uint8_t> (v));
        return *this;
    }
    Encoder& string (const char* text)
    {
        // The length includes the terminating zero, so each name or string ends in a zero byte
        // just as the reader expects.
        bytes.insert (bytes.end(), text, text + std::strlen (text) + 1);
        return *this;
    }
    Encoder& count (int n) // compressed integer, small non-negative values only
    {
        // Zero takes one byte; any other n takes two, a leading 1 and then n, so count (5) gives
        // 1, 5.
        return n == 0 ? raw ({ 0 }) : raw ({ 1, n });
    }
    Encoder& doubleValue (double value)
    {
        // A fixed three-byte header comes first, then the eight bytes of the double, least
        // significant first.
        raw ({ 0x01, 0x09, 0x04 });
        // memcpy copies the double's bits without aliasing the double as an integer.
        std::uint64_t bits;
        std::memcpy (&bits, &value, 8);
        for (int i = 0; i < 8; ++i)
            bytes.push_back (static_cast<std::uint8_t> (bits >> (8 * i)));
        return *this;
    }
    Encoder& intValue (int value) // a 32-bit int, as the framework writes one
    {
        // Same shape as doubleValue: a fixed three-byte header, then four bytes, least significant
        // first.
        raw ({ 0x01, 0x05, 0x01 });
        for (int i = 0; i < 4; ++i)
            bytes.push_back (static_cast<std::uint8_t> (static_cast<std::uint32_t> (value) >> (8 * i)));
        return *this;
    }
    Encoder& stringValue (const char* text)
    {
        // The length covers the marker byte, the text and its terminator: for "mix" that is 1 + 3
        // + 1 = 5 = strlen + 2.
        return count ((int) std::strlen (text) + 2).raw ({ 0x05 }).string (text);
    }
    Encoder& paramNode (const char* id, double value)
    {
        // A PARAM node with two properties, id and value, and a child count of zero.
        return string ("PARAM").count (2).string ("id").stringValue (id).string ("value").doubleValue (value).count (0);
    }
    // Builds large hostile blocks by appending the same bytes over and over.
    Encoder& repeat (int times, const Bytes& part)
    {
        for (int i = 0; i < times; ++i)
            bytes.insert (bytes.end(), part.begin(), part.end());
        return *this;
    }
};

// Copies the block, so the result stays valid after the MemoryBlock is gone.
Bytes bytesOf (const juce::MemoryBlock& block)
{
    auto* data = static_cast<const std::uint8_t*> (block.getData());
    return { data, data + block.getSize() };
}

// Takes a fresh block each call, so comparing two saves compares the whole state byte for byte.
Bytes save (ChorusProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return bytesOf (block);
}

void restore (ChorusProcessor& p, const Bytes& bytes)
{
    // The size is narrowed to int because that is the parameter type of setStateInformation.
    p.setStateInformation (bytes.data(), static_cast<int> (bytes.size()));
}

// Parses the saved block with the framework's reader, so assertions can look up nodes and
// properties.
juce::ValueTree savedTree (ChorusProcessor& p)
{
    const auto block = save (p);
    return juce::ValueTree::readFromData (block.data(), block.size());
}

juce::ValueTree paramNode (const char* id, std::optional<double> value)
{
    juce::ValueTree node ("PARAM");
    node.setProperty ("id", id, nullptr);
    // Leaving the value out gives a node that names a parameter but carries no value.
    if (value)
        node.setProperty ("value", *value, nullptr);
    return node;
}

Bytes blockOf (const juce::ValueTree& tree)
{
    // Re-encodes through the shared serialiser, so two trees compare equal only if their written
    // bytes do.
    return bytesOf (stateChecks::serialise (tree));
}

// Both readers, compared through what they would write back.
void expectSameAsFramework (const Bytes& bytes)
{
    const auto ours = StateReader::read (bytes.data(), bytes.size());
    // A limited read would not match the framework, so every later comparison would be
    // meaningless; the test stops here.
    ASSERT_FALSE (ours.limited);
    const auto theirs = juce::ValueTree::readFromData (bytes.data(), bytes.size());
    EXPECT_EQ (ours.tree.isValid(), theirs.isValid());
    // Comparing the written bytes covers types, property order and nested children in a single
    // check.
    EXPECT_EQ (blockOf (ours.tree), blockOf (theirs));
}

size_t heapInUse()
{
    // glibc-specific: counts bytes in allocated chunks plus those in mmap'd blocks, so big
    // allocations count too.
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

struct PlainValues
{
    float rate, depth, feedback, mix, bypass;
};

PlainValues valuesOf (ChorusProcessor& p)
{
    return { getPlain (p, Params::ID::rate), getPlain (p, Params::ID::depth), getPlain (p, Params::ID::feedback),
             getPlain (p, Params::ID::mix), getPlain (p, Params::ID::bypass) };
}

void expectValues (ChorusProcessor& p, PlainValues e)
{
    const auto v = valuesOf (p);
    EXPECT_NEAR (v.rate, e.rate, 1e-5f);
    EXPECT_NEAR (v.depth, e.depth, 1e-5f);
    EXPECT_NEAR (v.feedback, e.feedback, 1e-5f);
    EXPECT_NEAR (v.mix, e.mix, 1e-5f);
    // Bypass is compared exactly, since only whole values are expected there.
    EXPECT_EQ (v.bypass, e.bypass);
}

void setAll (ChorusProcessor& p, PlainValues v)
{
    // Each parameter is set on its own, in a fixed order.
    setPlain (p, Params::ID::rate, v.rate);
    setPlain (p, Params::ID::depth, v.depth);
    setPlain (p, Params::ID::feedback, v.feedback);
    setPlain (p, Params::ID::mix, v.mix);
    setPlain (p, Params::ID::bypass, v.bypass);
}
}

//==============================================================================
TEST (State, NewInstanceBlockIsExactlyTheEncodedParameterTree)
{
    ChorusProcessor p;

    // The root carries the current program; the five parameter nodes are as they always were.
    Encoder expected;
    // Expected block: the root, one program property set to 0, then five PARAM children in the
    // order bypass, depth, feedback, mix, rate, each with no children of its own. The rate is
    // taken from the processor so the test does not depend on how the default rounds.
    expected.string ("PARAMETERS").count (1).string ("program").intValue (0).count (5).paramNode (Params::ID::bypass, 0.0).paramNode (Params::ID::depth, 4.0).paramNode (Params::ID::feedback, 10.0).paramNode (Params::ID::mix, 45.0).paramNode (Params::ID::rate, static_cast<double> (getPlain (p, Params::ID::rate))); // the float value, widened

    // The framework keeps the default as it comes back from the skewed range, not snapped to 0.8.
    EXPECT_NEAR (getPlain (p, Params::ID::rate), 0.8f, 1e-6f);

    // Byte equality means no extra property, child or padding anywhere in the saved block.
    EXPECT_EQ (save (p), expected.bytes);
}

TEST (State, ChangeIsSavedAtOnceAndLongerDestinationIsReplaced)
{
    ChorusProcessor p;
    setPlain (p, Params::ID::rate, 2.5f); // before the framework's timer has copied it into the tree

    // A 10000-byte block filled with a marker byte; any leftover marker or extra length would show
    // in the final comparison.
    juce::MemoryBlock destination (10000);
    destination.fillWith (0xAB);
    p.getStateInformation (destination);

    const auto tree = juce::ValueTree::readFromData (destination.getData(), destination.getSize());
    // The new rate is in the tree at once, without waiting for any timer.
    EXPECT_EQ (static_cast<double> (tree.getChildWithProperty ("id", Params::ID::rate)["value"]), 2.5);
    EXPECT_EQ (bytesOf (destination), save (p)); // exactly the block, none of the old contents
}

TEST (State, RoundTripRestoresAllFiveAndTheProgramWithoutApplyingIt)
{
    ChorusProcessor p;
    // Program 1 is chosen first so the saved block carries a program other than the default.
    p.setCurrentProgram (1);
    const PlainValues saved { 3.3f, 7.5f, 60.0f, 80.0f, 1.0f }; // moved away from the preset
    setAll (p, saved);
    const auto block = save (p);

    // Every value and the program are moved away from what was saved, so the restore has to do all
    // of the work.
    setAll (p, { 0.05f, 0.0f, 0.0f, 0.0f, 0.0f });
    p.setCurrentProgram (3);
    restore (p, block);

    // The saved values win over the preset of program 1; restoring only records the program
    // number.
    expectValues (p, saved);
    EXPECT_EQ (p.getCurrentProgram(), 1);
    // Saving again gives the same bytes, so the restore lost and added nothing.
    EXPECT_EQ (save (p), block);
}

TEST (State, ProgramRestoredOnlyFromBlocksThatCarryAValidOne)
{
    // The root always carries a mix node at 70, so every case also checks that the program
    // property does not stop the values from loading.
    const auto blockWith = [] (std::optional<juce::var> program) {
        juce::ValueTree root ("PARAMETERS");
        if (program)
            root.setProperty ("program", *program, nullptr);
        root.appendChild (paramNode (Params::ID::mix, 70.0), nullptr);
        return blockOf (root);
    };

    const struct Case
    {
        const char* name;
        std::optional<juce::var> stored;
        int expected;
    } cases[] = {
        { "none, as 0.1.0 saved", std::nullopt, 3 },
        { "valid", juce::var (4), 4 },
        { "valid, as a double", juce::var (2.0), 2 },
        { "negative", juce::var (-1), 3 },
        { "past the last", juce::var (5), 3 },
        { "fractional", juce::var (1.5), 3 },
        { "text", juce::var ("2"), 3 },
    };
    // Each case starts from program 3, so an expected 3 means the stored program was rejected and
    // the current one kept. From the cases, 4 is accepted and 5 is not.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ChorusProcessor p;
        p.setCurrentProgram (3);
        restore (p, blockWith (c.stored));
        EXPECT_EQ (p.getCurrentProgram(), c.expected);
        // Mix loads in every case, including those whose program is rejected.
        EXPECT_EQ (getPlain (p, Params::ID::mix), 70.0f);
        // The saved program is the processor's current one, written as an integer, so 2.0 comes
        // back as 2.
        EXPECT_EQ (savedTree (p)["program"], juce::var (c.expected)); // saved afresh, never copied
    }
}

TEST (State, MissingMixChildKeepsMixAndMixWithoutValueGoesToDefault)
{
    // Mix, when present, sits between feedback and rate, so its absence leaves a gap in the middle
    // of the children.
    auto stateWith = [] (std::optional<juce::ValueTree> mixNode) {
        juce::ValueTree root ("PARAMETERS");
        root.appendChild (paramNode (Params::ID::bypass, 1.0), nullptr);
        root.appendChild (paramNode (Params::ID::depth, 2.0), nullptr);
        root.appendChild (paramNode (Params::ID::feedback, 30.0), nullptr);
        if (mixNode)
            root.appendChild (*mixNode, nullptr);
        root.appendChild (paramNode (Params::ID::rate, 4.0), nullptr);
        return blockOf (root);
    };

    ChorusProcessor p;
    setPlain (p, Params::ID::mix, 70.0f);

    // Mix stays at the 70 set above, while the four named parameters take their stored values.
    restore (p, stateWith (std::nullopt));
    expectValues (p, { 4.0f, 2.0f, 30.0f, 70.0f, 1.0f });
    // The parameter nobody named still gets a node, so the next save is complete.
    EXPECT_EQ (static_cast<double> (savedTree (p).getChildWithProperty ("id", Params::ID::mix)["value"]), 70.0);

    // A mix node with no value sends mix to its default, 45, unlike a mix node that is missing
    // altogether.
    restore (p, stateWith (paramNode (Params::ID::mix, std::nullopt)));
    expectValues (p, { 4.0f, 2.0f, 30.0f, 45.0f, 1.0f });
}

TEST (State, BlocksThatDoNotParseChangeNothing)
{
    ChorusProcessor p;
    // Non-default values, so a stray reset to defaults would show in the final comparison.
    setAll (p, { 2.0f, 3.0f, 4.0f, 5.0f, 1.0f });
    const auto before = save (p);

    // An empty block, a single zero byte, and a zero byte followed by a bare PARAM name.
    const Bytes cases[] = {
        {},
        { 0x00 },
        { 0x00, 'P', 'A', 'R', 'A', 'M', 0x00 },
    };
    for (const auto& block : cases)
        restore (p, block);
    // A null pointer with zero size must be ignored.
    p.setStateInformation (nullptr, 0);
    // Real data with a negative size must be ignored too.
    p.setStateInformation (before.data(), -5);

    // None of these calls changed any parameter, the program or the tree.
    EXPECT_EQ (save (p), before);
}

TEST (State, ForeignRootIsAcceptedAndKeptWithItsExtras)
{
    ChorusProcessor p;

    // The root type is not PARAMETERS, yet the PARAM child under it is still applied.
    juce::ValueTree root ("SOMETHING_ELSE");
    root.setProperty ("note", "kept", nullptr);
    root.appendChild (juce::ValueTree ("EXTRA"), nullptr);
    root.appendChild (paramNode (Params::ID::depth, 9.0), nullptr);
    restore (p, blockOf (root));

    EXPECT_EQ (getPlain (p, Params::ID::depth), 9.0f);
    // Rate was not named, so it keeps its default.
    EXPECT_NEAR (getPlain (p, Params::ID::rate), 0.8f, 1e-6f);

    const auto saved = savedTree (p);
    EXPECT_EQ (saved.getType().toString(), "SOMETHING_ELSE");
    EXPECT_EQ (saved["note"].toString(), "kept");
    EXPECT_TRUE (saved.getChildWithName ("EXTRA").isValid());
    // 2 + 4 = 6: the restored children, followed by one node for each parameter the block left
    // out.
    EXPECT_EQ (saved.getNumChildren(), 6); // EXTRA, depth, then nodes for the four not named

    // A root that names no parameter changes no value, but its type is the state's from now on.
    restore (p, blockOf (juce::ValueTree ("EMPTY")));
    // Depth keeps 9 from the previous restore; only the saved root type changes.
    EXPECT_EQ (getPlain (p, Params::ID::depth), 9.0f);
    EXPECT_EQ (savedTree (p).getType().toString(), "EMPTY");
}

TEST (State, RestoredValuesAreClampedAndSnappedAndNonNumbersFallBackToDefault)
{
    struct Case
    {
        const char* id;
        juce::var stored;
        float expected;
    };
    // Values beyond a limit go to that limit, depth snaps to 3.46, numeric text is read as a
    // number, NaN and non-numeric text fall back to the default, and bypass 0.7 becomes 1.
    const Case cases[] = {
        { Params::ID::rate, 100.0, 8.0f },
        { Params::ID::depth, 3.456, 3.46f },
        { Params::ID::feedback, -5.0, 0.0f },
        { Params::ID::mix, std::numeric_limits<double>::infinity(), 100.0f },
        { Params::ID::rate, -std::numeric_limits<double>::infinity(), 0.05f },
        { Params::ID::depth, 1.0e300, 10.0f },
        { Params::ID::mix, "62.5", 62.5f },
        { Params::ID::feedback, std::numeric_limits<double>::quiet_NaN(), 10.0f },
        { Params::ID::mix, "nan", 45.0f },
        { Params::ID::bypass, 0.7, 1.0f },
        { Params::ID::rate, 0.0, 0.05f },
    };
    // Also from an instance that already holds the value the restore comes to: the parameter does
    // not move then, and the state it saves must still hold its value, not the one restored.
    for (const auto& c : cases)
        for (const bool alreadyThere : { false, true })
        {
            SCOPED_TRACE (juce::String (c.id) + " = " + c.stored.toString() + (alreadyThere ? ", already there" : ""));
            ChorusProcessor p;
            // A start that differs from every expected value in the cases, so each restore really
            // moves the parameter.
            setAll (p, { 1.0f, 1.0f, 1.0f, 1.0f, 0.0f });
            // The first restore puts the parameter at its expected value, so the second one
            // changes nothing and raises no change.
            if (alreadyThere)
            {
                juce::ValueTree there ("PARAMETERS");
                auto thereNode = paramNode (c.id, std::nullopt);
                // The value is stored as the float expected, so the first restore lands exactly on
                // it.
                thereNode.setProperty ("value", c.expected, nullptr);
                there.appendChild (thereNode, nullptr);
                restore (p, blockOf (there));
            }

            // The block under test: a PARAMETERS root holding only the one node, with the stored
            // value set raw.
            juce::ValueTree root ("PARAMETERS");
            auto node = paramNode (c.id, std::nullopt);
            node.setProperty ("value", c.stored, nullptr);
            root.appendChild (node, nullptr);
            restore (p, blockOf (root));

            EXPECT_NEAR (getPlain (p, c.id), c.expected, 1e-5f);
            const auto& parameter = *p.parameters.getParameter (c.id);
            // If the saved node has no value, the parameter's plain default stands in, so a
            // missing value is compared against the default.
            const auto saved = savedTree (p).getChildWithProperty ("id", c.id).getProperty ("value", parameter.convertFrom0to1 (parameter.getDefaultValue()));
            EXPECT_NEAR (static_cast<double> (saved), getPlain (p, c.id), 1e-5);
            // Also checks every other parameter, not only the one this case restores.
            EXPECT_TRUE (stateChecks::parametersInRange (p));
            EXPECT_TRUE (stateChecks::savesReadableState (p));
        }
}

//==============================================================================
TEST (State, WellFormedBlocksReadExactlyAsTheFrameworkReadsThem)
{
    ChorusProcessor p;
    p.setCurrentProgram (4);

    // Covers integers, 64-bit integers, booleans, doubles, non-ASCII text, empty text, binary,
    // nested arrays and a grandchild.
    juce::ValueTree rich ("ROOT");
    rich.setProperty ("int", 42, nullptr);
    rich.setProperty ("int64", (juce::int64) 1 << 40, nullptr);
    rich.setProperty ("yes", true, nullptr);
    rich.setProperty ("no", false, nullptr);
    rich.setProperty ("double", -1.25, nullptr);
    rich.setProperty ("text", juce::String::fromUTF8 ("Gr\xc3\xbc\xc3\x9f"
                                                      "e"),
                      nullptr);
    rich.setProperty ("empty", "", nullptr);
    rich.setProperty ("binary", juce::var (juce::MemoryBlock ("\x00\x01\x02", 3)), nullptr);
    rich.setProperty ("array", juce::Array<juce::var> { 1, "two", juce::Array<juce::var> { 3.0 } }, nullptr);
    juce::ValueTree child ("CHILD");
    child.appendChild (juce::ValueTree ("GRANDCHILD").setProperty ("x", 1, nullptr), nullptr);
    rich.appendChild (child, nullptr);

    // Real saved state, a rich tree and three hand-built edge cases, each compared against the
    // framework's own reader.
    const Bytes cases[] = {
        save (p),
        blockOf (rich),
        // The same property twice: the second value wins.
        Encoder().string ("R").count (2).string ("a").doubleValue (1.0).string ("a").doubleValue (2.0).count (0).bytes,
        // An empty property name: no value follows, so the next bytes are read as the next name.
        Encoder().string ("R").count (2).string ("").string ("b").doubleValue (3.0).count (0).bytes,
        // Unknown and negative-length values, a compressed integer too long to be one, trailing bytes.
        Encoder().string ("R").count (3).string ("u").raw ({ 0x01, 0x03, 0x63, 0xAA, 0xBB }).string ("v").raw ({ 0x81, 0x05 }).string ("w").raw ({ 0x07 }).count (0).raw ({ 0xFF, 0xFF }).bytes,
    };
    // Each block must be read in full, with no limit reached, and give the framework's tree.
    for (const auto& block : cases)
        expectSameAsFramework (block);
}

TEST (State, TruncatedBlocksReadAsFarAsTheFrameworkGets)
{
    ChorusProcessor p;
    const auto block = save (p);
    // Every prefix from empty up to one byte short of the whole block.
    for (size_t length = 0; length < block.size(); ++length)
    {
        SCOPED_TRACE (length);
        const Bytes prefix (block.begin(), block.begin() + (std::ptrdiff_t) length);
        const auto ours = StateReader::read (prefix.data(), prefix.size());
        const auto theirs = juce::ValueTree::readFromData (prefix.data(), prefix.size());
        // Where the framework stops part-way, ours keeps the same partial tree.
        EXPECT_EQ (blockOf (ours.tree), blockOf (theirs));

        ChorusProcessor q;
        // A truncated block may still restore some parameters; all of them must stay in range and
        // save a readable state.
        restore (q, prefix);
        EXPECT_TRUE (stateChecks::parametersInRange (q));
        EXPECT_TRUE (stateChecks::savesReadableState (q));
    }
}

TEST (State, HostileBlocksAreReadWithinBounds)
{
    // A node with no properties and one child, so repeating it gives a chain 200000 nodes deep.
    const auto deepNode = Encoder().string ("N").count (0).count (1).bytes;
    // Repeated after a property name to nest arrays inside arrays.
    const auto deepArray = Encoder().raw ({ 0x01, 0x05, 0x07, 0x01, 0x01 }).bytes;
    const auto smallChild = Encoder().string ("C").count (0).count (0).bytes;

    struct Case
    {
        const char* what;
        Bytes block;
        int children, properties, depth;
    };
    // Each block announces far more than it holds, or nests far deeper than allowed. Expected
    // counts and depths give what survives the read, for example two children when only two follow
    // a count of 2^31 - 1.
    const Case cases[] = {
        { "child count of 2^31 - 1", Encoder().string ("ROOT").count (0).raw ({ 4, 0xFF, 0xFF, 0xFF, 0x7F }).repeat (2, smallChild).bytes, 2, 0, 2 },
        { "property count of 2^31 - 1", Encoder().string ("ROOT").raw ({ 4, 0xFF, 0xFF, 0xFF, 0x7F }).string ("a").doubleValue (1.0).bytes, 0, 1, 1 },
        { "binary of 2 GB", Encoder().string ("ROOT").count (1).string ("b").raw ({ 4, 0xFF, 0xFF, 0xFF, 0x7F, 0x08, 'x', 'y', 'z' }).bytes, 0, 1, 1 },
        { "array of 2^31 - 1", Encoder().string ("ROOT").count (1).string ("a").raw ({ 0x01, 0x05, 0x07, 4, 0xFF, 0xFF, 0xFF, 0x7F, 0x00 }).bytes, 0, 1, 1 },
        { "nodes nested 200000 deep", Encoder().repeat (200000, deepNode).bytes, 1, 0, StateReader::maxDepth },
        { "arrays nested 200000 deep", Encoder().string ("ROOT").count (1).string ("a").repeat (200000, deepArray).bytes, 0, 1, 1 },
        { "200000 children", Encoder().string ("ROOT").count (0).raw ({ 3, 0x40, 0x0D, 0x03 }).repeat (200000, smallChild).bytes, StateReader::maxEntries - 1, 0, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // Measured around the read alone, so the bound covers only what the reader keeps
        // allocated.
        const auto heapBefore = heapInUse();
        const auto result = StateReader::read (c.block.data(), c.block.size());
        // The min keeps the subtraction from wrapping below zero when the heap shrank during the
        // read.
        const auto retained = heapInUse() - std::min (heapBefore, heapInUse());

        // Every case must hit a limit, yet still produce a valid tree.
        EXPECT_TRUE (result.limited);
        ASSERT_TRUE (result.tree.isValid());
        EXPECT_EQ (result.tree.getNumChildren(), c.children);
        EXPECT_EQ (result.tree.getNumProperties(), c.properties);
        int depth = 1;
        // Depth is measured along the first child at each level, counting the root as 1.
        for (auto node = result.tree; node.getNumChildren() > 0; node = node.getChild (0))
            ++depth;
        EXPECT_EQ (depth, c.depth);
        // Memory kept stays proportional to the input, 64 bytes per input byte plus 64 KiB, not to
        // the counts the block claims.
        EXPECT_LT (retained, 64 * c.block.size() + 64 * 1024);

        // The same block through the processor must leave every parameter in range and a state
        // that saves readably.
        ChorusProcessor p;
        restore (p, c.block);
        EXPECT_TRUE (stateChecks::parametersInRange (p));
        EXPECT_TRUE (stateChecks::savesReadableState (p));
    }
}

TEST (State, NameThatIsNotUtf8EndsTheBlockThere)
{
    // A lone lead byte: the framework reads it as a name but writes it back without its
    // terminator, so a save would shift every node after it.
    const auto block = Encoder().string ("PARAMETERS").count (0).count (3).paramNode (Params::ID::depth, 9.0).string ("PARAM").count (1).string ("\xc0").doubleValue (1.0).count (0).paramNode (Params::ID::mix, 20.0).bytes;

    // The reader stops at the bad name and reports a limit.
    const auto result = StateReader::read (block.data(), block.size());
    EXPECT_TRUE (result.limited);
    ASSERT_EQ (result.tree.getNumChildren(), 2);
    // The damaged node is kept but without its property, and nothing after it is read.
    EXPECT_EQ (result.tree.getChild (1).getNumProperties(), 0);

    ChorusProcessor p;
    restore (p, block);
    EXPECT_EQ (getPlain (p, Params::ID::depth), 9.0f);
    // 45 is mix's default, so the mix node after the damage was never applied.
    EXPECT_EQ (getPlain (p, Params::ID::mix), 45.0f); // after the damage: left as it was
    EXPECT_TRUE (stateChecks::savesReadableState (p));

    const auto badType = Encoder().string ("\xc0\x80X").count (0).count (0).bytes; // an overlong zero
    // A root whose type is not valid UTF-8 gives no tree at all.
    EXPECT_FALSE (StateReader::read (badType.data(), badType.size()).tree.isValid());
}

// Every input that ever crashed or misled the state fuzzer, kept as a file and replayed here.
TEST (State, EveryRecordedInputRestoresSafely)
{
    const auto folder = BuildFiles::besideProgram (DOD_FUZZ_REGRESSIONS_DIR);
    const auto files = folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
    // An empty or missing folder fails here rather than letting the test pass with nothing
    // replayed.
    EXPECT_FALSE (files.isEmpty()) << folder.getFullPathName();

    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName());
        juce::MemoryBlock block;
        ASSERT_TRUE (file.loadFileAsData (block));

        ChorusProcessor p;
        // Each file goes through the same entry point a host uses, with no check beforehand.
        p.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        EXPECT_TRUE (stateChecks::parametersInRange (p));
        EXPECT_TRUE (stateChecks::savesReadableState (p));

        // What it saves brings a new instance to the same values.
        juce::MemoryBlock saved;
        p.getStateInformation (saved);
        ChorusProcessor reloaded;
        reloaded.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        // Compared exactly: a saved value must load back without any drift.
        for (const auto* id : { Params::ID::rate, Params::ID::depth, Params::ID::feedback, Params::ID::mix, Params::ID::bypass })
            EXPECT_EQ (getPlain (p, id), getPlain (reloaded, id)) << id;
    }
}
