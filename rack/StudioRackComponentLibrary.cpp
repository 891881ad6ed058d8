// The rack's library menu and what its choices load: built-in devices at once, plug-ins through
// the processor's asynchronous creation, followed up by waiting for that very request.

#include "rack/StudioRackComponent.h"

#include "engine/ProcessingHold.h"
#include "rack/PluginLibraryMenu.h"
#include "rack/PluginManagerResult.h"
#include "rack/RackIds.h"
#include "rack/SlotEditorWindows.h"

#include <atomic>

namespace
{
// Counts plug-in requests still being followed, over every rack. Each request adds one before its
// first poll and takes away exactly one when its polling ends: rack gone, time-out passed, or
// plug-in arrived.
std::atomic<int> waitingLoads{0};
// The polling step: with the default 30000 ms time-out, a request that never answers is checked
// about 300 times.
constexpr int waitStepMs = 100;
} // namespace

juce::PopupMenu StudioRackComponent::buildPluginLibraryMenu (int target) const
{
    juce::PopupMenu menu;
    menu.addSectionHeader (RackIds::libraryHeader);
    menu.addItem (RackIds::rackScanId, RackIds::scanManage);
    menu.addSeparator();

    if (target == RackIds::instrumentTarget)
    {
        menu.addSectionHeader (RackIds::builtInInstrumentsHeader);
        for (const auto& item : RackIds::instrumentItems)
            menu.addItem (item.id, item.text);
    }
    else
    {
        menu.addSectionHeader (RackIds::builtInEffectsHeader);
        for (const auto& item : RackIds::effectItems)
            if (target == RackIds::inputInsertTarget || item.id <= 11) // aux returns: reverb and echo only
                menu.addItem (item.id, item.text);
    }
    menu.addSeparator();

    // Known plug-ins follow, their item IDs counting up from firstPluginId in getTypes order,
    // which handlePluginLibraryChoice relies on to map a choice back; the flag is set only for the
    // instrument target.
    PluginLibraryMenu::addMakerMenus (menu, processor->knownPluginList.getTypes(),
                                      target == RackIds::instrumentTarget, RackIds::firstPluginId, "Unknown");
    return menu;
}

void StudioRackComponent::showPluginLibraryMenu (int target)
{
    // The menu is asynchronous, and the safe pointer makes a choice that arrives after the rack is
    // deleted do nothing.
    juce::Component::SafePointer<StudioRackComponent> rack (this);
    buildPluginLibraryMenu (target).showMenuAsync (juce::PopupMenu::Options(),
                                                   [rack, target] (int result)
                                                   {
                                                       if (auto* self = rack.getComponent())
                                                           self->handlePluginLibraryChoice (target, result);
                                                   });
}

