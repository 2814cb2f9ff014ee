// Every input format the renderer reads gives the same output as the same decoded audio in a WAV
// file; the WAV path itself is checked against the in-process processor elsewhere.
#include "RunRenderer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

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

TEST (RenderFormats, EveryFormatRendersLikeItsDecodedAudioInAWavFile)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("dod-render-formats", "");
    ASSERT_TRUE (folder.createDirectory());

    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    struct Case { juce::AudioFormat& format; const char* name; int channels; int bits; double rate; };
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
