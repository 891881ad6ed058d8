/*
 * Builds and runs the import card for one dropped audio file. The constructor opens the file once
 * to learn its channel count, which decides whether the mode box appears, how tall the panel is
 * and, through isPairMode, whether fillTrackList offers single tracks or neighbouring pairs keyed
 * by the first track's number. PRINT TO TAPE hands the selected track (item id minus one), the
 * insert time, the split flag and the drive turned into a factor by driveFactor to the processor's
 * importAudioToTrack, then reports a failure or a shortfall and closes through onClose. Colours
 * come from the modern look when one is set, otherwise from fixed values.
 */
#include "ui/panels/ImportPanel.h"

#include "engine/TavrelDelayAudioProcessor.h"
#include "storage/GuardedAudioReader.h"
#include "ui/deck/DeckControls.h"
#include "ui/deck/FlowDialog.h"
#include "ui/looks/ModernLookAndFeel.h"
#include "ui/panels/ExportPanel.h"

#include <cmath>

ImportPanel::ImportPanel (TavrelDelayAudioProcessor& processorToUse, const juce::String& path,
                          std::function<void()> closeCallback)
    : processor (processorToUse), filePath (path), onClose (std::move (closeCallback))
{
    // Without a modern look these fall back to fixed colours, and the later branches style the
    // controls for the dark card instead.
    const auto* modern = ModernLookAndFeel::getDefault();
    const auto labelColour =
        modern != nullptr ? juce::Colour (modern->cDark).withAlpha (0.8f) : juce::Colour (0xff808080);
    const auto fileColour = modern != nullptr ? juce::Colour (modern->cDark) : juce::Colours::white;

    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();

        // A file that does not open leaves numChannels at its default of 1, so no mode choice and
        // the shorter panel; a reader reporting zero channels is also raised to 1.
        if (const auto reader = GuardedAudioReader::open (formats, juce::File (filePath)))
            numChannels = juce::jmax (1, (int)reader->numChannels);
    }

    // An absolute path shows only its file name; any other path is shown as given.
    const auto file = juce::File::isAbsolutePath (filePath) ? juce::File (filePath).getFileName() : filePath;

    const std::pair<juce::Label*, juce::String> labels[] = {{&fileLabel, "FILE: " + file},
                                                            {&targetLabel, "TARGET TRACK"},
                                                            {&insertLabel, "INSERT TIME"},
                                                            {&modeLabel, "IMPORT MODE"},
                                                            {&driveLabel, "INPUT DRIVE (SATURATION)"}};

    for (const auto& [label, text] : labels)
    {
        label->setText (text, juce::dontSendNotification);
        label->setFont (juce::Font (12.0f, juce::Font::plain));
        label->setColour (juce::Label::textColourId, labelColour);
    }

    fileLabel.setColour (juce::Label::textColourId, fileColour);
    addAndMakeVisible (fileLabel);
    addAndMakeVisible (targetLabel);
    addAndMakeVisible (targetBox);

    // Only a file of two or more channels gets the mode choice; changing it rebuilds the target
    // list, because split mode relabels the entries as pairs and drops the last track.
    if (numChannels > 1)
    {
        addAndMakeVisible (modeLabel);
        modeBox.addItem ("Mono Mixdown (Sum)", modeMono);
        modeBox.addItem ("Split Stereo (L+R)", modeSplit);
        modeBox.setSelectedId (modeMono, juce::dontSendNotification);
        modeBox.onChange = [this] { fillTrackList(); };
        addAndMakeVisible (modeBox);
    }

    // Runs after modeBox has its items and selection, since isPairMode reads that selection to
    // choose between single tracks and pairs.
    fillTrackList();

    addAndMakeVisible (insertLabel);
    // Anywhere on the whole tape, read and typed as the counter shows it; the file starts where
    // the tape stood when it was dropped.
    const auto tapeLength = DeckControls::tapeLengthSeconds (processor);
    insertSlider.setTape (tapeLength, processor.zeroOffset.load());
    // Text that is no time leaves the time as it was, and the hint says what the field takes.
    insertSlider.onTextRefused = [this] { insertHint.show (insertSlider, insertTimeRefusal); };
    // The current tape position is clamped into 0 to tapeLength, so a transport standing past
    // either end still gives a valid start.
    insertSlider.setValue (juce::jlimit (0.0, tapeLength, DeckControls::tapePositionSeconds (processor)),
                           juce::dontSendNotification);
    insertSlider.updateText();
    addAndMakeVisible (insertSlider);

    addAndMakeVisible (driveLabel);
    driveSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    driveSlider.setRange (-60.0, 24.0, 0.1);
    driveSlider.setValue (0.0, juce::dontSendNotification);
    driveSlider.setTextValueSuffix (" dB");

    if (modern == nullptr)
    {
        driveSlider.setColour (juce::Slider::trackColourId, juce::Colour (0xffd35400));

        // The grooves show on the dark card.
        for (auto* slider : {static_cast<juce::Slider*> (&insertSlider), &driveSlider})
            slider->setColour (juce::Slider::backgroundColourId, juce::Colour (0xff4a4a4a));
    }

    addAndMakeVisible (driveSlider);

    const std::pair<juce::TextButton*, const char*> buttons[] = {{&printButton, "PRINT TO TAPE"},
                                                                 {&cancelButton, "CANCEL"}};

    for (auto [button, text] : buttons)
    {
        button->setButtonText (text);

        if (modern == nullptr)
        {
            button->setColour (juce::TextButton::buttonColourId, juce::Colour (0xffd0c0b0));
            button->setColour (juce::TextButton::textColourOffId, juce::Colours::black);
            button->setColour (juce::TextButton::textColourOnId, juce::Colours::black);
            // buttonLook is only set here, without a modern look; the destructor clears the look
            // of both buttons either way.
            button->setLookAndFeel (&buttonLook);
        }

        addAndMakeVisible (*button);
    }

    printButton.onClick = [this] { printToTape(); };
    cancelButton.onClick = [this] { close(); };

    // In the modern look the slider colours set above are replaced by the theme's, and sliderLook
    // draws them.
    if (const auto* theme = ModernLookAndFeel::getDefault())
    {
        for (auto* slider : {static_cast<juce::Slider*> (&insertSlider), &driveSlider})
        {
            slider->setColour (juce::Slider::backgroundColourId, juce::Colour (theme->cDark).withAlpha (0.2f));
            slider->setColour (juce::Slider::trackColourId, juce::Colour (theme->cAccent));
            slider->setColour (juce::Slider::thumbColourId, juce::Colour (theme->cAccent));
            slider->setLookAndFeel (&sliderLook);
        }
    }

    // The multichannel panel is 60 pixels taller to hold the mode label, box and gap that resized
    // adds.
    setSize (350, numChannels > 1 ? 480 : 420);
}

