// Every input format the renderer reads gives the same output as the same decoded audio in a WAV
// file (the WAV path itself is checked against the in-process processor elsewhere), and a damaged
// file of any of them is refused.
#include "RunRenderer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
juce::AudioBuffer<float> signal (int channels, int frames, double sampleRate)
{
    juce::AudioBuffer<float> buffer (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i, 0.5f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * (300.0 + 100.0 * c) * i / sampleRate)));
    return buffer;
}

void write (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bits)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

// What the renderer's reader makes of the file, as a float WAV.
void decodeToWav (const juce::File& encoded, const juce::File& wav)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (encoded));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> decoded ((int) reader->numChannels, (int) reader->lengthInSamples);
    ASSERT_TRUE (reader->read (&decoded, 0, decoded.getNumSamples(), 0, true, true));
    juce::WavAudioFormat wavFormat;
    write (wavFormat, wav, decoded, reader->sampleRate, 32);
}
}

TEST (RenderFormat, EveryFormatRendersLikeItsDecodedAudioInAWavFile)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("dod-render-formats", "");
    ASSERT_TRUE (folder.createDirectory());

    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    struct Case
    {
        juce::AudioFormat& format;
        const char* name;
        int channels;
        int bits;
        double rate;
    };
    const Case cases[] = {
        { aiff, "in.aiff", 2, 24, 48000.0 },
        { flac, "in.flac", 1, 16, 44100.0 },
        { ogg, "in.ogg", 2, 16, 48000.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto encoded = folder.getChildFile (c.name);
        const auto decoded = folder.getChildFile ("decoded.wav");
        write (c.format, encoded, signal (c.channels, 30000, c.rate), c.rate, c.bits);
        decodeToWav (encoded, decoded);

        const auto fromFormat = folder.getChildFile ("from-format.wav");
        const auto fromWav = folder.getChildFile ("from-wav.wav");
        for (const auto& [input, output] : { std::pair { encoded, fromFormat }, std::pair { decoded, fromWav } })
        {
            const auto run = runRenderer ({ "--preset", "Shimmer", "--format", "float32", "--tail", "0.1",
                                            input.getFullPathName().toStdString(), output.getFullPathName().toStdString() });
            ASSERT_EQ (run.exitCode, 0) << run.err;
        }
        EXPECT_GT (fromFormat.getSize(), 30000 * 8);
        EXPECT_TRUE (fromFormat.hasIdenticalContentTo (fromWav));
    }

    folder.deleteRecursively();
}

namespace
{
std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return { static_cast<const char*> (block.getData()), block.getSize() };
}

// Ways a file gets damaged, each keeping enough of its start for the file to open.
using Damage = std::string (*) (const std::string&);
std::string cutInHalf (const std::string& bytes) { return bytes.substr (0, bytes.size() / 2); }
std::string lastByteMissing (const std::string& bytes) { return bytes.substr (0, bytes.size() - 1); }
std::string byteChanged (const std::string& bytes)
{
    auto damaged = bytes;
    damaged[damaged.size() / 2] ^= 0x55;
    return damaged;
}
// A FLAC file whose frames all hold but whose audio is not what STREAMINFO's MD5 says: the MD5
// follows "fLaC", the block's own header and 18 bytes of stream properties.
std::string md5Changed (const std::string& bytes)
{
    auto damaged = bytes;
    damaged[4 + 4 + 18] ^= 0x55;
    return damaged;
}
// Cut where a FLAC frame begins (its sync code), past the middle: what is left is whole frames.
std::string cutBeforeAFrame (const std::string& bytes) { return bytes.substr (0, bytes.find ("\xFF\xF8", bytes.size() / 2)); }
}

