#include "RepickableItem.h"

namespace kiv::ui
{
namespace
{
// Runs when the menu item is chosen, before the box takes the choice as its selection: the
// box still shows the item it had, so a pick of that item is told apart from a change.
class RepickCallback final : public juce::PopupMenu::CustomCallback
{
public:
    RepickCallback (juce::ComboBox& b, int id, std::function<void()> f)
        : box (&b), itemId (id), onRepick (std::move (f)) {}

    bool menuItemTriggered() override
    {
        if (box != nullptr && box->getSelectedId() == itemId && onRepick != nullptr)
            onRepick();
        return true; // the box goes on to take the choice as usual
    }

private:
    juce::Component::SafePointer<juce::ComboBox> box;
    const int itemId;
    const std::function<void()> onRepick;
};
}

void addRepickableItem (juce::ComboBox& box, const juce::String& text, int itemId, std::function<void()> onRepick)
{
    juce::PopupMenu::Item item (text);
    item.itemID = itemId;
    item.customCallback = new RepickCallback (box, itemId, std::move (onRepick));
    box.getRootMenu()->addItem (std::move (item));
}
}
