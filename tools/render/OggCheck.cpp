// libogg's page sync finds the pages and checks each one's checksum; it gives up bytes it cannot
// make a page of. On top of that a whole file has each stream's pages numbered without a gap, and
// every stream closed by a page flagged end-of-stream. (Chained files hold one stream after
// another; all of them must end.)
#include "Failure.h"
#include "StreamCheck.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

namespace
{
struct Stream
{
    long nextPage = 0;
    bool ended = false;
};

// Each stream's pages in order, from its first page to its last; false for a page out of place.
class PageOrder
{
public:
    bool add (ogg_page& page, StreamCheck& check)
    {
        const auto serial = ogg_page_serialno (&page);
        const auto known = streams.find (serial) != streams.end();
        auto& stream = streams[serial];
        const auto inPlace = ogg_page_bos (&page) != 0 ? ! known : known && ! stream.ended && ogg_page_pageno (&page) == stream.nextPage;
        if (ogg_page_version (&page) != 0 || ! inPlace)
            return false;
        stream.nextPage = ogg_page_pageno (&page) + 1;
        stream.ended = ogg_page_eos (&page) != 0;

        if (! audioSerial) // the first stream's granule positions count its frames
            audioSerial = serial;
        if (serial == *audioSerial && ogg_page_granulepos (&page) >= 0)
            check.framesIntact = ogg_page_granulepos (&page);
        return true;
    }

    bool allEnded() const
    {
        return std::all_of (streams.begin(), streams.end(), [] (const auto& entry) { return entry.second.ended; });
    }

private:
    std::map<int, Stream> streams;
    std::optional<int> audioSerial;
};
}

StreamCheck checkOgg (const juce::File& input)
{
    juce::FileInputStream file (input);
    if (file.failedToOpen())
        fail ("cannot read " + quoted (input.getFullPathName()));

    ogg_sync_state sync;
    ogg_sync_init (&sync);
    const std::unique_ptr<ogg_sync_state, decltype (&ogg_sync_clear)> release (&sync, ogg_sync_clear);

    StreamCheck check;
    PageOrder order;
    constexpr int chunk = 1 << 16;
    for (char* buffer; (buffer = ogg_sync_buffer (&sync, chunk)) != nullptr;)
    {
        const auto read = file.read (buffer, chunk);
        if (read <= 0)
            break;
        ogg_sync_wrote (&sync, read);

        ogg_page page;
        for (int found; (found = ogg_sync_pageout (&sync, &page)) != 0;)
        {
            if (found < 0 || ! order.add (page, check)) // found < 0: bytes that make no page with a good checksum
            {
                check.verdict = StreamCheck::Verdict::damaged;
                return check;
            }
        }
    }

    const auto bytesLeft = sync.fill > sync.returned; // too few to make a page of
    if (! order.allEnded())
        check.verdict = StreamCheck::Verdict::truncated;
    else if (bytesLeft) // after the end of every stream
        check.verdict = StreamCheck::Verdict::damaged;
    return check;
}
