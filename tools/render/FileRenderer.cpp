/*
 * Renders one input file through the plug-in session into a WAV file. renderFile checks both paths
 * and opens a reader, which also runs the whole-file check. It then rejects channel layouts the
 * job cannot use, starts the session and opens a hidden temporary file beside the output. The loop
 * reads up to blockSize frames, pads with silence past the input's end to make the tail, processes
 * each block in place and writes it, counting over-range samples for 24-bit output. Only after the
 * writer is flushed and closed is the temporary renamed over the output.
 */
#include "FileRenderer.h"

#include "Failure.h"
#include "InputCheck.h"
#include "Progress.h"
#include "SignalCleanup.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <filesystem>
#include <iostream>

namespace
{
// The progress bar appears only for more than 30 seconds of audio: at 48000 Hz, that is more than
// 1,440,000 frames.
constexpr double secondsWorthAProgressBar = 30.0;

juce::String shown (const juce::File& file)
{
    return quoted (file.getFullPathName());
}

bool sameFile (const juce::File& a, const juce::File& b)
{
    std::error_code error;
    // equivalent also catches one file reached through two different paths. The error_code
    // overload returns false instead of throwing, for example when the output does not exist yet.
    return a == b || std::filesystem::equivalent (a.getFullPathName().toStdString(), b.getFullPathName().toStdString(), error);
}

// Input problems are reported before output problems. Naming mistakes fail as usage errors with
// exit code 2, while missing or unwritable places fail with exit code 1.
void checkPaths (const juce::File& input, const juce::File& output)
{
    if (! input.exists())
        fail (shown (input) + " does not exist");
    if (input.isDirectory())
        fail (shown (input) + " is a folder, not an audio file");
    if (! input.hasReadAccess())
        fail ("cannot read " + shown (input) + ": permission denied");

    if (sameFile (input, output))
        failUsage ("the output would overwrite the input " + shown (input) + "; choose another output file");
    if (! output.hasFileExtension ("wav"))
        failUsage ("the output is a WAV file and its name must end in .wav: " + shown (output));
    if (output.isDirectory())
        fail ("cannot write " + shown (output) + ": it is a folder");
    if (const auto folder = output.getParentDirectory(); ! folder.isDirectory())
        fail ("cannot write " + shown (output) + ": " + shown (folder) + (folder.exists() ? " is not a folder" : " does not exist"));
    // Replacing the output needs a writable folder, and an existing output must itself be
    // writable.
    if (! output.getParentDirectory().hasWriteAccess() || (output.exists() && ! output.hasWriteAccess()))
        fail ("cannot write " + shown (output) + ": permission denied");
}

std::unique_ptr<juce::AudioFormatReader> openReader (juce::AudioFormatManager& formats, const juce::File& input)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (input));

    if (reader == nullptr)
    {
        // If the extension names a known format but no reader could be made, the file is called
        // corrupt; otherwise its format is not supported.
        if (auto* format = formats.findFormatForFileExtension (input.getFileExtension()))
            fail (shown (input) + " is corrupt: it does not read as a " + format->getFormatName());
        fail (shown (input) + " is not in a format this tool reads (WAV, AIFF, FLAC, Ogg Vorbis)");
    }

    if (reader->sampleRate <= 0.0 || reader->numChannels == 0 || reader->lengthInSamples < 0)
        fail (shown (input) + " is corrupt: its header makes no sense");

    // The whole-file check gets the registered format whose name matches the reader's.
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
        if (auto* format = formats.getKnownFormat (i); format->getFormatName() == reader->getFormatName())
            checkInputIsWhole (input, *format, *reader);

    return reader;
}

// Counts every sample on every channel whose magnitude is above 1.0; a sample of exactly 1.0 is
// not counted.
int countClipped (const juce::AudioBuffer<float>& block)
{
    int clipped = 0;
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
    {
        const auto* samples = block.getReadPointer (channel);
        for (int i = 0; i < block.getNumSamples(); ++i)
            clipped += std::abs (samples[i]) > 1.0f ? 1 : 0;
    }
    return clipped;
}
}

