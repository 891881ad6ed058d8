/*
 * Builds the export panel: start and end time sliders over the reel, plus buttons for offline
 * export, live mix, bounce and cancel. Export and bounce first store the slider times in a static
 * record, which seeds the next panel. The export path runs chooseExportFile, then an async file
 * chooser, startExport, exportToFile, an optional replace prompt, and runExport. runExport either
 * starts a live bounce on the processor or launches an OfflineExportThread. Each path ends in
 * close, which calls onClose.
 */
#include "ui/panels/ExportPanel.h"

#include "engine/TavrelDelayAudioProcessor.h"
#include "storage/ReelNames.h"
#include "ui/deck/FlowDialog.h"
#include "ui/looks/ChooserNameField.h"
#include "ui/looks/ModernLookAndFeel.h"
#include "ui/panels/OfflineExportThread.h"

namespace
{
// The times of the last export or bounce, kept for the next panel while the program runs.
struct RememberedTimes
{
    // Stays false until the first panel opens, so that panel takes the reel length as its end
    // time.
    bool known = false;
    double start = 0.0, end = 0.0, length = 0.0;
};

// A function-local static, so every panel in the run shares one record until resetRememberedTimes
// clears it.
RememberedTimes& remembered()
{
    static RememberedTimes times;
    return times;
}

const juce::String untitledReel ("Untitled");
} // namespace

ExportPanel::ExportPanel (TavrelDelayAudioProcessor& processorToUse, double reelLength,
                          std::function<void()> closeCallback)
    : processor (processorToUse), onClose (std::move (closeCallback))
{
    // Example: the first panel opens on a 60 s reel, so end and length become 60. A later 90 s
    // reel moves end to 90, and then a 45 s reel clamps it to 45. The start time is not clamped.
    auto& times = remembered();

    if (! times.known)
    {
        times.known = true;
        times.end = times.length = reelLength;
    }

    if (reelLength > times.length)
        times.end = reelLength;

    times.length = reelLength;
    times.end = juce::jmin (times.end, reelLength);

    // Seconds of tape, read and typed as the counter shows them.
    const auto zero = processor.zeroOffset.load();

    for (auto* slider : {&startSlider, &endSlider})
    {
        slider->setTape (reelLength, zero);
        // The time text is not shown on the panel, but it can be typed into and is what
        // accessibility reads.
        slider->setTextBoxStyle (juce::Slider::TextBoxAbove, false, 0, 0);
        slider->setTextBoxIsEditable (true);
        slider->setColour (juce::Slider::trackColourId, juce::Colour (0xff222222));
        slider->setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xff808080));
        slider->setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
        // The groove shows on the dark card; the times are drawn beside the labels.
        slider->setColour (juce::Slider::backgroundColourId, juce::Colour (0xff4a4a4a));
        slider->onValueChange = [this] { repaint(); };
        addAndMakeVisible (*slider);
    }

    // No notification is sent, so onValueChange does not repaint yet. The updateText calls make
    // the text boxes show the restored times.
    startSlider.setValue (times.start, juce::dontSendNotification);
    endSlider.setValue (times.end, juce::dontSendNotification);
    startSlider.updateText();
    endSlider.updateText();

    // Under the modern look the buttons keep that look's colours. Otherwise they get the fixed
    // colours below and buttonLook.
    const bool modern = ModernLookAndFeel::getDefault() != nullptr;

    const std::pair<juce::TextButton*, const char*> buttons[] = {{&cancelButton, "CANCEL"},
                                                                 {&exportButton, "OFFLINE EXPORT"},
                                                                 {&liveButton, "LIVE MIX"},
                                                                 {&bounceButton, "BOUNCE TO TAPE"}};

    for (auto [button, text] : buttons)
    {
        button->setButtonText (text);

        if (! modern)
        {
            button->setColour (juce::TextButton::buttonColourId, juce::Colour (0xffd0c0b0));
            button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffb0a090));
            button->setColour (juce::TextButton::textColourOffId, juce::Colours::black);
            button->setColour (juce::TextButton::textColourOnId, juce::Colours::black);
            button->setLookAndFeel (&buttonLook);
        }

        addAndMakeVisible (*button);
    }

    // Only export and bounce store the times. The live mix does not use the range.
    cancelButton.onClick = [this] { close(); };
    exportButton.onClick = [this]
    {
        rememberTimes();
        chooseExportFile (false);
    };
    bounceButton.onClick = [this]
    {
        rememberTimes();
        showBounceDialog();
    };
    liveButton.onClick = [this] { chooseExportFile (true); };

    const std::pair<juce::Label*, const char*> labels[] = {{&startLabel, "START TIME"}, {&endLabel, "END TIME"}};

    for (auto [label, text] : labels)
    {
        label->setText (text, juce::dontSendNotification);
        label->setFont (juce::Font (12.0f, juce::Font::plain));
        label->setColour (juce::Label::textColourId, juce::Colour (0xffd3d3d3));
        addAndMakeVisible (*label);
    }

    // Under the modern look this replaces the slider colours set in the first loop with the
    // theme's colours.
    if (const auto* theme = ModernLookAndFeel::getDefault())
    {
        for (auto* slider : {&startSlider, &endSlider})
        {
            slider->setColour (juce::Slider::backgroundColourId, juce::Colour (theme->cDark).withAlpha (0.2f));
            slider->setColour (juce::Slider::trackColourId, juce::Colour (theme->cAccent));
            slider->setColour (juce::Slider::thumbColourId, juce::Colour (theme->cAccent));
            slider->setLookAndFeel (&sliderLook);
        }
    }

    setSize (panelWidth, panelHeight);
}

