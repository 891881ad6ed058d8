/*
 * An on-screen piano strip with a toolbar for one instrument slot; it sends notes into the
 * processor's shared keyboardState on channel 1. Typed keys that keyToNoteOffset maps become notes
 * at the strip's octave and velocity. heldNotes tracks them, so key repeats are ignored and
 * lifting a key, losing focus or destroying the strip releases them. Octave and velocity are
 * copied into the processor on every display update, and any click or typed note makes this
 * strip's slot the keyboard target. The lock toggle makes the top-level window modal and always on
 * top, and a 100 ms timer pulls the focus back while it is locked.
 */
#include "ui/instruments/EmbeddedInstrumentKeyboard.h"

#include "ui/instruments/InstrumentUiState.h"
#include "ui/looks/LookFonts.h"
#include "ui/looks/ModernLookAndFeel.h"

namespace
{
constexpr int noteChannel = 1;

// References to the shared padlock texts used by the lock button.
const juce::String& unlockedText = MusicalTypingPadlock::unlockedText();
const juce::String& lockedText = MusicalTypingPadlock::lockedText();
} // namespace

EmbeddedInstrumentKeyboard::EmbeddedInstrumentKeyboard (TavrelDelayAudioProcessor& owner,
                                                        TavrelDelayAudioProcessor::InstrumentPlugin* instrumentSlot)
    : processor (owner),
      slot (instrumentSlot),
      keyboardComponent (owner.keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard)
{
    const auto setUpButton = [this] (juce::TextButton& button, const juce::String& text, const char* id,
                                     std::function<void()> onClick)
    {
        button.setButtonText (text);
        button.setComponentID (id);
        button.setLookAndFeel (&buttonLook);
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff222222));
        button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff444444));
        button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        button.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        button.onClick = std::move (onClick);
        addAndMakeVisible (button);
    };

    setUpButton (keySizeButton, "Key Size: S", keySizeButtonId, [this] { cycleKeySize(); });
    // Clicking flips the toggle before onClick runs, so setFocusLock receives the new state.
    setUpButton (lockButton, unlockedText, lockButtonId, [this] { setFocusLock (lockButton.getToggleState()); });
    lockButton.setClickingTogglesState (true);
    lockButton.setTooltip ("Lock Keyboard Focus");
    setUpButton (octaveDownButton, "-", octaveDownButtonId, [this] { stepOctave (-1); });
    setUpButton (octaveUpButton, "+", octaveUpButtonId, [this] { stepOctave (1); });
    setUpButton (velocityDownButton, "-", velocityDownButtonId, [this] { stepVelocity (-1); });
    setUpButton (velocityUpButton, "+", velocityUpButtonId, [this] { stepVelocity (1); });

    const auto setUpLabel = [this] (juce::Label& label, const juce::String& text, const char* id)
    {
        label.setText (text, juce::dontSendNotification);
        label.setComponentID (id);
        label.setColour (juce::Label::textColourId, juce::Colour (0xff808080));
        label.setFont (LookFonts::font ("sans-serif", 12.0f, juce::Font::bold));
        label.setJustificationType (juce::Justification::centred);
        addAndMakeVisible (label);
    };

    setUpLabel (octaveCaption, "OCTAVE:", "OCTAVE_CAPTION");
    setUpLabel (octaveValueLabel, "4", octaveValueId);
    setUpLabel (velocityCaption, "VELOCITY:", "VELOCITY_CAPTION");
    // Placeholder texts; updateDisplay below replaces them with the real octave and velocity.
    setUpLabel (velocityValueLabel, "102", velocityValueId);

    keyboardComponent.setComponentID (keysId);
    // The whole MIDI note range, 0 to 127, can be played.
    keyboardComponent.setAvailableRange (0, 127);
    // The key width comes from InstrumentUiState, which cycleKeySize also writes, so new strips
    // open at the last chosen size.
    keyboardComponent.setKeyWidth ((float)InstrumentUiState::keyWidth);
    keySizeButton.setButtonText (MusicalTypingKeys::keySizeText (keyboardComponent.getKeyWidth()));
    keyboardComponent.setBlackNoteLengthProportion (0.6f);
    // A click on a key gives the focus to the strip, so typing goes on at the strip's octave
    // and to its slot rather than through the piano's own key map. Nor may the piano's scroll
    // buttons take it: as its first children wanting the focus, they would get the click's.
    keyboardComponent.setWantsKeyboardFocus (false);
    for (auto* child : keyboardComponent.getChildren())
        child->setWantsKeyboardFocus (false);
    addAndMakeVisible (keyboardComponent);

    // A click on a piano key must also choose this strip's slot as the target.
    addMouseListener (this, true);
    updateDisplay();
    setWantsKeyboardFocus (true);
    // Drives the focus lock's check in timerCallback.
    startTimer (100);
}

