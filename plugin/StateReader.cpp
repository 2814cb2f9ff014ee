#include "StateReader.h"

#include <cstring>

// The same grammar and the same stream primitives as juce::ValueTree::readFromStream and
// juce::var::readFromStream, so that strings, names and values come out exactly as the framework
// builds them; only the bounds differ. Once a limit is reached the stream is moved to its end,
// which makes every enclosing level finish the way it finishes on a block that simply ends there.
namespace StateReader
{
namespace
{
// The framework's value markers.
enum Marker : char
{
    intMarker = 1,
    boolTrueMarker = 2,
    boolFalseMarker = 3,
    doubleMarker = 4,
    stringMarker = 5,
    int64Marker = 6,
    arrayMarker = 7,
    binaryMarker = 8,
};

// The framework writes a name back as the characters it decodes from it. Bytes that are not
// UTF-8 decode to a different length than they have, the name is written back cut short or
// unterminated, and everything saved after it would be read out of step.
bool writesBack (const juce::String& name)
{
    return name.getNumBytesAsUTF8() == std::strlen (name.toRawUTF8());
}

class Reader
{
public:
    Reader (const void* data, size_t numBytes) : input (data, numBytes, false) {}

    juce::ValueTree readTree (int depth)
    {
        if (depth > maxDepth || entries >= maxEntries)
        {
            stop();
            return {};
        }

        const auto type = input.readString();
        if (type.isEmpty())
            return {};
        if (! writesBack (type))
        {
            stop();
            return {};
        }

        juce::ValueTree tree (type);
        ++entries;

        const auto numProperties = readCompressedInt();
        if (numProperties < 0)
            return tree;
        if (numProperties > remaining())
            limited = true;

        // Each property takes at least one byte, so the loop ends with the data.
        for (int i = 0; i < numProperties && ! input.isExhausted(); ++i)
        {
            const auto name = input.readString();
            if (name.isEmpty())
                continue; // the framework reads no value here either

            if (entries >= maxEntries || ! writesBack (name))
            {
                stop();
                return tree;
            }

            ++entries;
            tree.setProperty (name, readValue (depth + 1), nullptr);
        }

        // No storage is reserved for the claimed count: children are added as they are read.
        const auto numChildren = readCompressedInt();
        if (numChildren > remaining())
            limited = true;

        for (int i = 0; i < numChildren; ++i)
        {
            auto child = readTree (depth + 1);
            if (! child.isValid())
                return tree;
            tree.appendChild (child, nullptr);
        }

        return tree;
    }

    bool wasLimited() const noexcept { return limited; }

private:
    juce::var readValue (int depth)
    {
        const auto numBytes = readCompressedInt();
        if (numBytes <= 0)
            return {};

        switch (input.readByte())
        {
            case intMarker: return input.readInt();
            case int64Marker: return input.readInt64();
            case boolTrueMarker: return true;
            case boolFalseMarker: return false;
            case doubleMarker: return input.readDouble();

            case stringMarker:
            {
                juce::MemoryOutputStream text;
                text.writeFromInputStream (input, numBytes - 1); // bounded by the data left
                return text.toUTF8();
            }

            case binaryMarker:
            {
                const auto claimed = static_cast<juce::int64> (numBytes) - 1;
                if (claimed > remaining())
                    limited = true;

                juce::MemoryBlock block (static_cast<size_t> (juce::jmin (claimed, remaining())));
                block.setSize (static_cast<size_t> (input.read (block.getData(), static_cast<int> (block.getSize()))));
                return block;
            }

            case arrayMarker:
            {
                if (depth > maxDepth)
                {
                    stop();
                    return {};
                }

                juce::Array<juce::var> elements;
                const auto count = readCompressedInt();
                if (count > remaining())
                    limited = true;

                for (int i = 0; i < count; ++i)
                {
                    // The framework would go on adding empty values for the rest of the count.
                    if (input.isExhausted())
                    {
                        limited = true;
                        break;
                    }
                    elements.add (readValue (depth + 1));
                }
                return elements;
            }

            default:
                input.skipNextBytes (numBytes - 1);
                return {};
        }
    }

    // The framework's compressed integer, without its assertion and with the negation of the
    // smallest magnitude wrapping instead of overflowing.
    int readCompressedInt()
    {
        const auto sizeByte = static_cast<juce::uint8> (input.readByte());
        const auto numBytes = sizeByte & 0x7f;
        if (numBytes == 0 || numBytes > 4)
            return 0;

        juce::uint8 bytes[4] = {};
        if (input.read (bytes, numBytes) != numBytes)
            return 0;

        const auto magnitude = juce::ByteOrder::littleEndianInt (bytes);
        return static_cast<int> ((sizeByte & 0x80) != 0 ? 0u - magnitude : magnitude);
    }

    juce::int64 remaining() { return input.getNumBytesRemaining(); }

    void stop()
    {
        limited = true;
        input.setPosition (input.getTotalLength());
    }

    juce::MemoryInputStream input;
    int entries = 0;
    bool limited = false;
};
}

Result read (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return {};

    Reader reader (data, numBytes);
    auto tree = reader.readTree (1);
    return { std::move (tree), reader.wasLimited() };
}
}
