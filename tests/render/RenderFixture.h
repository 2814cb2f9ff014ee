#pragma once

#include "RunRenderer.h"
#include "WavIo.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <fstream>

// A scratch folder per test, removed afterwards, with a few helpers for files in it.
class RenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("dod-render-test", "");
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    std::string path (const char* name) const { return folder.getChildFile (name).getFullPathName().toStdString(); }

    // Every entry, hidden ones (the renderer's temporary files) included.
    juce::StringArray filesInFolder() const
    {
        juce::StringArray names;
        for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (file.getFileName());
        names.sort (false);
        return names;
    }

    juce::File folder;
};

inline void writeText (const std::string& path, const std::string& text)
{
    std::ofstream (path, std::ios::binary) << text;
}

// Two different tones with a little noise on top, so that every sample differs.
inline Audio testSignal (double sampleRate, int channels, int64_t frames)
{
    Audio audio;
    audio.sampleRate = sampleRate;
    audio.channels.resize ((size_t) channels);
    juce::Random random (1234);
    for (int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
        {
            const auto t = static_cast<double> (i) / sampleRate;
            const auto tone = 0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * (220.0 + 110.0 * c) * t);
            audio.channels[(size_t) c].push_back (static_cast<float> (tone) + 0.1f * (random.nextFloat() - 0.5f));
        }
    return audio;
}
