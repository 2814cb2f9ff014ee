/*
 * Writes and reads little-endian RIFF/WAVE data. wavHeader builds the 44-byte header: a RIFF
 * chunk, a 16-byte fmt chunk and the data chunk's header. writeWav appends the interleaved samples
 * after that header. readWav loads the whole file and walks its chunks from offset 12. It records
 * the fmt fields and decodes the first data chunk that follows a fmt chunk into one float vector
 * per channel.
 */
#include "WavIo.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace
{
// Appends the low bytes of value, least significant first, so 0x1234 with 2 bytes gives 0x34 then
// 0x12.
void put (std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back (static_cast<char> ((value >> (8 * i)) & 0xff));
}

uint32_t get (const std::string& in, size_t at, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<uint32_t> (static_cast<unsigned char> (in[at + (size_t) i])) << (8 * i);
    return value;
}

int bytesPer (WavEncoding encoding) { return encoding == WavEncoding::pcm16 ? 2 : 4; }
}

std::string wavHeader (double sampleRate, int channels, int64_t frames, WavEncoding encoding)
{
    const auto bytes = bytesPer (encoding);
    // For example, 48000 stereo 16-bit frames give 192000 bytes, and the RIFF size becomes 192036,
    // which is the file length minus 8.
    const auto dataSize = static_cast<uint32_t> (frames * channels * bytes);
    std::string h = "RIFF";
    put (h, 36 + dataSize, 4);
    h += "WAVEfmt ";
    put (h, 16, 4);
    // The format tag is 1 for integer PCM and 3 for IEEE float.
    put (h, encoding == WavEncoding::pcm16 ? 1 : 3, 2);
    put (h, static_cast<uint32_t> (channels), 2);
    put (h, static_cast<uint32_t> (sampleRate), 4);
    // The byte rate is the sample rate times the block size, so 16-bit stereo at 48000 gives
    // 192000.
    put (h, static_cast<uint32_t> (sampleRate) * static_cast<uint32_t> (channels * bytes), 4);
    put (h, static_cast<uint32_t> (channels * bytes), 2);
    put (h, static_cast<uint32_t> (bytes * 8), 2);
    h += "data";
    put (h, dataSize, 4);
    return h;
}

void writeWav (const std::string& path, const Audio& audio, WavEncoding encoding)
{
    auto out = wavHeader (audio.sampleRate, audio.numChannels(), audio.numFrames(), encoding);
    for (int64_t i = 0; i < audio.numFrames(); ++i)
        for (const auto& channel : audio.channels)
        {
            const auto x = channel[(size_t) i];
            if (encoding == WavEncoding::pcm16)
                put (out, static_cast<uint32_t> (static_cast<int16_t> (std::lrint (std::fmax (-1.0f, std::fmin (x, 1.0f)) * 32767.0f))), 2);
            else
            {
                uint32_t bits;
                // The float's bits are written unchanged, and put stores them little-endian
                // whatever the host's order.
                std::memcpy (&bits, &x, 4);
                put (out, bits, 4);
            }
        }
    std::ofstream (path, std::ios::binary).write (out.data(), (std::streamsize) out.size());
}

Audio readWav (const std::string& path)
{
    std::ifstream file (path, std::ios::binary);
    const std::string in { std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>() };
    // Anything without RIFF and WAVE at their offsets gives an Audio with no channels.
    if (in.size() < 12 || in.compare (0, 4, "RIFF") != 0 || in.compare (8, 4, "WAVE") != 0)
        return {};

    uint32_t format = 0, channels = 0, rate = 0, bits = 0;
    for (size_t at = 12; at + 8 <= in.size();)
    {
        const auto size = get (in, at + 4, 4);
        const auto body = at + 8;
        if (in.compare (at, 4, "fmt ") == 0)
        {
            format = get (in, body, 2);
            channels = get (in, body + 2, 2);
            rate = get (in, body + 4, 4);
            bits = get (in, body + 14, 2);
            if (format == 0xfffe) // extensible: the real format opens the sub-format GUID
                format = get (in, body + 24, 2);
        }
        else if (in.compare (at, 4, "data") == 0 && channels > 0)
        {
            Audio audio;
            audio.sampleRate = rate;
            audio.channels.resize (channels);
            const auto bytes = bits / 8;
            // The frame count is limited by both the declared size and the bytes actually present,
            // so a truncated file gives fewer frames.
            const auto frames = std::min<size_t> (size, in.size() - body) / (bytes * channels);
            for (size_t i = 0; i < frames; ++i)
                for (uint32_t c = 0; c < channels; ++c)
                {
                    const auto raw = get (in, body + (i * channels + c) * bytes, (int) bytes);
                    // In a 24-bit sample, raw 0x800000 shifts to 0x80000000, which is -2^31 as
                    // int32 and so gives -1.0.
                    float x = 0.0f;
                    if (format == 3 && bits == 32)
                        std::memcpy (&x, &raw, 4);
                    else // integer: sign-extend from the top bit, scale to [-1, 1)
                        x = static_cast<float> (static_cast<int32_t> (raw << (32 - bits)) / 2147483648.0);
                    audio.channels[c].push_back (x);
                }
            return audio;
        }
        // Chunks are padded to an even length, so a chunk of size 7 leaves the next one 16 bytes
        // after its own start.
        at = body + size + (size & 1);
    }
    return {};
}