ImportPanel::~ImportPanel()
{
    // buttonLook and sliderLook are members declared after these controls, so they are destroyed
    // first; the controls must drop their pointers to them here.
    for (auto* slider : {static_cast<juce::Slider*> (&insertSlider), &driveSlider})
        slider->setLookAndFeel (nullptr);

    printButton.setLookAndFeel (nullptr);
    cancelButton.setLookAndFeel (nullptr);
}

bool ImportPanel::isPairMode() const
{
    return numChannels > 1 && modeBox.getSelectedId() == modeSplit;
}

void ImportPanel::fillTrackList()
{
    // No selection (the first fill) counts as track 1.
    auto chosen = targetBox.getSelectedId();

    if (chosen == 0)
        chosen = 1;

    targetBox.clear (juce::dontSendNotification);

    const auto n = juce::jmin (processor.numTracks, (int)processor.tracks.size());
    const auto pairs = isPairMode();

    // In pair mode item id c means tracks c and c + 1, so with four tracks the ids are 1, 2 and 3.
    for (int c = 1; c <= n; ++c)
    {
        if (! pairs)
            targetBox.addItem (ExportPanel::trackLabel (processor, c), c);
        else if (c < n)
            targetBox.addItem (
                ExportPanel::trackLabel (processor, c) + " & " + ExportPanel::trackLabel (processor, c + 1), c);
    }

    // A previous choice beyond the current track count is dropped, leaving nothing selected;
    // printToTape then imports nothing.
    if (chosen < 1 || chosen > n)
        return;

    // Switching to pairs with the last track chosen moves to the pair ending on it: with four
    // tracks, 4 becomes 3, meaning tracks 3 and 4.
    if (pairs && chosen == n)
        chosen = n - 1;

    targetBox.setSelectedId (chosen, juce::dontSendNotification);
}

