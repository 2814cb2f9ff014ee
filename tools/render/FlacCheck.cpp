// libFLAC decodes every frame: its error callback reports a broken frame (checksum, header or lost
// sync), and it checks the audio against the MD5 in STREAMINFO when that is not zero. A cut file
// raises no error of its own at the end, so the frames delivered are counted against STREAMINFO's
// total, and whatever follows the last good frame must be nothing or an ID3v1 tag: a broken frame
// with good ones after it is damage, one at the end is where the file was cut.
#include "Failure.h"
#include "StreamCheck.h"

#include <FLAC/stream_decoder.h>

#include <cstring>
#include <memory>

namespace
{
struct Walk
{
    StreamCheck check;
    bool brokenFrameSeen = false;
    FLAC__uint64 endOfAudio = 0; // just after the last good frame, or after the metadata
};

FLAC__StreamDecoderWriteStatus onFrame (const FLAC__StreamDecoder* decoder, const FLAC__Frame* frame, const FLAC__int32* const[], void* context)
{
    auto& walk = *static_cast<Walk*> (context);
    if (walk.brokenFrameSeen) // a good frame after a broken one: damage, not a cut
    {
        walk.check.verdict = StreamCheck::Verdict::damaged;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    walk.check.framesIntact += frame->header.blocksize;
    FLAC__stream_decoder_get_decode_position (decoder, &walk.endOfAudio);
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void onMetadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* context)
{
    if (block->type == FLAC__METADATA_TYPE_STREAMINFO && block->data.stream_info.total_samples > 0) // 0: the encoder did not know
        static_cast<Walk*> (context)->check.framesPromised = static_cast<int64_t> (block->data.stream_info.total_samples);
}

void onError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* context)
{
    static_cast<Walk*> (context)->brokenFrameSeen = true;
}

// Some taggers append a 128-byte ID3v1 tag after the last frame.
bool isId3v1Tag (const juce::File& input, FLAC__uint64 start)
{
    juce::FileInputStream stream (input);
    char mark[3] {};
    return input.getSize() - static_cast<int64_t> (start) == 128 && stream.setPosition (static_cast<int64_t> (start)) && stream.read (mark, 3) == 3 && std::memcmp (mark, "TAG", 3) == 0;
}
}

StreamCheck checkFlac (const juce::File& input)
{
    const std::unique_ptr<FLAC__StreamDecoder, decltype (&FLAC__stream_decoder_delete)> decoder (FLAC__stream_decoder_new(), FLAC__stream_decoder_delete);
    Walk walk;
    if (decoder == nullptr || ! FLAC__stream_decoder_set_md5_checking (decoder.get(), true) || FLAC__stream_decoder_init_file (decoder.get(), input.getFullPathName().toRawUTF8(), onFrame, onMetadata, onError, &walk) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        fail ("cannot read " + quoted (input.getFullPathName()));

    auto& check = walk.check;
    const auto metadataRead = FLAC__stream_decoder_process_until_end_of_metadata (decoder.get()) && FLAC__stream_decoder_get_decode_position (decoder.get(), &walk.endOfAudio);
    if (metadataRead)
        FLAC__stream_decoder_process_until_end_of_stream (decoder.get());
    const auto md5Holds = FLAC__stream_decoder_finish (decoder.get()) != 0;

    if (check.verdict == StreamCheck::Verdict::damaged)
        return check;
    const auto allPromised = check.framesPromised < 0 || check.framesIntact >= check.framesPromised;
    const auto endsClean = walk.endOfAudio == static_cast<FLAC__uint64> (input.getSize()) || isId3v1Tag (input, walk.endOfAudio);
    if (! metadataRead || ! allPromised)
        check.verdict = StreamCheck::Verdict::truncated;
    else if (! endsClean) // bytes after the last good frame: junk after all it promised, or a cut frame
        check.verdict = check.framesPromised >= 0 ? StreamCheck::Verdict::damaged : StreamCheck::Verdict::truncated;
    else if (! md5Holds)
        check.verdict = StreamCheck::Verdict::misdecoded;
    return check;
}
