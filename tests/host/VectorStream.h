/*
 * Keeps the bytes and one read/write position that every call shares. Reads stop at the end,
 * writes past the end grow the vector, and seeks must land within [0, size]. setStreamSize resizes
 * and pulls the position back. The reference count never frees the object.
 */
#pragma once

#include <pluginterfaces/base/ibstream.h>

#include <algorithm>
#include <cstring>
#include <vector>

// A host's stream over bytes in memory, sizeable like the streams hosts hand to setState, and
// growing when the component writes its state into it. It lives on the caller's stack, so the
// reference count is kept only to answer it.
class VectorStream final : public Steinberg::IBStream, public Steinberg::ISizeableStream
{
public:
    VectorStream() = default;
    VectorStream (const void* data, size_t size)
        : bytes (static_cast<const char*> (data), static_cast<const char*> (data) + size) {}

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override
    {
        // FUnknown is answered with the IBStream base, since both interfaces derive from FUnknown
        // and a plain cast to it would be ambiguous.
        if (std::memcmp (iid, Steinberg::IBStream_iid, sizeof (Steinberg::TUID)) == 0 || std::memcmp (iid, Steinberg::FUnknown_iid, sizeof (Steinberg::TUID)) == 0)
            *object = static_cast<Steinberg::IBStream*> (this);
        else if (std::memcmp (iid, Steinberg::ISizeableStream_iid, sizeof (Steinberg::TUID)) == 0)
            *object = static_cast<Steinberg::ISizeableStream*> (this);
        else
        {
            *object = nullptr;
            return Steinberg::kNoInterface;
        }
        // Each successful query counts one reference, but since release only decrements, nothing
        // is ever deleted.
        addRef();
        return Steinberg::kResultOk;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return ++references; }
    Steinberg::uint32 PLUGIN_API release() override { return --references; }

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override
    {
        // The read takes at most what remains. With 10 bytes at position 8, a request for 5 reads
        // 2, and a negative request reads 0. A short read still returns kResultOk, so callers
        // learn the shortfall from numBytesRead.
        const auto n = std::clamp<Steinberg::int64> (numBytes, 0, static_cast<Steinberg::int64> (bytes.size()) - position);
        std::memcpy (buffer, bytes.data() + position, static_cast<size_t> (n));
        position += n;
        if (numBytesRead != nullptr)
            *numBytesRead = static_cast<Steinberg::int32> (n);
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override
    {
        if (numBytes < 0)
            return Steinberg::kInvalidArgument;
        // The position never passes the size, because seek refuses targets beyond it, so a write
        // either overwrites in place or extends the vector with no gap.
        const auto end = static_cast<size_t> (position) + static_cast<size_t> (numBytes);
        bytes.resize (std::max (bytes.size(), end));
        std::memcpy (bytes.data() + position, buffer, static_cast<size_t> (numBytes));
        position = static_cast<Steinberg::int64> (end);
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override
    {
        // Any mode other than current or end counts from the start. With 10 bytes, seeking -3 from
        // the end lands at 7.
        const auto base = mode == kIBSeekCur ? position : mode == kIBSeekEnd ? static_cast<Steinberg::int64> (bytes.size())
                                                                             : 0;
        const auto target = base + pos;
        // A refused seek leaves the position where it was.
        if (target < 0 || target > static_cast<Steinberg::int64> (bytes.size()))
            return Steinberg::kResultFalse;
        position = target;
        if (result != nullptr)
            *result = position;
        return Steinberg::kResultTrue;
    }

    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override
    {
        if (pos != nullptr)
            *pos = position;
        return Steinberg::kResultTrue;
    }

    Steinberg::tresult PLUGIN_API getStreamSize (Steinberg::int64& size) override
    {
        size = static_cast<Steinberg::int64> (bytes.size());
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API setStreamSize (Steinberg::int64 size) override
    {
        bytes.resize (static_cast<size_t> (std::max<Steinberg::int64> (0, size)));
        position = std::min (position, size);
        return Steinberg::kResultOk;
    }

    // Public so a test can read what the component wrote, or preset what it will read.
    std::vector<char> bytes;

private:
    Steinberg::int64 position = 0;
    // Starts at 1 for the caller's own hold.
    Steinberg::uint32 references = 1;
};