EmbeddedInstrumentKeyboard::~EmbeddedInstrumentKeyboard()
{
    // A locked strip leaves no window modal behind it.
    if (auto* window = lockedWindow.getComponent(); window != nullptr && window->isCurrentlyModal (false))
        window->exitModalState (0);
    stopTimer();
    removeMouseListener (this);
    // A strip hidden or closed while a note key is down would leave that note sounding: its
    // focusLost no longer runs once destruction has begun.
    MusicalTypingKeys::releaseAll (heldNotes, processor.keyboardState);
    // The same for a piano key the mouse still holds: the piano never takes the focus, so only
    // this ends its note (the framework's piano does not when it is destroyed).
    keyboardComponent.focusLost (juce::Component::focusChangedDirectly);

    // The buttons stop using buttonLook before it is destroyed along with the strip.
    for (auto* button : {&keySizeButton, &lockButton, &octaveDownButton, &octaveUpButton, &velocityDownButton,
                         &velocityUpButton})
        button->setLookAndFeel (nullptr);
}

std::unique_ptr<EmbeddedInstrumentKeyboard> makeEmbeddedInstrumentKeyboard (TavrelDelayAudioProcessor& processor,
                                                                            TavrelDelayAudioProcessor::InstrumentPlugin* slot)
{
    return std::make_unique<EmbeddedInstrumentKeyboard> (processor, slot);
}

void EmbeddedInstrumentKeyboard::makeSlotTheTarget()
{
    // A linear search for this strip's slot pointer. With a null slot, or a slot no longer in the
    // list, the target stays as it was.
    const auto& slots = processor.instruments;
    for (size_t i = 0; i < slots.size(); ++i)
    {
        if (slots[i].get() == slot && slot != nullptr)
        {
            processor.keyboardTargetSlot.store ((int)i);
            return;
        }
    }
}

void EmbeddedInstrumentKeyboard::stepOctave (int direction)
{
    // Clamped, so stepping past either end leaves the octave unchanged.
    octave = juce::jlimit (MusicalTypingKeys::lowestOctave, MusicalTypingKeys::highestOctave, octave + direction);
    updateDisplay();
}

void EmbeddedInstrumentKeyboard::stepVelocity (int direction)
{
    velocity = MusicalTypingKeys::stepVelocity (velocity, direction);
    updateDisplay();
}

void EmbeddedInstrumentKeyboard::updateDisplay()
{
    octaveValueLabel.setText (juce::String (octave), juce::dontSendNotification);
    velocityValueLabel.setText (juce::String (MusicalTypingKeys::velocityDisplayValue (velocity)),
                                juce::dontSendNotification);
    // The processor's octave and velocity are kept in step with what the strip shows.
    processor.keyboardOctave.store (octave);
    processor.keyboardVelocity.store (velocity);

    // Scrolls the piano so the current octave is in view at the current key width.
    keyboardComponent.setLowestVisibleKey (MusicalTypingKeys::lowestVisibleKey (octave, keyboardComponent.getKeyWidth()));
}

void EmbeddedInstrumentKeyboard::cycleKeySize()
{
    const float width = keyboardComponent.getKeyWidth();
    const int next = MusicalTypingKeys::nextKeyWidth (width);
    keyboardComponent.setKeyWidth ((float)next);
    keySizeButton.setButtonText (MusicalTypingKeys::keySizeText ((float)next));
    InstrumentUiState::keyWidth = next;
    updateDisplay();
}

void EmbeddedInstrumentKeyboard::setFocusLock (bool locked)
{
    lockButton.setButtonText (locked ? lockedText : unlockedText);
    auto* window = getTopLevelComponent();

    if (locked)
    {
        if (window != nullptr)
        {
            // The previous always-on-top setting is saved so unlocking can restore it.
            wasAlwaysOnTop = window->isAlwaysOnTop();
            window->setAlwaysOnTop (true);
            // The window becomes modal and takes the focus, with no callback, and is not deleted
            // when dismissed.
            window->enterModalState (true, nullptr, false);
            lockedWindow = window;
        }
        if (isShowing())
            grabKeyboardFocus();
        return;
    }

    // If the locked window is already gone, the safe pointer is null and only the record is
    // cleared.
    if (auto* previous = lockedWindow.getComponent())
    {
        if (previous->isCurrentlyModal (false))
            previous->exitModalState (0);
        previous->setAlwaysOnTop (wasAlwaysOnTop);
    }
    lockedWindow = nullptr;
}

