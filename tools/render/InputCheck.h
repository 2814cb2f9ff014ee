#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// Refuses an input that would decode to less than it claims. The framework's readers pad a file
// that ends early with silence and report success, and pass over damaged FLAC frames, so each
// format is checked with what it offers before any audio is rendered: the header's data size
// against the file's for WAV and AIFF, frame checksums, the header's frame count and MD5 for FLAC,
// page checksums, sequence numbers and the end-of-stream mark for Ogg. Throws Failure.
void checkInputIsWhole (const juce::File& input, juce::AudioFormat& format, const juce::AudioFormatReader& reader);