// The sliders and buttons can point at buttonLook and sliderLook, which are members, so the
// pointers are cleared here.
ExportPanel::~ExportPanel()
{
    for (auto* slider : {&startSlider, &endSlider})
        slider->setLookAndFeel (nullptr);

    for (auto* button : {&cancelButton, &exportButton, &liveButton, &bounceButton})
        button->setLookAndFeel (nullptr);
}

//==============================================================================
void ExportPanel::resetRememberedTimes() noexcept
{
    // Clears known as well, so the next panel starts again from its reel's full length.
    remembered() = {};
}

void ExportPanel::rememberTimes()
{
    remembered().start = startSlider.getValue();
    remembered().end = endSlider.getValue();
}

bool ExportPanel::isRangeValid (double start, double end)
{
    // The end must be strictly after the start; equal times are refused.
    if (end > start)
        return true;

    // The renderer would write a sliver of silence and call it a mixdown.
    FlowDialog::notify ("Nothing to Export", "The end time must come after the start time.", 2);
    return false;
}

void ExportPanel::close()
{
    // A copy is called, so the callback still runs to its end even if it destroys the panel and
    // onClose with it.
    if (auto callback = onClose)
        callback();
}

//==============================================================================
void ExportPanel::paint (juce::Graphics& g)
{
    const auto w = (float)getWidth();
    const auto h = (float)getHeight();
    const auto titleArea = juce::Rectangle<int> (0, 15, getWidth(), 25);

    // The modern card reads the theme colours each paint and returns early; the code after that
    // draws the fixed dark vintage card.
    if (const auto* modern = ModernLookAndFeel::getDefault())
    {
        const auto dark = juce::Colour (modern->cDark);
        g.setColour (juce::Colours::black.withAlpha (0.1f));
        g.fillRoundedRectangle (0.0f, 4.0f, w, h, 6.0f);
        g.setColour (juce::Colour (modern->cChassis1));
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 6.0f);
        g.setColour (dark.withAlpha (0.2f));
        g.drawRoundedRectangle (0.0f, 0.0f, w, h, 6.0f, 1.0f);
        g.setColour (dark);
        g.setFont (juce::Font ("sans-serif", 16.0f, juce::Font::bold));
        g.drawText (title, titleArea, juce::Justification::centred, true);
        g.setColour (dark.withAlpha (0.2f));
        g.fillRect (juce::Rectangle<int> (20, 45, getWidth() - 40, 1));
        paintTimes (g, dark);
        return;
    }

    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillRoundedRectangle (4.0f, 4.0f, w, h, 6.0f);
    g.setColour (juce::Colour (0xff2b2b2b));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 6.0f);
    g.setColour (juce::Colours::white.withAlpha (0.1f));
    g.drawRoundedRectangle (0.0f, 0.0f, w, h, 6.0f, 1.0f);
    g.setColour (juce::Colour (0xffe6e6e6));
    g.setFont (juce::Font ("sans-serif", 18.0f, juce::Font::bold));
    g.drawText (title, titleArea, juce::Justification::centred, true);
    g.setColour (juce::Colours::black.withAlpha (0.3f));
    g.fillRect (juce::Rectangle<int> (20, 45, getWidth() - 40, 2));
    paintTimes (g, juce::Colour (0xffffa500));
}

