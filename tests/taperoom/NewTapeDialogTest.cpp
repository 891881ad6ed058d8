/*
 * Exercises the New Tape flow of TapeRoomComponent: the static memory and disk estimate, the
 * Create New Reel dialog driven through its fields and buttons, the progress window that stays up
 * while a tape is made and opened, and the refusals for taken, invalid or blank names and for
 * multitrack rates above 48 kHz. Most tests either open the dialog with doNew() or go straight to
 * createTape(name, seconds, tracks, rate), then pump the message loop until the fixture's opened
 * list grows.
 */
#include "TapeRoomTestSupport.h"

#include "ui/deck/NewTapeThread.h"

using TapeRoomTest::TapeRoomFixture;
using TapeRoomTest::modalDialog;

// The expected texts fit 4 bytes a sample in memory and 2 on disk, in units of 1024² or 1024³
// bytes: 600 s × 8 tracks × 44100 Hz is 211,680,000 samples, 846,720,000 bytes or 807.5 MB in
// memory and 403.7 MB on disk; 3600 s × 8 × 44100 gives 5,080,320,000 bytes, 4.73 GB, past 4 GiB
// and so red.
TEST (NewTapeEstimate, ShowsMemoryAndDiskAndTurnsRedAbove4GiB)
{
    struct Case
    {
        int seconds, tracks;
        double rate;
        const char* text;
        juce::uint32 colour;
    };
    const Case cases[] = {
        {600, 8, 44100.0, "EST. RAM: 807.5 MB   |   DISK: 403.7 MB", 0xffffa500},
        {1200, 16, 48000.0, "EST. RAM: 3.43 GB   |   DISK: 1.72 GB", 0xffffa500},
        {3600, 8, 44100.0, "EST. RAM: 4.73 GB   |   DISK: 2.37 GB", 0xffe74c3c},
        {1800, 24, 44100.0, "EST. RAM: 7.10 GB   |   DISK: 3.55 GB", 0xffe74c3c},
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (TapeRoomComponent::estimateText (c.seconds, c.tracks, c.rate), c.text);
        EXPECT_EQ (TapeRoomComponent::estimateColour (c.seconds, c.tracks, c.rate).getARGB(), c.colour) << c.text;
    }

    // Exactly 4 GiB is not above it.
    EXPECT_EQ (TapeRoomComponent::estimateColour (1, 1, 1073741824.0).getARGB(), 0xffffa500u);
}

TEST_F (TapeRoomFixture, NewTapeDialogCreatesSelectsAndOpensTheTrimmedName)
{
    requireDisplay();
    room->doNew();
    auto* dialog = modalDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Create New Reel");
    EXPECT_EQ (TapeRoomTest::bodyOf (dialog), "Configure your new tape:");
    EXPECT_EQ (dialog->getTextEditorContents (TapeRoomTexts::nameField), "New Tape");

    // The live estimate: 10 minutes of 8 tracks at the fallback rate, then 30 minutes of 24.
    auto* stats = dynamic_cast<juce::Label*> (dialog->findChildWithID (TapeRoomTexts::statsLabel));
    ASSERT_NE (stats, nullptr);
    EXPECT_EQ (stats->getText(), "EST. RAM: 807.5 MB   |   DISK: 403.7 MB");

    // Ids 4 and 3 pick 30 minutes and 24 tracks, as the selected row confirms at the end; the
    // synchronous notification updates the label before it is read: 1800 × 24 × 44100 samples at 4
    // bytes is 7.10 GB, above 4 GiB, hence red.
    dialog->getComboBoxComponent (TapeRoomTexts::lengthField)->setSelectedId (4, juce::sendNotificationSync);
    dialog->getComboBoxComponent (TapeRoomTexts::tracksField)->setSelectedId (3, juce::sendNotificationSync);
    EXPECT_TRUE (stats->getText().contains ("7.10 GB"));
    EXPECT_EQ (stats->findColour (juce::Label::textColourId).getARGB(), 0xffe74c3cu);

    // Spaces around the name are trimmed, so both the folder and the opened name are "Drums".
    dialog->getTextEditor (TapeRoomTexts::nameField)->setText ("  Drums  ");
    TapeRoomTest::press (dialog, "Create");

    // Pumps messages until one reel has been reported opened; the checks after it need the tape
    // made.
    ASSERT_TRUE (waitUntilOpened (1));
    EXPECT_TRUE (reelExists ("Drums"));
    EXPECT_EQ (opened, juce::StringArray ({"Drums"}));
    ASSERT_NE (room->getSelectedRow(), nullptr);
    EXPECT_EQ (room->getSelectedRow()->name, "Drums");
    EXPECT_EQ (room->getSelectedRow()->trackCountText, "24 Tracks");
    EXPECT_EQ (room->getSelectedRow()->lengthText, "30 Min");
}