float ImportPanel::driveFactor (double decibels) noexcept
{
    // Decibels to a linear factor: 0 dB gives 1.0, -6 dB about 0.501 and +24 dB about 15.85.
    return decibels <= -100.0 ? 0.0f : (float)std::pow (10.0, decibels / 20.0);
}

void ImportPanel::printToTape()
{
    // Item ids are 1-based track numbers; with no selection the id is 0, the track -1, and the
    // panel only closes.
    const auto track = targetBox.getSelectedId() - 1;

    if (track >= 0)
    {
        const auto split = isPairMode();
        const auto result = processor.importAudioToTrack (juce::File (filePath), track, insertSlider.getValue(), split,
                                                          driveFactor (driveSlider.getValue()), 1.0f, false);

        // A print that worked but lost part of the file is reported under incompleteTitle, naming
        // the file in quotes; an empty shortfall shows no notice.
        if (result.failed())
            FlowDialog::notify ("Import Failed", result.getErrorMessage(), 2);
        else if (const auto shortfall = result.describeShortfall ("\"" + juce::File (filePath).getFileName() + "\"");
                 shortfall.isNotEmpty())
            FlowDialog::notify (incompleteTitle, shortfall, 2);
    }

    close();
}

void ImportPanel::close()
{
    // onClose is copied first, so the callback stays alive even if running it deletes this panel
    // and its members.
    if (auto callback = onClose)
        callback();
}

void ImportPanel::paint (juce::Graphics& g)
{
    const auto titleArea = juce::Rectangle<int> (0, 15, getWidth(), 20);
    g.setFont (juce::Font (18.0f));

    if (const auto* modern = ModernLookAndFeel::getDefault())
    {
        const auto dark = juce::Colour (modern->cDark);
        g.fillAll (juce::Colour (modern->cChassis1));
        g.setColour (dark.withAlpha (0.2f));
        g.drawRect (getLocalBounds(), 2);
        g.setColour (dark);
        g.drawText (title, titleArea, juce::Justification::centred, true);
        return;
    }

    const auto orange = juce::Colour (0xffffa500);
    g.fillAll (juce::Colour (0xff222222));
    g.setColour (orange);
    g.drawRect (getLocalBounds(), 2);
    g.drawText (title, titleArea, juce::Justification::centred, true);
}

void ImportPanel::resized()
{
    // A 35-pixel button strip along the bottom: CANCEL 100 wide, a 20-pixel gap, then PRINT TO
    // TAPE taking the rest.
    auto area = getLocalBounds().reduced (20);
    auto buttons = area.removeFromBottom (35);
    cancelButton.setBounds (buttons.removeFromLeft (100));
    buttons.removeFromLeft (20);
    printButton.setBounds (buttons);

    // The rows are laid out in the whole inset area, from its top; the buttons sit over the
    // bottom of it.
    area = getLocalBounds().reduced (20);
    // Each row and gap takes no more than the height left, so a panel too short for all rows gives
    // the last ones zero height instead of negative bounds.
    const auto row = [&area] (juce::Component& component, int height)
    { component.setBounds (area.removeFromTop (juce::jmin (height, area.getHeight()))); };
    const auto gap = [&area] (int height) { area.removeFromTop (juce::jmin (height, area.getHeight())); };

    gap (25);
    row (fileLabel, 25);
    gap (10);
    row (targetLabel, 20);
    row (targetBox, 25);
    gap (10);

    if (numChannels > 1)
    {
        row (modeLabel, 20);
        row (modeBox, 25);
        gap (10);
    }

    row (insertLabel, 20);
    row (insertSlider, 25);
    gap (10);
    row (driveLabel, 20);
    row (driveSlider, 25);
}