void StudioRackComponent::handlePluginLibraryChoice (int target, int result)
{
    auto& p = *processor;

    if (result == RackIds::rackScanId)
    {
        PluginManagerResult::openManager (p);
        return;
    }

    // Built-in instrument types count from 1: the first instrument ID gives type 1.
    if (result >= RackIds::firstInstrumentId && result <= RackIds::lastInstrumentId)
    {
        // A ninth slot is refused: then there is nothing to route.
        if (! p.addBuiltInInstrument (result - RackIds::firstInstrumentId + 1))
        {
            rebuild();
            return;
        }

        // Rebuilt before the dialog so the new unit is already shown; the code takes the new slot
        // as the last one in the list.
        rebuild();
        const auto slot = p.instruments.back();
        juce::Component::SafePointer<StudioRackComponent> rack (this);
        showRouteInstrumentDialog ((int) p.instruments.size() - 1,
                                   [rack, slot]
                                   {
                                       if (auto* self = rack.getComponent())
                                           self->openInstrumentWindow (slot);
                                   });
        return;
    }

    if (result >= RackIds::firstEffectId && result <= RackIds::lastEffectId)
    {
        const int type = result - RackIds::firstEffectId + 1;

        if (target == RackIds::inputInsertTarget)
        {
            // -1 is passed as the track. Whether the add took is read back from the list: the
            // window opens only if the last insert exists and is a built-in.
            p.addBuiltInEffect (type, -1, TavrelDelayAudioProcessor::InputInserts);
            if (! p.inputInserts.empty() && p.inputInserts.back()->builtInType != 0)
                openInsertEffectWindow (p.inputInserts.back());
            rebuild();
        }
        else if (target == RackIds::aux1Target || target == RackIds::aux2Target)
        {
            const int aux = target == RackIds::aux1Target ? 0 : 1;
            // The plug-in on the return loses its window before the built-in effect takes the
            // return.
            closePluginEditorWindow ((aux == 0 ? p.aux1Plugin : p.aux2Plugin).get());
            p.setAuxBuiltIn (aux, type);
            openBuiltInEffectEditor (aux + 1, type);
            rebuild();
        }
        else
        {
            // Any other target only refreshes the rack.
            rebuild();
        }
        return;
    }

    if (result >= RackIds::firstPluginId)
    {
        const auto types = p.knownPluginList.getTypes();
        // A choice is matched to getTypes by position; if the list has shrunk since the menu was
        // built, k can lie past its end, and the choice is dropped.
        const int k = result - RackIds::firstPluginId;
        if (k >= types.size())
            return;

        if (target == RackIds::instrumentTarget)
            addInstrumentPluginFromLibrary (types.getReference (k));
        else
            loadPluginFromLibrary (target, types.getReference (k));
    }
}

void StudioRackComponent::addInstrumentPluginFromLibrary (const juce::PluginDescription& type)
{
    // Shared by the processor's completion, which fills it, and by the polling, which reads it;
    // either one may outlive the other.
    auto pending = std::make_shared<PendingLoad>();
    // The start of the time-out; the unsigned difference in waitForPluginLoad still gives the
    // elapsed time when the counter wraps.
    pending->startedMs = juce::Time::getMillisecondCounter();

    processor->addInstrumentPlugin (type,
                                    [pending] (std::shared_ptr<InstrumentPlugin> slot)
                                    {
                                        pending->instrument = std::move (slot);
                                        pending->done = true;
                                    });

    juce::Component::SafePointer<StudioRackComponent> rack (this);
    // The route dialog is reached through the safe pointer, so a rack deleted meanwhile shows no
    // dialog.
    auto showRoute = [rack] (int index, std::function<void()> onDone)
    {
        if (auto* self = rack.getComponent())
            self->showRouteInstrumentDialog (index, std::move (onDone));
    };

    ++waitingLoads;
    juce::Timer::callAfterDelay (waitStepMs, [rack, pending, showRoute]
                                 { waitForPluginLoad (rack, RackIds::instrumentTarget, pending, showRoute); });
}

void StudioRackComponent::loadPluginFromLibrary (int target, const juce::PluginDescription& type)
{
    auto& p = *processor;
    auto pending = std::make_shared<PendingLoad>();
    pending->startedMs = juce::Time::getMillisecondCounter();

    if (target == RackIds::inputInsertTarget)
    {
        p.addInputInsertPlugin (type,
                                [pending] (std::shared_ptr<InsertPlugin> slot)
                                {
                                    pending->insert = std::move (slot);
                                    pending->done = true;
                                });
    }
    else
    {
        // Any target other than the input inserts is treated as an aux; anything but aux 1 means
        // aux 2.
        const int aux = target == RackIds::aux1Target ? 0 : 1;
        auto& plugin = aux == 0 ? p.aux1Plugin : p.aux2Plugin;

        // The old plug-in's window closes now; should it be opened again while the new one
        // loads, it closes when the new one takes its place.
        closePluginEditorWindow (plugin.get());
        (aux == 0 ? p.aux1BuiltIn : p.aux2BuiltIn) = 0;
        p.unsavedChanges = true; // the return no longer holds its built-in effect

        p.loadAuxPlugin (aux, type,
                         [pending] (juce::AudioPluginInstance* instance)
                         {
                             pending->auxPlugin = instance;
                             pending->done = true;
                         });
    }

    ++waitingLoads;
    juce::Component::SafePointer<StudioRackComponent> rack (this);
    juce::Timer::callAfterDelay (waitStepMs, [rack, target, pending]
                                 { waitForPluginLoad (rack, target, pending, {}); });
}