void ExportPanel::paintTimes (juce::Graphics& g, juce::Colour colour)
{
    g.setColour (colour);
    g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 13.0f, juce::Font::bold));
    // The slider text boxes have zero size, so the times are drawn here, right-aligned in the
    // label rows. They use getTextFromValue, so they match the format typed into the boxes.
    g.drawText (startSlider.getTextFromValue (startSlider.getValue()), startLabel.getBounds(),
                juce::Justification::centredRight);
    g.drawText (endSlider.getTextFromValue (endSlider.getValue()), endLabel.getBounds(),
                juce::Justification::centredRight);
}

void ExportPanel::resized()
{
    const auto w = getWidth();
    startLabel.setBounds (30, 60, w - 60, 20);
    startSlider.setBounds (30, 80, w - 60, 25);
    endLabel.setBounds (30, 115, w - 60, 20);
    endSlider.setBounds (30, 135, w - 60, 25);

    // Two columns of 115 px with a 10 px gap take 240 px, and a centres them. Example: a width of
    // 400 gives a = 80.
    const auto a = (w - 240) / 2;
    exportButton.setBounds (a, 170, 115, 24);
    bounceButton.setBounds (a + 125, 170, 115, 24);
    liveButton.setBounds (a, 200, 115, 24);
    cancelButton.setBounds (a + 125, 200, 115, 24);
}

//==============================================================================
juce::File ExportPanel::proposedExportFile (TavrelDelayAudioProcessor& processor)
{
    // A recovered reel's mix goes into the folder of the reel it is saved as: the folder of its
    // scratch name is deleted when the reel is saved or ejected.
    const auto reel = ReelNames::savedReelName (processor.getReelName());
    const auto name = reel.isEmpty() || reel == untitledReel ? juce::String ("My_Mix") : reel;
    const auto root = processor.reelLibrary.getLibraryRoot();
    const auto folder =
        reel == untitledReel ? root.getChildFile ("Bounces") : root.getChildFile (reel).getChildFile ("Bounces");

    // A library that has gone (its drive unplugged) is not made anew on the disk beneath.
    if (! folder.isDirectory() && root.isDirectory())
        folder.createDirectory();

    return folder.getChildFile (name + " - Mixdown.wav");
}

// Example: "mix" and "mix.aiff" both become "mix.wav", while a name that already ends in .wav is
// kept as it is.
juce::File ExportPanel::withWavExtension (const juce::File& file)
{
    return file.hasFileExtension ("wav") ? file : file.withFileExtension ("wav");
}

