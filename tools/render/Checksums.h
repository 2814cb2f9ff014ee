#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The cyclic redundancy checks of FLAC frames and Ogg pages: all are fed most significant bit
// first, start from zero and have no final inversion, so one table builder serves them all.
namespace checksums
{
template <typename Word, Word polynomial>
constexpr std::array<Word, 256> makeTable()
{
    constexpr int bits = 8 * sizeof (Word);
    std::array<Word, 256> table {};
    for (unsigned int byte = 0; byte < 256; ++byte)
    {
        auto crc = static_cast<Word> (static_cast<Word> (byte) << (bits - 8));
        for (int i = 0; i < 8; ++i)
            crc = static_cast<Word> ((crc & (Word (1) << (bits - 1))) != 0 ? (crc << 1) ^ polynomial : crc << 1);
        table[byte] = crc;
    }
    return table;
}

template <typename Word, Word polynomial>
struct Crc
{
    static constexpr auto table = makeTable<Word, polynomial>();

    static Word update (Word crc, uint8_t byte)
    {
        constexpr int bits = 8 * sizeof (Word);
        return static_cast<Word> ((crc << 8) ^ table[static_cast<uint8_t> ((crc >> (bits - 8)) ^ byte)]);
    }

    static Word of (const uint8_t* data, size_t size, Word crc = 0)
    {
        for (size_t i = 0; i < size; ++i)
            crc = update (crc, data[i]);
        return crc;
    }
};

using FlacHeaderCrc = Crc<uint8_t, 0x07>;       // CRC-8 of a FLAC frame header
using FlacFrameCrc = Crc<uint16_t, 0x8005>;     // CRC-16 of a whole FLAC frame
using OggPageCrc = Crc<uint32_t, 0x04C11DB7u>;  // CRC-32 of an Ogg page
}