// A file that ends early, holds a broken frame or page, or decodes to other audio than its header's
// MD5 says is refused, whatever its format offers to tell it by, before anything is written: one
// line, exit status 1, the old output untouched.
TEST (RenderFormat, DamagedInputsAreRefusedAndLeaveTheOutputAlone)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("dod-render-damaged", "");
    ASSERT_TRUE (folder.createDirectory());
    const auto output = folder.getChildFile ("out.wav");

    // Three seconds of stereo at 48 kHz: 144000 frames.
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    struct Encoding
    {
        juce::AudioFormat& format;
        const char* name;
        int bits;
    };
    for (const auto& e : { Encoding { wav, "in.wav", 16 }, Encoding { aiff, "in.aiff", 24 }, Encoding { flac, "in.flac", 16 }, Encoding { ogg, "in.ogg", 16 } })
    {
        write (e.format, folder.getChildFile (e.name), signal (2, 144000, 48000.0), 48000.0, e.bits);
        const auto whole = runRenderer ({ folder.getChildFile (e.name).getFullPathName().toStdString(), output.getFullPathName().toStdString() });
        ASSERT_EQ (whole.exitCode, 0) << e.name << ": " << whole.err;
    }

    const std::string promised = "of the 144000 its header promises (truncated?)";
    const std::string unfinished = "before the end of its stream (truncated?)";
    const std::string damaged = "its data is damaged after frame";
    const std::string misdecoded = "its audio does not match the MD5 checksum in its header";
    struct Case
    {
        const char* file;
        const char* damageName;
        Damage damage;
        const std::string& message;
    };
    // WAV and AIFF carry no checksum: a changed byte in them is just another sample value.
    const Case cases[] = {
        { "in.wav", "cut in half", cutInHalf, promised },
        { "in.wav", "last byte missing", lastByteMissing, promised },
        { "in.aiff", "cut in half", cutInHalf, promised },
        { "in.aiff", "last byte missing", lastByteMissing, promised },
        { "in.flac", "cut in half", cutInHalf, promised },
        { "in.flac", "cut before a frame", cutBeforeAFrame, promised },
        { "in.flac", "last byte missing", lastByteMissing, promised },
        { "in.flac", "a byte changed", byteChanged, damaged },
        { "in.flac", "its MD5 changed", md5Changed, misdecoded },
        { "in.ogg", "cut in half", cutInHalf, unfinished },
        { "in.ogg", "last byte missing", lastByteMissing, unfinished },
        { "in.ogg", "a byte changed", byteChanged, damaged },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.file) + ", " + c.damageName);
        const auto original = bytesOf (folder.getChildFile (c.file));
        const auto bytes = c.damage (original);
        ASSERT_TRUE (bytes.size() < original.size() || bytes != original);
        const auto input = folder.getChildFile ("damaged" + folder.getChildFile (c.file).getFileExtension());
        ASSERT_TRUE (input.replaceWithData (bytes.data(), bytes.size()));
        ASSERT_TRUE (output.replaceWithText ("the earlier render"));
        const auto filesBefore = folder.getNumberOfChildFiles (juce::File::findFiles);

        const auto run = runRenderer ({ input.getFullPathName().toStdString(), output.getFullPathName().toStdString() });
        EXPECT_EQ (run.exitCode, 1);
        EXPECT_NE (run.err.find ("is corrupt: "), std::string::npos) << run.err;
        EXPECT_NE (run.err.find (c.message), std::string::npos) << run.err;
        EXPECT_EQ (std::count (run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ (output.loadFileAsString(), "the earlier render");
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), filesBefore);
    }

    folder.deleteRecursively();
}

// Some taggers append a 128-byte ID3v1 tag to a FLAC file; the audio before it is whole.
TEST (RenderFormat, FlacWithAnId3v1TagAfterItsFramesIsWhole)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("dod-render-id3", "");
    ASSERT_TRUE (folder.createDirectory());
    const auto input = folder.getChildFile ("in.flac");
    juce::FlacAudioFormat flac;
    write (flac, input, signal (2, 48000, 48000.0), 48000.0, 16);
    ASSERT_TRUE (input.appendData ((std::string ("TAG") + std::string (125, '\0')).data(), 128));

    const auto run = runRenderer ({ input.getFullPathName().toStdString(), folder.getChildFile ("out.wav").getFullPathName().toStdString() });
    EXPECT_EQ (run.exitCode, 0) << run.err;

    folder.deleteRecursively();
}