// The window writes a field's name above it as a caption: the estimate has none, so nothing
// ("stats") stands over it.
TEST_F (TapeRoomFixture, NoCaptionStandsAboveTheEstimate)
{
    requireDisplay();
    room->doNew();
    auto* dialog = modalDialog();
    ASSERT_NE (dialog, nullptr);
    auto* stats = dialog->findChildWithID (TapeRoomTexts::statsLabel);
    ASSERT_NE (stats, nullptr);

    // The caption's rows, left of where the device button above writes its own text.
    const auto picture = dialog->createComponentSnapshot (dialog->getLocalBounds(), true, 1.0f);
    // Brightness runs from 0 to 1; a caption drawn in the 14 rows above the label's first 40
    // pixels would lift the brightest pixel to 0.5 or above.
    float brightest = 0.0f;
    for (int y = stats->getY() - 14; y < stats->getY(); ++y)
        for (int x = stats->getX(); x < stats->getX() + 40; ++x)
            brightest = juce::jmax (brightest, picture.getPixelAt (x, y).getBrightness());
    EXPECT_LT (brightest, 0.5f);
}

// Making a long tape takes seconds: its window is up from Create until the tape is open.
TEST_F (TapeRoomFixture, ANewTapeIsMadeAndOpenedBehindItsProgressWindow)
{
    requireDisplay();
    // Looks for a visible desktop window carrying the progress title, so its state can be read
    // both inside the open callback and after it.
    const auto shownWindow = []() -> juce::Component*
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = desktop.getComponent (i);
                window->getName() == NewTapeThread::windowTitle && window->isVisible())
                return window;
        return nullptr;
    };

    bool shownWhileOpening = false;
    // Replaces the fixture's open handler to note whether the progress window is still showing at
    // the moment of opening; it still records the name so waitUntilOpened sees it.
    room->onOpenReel = [&] (const juce::String& name)
    {
        shownWhileOpening = shownWindow() != nullptr;
        opened.add (name);
    };

    // Right after this call the progress window is the modal dialog; it goes away only once the
    // tape is open.
    room->createTape ("Drums", 1800, 24, 48000.0);
    ASSERT_NE (modalDialog(), nullptr);
    EXPECT_EQ (modalDialog()->getName(), NewTapeThread::windowTitle);
    ASSERT_TRUE (waitUntilOpened (1));
    EXPECT_TRUE (shownWhileOpening);
    EXPECT_EQ (shownWindow(), nullptr);
    EXPECT_EQ (modalDialog(), nullptr);
    EXPECT_EQ (library.readReelSampleRate ("Drums"), 48000.0);
    ASSERT_NE (room->getSelectedRow(), nullptr);
    EXPECT_EQ (room->getSelectedRow()->name, "Drums");
}

TEST_F (TapeRoomFixture, EscapeAndABlankNameBehaveAsTheUserExpects)
{
    requireDisplay();
    room->doNew();
    auto* dialog = modalDialog();
    ASSERT_NE (dialog, nullptr);
    // SafePointer turns null once the dialog is deleted, which is how the wait below sees that
    // Escape closed it.
    juce::Component::SafePointer<juce::Component> gone (dialog);
    // Calling through the Component base still dispatches virtually to the dialog's own key
    // handler.
    static_cast<juce::Component*> (dialog)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (TapeRoomTest::runMessagesUntil ([&] { return gone == nullptr; }));
    EXPECT_EQ (room->getNumRows(), 0);

    // A name of only spaces trims to empty and gets the default "Untitled Tape" instead of being
    // refused.
    room->createTape ("   ", 600, 8, 44100.0);
    ASSERT_TRUE (waitUntilOpened (1));
    EXPECT_TRUE (reelExists ("Untitled Tape"));
    EXPECT_EQ (opened, juce::StringArray ({"Untitled Tape"}));
}

