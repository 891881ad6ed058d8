#include "ui/looks/LabelFocusReturn.h"

void LabelFocusReturn::attach (juce::Label& label)
{
    label.onEditorHide = [&label]
    {
        // Called while the editor still holds the focus; once it is gone, so is the focus.
        if (! label.hasKeyboardFocus (true))
            return;

        if (auto* taker = findKeyTaker (label); taker != nullptr && taker->isShowing())
            taker->grabKeyboardFocus();
    };
}

juce::Component* LabelFocusReturn::findKeyTaker (juce::Component& component)
{
    for (auto* parent = component.getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        if (parent->getWantsKeyboardFocus())
            return parent;

    return nullptr;
}
