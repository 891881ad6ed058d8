// The rack's construction, its rebuild from the processor's slots and its layout.

#include "rack/StudioRackComponent.h"

#include "rack/EmptyRackSlot.h"
#include "rack/PluginRackUnit.h"
#include "rack/RackIds.h"
#include "rack/SlotEditorWindows.h"

std::function<juce::DocumentWindow* (TavrelDelayAudioProcessor&, StudioRackComponent::InstrumentPlugin&)>
    StudioRackComponent::makeInstrumentWindow;

StudioRackComponent::StudioRackComponent (TavrelDelayAudioProcessor& processorToUse) : processor (&processorToUse)
{
    addAndMakeVisible (viewport);
    // false: content is a member, not owned by the viewport, and it is destroyed before the
    // viewport; the destructor detaches it for that reason.
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, false, false, false);

    // A plug-in replaced in its slot (an aux return's, mostly) takes its editor window with it.
    processor->onPluginReplaced = [] (juce::AudioPluginInstance* replaced) { closePluginEditorWindow (replaced); };
    rebuild();
}

StudioRackComponent::~StudioRackComponent()
{
    closeAllPluginWindows();
    // Detached so the viewport does not hold a pointer to content after the member is destroyed.
    viewport.setViewedComponent (nullptr, false);
}

//==============================================================================
void StudioRackComponent::rebuild()
{
    // Children are taken out of content before the owned arrays delete them, so content never
    // points at a deleted unit or header.
    for (int i = content.getNumChildComponents(); --i >= 0;)
        content.removeChildComponent (i);
    units.clear();
    headers.clear();

    // Layout example with unit height H and one instrument: the header is at 10, the unit at 30,
    // and y becomes 32 + H. The insert header is then at 42 + H, and the first insert at 62 + H.
    int y = 10;
    addSectionHeader (RackIds::instrumentsHeader, y);
    y = 30;
    addInstrumentUnits (y);

    addSectionHeader (RackIds::inputInsertsHeader, y + 10);
    y += 30;
    addInputInsertUnits (y);

    addSectionHeader (RackIds::auxReturnsHeader, y + 10);
    y += 30;
    addAuxUnit (0, y);
    addAuxUnit (1, y);

    // The height ends 10 px below the last gap. The width is the viewport's, less any vertical
    // scroll bar, and resized then places every child.
    content.setSize (viewport.getMaximumVisibleWidth(), y + 10);
    resized();
}

void StudioRackComponent::addInstrumentUnits (int& y)
{
    // A copy of the list, so the indices stay fixed during the loop; the shared pointer each
    // lambda captures keeps its slot record alive even after the processor drops it.
    const auto slots = processor->instruments;

    for (int i = 0; i < (int) slots.size(); ++i)
    {
        const auto slot = slots[(size_t) i];
        if (slot == nullptr)
            continue;

        // Channel 0 is shown as omni; channel 3 gives " [Ch 3]".
        const auto label = slot->name
                           + (slot->midiChannel == 0 ? juce::String (" [Omni]")
                                                     : " [Ch " + juce::String (slot->midiChannel) + "]");

        auto openEditor = [this, slot]
        {
            if (slot->instance != nullptr)
                openPluginEditor (slot->instance.get());
            else
                openInstrumentWindow (slot);
        };

        // i is the slot's position when the units were built, and each action here rebuilds right
        // after changing the processor's list. A built-in instrument has no instance, so every
        // remembered plug-in window closes instead.
        auto remove = [this, slot, i]
        {
            if (slot->instance != nullptr)
                closePluginEditorWindow (slot->instance.get());
            else
                closeAllPluginWindows();
            processor->removeInstrument (i);
            rebuild();
        };

        auto channel = [this, i] (int c)
        {
            processor->setInstrumentMidiChannel (i, c);
            rebuild();
        };

        addUnit (new PluginRackUnit (label, false, -1, openEditor, remove, {}, true, channel,
                                     [this, i] { clearInstrumentMidiMappings (i); }),
                 y);
    }

    // The empty slot that opens the library appears only while fewer than maxInstrumentSlots are
    // loaded.
    if ((int) slots.size() < TavrelDelayAudioProcessor::maxInstrumentSlots)
        addUnit (new EmptyRackSlot (RackIds::loadInstrument, [this] { showPluginLibraryMenu (RackIds::instrumentTarget); }),
                 y);
}

