// An Ogg file is a run of pages: "OggS", version 0, flags, granule position, stream serial
// number, page sequence number, CRC-32 (over the page with this field zeroed), a segment table
// and the data. A whole file is pages back to back, each stream's pages numbered without a gap,
// and every stream closed by a page flagged end-of-stream. (Chained files hold one stream after
// another; all of them must end.)
#include "Checksums.h"
#include "StreamScan.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace
{
constexpr size_t fixedHeader = 27;
constexpr uint8_t beginsStream = 0x02, endsStream = 0x04;

uint32_t littleEndian32 (const uint8_t* p)
{
    return uint32_t (p[0]) | uint32_t (p[1]) << 8 | uint32_t (p[2]) << 16 | uint32_t (p[3]) << 24;
}

int64_t littleEndian64 (const uint8_t* p)
{
    return static_cast<int64_t> (uint64_t (littleEndian32 (p)) | uint64_t (littleEndian32 (p + 4)) << 32);
}

uint32_t pageCrc (const uint8_t* page, size_t length)
{
    constexpr uint8_t zeros[4] {};
    auto crc = checksums::OggPageCrc::of (page, 22);
    crc = checksums::OggPageCrc::of (zeros, 4, crc);
    return checksums::OggPageCrc::of (page + 26, length - 26, crc);
}

struct Stream
{
    uint32_t nextPage = 0;
    bool ended = false;
};
}

StreamScan scanOgg (const uint8_t* data, size_t size)
{
    StreamScan scan;
    std::map<uint32_t, Stream> streams;
    bool firstPage = true;
    uint32_t audioSerial = 0; // the first stream's granule positions count its frames

    auto stop = [&] (StreamScan::Verdict verdict) {
        scan.verdict = verdict;
        return scan;
    };

    for (size_t position = 0; position < size;)
    {
        const auto* page = data + position;
        const auto available = size - position;
        if (available < fixedHeader)
            return stop (std::memcmp (page, "OggS", std::min<size_t> (4, available)) == 0 ? StreamScan::Verdict::truncated
                                                                                            : StreamScan::Verdict::damaged);
        if (std::memcmp (page, "OggS", 4) != 0 || page[4] != 0)
            return stop (StreamScan::Verdict::damaged);

        const size_t segments = page[26];
        if (available < fixedHeader + segments)
            return stop (StreamScan::Verdict::truncated);
        size_t length = fixedHeader + segments;
        for (size_t i = 0; i < segments; ++i)
            length += page[fixedHeader + i];
        if (available < length)
            return stop (StreamScan::Verdict::truncated);
        if (pageCrc (page, length) != littleEndian32 (page + 22))
            return stop (StreamScan::Verdict::damaged);

        const auto flags = page[5];
        const auto granule = littleEndian64 (page + 6);
        const auto serial = littleEndian32 (page + 14);
        const auto sequence = littleEndian32 (page + 18);

        const auto known = streams.find (serial) != streams.end();
        auto& stream = streams[serial];
        if ((flags & beginsStream) != 0 ? known : ! known || stream.ended || sequence != stream.nextPage)
            return stop (StreamScan::Verdict::damaged);
        stream.nextPage = sequence + 1;
        stream.ended = (flags & endsStream) != 0;

        if (firstPage)
            audioSerial = serial;
        firstPage = false;
        if (serial == audioSerial && granule >= 0)
            scan.framesIntact = granule;

        position += length;
    }

    for (const auto& [serial, stream] : streams)
        if (! stream.ended)
            return stop (StreamScan::Verdict::truncated);
    return scan;
}