int StudioRackComponent::getNumWaitingLoads()
{
    return waitingLoads.load();
}

void StudioRackComponent::waitForPluginLoad (juce::Component::SafePointer<StudioRackComponent> rack, int target,
                                             std::shared_ptr<PendingLoad> pending, ShowRouteDialog showRouteDialog)
{
    // Each call is one poll: it either ends the request with a single decrement or schedules
    // itself again without one.
    auto* self = rack.getComponent();

    // The rack was deleted while waiting, so the request is dropped even if its plug-in arrives
    // later.
    if (self == nullptr)
    {
        --waitingLoads;
        return;
    }

    if (! pending->done)
    {
        // A creation that never answers is given up, so the rack does not poll for ever.
        if (juce::Time::getMillisecondCounter() - pending->startedMs >= (juce::uint32) self->pluginLoadTimeoutMs)
        {
            --waitingLoads;
            return;
        }

        // The same pending state and dialog handler are handed on, so the next poll reads the same
        // request.
        juce::Timer::callAfterDelay (waitStepMs, [rack, target, pending, showRouteDialog]
                                     { waitForPluginLoad (rack, target, pending, showRouteDialog); });
        return;
    }

    --waitingLoads;
    // Rebuilt first so the new unit exists before any editor or dialog opens.
    self->rebuild();

    auto& p = *self->processor;

    if (target == RackIds::inputInsertTarget)
    {
        if (pending->insert != nullptr)
            self->openPluginEditor (pending->insert->instance.get());
    }
    else if (target == RackIds::aux1Target || target == RackIds::aux2Target)
    {
        // The editor opens only if the return still holds this request's instance; a later request
        // or a removal in the meantime leaves it closed.
        auto& plugin = target == RackIds::aux1Target ? p.aux1Plugin : p.aux2Plugin;

        // The old plug-in's window was closed when the new one took its place
        // (TavrelDelayAudioProcessor::onPluginReplaced).
        if (pending->auxPlugin != nullptr && plugin.get() == pending->auxPlugin)
            self->openPluginEditor (plugin.get());
    }
    else if (target == RackIds::instrumentTarget && pending->instrument != nullptr && showRouteDialog != nullptr)
    {
        const auto& slots = p.instruments;
        // The slot is found by pointer, not by the position it was added at, because instruments
        // removed while it loaded shift the indices; if it is gone, no route dialog is shown.
        const auto found = std::find (slots.begin(), slots.end(), pending->instrument);
        if (found == slots.end())
            return;

        const auto slot = pending->instrument;
        showRouteDialog ((int) (found - slots.begin()),
                         [rack, slot]
                         {
                             // Rack and slot are checked again after routing, as either can go
                             // away while the dialog is open; only a slot still listed with a
                             // plug-in instance gets its editor.
                             auto* current = rack.getComponent();
                             if (current == nullptr)
                                 return;
                             const auto& list = current->processor->instruments;
                             if (std::find (list.begin(), list.end(), slot) != list.end() && slot->instance != nullptr)
                                 current->openPluginEditor (slot->instance.get());
                         });
    }
}

void StudioRackComponent::applyPluginManagerResult (const juce::StringArray& filesToScan,
                                                    const juce::StringArray& filesToForget)
{
    // Scanning and forgetting are done by PluginManagerResult; the rack only passes its processor
    // along.
    PluginManagerResult::apply (*processor, filesToScan, filesToForget);
}