void StudioRackComponent::addInputInsertUnits (int& y)
{
    const auto slots = processor->inputInserts;

    for (int i = 0; i < (int) slots.size(); ++i)
    {
        const auto slot = slots[(size_t) i];
        if (slot == nullptr)
            continue;

        auto openEditor = [this, slot]
        {
            // A plug-in opens its own editor and a built-in effect (type not 0) its window; a slot
            // with neither opens nothing.
            if (slot->instance != nullptr)
                openPluginEditor (slot->instance.get());
            else if (slot->builtInType != 0)
                openInsertEffectWindow (slot);
        };

        auto remove = [this, slot, i]
        {
            // Windows are closed only while i is still inside the processor's list;
            // removeInputInsert and the rebuild run either way.
            if (i < (int) processor->inputInserts.size())
            {
                if (slot->instance != nullptr)
                    closePluginEditorWindow (slot->instance.get());
                else
                    closeAllPluginWindows();
            }
            processor->removeInputInsert (i);
            rebuild();
        };

        addUnit (new PluginRackUnit (slot->name, true, slot->targetTrack, openEditor, remove,
                                     [this, i] (int track) { processor->setInputInsertTarget (i, track); }, false, {},
                                     {}),
                 y);
    }

    if ((int) slots.size() < maxInputInserts)
        addUnit (new EmptyRackSlot (RackIds::addInsertFx, [this] { showPluginLibraryMenu (RackIds::inputInsertTarget); }),
                 y);
}

void StudioRackComponent::addAuxUnit (int aux, int& y)
{
    // References into the processor, captured by the lambdas below, so a button reads the return's
    // current plug-in and built-in type when it is pressed, not the values at build time.
    auto& plugin = aux == 0 ? processor->aux1Plugin : processor->aux2Plugin;
    auto& builtIn = aux == 0 ? processor->aux1BuiltIn : processor->aux2BuiltIn;
    auto& path = aux == 0 ? processor->aux1CustomPath : processor->aux2CustomPath;
    const juce::String prefix = "Aux " + juce::String (aux + 1) + ": ";
    const int number = aux + 1;

    // Four states, checked in this order: a plug-in, a built-in effect, a path still loading, or
    // empty.
    if (plugin != nullptr)
    {
        addUnit (new PluginRackUnit (
                     prefix + plugin->getName(), false, -1,
                     [this, &plugin] { openPluginEditor (plugin.get()); },
                     [this, &plugin, &builtIn, aux]
                     {
                         // The return keeps the built-in effect it had under the plug-in.
                         closePluginEditorWindow (plugin.get());
                         processor->setAuxBuiltIn (aux, builtIn);
                         rebuild();
                     },
                     {}, false, {}, {}),
                 y);
    }
    else if (builtIn != 0)
    {
        // Type 1 is named as the reverb; any other non-zero type as the echo.
        addUnit (new PluginRackUnit (
                     prefix + (builtIn == 1 ? "Velmora Analog Reverb" : "Velmora Tape Echo"), false, -1,
                     [this, &builtIn, number] { openBuiltInEffectEditor (number, builtIn); },
                     [this, aux]
                     {
                         processor->setAuxBuiltIn (aux, 0);
                         rebuild();
                     },
                     {}, false, {}, {}),
                 y);
    }
    else if (path.isNotEmpty())
    {
        // While the plug-in is loading, the open action does nothing; only removal works.
        addUnit (new PluginRackUnit (
                     prefix + RackIds::auxLoading, false, -1, [] {},
                     [this, aux]
                     {
                         // Gone from the reel too: the plug-in still on its way is dropped.
                         processor->setAuxBuiltIn (aux, 0);
                         rebuild();
                     },
                     {}, false, {}, {}),
                 y);
    }
    else
    {
        const int target = aux == 0 ? RackIds::aux1Target : RackIds::aux2Target;
        addUnit (new EmptyRackSlot (aux == 0 ? RackIds::loadAux1 : RackIds::loadAux2,
                                    [this, target] { showPluginLibraryMenu (target); }),
                 y);
    }
}

void StudioRackComponent::addUnit (RackUnit* unit, int& y)
{
    // Position and height are kept in the unit's properties, and resized reads them back, so no
    // separate layout table is needed.
    unit->getProperties().set ("y", y);
    unit->getProperties().set ("h", RackUnit::unitHeight);
    unit->setVisible (true);
    content.addAndMakeVisible (unit);
    units.add (unit);
    // Moves y past the unit and the 2 px gap, the step each section builder relies on.
    y += RackUnit::unitHeight + unitGap;
}

void StudioRackComponent::addSectionHeader (const juce::String& text, int y)
{
    auto* header = new juce::Label ({}, text);
    header->setFont (juce::Font (12.0f, juce::Font::bold));
    header->setColour (juce::Label::textColourId, juce::Colour (0xffffa500));
    header->setJustificationType (juce::Justification::centred);
    header->getProperties().set ("y", y);
    content.addAndMakeVisible (header);
    headers.add (header);
}

void StudioRackComponent::resized()
{
    viewport.setBounds (getLocalBounds());
    const int width = viewport.getMaximumVisibleWidth();
    // Content keeps its x and y, which the viewport uses for scrolling, and the height set by
    // rebuild; only the width follows the viewport.
    content.setBounds (content.getX(), content.getY(), width, content.getHeight());

    for (auto* unit : units)
        unit->setBounds (0, (int) unit->getProperties()["y"], width, (int) unit->getProperties()["h"]);
    for (auto* header : headers)
        header->setBounds (0, (int) header->getProperties()["y"], width, headerHeight);
}