void renderFile (PluginSession& session, const RenderJob& job)
{
    checkPaths (job.input, job.output);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto reader = openReader (formats, job.input);

    if (reader->numChannels > 2)
        fail (shown (job.input) + " has " + juce::String (reader->numChannels) + " channels; the chorus takes mono or stereo files");
    if (job.mono && reader->numChannels != 1)
        failUsage ("--mono keeps a mono file mono, but " + shown (job.input) + " is stereo");

    const auto sampleRate = reader->sampleRate;
    // Without --mono the output is always two channels, even from a mono file.
    const auto channels = job.mono ? 1 : 2;
    const auto inputFrames = reader->lengthInSamples;
    // For example, a tail of 2.5 s at 44100 Hz adds 110250 frames after the input.
    const auto totalFrames = inputFrames + juce::roundToInt (job.tailSeconds * sampleRate);

    session.start (sampleRate, job.blockSize, job.mono, job.preset, job.values);

    // Written beside the output and renamed only at the end, so that a failed render leaves no
    // half-written file, and an existing output stays as it was. Destroyed after the writer; a
    // signal that stops the program removes it too.
    juce::TemporaryFile temporary (job.output, juce::TemporaryFile::useHiddenFile);
    const RemovedOnSignal removedOnSignal (temporary.getFile());
    auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
    if (stream->failedToOpen())
        fail ("cannot write " + shown (job.output) + ": " + stream->getStatus().getErrorMessage());

    const auto bits = job.format == CommandLine::SampleFormat::float32 ? 32 : 24; // JUCE writes 32 bits as float
    auto* output = stream.get();
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        output, sampleRate, (unsigned int) channels, bits, {}, 0));
    if (writer == nullptr)
        fail ("cannot write a WAV file at " + juce::String (sampleRate) + " Hz");
    // The raw pointer output stays usable for status checks, while the writer owns and deletes the
    // stream.
    stream.release(); // the writer owns it now

    juce::AudioBuffer<float> block (channels, job.blockSize);
    Progress progress (totalFrames, (double) totalFrames > sampleRate * secondsWorthAProgressBar);
    int64_t clipped = 0;

    for (juce::int64 position = 0; position < totalFrames; position += block.getNumSamples())
    {
        // With blockSize 512, 1000 input frames and 1500 frames in total: at position 512, frames
        // is 512 and fromInput is 488; at position 1024, frames is 476 and fromInput clamps to 0,
        // so the block is all tail.
        const auto frames = static_cast<int> (std::min<juce::int64> (job.blockSize, totalFrames - position));
        const auto fromInput = static_cast<int> (juce::jlimit<juce::int64> (0, frames, inputFrames - position));
        // Only the last block shrinks; avoidReallocating keeps the same memory.
        block.setSize (channels, frames, false, false, true);

        if (! reader->read (&block, 0, fromInput, position, true, true))
            fail (shown (job.input) + " is corrupt: it cannot be decoded after frame " + juce::String (position));
        // Clears what the input did not fill. Without this, the tail would repeat samples left in
        // the buffer from the previous block.
        block.clear (fromInput, frames - fromInput);

        session.process (block, job.bypass);

        // Float output keeps values beyond full scale, so clipping is counted only for 24-bit
        // output.
        if (bits != 32)
            clipped += countClipped (block);
        if (! writer->writeFromAudioSampleBuffer (block, 0, frames))
            fail ("cannot write " + shown (job.output) + ": " + output->getStatus().getErrorMessage());
        progress.update (position + frames);
    }

    writer->flush();
    output->flush();
    // Write errors can surface only at flush, so the stream's status is checked after it.
    if (output->getStatus().failed())
        fail ("cannot write " + shown (job.output) + ": " + output->getStatus().getErrorMessage());
    // Destroying the writer finishes the file and closes the stream; this must happen before the
    // rename.
    writer.reset();

    if (! temporary.overwriteTargetFileWithTemporary())
        fail ("cannot move the finished file into place at " + shown (job.output));

    // The warning comes after the file is in place, so it never stops a render.
    if (clipped > 0)
        std::cerr << "warning: " << clipped << " samples went beyond full scale and were clipped; "
                  << "--format float32 keeps them\n";
}
