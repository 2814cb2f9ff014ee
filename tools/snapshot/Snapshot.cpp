// dod_snapshot <folder> [--silent]
//
// Draws the real editor of a real processor without any display and writes editor.png (scale 1)
// and editor@2x.png (scale 2) into <folder>. Unless --silent is given, a few blocks of a sine
// are processed first so that the meters show levels.
#include "PinnedFonts.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <cmath>
#include <iostream>

namespace
{
void processSine (ChorusProcessor& processor, float amplitude)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int n = 0;
    for (int block = 0; block < 20; ++block, n += blockSize)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto x = amplitude * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * (n + i) / sampleRate));
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        processor.processBlock (buffer, midi);
    }
}

// The meters move on their timer ticks; one tick shows the last published peaks.
void tickMeters (juce::Component& editor)
{
    for (auto* child : editor.getChildren())
        if (auto* meter = dynamic_cast<kiv::ui::MeterComponent*> (child))
            meter->timerCallback();
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
}

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: dod_snapshot <folder> [--silent]\n";
        return 2;
    }

    if (! pinDejaVuFonts())
        std::cerr << "dod_snapshot: DejaVu fonts not found, using the system's defaults\n";

    juce::ScopedJuceInitialiser_GUI framework;

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    if (! folder.createDirectory())
    {
        std::cerr << "dod_snapshot: cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    ChorusProcessor processor;
    if (! (argc > 2 && juce::String (argv[2]) == "--silent"))
        processSine (processor, 0.4f);

    auto* editor = processor.createEditorIfNeeded();
    tickMeters (*editor);

    bool ok = true;
    for (const auto scale : { 1.0f, 2.0f })
    {
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
        const auto file = folder.getChildFile (scale == 1.0f ? "editor.png" : "editor@2x.png");
        if (writePng (image, file))
            std::cout << file.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
        else
            ok = false;
    }

    // The processor must hear of an editor going away before the editor is deleted.
    processor.editorBeingDeleted (editor);
    delete editor;
    return ok ? 0 : 1;
}