void ExportPanel::chooseExportFile (bool live)
{
    // The times are read when the chooser opens, so moving the sliders while it is open does not
    // change this export.
    const auto start = startSlider.getValue();
    const auto end = endSlider.getValue();

    // No overwrite warning here: the dialog would ask about the name as typed, not about the
    // ".wav" file really written. exportToFile asks about that one.
    const juce::String title (live ? "Live Bounce Output" : "Export Mix");
    // The lambda holds a shared_ptr to the chooser, which keeps it alive until the callback runs.
    // The SafePointer drops the result if the panel has gone by then.
    auto chooser = std::make_shared<juce::FileChooser> (title, proposedExportFile (processor), "*.wav", useNativeFileDialog);

    constexpr int flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles;
    chooser->launchAsync (flags,
                          [safe = juce::Component::SafePointer<ExportPanel> (this), chooser, start, end,
                           live] (const juce::FileChooser& done)
                          {
                              if (auto* panel = safe.getComponent())
                                  panel->startExport (done, start, end, live);
                          });
    ChooserNameField::takeKeys (title, flags);
}

void ExportPanel::startExport (const juce::FileChooser& chooser, double start, double end, bool live)
{
    const auto chosen = chooser.getResult();

    // An empty path means the chooser was cancelled, so the panel just closes.
    if (chosen.getFullPathName().isEmpty())
    {
        close();
        return;
    }

    exportToFile (chosen, start, end, live);
}

void ExportPanel::exportToFile (const juce::File& chosen, double start, double end, bool live)
{
    const auto file = withWavExtension (chosen);

    // Only an offline export is checked against the range; a live mix goes ahead with any times.
    if (! live && ! isRangeValid (start, end))
    {
        close();
        return;
    }

    // Checked after adding .wav, so a chosen folder named like "take.wav" is caught here.
    if (file.isDirectory())
    {
        FlowDialog::notify (live ? "Live Mix Failed" : "Export Failed",
                            "\"" + file.getFullPathName() + "\" is a folder, not a file.", 2);
        close();
        return;
    }

    // For a new file the export starts and the panel closes at once.
    if (! file.existsAsFile())
    {
        runExport (file, start, end, live);
        close();
        return;
    }

    // Replace returns 1 and Cancel returns 0. Both close the panel, and if the panel is already
    // gone nothing happens.
    auto* dialog = FlowDialog::create (
        "File Exists", "The file \"" + file.getFileName() + "\" already exists.\nDo you want to replace it?", 2);
    FlowDialog::addButton (*dialog, "Replace", 1);
    FlowDialog::addButton (*dialog, "Cancel", 0);
    FlowDialog::show (
        dialog,
        [safe = juce::Component::SafePointer<ExportPanel> (this), file, start, end, live] (int result, SafeAlertWindow&)
        {
            auto* panel = safe.getComponent();

            if (panel == nullptr)
                return;

            if (result == 1)
                panel->runExport (file, start, end, live);

            panel->close();
        });
}

juce::String ExportPanel::exportCompleteMessage (const juce::File& written)
{
    return "Offline mixdown saved!\n\n" + written.getFullPathName();
}

void ExportPanel::runExport (const juce::File& file, double start, double end, bool live)
{
    if (live)
    {
        processor.startLiveBounce (file);

        // startLiveBounce gives no result, so success is read back from liveBounceActive.
        if (! processor.liveBounceActive.load())
        {
            FlowDialog::notify ("Live Mix Failed",
                                "The live mixdown cannot be written to \"" + file.getFullPathName() +
                                    "\".\nCheck that the folder exists, can be written to and has room, and that the "
                                    "audio device is running.",
                                2);
            return;
        }

        // onLiveBounceStarted is optional; with none set, the bounce still runs.
        if (onLiveBounceStarted)
            onLiveBounceStarted (file);

        return;
    }

    juce::Array<int> noExcludedTracks;
    auto* thread = new OfflineExportThread (processor, file.getFullPathName(), start, end, noExcludedTracks, false);

    // The panel may be gone by the end of the render: the notice needs nothing of it.
    thread->setCompletionCallback ([] (const juce::File& written)
                                   { FlowDialog::notify (exportCompleteTitle, exportCompleteMessage (written), 3); });
    thread->launchThread();
}
