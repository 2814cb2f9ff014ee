// The cost of one full paint of the editor at 640 x 400 (background, glow, texts, four knobs,
// selector, button and two meters), into a software image, as a host's repaint would do it.
#include "PinnedFonts.h"
#include "PluginEditor.h"

#include <benchmark/benchmark.h>

static void editorPaint (benchmark::State& state)
{
    const auto scale = static_cast<float> (state.range (0));
    ChorusProcessor processor;
    auto* editor = processor.createEditorIfNeeded();

    for (auto _ : state)
    {
        auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
        benchmark::DoNotOptimize (image.getPixelData());
    }

    processor.editorBeingDeleted (editor);
    delete editor;
}
BENCHMARK (editorPaint)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    pinDejaVuFonts();
    juce::ScopedJuceInitialiser_GUI framework;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
