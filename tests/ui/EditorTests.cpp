// The editor window: layout, painting, wiring to the processor, and its life in a host.
#include "AudioThread.h"
#include "SavedState.h"
#include "TestHelpers.h"
#include "UiTestHelpers.h"

#include <dlfcn.h>

#include <atomic>
#include <cmath>
#include <thread>

using uitest::childAt;
using uitest::expectPixels;
using uitest::OpenEditor;
namespace child = uitest::editorChild;

TEST (Editor, FixedSizeAndTheChildrenWhereTheyBelong)
{
    ChorusProcessor processor;
    OpenEditor editor (processor);

    EXPECT_EQ (editor->getWidth(), 640);
    EXPECT_EQ (editor->getHeight(), 400);
    EXPECT_FALSE (editor->isResizable());
    EXPECT_EQ (editor->getNumChildComponents(), 8);

    struct Case
    {
        int index;
        const char* name;
        juce::Rectangle<int> bounds;
    };
    const Case cases[] = {
        { child::rateKnob, "rateKnob", { 26, 88, 114, 286 } },
        { child::depthKnob, "depthKnob", { 156, 88, 114, 286 } },
        { child::feedbackKnob, "feedbackKnob", { 286, 88, 114, 286 } },
        { child::mixKnob, "mixKnob", { 416, 88, 114, 286 } },
        { child::presetBox, "presetBox", { 408, 32, 122, 28 } },
        { child::bypassButton, "bypassButton", { 538, 30, 80, 32 } },
        { child::inputMeter, "inputMeter", { 556, 90, 24, 282 } },
        { child::outputMeter, "outputMeter", { 588, 90, 24, 282 } },
    };
    for (const auto& c : cases)
    {
        auto* component = editor->getChildComponent (c.index);
        EXPECT_EQ (component->getBounds(), c.bounds) << c.name;
        EXPECT_TRUE (component->isVisible()) << c.name;
        EXPECT_EQ (&component->getLookAndFeel(), &editor->getLookAndFeel()) << c.name;
    }
    EXPECT_NE (dynamic_cast<kiv::ui::RodEdirAdoVaze*> (&editor->getLookAndFeel()), nullptr);

    // The knobs in their captions' order, the meters by their labels.
    const char* captions[] = { "RATE", "DEPTH", "FDBK", "MIX" };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (childAt<juce::Label> (*editor->getChildComponent (i), 1).getText(), captions[i]);
    EXPECT_EQ (childAt<juce::TextButton> (*editor, child::bypassButton).getButtonText(), "BYPASS");
}

TEST (Editor, PaintsBackgroundGlowTextsAndChildren)
{
    ChorusProcessor processor;
    OpenEditor editor (processor);
    const auto image = uitest::render (*editor);
    ASSERT_EQ (image.getWidth(), 640);

    // The glow: accent at alpha 31 at (320, 150), fading to nothing at radius 170.
    expectPixels (image, {
                             { "background, top left", 2, 2, 0xFF0C0C0E, 0 },
                             { "background, bottom right", 637, 397, 0xFF0C0C0E, 0 },
                             { "glow centre", 320, 150, 0xFF272015, 2 },
                             { "glow at radius 85", 235, 150, 0xFF13110F, 2 },
                             { "glow faded at radius 175", 145, 150, 0xFF0C0C0E, 1 },
                             { "glow faded at radius 180", 320, 330, 0xFF0C0C0E, 1 },
                             { "glow symmetric about x 320", 405, 150, 0xFF13110F, 2 },
                             { "rate knob body", 83, 231, 0xFF2E2E32, 0 },
                             { "input meter track", 568, 100, 0xFF26262B, 0 },
                             { "output meter track", 600, 300, 0xFF26262B, 0 },
                         });

    // Texts, checked by their colours inside their boxes only (small glyphs rarely reach full colour).
    EXPECT_TRUE (uitest::areaContains (image, { 20, 16, 60, 14 }, juce::Colour (0xFFE8B24C), 12)) << "brand";
    EXPECT_TRUE (uitest::areaContains (image, { 20, 28, 360, 30 }, juce::Colour (0xFFECEAE6), 12)) << "title";
    EXPECT_TRUE (uitest::areaContains (image, { 20, 58, 360, 16 }, juce::Colour (0xFF6F6357), 12)) << "subtitle";
    EXPECT_FALSE (uitest::areaContains (image, { 20, 16, 360, 58 }, juce::Colour (0xFF37B9A8), 40)) << "nothing else";
}

