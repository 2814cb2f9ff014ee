#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Just enough WAV for the tests that link the plug-in's own code (which carries no audio file
// formats): write 16-bit or float files, read back what the renderer writes.
struct Audio
{
    double sampleRate = 48000.0;
    std::vector<std::vector<float>> channels;

    int numChannels() const { return static_cast<int> (channels.size()); }
    int64_t numFrames() const { return channels.empty() ? 0 : static_cast<int64_t> (channels[0].size()); }
};

enum class WavEncoding
{
    pcm16,
    float32
};

// A canonical 44-byte header for frames that follow.
std::string wavHeader (double sampleRate, int channels, int64_t frames, WavEncoding encoding);

void writeWav (const std::string& path, const Audio& audio, WavEncoding encoding);

// Reads 16-, 24- or 32-bit integer and 32-bit float data, plain or extensible; empty on failure.
Audio readWav (const std::string& path);
