// A FLAC file is an optional ID3v2 tag, "fLaC", metadata blocks (the first one, STREAMINFO,
// holds the total frame count), then audio frames. A frame carries no length: it ends where its
// CRC-16, which covers the whole frame including itself, comes out zero and the next frame's
// header (with its own CRC-8) begins, or the file ends. That is enough to walk every frame
// without decoding one.
#include "Checksums.h"
#include "StreamScan.h"

#include <cstring>
#include <optional>

namespace
{
struct FrameHeader
{
    int64_t frames;
    size_t length;
};

std::optional<FrameHeader> readFrameHeader (const uint8_t* p, size_t available)
{
    if (available < 5 || p[0] != 0xFF || (p[1] & 0xFE) != 0xF8)
        return std::nullopt;

    const int sizeCode = p[2] >> 4, rateCode = p[2] & 0x0F;
    const int channelCode = p[3] >> 4, depthCode = (p[3] >> 1) & 0x07;
    if (sizeCode == 0 || rateCode == 0x0F || channelCode > 10 || depthCode == 3 || (p[3] & 1) != 0)
        return std::nullopt;

    // The frame or sample number, coded like UTF-8 in one to seven bytes.
    int extraBytes = 0;
    if ((p[4] & 0x80) != 0)
    {
        while (extraBytes < 7 && (p[4] & (0x40 >> extraBytes)) != 0)
            ++extraBytes;
        if (extraBytes == 0 || extraBytes > 6)
            return std::nullopt;
    }
    size_t length = 5 + static_cast<size_t> (extraBytes);
    if (available < length)
        return std::nullopt;
    for (int i = 1; i <= extraBytes; ++i)
        if ((p[4 + i] & 0xC0) != 0x80)
            return std::nullopt;

    const auto sizeAt = length;
    length += sizeCode == 6 ? 1 : sizeCode == 7 ? 2 : 0;
    length += rateCode == 12 ? 1 : rateCode == 13 || rateCode == 14 ? 2 : 0;
    if (available < length + 1 || checksums::FlacHeaderCrc::of (p, length) != p[length])
        return std::nullopt;

    int64_t frames = 0;
    if (sizeCode == 1)
        frames = 192;
    else if (sizeCode <= 5)
        frames = int64_t (576) << (sizeCode - 2);
    else if (sizeCode == 6)
        frames = p[sizeAt] + 1;
    else if (sizeCode == 7)
        frames = (p[sizeAt] << 8 | p[sizeAt + 1]) + 1;
    else
        frames = int64_t (256) << (sizeCode - 8);

    return FrameHeader { frames, length + 1 };
}

// Some taggers append a 128-byte ID3v1 tag after the last frame.
bool isTrailingTag (const uint8_t* data, size_t size, size_t position)
{
    return size - position == 128 && std::memcmp (data + position, "TAG", 3) == 0;
}

// Where the metadata ends and the first frame begins, with the promised frame count; 0 when the
// file does not even get that far.
size_t skipMetadata (const uint8_t* data, size_t size, StreamScan& scan)
{
    size_t position = 0;
    if (size >= 10 && std::memcmp (data, "ID3", 3) == 0)
        position = 10 + (data[5] & 0x10 ? 10u : 0u)
                   + (size_t ((data[6] & 0x7F) << 21 | (data[7] & 0x7F) << 14 | (data[8] & 0x7F) << 7 | (data[9] & 0x7F)));

    if (position + 4 > size || std::memcmp (data + position, "fLaC", 4) != 0)
        return 0;
    position += 4;

    for (bool last = false; ! last;)
    {
        if (position + 4 > size)
            return 0;
        const auto* block = data + position;
        last = (block[0] & 0x80) != 0;
        const auto length = size_t (block[1] << 16 | block[2] << 8 | block[3]);
        constexpr size_t streamInfoLength = 34;
        if ((block[0] & 0x7F) == 0 && length >= streamInfoLength && position + 4 + streamInfoLength <= size)
        {
            const auto* info = block + 4;
            const auto total = int64_t (info[13] & 0x0F) << 32 | int64_t (info[14]) << 24 | int64_t (info[15]) << 16
                               | int64_t (info[16]) << 8 | int64_t (info[17]);
            scan.framesPromised = total > 0 ? total : -1; // 0: the encoder did not know
        }
        position += 4 + length;
    }
    return position <= size ? position : 0;
}
}

StreamScan scanFlac (const uint8_t* data, size_t size)
{
    StreamScan scan;
    const auto firstFrame = skipMetadata (data, size, scan);
    if (firstFrame == 0)
    {
        scan.verdict = StreamScan::Verdict::truncated;
        return scan;
    }

    auto frameStart = firstFrame;
    auto header = readFrameHeader (data + frameStart, size - frameStart);
    if (! header)
    {
        scan.verdict = size - frameStart < 16 ? StreamScan::Verdict::truncated : StreamScan::Verdict::damaged;
        if (size == frameStart && scan.framesPromised < 0)
            scan.verdict = StreamScan::Verdict::whole; // no audio, and none promised
        return scan;
    }

    uint16_t crc = 0;
    bool anotherHeaderFollows = false; // a frame after the broken one means damage, not a cut
    for (size_t i = frameStart; i < size; ++i)
    {
        crc = checksums::FlacFrameCrc::update (crc, data[i]);
        const auto end = i + 1;
        if (end - frameStart < header->length + 2)
            continue;

        if (crc == 0)
        {
            if (end == size || isTrailingTag (data, size, end))
            {
                scan.framesIntact += header->frames;
                if (scan.framesPromised >= 0 && scan.framesIntact < scan.framesPromised)
                    scan.verdict = StreamScan::Verdict::truncated;
                return scan;
            }
            if (const auto next = readFrameHeader (data + end, size - end))
            {
                scan.framesIntact += header->frames;
                frameStart = end;
                header = next;
                crc = 0;
                anotherHeaderFollows = false;
                continue;
            }
        }

        if (data[end - 1] == 0xFF && end < size && ! anotherHeaderFollows)
            anotherHeaderFollows = readFrameHeader (data + end - 1, size - end + 1).has_value();
    }

    scan.verdict = anotherHeaderFollows ? StreamScan::Verdict::damaged : StreamScan::Verdict::truncated;
    return scan;
}