TEST (Editor, KnobReadOutsHaveNoOutlineAndUseTheThemeText)
{
    ChorusProcessor processor;
    OpenEditor editor (processor);
    const auto image = uitest::render (*editor);

    // The rate knob's read-out box: 72 x 16 at (47, 358), centred under the knob.
    expectPixels (image, {
                             { "read-out top edge", 60, 358, 0xFF0C0C0E, 1 },
                             { "read-out left edge", 47, 366, 0xFF0C0C0E, 1 },
                             { "read-out bottom edge", 100, 373, 0xFF0C0C0E, 1 },
                         });
    EXPECT_TRUE (uitest::areaContains (image, { 47, 358, 72, 16 }, juce::Colour (0xFFECEAE6), 12)) << "value text";
}

namespace
{
// Counts how often the processor's "rate" changes by host notification, which is once per
// setCurrentProgram call.
struct RateChanges : juce::AudioProcessorListener
{
    explicit RateChanges (ChorusProcessor& p) : processor (p) { processor.addListener (this); }
    ~RateChanges() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        if (index == 0)
            ++count;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    ChorusProcessor& processor;
    int count = 0;
};

double knobValue (ChorusEditor& editor, int index)
{
    return childAt<juce::Slider> (*editor.getChildComponent (index), 0).getValue();
}
}

TEST (Editor, PresetSelectorShowsTheCurrentProgramWithoutCallingBack)
{
    ChorusProcessor processor;
    processor.setCurrentProgram (2);
    setPlain (processor, Params::ID::rate, 3.0f); // moved away from "Wide"
    RateChanges changes (processor);

    OpenEditor editor (processor);
    auto& box = childAt<juce::ComboBox> (*editor, child::presetBox);
    pumpPendingMessages();

    EXPECT_EQ (box.getNumItems(), 5);
    const char* names[] = { "Subtle", "Lush", "Wide", "Vibrato", "Shimmer" };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (box.getItemText (i), names[i]);
        EXPECT_EQ (box.getItemId (i), i + 1);
    }
    EXPECT_EQ (box.getSelectedId(), 3);
    EXPECT_EQ (box.getText(), "Wide");
    EXPECT_EQ (changes.count, 0);
    EXPECT_FLOAT_EQ (getPlain (processor, Params::ID::rate), 3.0f);

    // A host's program change while the window is open shows only in the next window.
    processor.setCurrentProgram (4);
    pumpPendingMessages();
    EXPECT_EQ (box.getText(), "Wide");
}

namespace
{
// Picks an item as a user does: opens the box's menu, moves the highlight from the item shown
// with the arrow keys, and chooses with Return.
void pickFromMenu (juce::ComboBox& box, int itemId)
{
    // A menu highlights the item under the pointer: keep the pointer out of its way. And it closes
    // itself soon after opening while no window of the program has the keyboard focus (none does
    // without a window manager), so the keys follow at once, before any timer runs.
    juce::Desktop::getInstance().getMainMouseSource().setScreenPosition ({ 5000.0f, 5000.0f });
    box.showPopup();
    auto* menu = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    ASSERT_NE (menu, nullptr) << "the menu did not open";

    const auto steps = itemId - juce::jmax (1, box.getSelectedId());
    for (int i = 0; i < std::abs (steps); ++i)
        menu->keyPressed (juce::KeyPress (steps > 0 ? juce::KeyPress::downKey : juce::KeyPress::upKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pumpPendingMessages();
    ASSERT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}
}

TEST (Editor, PickingAPresetAppliesItOnceAndMovesTheKnobs)
{
    ChorusProcessor processor;
    setPlain (processor, Params::ID::bypass, 1.0f);
    OpenEditor editor (processor);
    auto& box = childAt<juce::ComboBox> (*editor, child::presetBox);
    RateChanges changes (processor);

    pickFromMenu (box, 2);
    EXPECT_EQ (changes.count, 1);
    EXPECT_EQ (processor.getCurrentProgram(), 1);
    EXPECT_NEAR (knobValue (*editor, child::rateKnob), 0.9, 1e-6);
    EXPECT_NEAR (knobValue (*editor, child::depthKnob), 6.0, 1e-6);
    EXPECT_NEAR (knobValue (*editor, child::feedbackKnob), 15.0, 1e-5);
    EXPECT_NEAR (knobValue (*editor, child::mixKnob), 55.0, 1e-5);
    EXPECT_TRUE (childAt<juce::TextButton> (*editor, child::bypassButton).getToggleState());

    // Picking the item already shown applies it again, once, after a knob moved.
    setPlain (processor, Params::ID::rate, 4.0f);
    changes.count = 0;
    pickFromMenu (box, 2);
    EXPECT_EQ (changes.count, 1);
    EXPECT_EQ (box.getSelectedId(), 2);
    EXPECT_NEAR (knobValue (*editor, child::rateKnob), 0.9, 1e-6);

    // So is another preset and then the first again.
    pickFromMenu (box, 4);
    pickFromMenu (box, 2);
    EXPECT_EQ (changes.count, 3);
    EXPECT_NEAR (knobValue (*editor, child::rateKnob), 0.9, 1e-6);
}

TEST (Editor, FirstPresetPickOnANewInstanceAppliesThePresetShown)
{
    ChorusProcessor processor; // shows "Subtle" while holding the defaults
    OpenEditor editor (processor);
    auto& box = childAt<juce::ComboBox> (*editor, child::presetBox);
    ASSERT_EQ (box.getText(), "Subtle");

    pickFromMenu (box, 1);
    EXPECT_NEAR (getPlain (processor, Params::ID::rate), 0.6, 1e-6);
    EXPECT_NEAR (getPlain (processor, Params::ID::mix), 30.0, 1e-4);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
}

TEST (Editor, APresetPickIsReportedToTheHostAsAProgramChange)
{
    struct ProgramChanges final : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            count += details.programChanged ? 1 : 0;
        }
        int count = 0;
    } host;

