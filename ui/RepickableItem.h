#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kiv::ui
{
// Adds an item to a combo box that also answers being picked again while it is the one shown.
// A combo box reports only a changed selection, so without this a user cannot re-apply the
// choice it shows; a changed selection still goes through the box's onChange alone.
void addRepickableItem (juce::ComboBox& box, const juce::String& text, int itemId, std::function<void()> onRepick);
}