bool EmbeddedInstrumentKeyboard::keyPressed (const juce::KeyPress& key)
{
    // Ctrl and Alt keys are the window's shortcuts (Ctrl+S saves, Ctrl+Z undoes), never notes.
    const auto mods = key.getModifiers();
    // Command shortcuts are excluded as well.
    if (mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;

    const int code = key.getKeyCode();
    // Lowercased, so Z, X, C and V also work with Shift.
    switch (juce::CharacterFunctions::toLowerCase ((juce::juce_wchar)code))
    {
        case 'z': stepOctave (-1); return true;
        case 'x': stepOctave (1); return true;
        case 'c': stepVelocity (-1); return true;
        case 'v': stepVelocity (1); return true;
        default: break;
    }

    // Punctuation may come as a text character with another key code.
    int offset = keyToNoteOffset (code);
    if (offset < 0 && key.getTextCharacter() != 0)
        offset = keyToNoteOffset ((int)key.getTextCharacter());
    if (offset < 0)
        return false;

    // Example: octave 4 and offset 0 give 4 * 12 + 12 = 60.
    const int note = octave * 12 + 12 + offset;
    if (heldNotes.contains (note))
        return true; // key repeat: the note already sounds

    heldNotes.add (note);
    // The target is set before the note-on, so the note reaches this strip's slot.
    makeSlotTheTarget();
    processor.keyboardState.noteOn (noteChannel, note, velocity);
    return true;
}

bool EmbeddedInstrumentKeyboard::keyStateChanged (bool)
{
    // Returning false lets other components still see the key change.
    MusicalTypingKeys::releaseLiftedNotes (heldNotes, octave, processor.keyboardState, isKeyPhysicallyDown);
    return false;
}

void EmbeddedInstrumentKeyboard::focusLost (FocusChangeType)
{
    MusicalTypingKeys::releaseAll (heldNotes, processor.keyboardState);
}

void EmbeddedInstrumentKeyboard::mouseDown (const juce::MouseEvent& e)
{
    makeSlotTheTarget();
    // Only a click on the strip itself grabs the focus here; clicks on the piano arrive too,
    // through the mouse listener, and only set the target.
    if (e.eventComponent == this && isShowing())
        grabKeyboardFocus();
}

void EmbeddedInstrumentKeyboard::timerCallback()
{
    // The check runs only while locked and on screen.
    if (! lockButton.getToggleState() || ! isShowing())
        return;

    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // The focus is taken back if it has moved outside the strip and its children.
    if (focused != this && ! isParentOf (focused))
        grabKeyboardFocus();
}

void EmbeddedInstrumentKeyboard::paint (juce::Graphics& g)
{
    if (auto* modern = ModernLookAndFeel::getDefault())
    {
        g.fillAll (juce::Colour (modern->cChassis1));
        g.setColour (juce::Colour (modern->cDark).withAlpha ((juce::uint8)0x33));
        g.drawRect (getLocalBounds(), 1);
        return;
    }

    g.fillAll (juce::Colour (0xff151515));
    g.setColour (juce::Colours::black);
    g.drawRect (getLocalBounds(), 2);
}

void EmbeddedInstrumentKeyboard::resized()
{
    // The toolbar row is never taller than the strip.
    const int rowHeight = juce::jmin (getHeight(), toolbarHeight);
    // A 2 px margin above and below and 10 px at each side.
    auto row = juce::Rectangle<int> (0, 2, getWidth(), juce::jmax (rowHeight - 4, 0)).reduced (10, 0);

    // Controls are packed from the right edge toward the left, with 20 px and 30 px spacers
    // between the groups.
    keySizeButton.setBounds (row.removeFromRight (100));
    lockButton.setBounds (row.removeFromRight (40));
    row.removeFromRight (20);
    velocityUpButton.setBounds (row.removeFromRight (25));
    velocityValueLabel.setBounds (row.removeFromRight (40));
    velocityDownButton.setBounds (row.removeFromRight (25));
    velocityCaption.setBounds (row.removeFromRight (70));
    row.removeFromRight (30);
    octaveUpButton.setBounds (row.removeFromRight (25));
    octaveValueLabel.setBounds (row.removeFromRight (30));
    octaveDownButton.setBounds (row.removeFromRight (25));
    octaveCaption.setBounds (row.removeFromRight (60));

    // The piano fills everything below the toolbar row.
    keyboardComponent.setBounds (0, rowHeight, getWidth(), getHeight() - rowHeight);
}