    ChorusProcessor processor;
    processor.addListener (&host);
    {
        OpenEditor editor (processor);
        auto& box = childAt<juce::ComboBox> (*editor, child::presetBox);
        pickFromMenu (box, 3);
        pickFromMenu (box, 3);
    }
    processor.removeListener (&host);
    EXPECT_EQ (host.count, 2);
    EXPECT_EQ (processor.getCurrentProgram(), 2);
}

TEST (Editor, BypassButtonAndParameterFollowEachOther)
{
    ChorusProcessor processor;
    OpenEditor editor (processor);
    auto& button = childAt<juce::TextButton> (*editor, child::bypassButton);
    EXPECT_FALSE (button.getToggleState());

    button.triggerClick();
    pumpPendingMessages();
    EXPECT_EQ (getPlain (processor, Params::ID::bypass), 1.0f);
    EXPECT_TRUE (button.getToggleState());

    button.triggerClick();
    pumpPendingMessages();
    EXPECT_EQ (getPlain (processor, Params::ID::bypass), 0.0f);
    EXPECT_FALSE (button.getToggleState());

    // Host automation, from a thread of the host's own.
    std::thread host ([&] { setPlain (processor, Params::ID::bypass, 1.0f); });
    host.join();
    pumpPendingMessages();
    EXPECT_TRUE (button.getToggleState());

    setPlain (processor, Params::ID::bypass, 0.0f);
    EXPECT_FALSE (button.getToggleState());
}

namespace
{
using LeakCheck = int (*)();

// Set when the tests run under LeakSanitizer (see tests/CMakeLists.txt).
LeakCheck leakSanitizer()
{
    return reinterpret_cast<LeakCheck> (dlsym (RTLD_DEFAULT, "__lsan_do_recoverable_leak_check"));
}
}

TEST (Editor, OpenAndCloseManyTimesWhileAudioRuns)
{
    ChorusProcessor processor;
    processor.setCurrentProgram (3);
    setPlain (processor, Params::ID::rate, 2.34f); // re-applying the program would show
    setPlain (processor, Params::ID::bypass, 1.0f);
    processor.prepareToPlay (48000.0, 256);
    const auto before = stateOf (processor);

    AudioThread audio (processor, { .blockSize = 256, .holdCallbackLock = true });

    // Warm the framework's caches (fonts, glyphs) before any leak check.
    {
        OpenEditor warmUp (processor);
        uitest::render (*warmUp);
    }
    const auto leakCheck = leakSanitizer();
    if (leakCheck != nullptr)
        EXPECT_EQ (leakCheck(), 0) << "leaks before the first editor";

    for (int i = 0; i < 300; ++i)
    {
        OpenEditor editor (processor);
        auto& input = childAt<kiv::ui::MeterComponent> (*editor, child::inputMeter);
        auto& output = childAt<kiv::ui::MeterComponent> (*editor, child::outputMeter);
        ASSERT_TRUE (input.isTimerRunning() && output.isTimerRunning());
        ASSERT_EQ (processor.getActiveEditor(), editor.editor);

        input.timerCallback();
        output.timerCallback();
        if (i % 25 == 0)
            uitest::render (*editor);
        pumpPendingMessages();
    }

    audio.stop();
    EXPECT_GT (audio.blocks(), 0);

    // Nothing of the editors is left: no active editor, no timer to call, no leaked memory.
    EXPECT_EQ (processor.getActiveEditor(), nullptr);
    juce::Timer::callPendingTimersSynchronously();
    pumpPendingMessages();
    if (leakCheck != nullptr)
        EXPECT_EQ (leakCheck(), 0) << "leaks after opening and closing the editor";

    EXPECT_EQ (stateOf (processor), before);
    EXPECT_EQ (processor.getCurrentProgram(), 3);
}
