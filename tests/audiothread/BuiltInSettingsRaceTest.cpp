// The built-in effects' and instruments' settings change on the message thread (their editors,
// presets and the MIDI map) while the audio thread reads them every block. ThreadSanitizer
// (scripts/tsan.sh) reports a race here when any of them is a plain value; in any build the slot
// ends as the same moves leave a slot that no block reads.

#include "tests/audiothread/AudioThreadSupport.h"
#include "tests/rackui/RackUiTestSupport.h"

#include "effects/BuiltInEffects.h"
#include "instruments/BuiltInInstruments.h"
#include "rack/BuiltInEffectEditor.h"
#include "storage/InsertXml.h"
#include "storage/InstrumentXml.h"
#include "ui/instruments/BuiltInKeyboardEditor.h"
#include "ui/instruments/BuiltInRhythmEditor.h"
#include "ui/instruments/BuiltInRhythmEditorIds.h"
#include "ui/instruments/BuiltInTannerinEditor.h"
#include "ui/instruments/InstrumentEditorBase.h"
#include "ui/instruments/InstrumentEditorFactory.h"
#include "ui/instruments/InstrumentEditorIds.h"
#include "ui/instruments/TannerinIds.h"

#include <atomic>
#include <thread>

namespace
{
/** Blocks on a thread of their own, as the device runs them, until stop(); the first block
    holds a note down, so that the instruments' voices play. */
class DeviceBlocks
{
public:
    explicit DeviceBlocks (BlockRig& rig)
        : thread (
              [this, &rig]
              {
                  juce::AudioBuffer<float> buffer (24, rig.blockSize);
                  juce::MidiBuffer deviceMidi;
                  deviceMidi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);

                  while (! done)
                  {
                      buffer.clear();
                      {
                          const juce::ScopedLock callback (rig.p.getCallbackLock());
                          rig.p.processBlock (buffer, deviceMidi);
                      }
                      deviceMidi.clear();
                      ++count;
                  }
              })
    {
    }

    ~DeviceBlocks() { stop(); }

    void stop()
    {
        done = true;
        if (thread.joinable())
            thread.join();
    }

    std::atomic<int> count{0}; // blocks run

private:
    std::atomic<bool> done{false};
    std::thread thread;
};

constexpr int fewestMoves = 40; // made while blocks run, and more until 20 blocks have run

double pointInRange (double minimum, double maximum, int move)
{
    return minimum + (maximum - minimum) * (double)(move % 7) / 6.0;
}

/** A button clicked into the state given, as the user's click would leave it. */
void clickInto (juce::Button& button, bool on)
{
    button.setToggleState (on, juce::dontSendNotification);
    if (button.onClick)
        button.onClick();
}

/** Every knob and choice box in the component moved as the user moves them, with notification. */
void turnEveryControl (juce::Component& component, int move)
{
    for (auto* child : component.getChildren())
    {
        if (auto* knob = dynamic_cast<juce::Slider*> (child))
            knob->setValue (pointInRange (knob->getMinimum(), knob->getMaximum(), move), juce::sendNotificationSync);
        else if (auto* box = dynamic_cast<juce::ComboBox*> (child))
            box->setSelectedItemIndex (move % juce::jmax (1, box->getNumItems()), juce::sendNotificationSync);
        else
            turnEveryControl (*child, move);
    }
}

void moveEffectEditor (BuiltInEffectEditor::ContentLayer& editor, int move)
{
    turnEveryControl (editor, move);
    clickInto (editor.echoSyncButton, move % 2 == 1);
    clickInto (editor.mfxSyncButton, move % 2 == 1);
    clickInto (editor.typeButtons[(size_t)(move % (int)editor.typeButtons.size())], true);

    if (auto* eq = editor.eqDisplay.get())
    {
        const auto width = (float)eq->getWidth(), height = (float)eq->getHeight();
        juce::MouseWheelDetails wheel{};
        wheel.deltaY = move % 2 == 0 ? 0.05f : -0.03f;

        // Each band dragged within a column of its own, so that the handles never meet.
        for (int band = 0; band < InteractiveEQDisplay::numBands; ++band)
        {
            eq->mouseDown (RackUiTest::mouseEventAt (*eq, eq->handlePosition (band)));
            const juce::Point<float> to (width * ((float)band + 0.3f + 0.1f * (float)(move % 4)) / 5.0f,
                                         height * (float)pointInRange (0.1, 0.9, move));
            eq->mouseDrag (RackUiTest::mouseEventAt (*eq, to, {}, true));
            eq->mouseUp (RackUiTest::mouseEventAt (*eq, to));
            eq->mouseWheelMove (RackUiTest::mouseEventAt (*eq, eq->handlePosition (band)), wheel);
        }
    }
}

template <typename Editor> void reapplyPreset (juce::Component& editor)
{
    if (auto* withPresets = dynamic_cast<Editor*> (&editor))
        withPresets->applyPresetXml (*withPresets->createPresetXml());
}

/** The instrument's editor moved as the user would, its preset applied again and one setting
    set through the MIDI map's entry, for the instrument in slot 0. */