// The list may be filtered: the check looks at the library folder itself, in any letter case,
// and an existing reel is never opened as if it were the new one.
TEST_F (TapeRoomFixture, NameTakenChecksEveryReelOnDiskIgnoringCase)
{
    requireDisplay();
    makeReel ("New Tape");
    // The search hides the existing reel, so the name check has to look past the visible list.
    typeSearch ("something else");
    ASSERT_EQ (room->getNumRows(), 0);

    room->createTape ("new tape", 600, 8, 44100.0);
    auto* notice = modalDialog();
    ASSERT_NE (notice, nullptr);
    EXPECT_EQ (notice->getName(), "Name Taken");
    EXPECT_EQ (TapeRoomTest::bodyOf (notice), "A tape with this name already exists.");
    TapeRoomTest::press (notice, "OK");

    EXPECT_TRUE (opened.isEmpty());
    // Still only the one reel folder: the lowercase duplicate made nothing.
    EXPECT_EQ (root.getFile().findChildFiles (juce::File::findDirectories, false).size(), 1);

    // A name the library cannot hold is refused with its reason, nothing made.
    room->createTape ("../outside", 600, 8, 44100.0);
    auto* refusal = modalDialog();
    ASSERT_NE (refusal, nullptr);
    EXPECT_EQ (refusal->getName(), "Invalid Name");
    EXPECT_TRUE (opened.isEmpty());
}

TEST_F (TapeRoomFixture, MultitrackReelsAbove48kHzAreMadeAt48kHz)
{
    requireDisplay();
    struct Case
    {
        const char* name;
        int tracks;
        double rate;
        bool restricted;
        double storedRate;
    };
    // 16 and 24 tracks above 48 kHz are made at 48 kHz with a notice; 8 tracks at 96 kHz and 24
    // tracks at exactly 48 kHz keep their rate with none.
    const Case cases[] = {
        {"Sixteen", 16, 96000.0, true, 48000.0},
        {"TwentyFour", 24, 88200.0, true, 48000.0},
        {"Eight", 8, 96000.0, false, 96000.0},
        {"AtFortyEight", 24, 48000.0, false, 48000.0},
    };

    for (const auto& c : cases)
    {
        room->createTape (c.name, 600, c.tracks, c.rate);
        // The notice is looked for only after the wait for one more opened reel, so each tape has
        // been opened while its notice is still modal.
        ASSERT_TRUE (waitUntilOpened (opened.size() + 1)) << c.name;
        auto* notice = modalDialog();
        EXPECT_EQ (notice != nullptr, c.restricted) << c.name;
        if (notice != nullptr)
        {
            EXPECT_EQ (notice->getName(), "Format Restriction");
            EXPECT_TRUE (TapeRoomTest::bodyOf (notice).endsWith ("Creating at 48kHz instead."));
            TapeRoomTest::press (notice, "OK");
        }
        EXPECT_EQ (library.readReelSampleRate (c.name), c.storedRate) << c.name;
    }

    EXPECT_EQ (opened, juce::StringArray ({"Sixteen", "TwentyFour", "Eight", "AtFortyEight"}));
}

TEST_F (TapeRoomFixture, TheDeviceButtonLeavesForTheSettingsAndOpensAFreshDialog)
{
    requireDisplay();
    std::function<void()> whenClosed;
    // Keeps the callback instead of opening any settings, so the test chooses when the settings
    // count as closed.
    room->onOpenAudioSettings = [&] (std::function<void()> callback) { whenClosed = std::move (callback); };

    room->doNew();
    auto* dialog = modalDialog();
    ASSERT_NE (dialog, nullptr);
    dialog->getTextEditor (TapeRoomTexts::nameField)->setText ("Changed");
    juce::Component::SafePointer<juce::Component> gone (dialog);
    juce::TextButton* deviceButton = nullptr;
    // Only buttons two levels inside the dialog are looked at and the last one found is kept; the
    // text check below confirms it is the device button.
    for (auto* child : dialog->getChildren())
        for (auto* inner : child->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (inner))
                deviceButton = button;
    ASSERT_NE (deviceButton, nullptr);
    EXPECT_EQ (deviceButton->getButtonText(), "Default Device  (44.1 kHz)");
    EXPECT_EQ (deviceButton->getTooltip(), "Click to change audio device or sample rate.");

    deviceButton->triggerClick();
    ASSERT_TRUE (TapeRoomTest::runMessagesUntil ([&] { return gone == nullptr; }));
    ASSERT_TRUE (whenClosed != nullptr);
    EXPECT_EQ (modalDialog(), nullptr);

    // Closing the settings brings back a fresh dialog: the typed "Changed" is lost, and length and
    // tracks are back at their defaults.
    whenClosed();
    ASSERT_TRUE (TapeRoomTest::runMessagesUntil ([] { return modalDialog() != nullptr; }));
    EXPECT_EQ (modalDialog()->getTextEditorContents (TapeRoomTexts::nameField), "New Tape");
    EXPECT_EQ (modalDialog()->getComboBoxComponent (TapeRoomTexts::lengthField)->getText(), "10 Minutes");
    EXPECT_EQ (modalDialog()->getComboBoxComponent (TapeRoomTexts::tracksField)->getText(), "8 Tracks");
}