void moveInstrumentEditor (TavrelDelayAudioProcessor& p, juce::Component& editor, const char* midiSetting, int move)
{
    // The drum machine keeps its own tempo: following the project's, the blocks would set it.
    if (auto* rhythm = dynamic_cast<BuiltInRhythmEditor*> (&editor))
    {
        clickInto (rhythm->syncButton, false);
        clickInto (rhythm->playButton, true);
        clickInto (*rhythm->patternButtons[move % rhythm->patternButtons.size()], true);
        clickInto (*rhythm->stepButtons[(7 * move) % rhythm->stepButtons.size()], move % 3 != 0);

        // The editor's timer lights the step the running pattern is on, as the blocks move it.
        Waits::runMessages (40);
    }

    turnEveryControl (editor, move);
    reapplyPreset<InstrumentEditorBase> (editor);
    reapplyPreset<BuiltInKeyboardEditor> (editor);
    reapplyPreset<BuiltInTannerinEditor> (editor);

    if (auto* keyboard = dynamic_cast<BuiltInKeyboardEditor*> (&editor))
        clickInto (keyboard->modelButtons[(size_t)(move % BuiltInKeyboardEditor::numModels)], true);

    if (auto* slide = dynamic_cast<BuiltInTannerinEditor*> (&editor))
        clickInto (slide->latchButton, move % 2 == 1);

    p.setInstrumentParameterFromMidi (0, midiSetting, (float)pointInRange (0.0, 1.0, move + 3));
}

std::unique_ptr<juce::XmlElement> storedForm (const TavrelDelayAudioProcessor::InsertPlugin& slot)
{
    return InsertXml::createBuiltIn (slot, "Slot");
}

std::unique_ptr<juce::XmlElement> storedForm (const TavrelDelayAudioProcessor::InstrumentPlugin& slot)
{
    return InstrumentXml::createBuiltIn (slot);
}
} // namespace

TEST_F (AudioThreadTest, BuiltInEffectSettingsEditedWhileBlocksRunEndAsTheEditsLeftThem)
{
    quietTape();
    prepare();

    for (int type = BuiltInEffects::firstType; type <= BuiltInEffects::lastType; ++type)
    {
        SCOPED_TRACE (BuiltInEffects::getDeviceName (type));

        p.addBuiltInEffect (type, -1, TavrelDelayAudioProcessor::MasterInserts);
        const auto slot = p.masterInserts.back();
        BuiltInEffectEditor::ContentLayer editor (p, type, slot.get());
        editor.setSize (BuiltInEffectEditor::designWidth, BuiltInEffectEditor::designHeight);

        DeviceBlocks blocks (*this);
        int moves = 0;
        for (; moves < fewestMoves || blocks.count < 20; ++moves)
            moveEffectEditor (editor, moves);
        blocks.stop();

        auto reference = makeInsertPlugin();
        reference->builtInType = type;
        reference->createEngine (rate);
        BuiltInEffectEditor::ContentLayer referenceEditor (p, type, reference.get());
        referenceEditor.setSize (BuiltInEffectEditor::designWidth, BuiltInEffectEditor::designHeight);
        for (int move = 0; move < moves; ++move)
            moveEffectEditor (referenceEditor, move);

        EXPECT_TRUE (storedForm (*slot)->isEquivalentTo (storedForm (*reference).get(), false))
            << storedForm (*slot)->toString() << "\n"
            << storedForm (*reference)->toString();

        p.masterInserts.clear();
    }
}

TEST_F (AudioThreadTest, BuiltInInstrumentSettingsEditedWhileBlocksRunEndAsTheEditsLeftThem)
{
    using namespace BuiltInInstruments;

    quietTape();
    prepare();

    struct Case
    {
        int type;
        const char* midiSetting;
    };

    // One setting of each instrument is also set through the MIDI map, by its learn ID.
    for (const auto& c : {Case{MonoSynth, InstrumentEditorIds::cutoff}, Case{RhythmMachine, RhythmEditorIds::swing},
                          Case{PolySynth, InstrumentEditorIds::oscToFilter}, Case{Tannerin, TannerinIds::lfoAmt},
                          Case{StageKeyboard, BuiltInKeyboardEditor::knobRows[1].componentId}})
    {
        SCOPED_TRACE (getDeviceName (c.type));

        const auto makeSlot = [this, &c]
        {
            auto slot = makeInstrumentPlugin();
            slot->builtInType = c.type;
            slot->createEngine (rate);
            return slot;
        };

        const auto slot = makeSlot();
        p.instruments = {slot};
        const auto editor = InstrumentEditorFactory::createEditor (p, *slot, {});

        DeviceBlocks blocks (*this);
        int moves = 0;
        for (; moves < fewestMoves || blocks.count < 20; ++moves)
            moveInstrumentEditor (p, *editor, c.midiSetting, moves);
        blocks.stop();

        const auto reference = makeSlot();
        p.instruments = {reference};
        const auto referenceEditor = InstrumentEditorFactory::createEditor (p, *reference, {});
        for (int move = 0; move < moves; ++move)
            moveInstrumentEditor (p, *referenceEditor, c.midiSetting, move);

        EXPECT_TRUE (storedForm (*slot)->isEquivalentTo (storedForm (*reference).get(), false))
            << storedForm (*slot)->toString() << "\n"
            << storedForm (*reference)->toString();

        p.instruments.clear();
    }
}
