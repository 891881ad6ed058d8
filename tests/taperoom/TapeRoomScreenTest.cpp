/*
 * Checks TapeRoomComponent's shelf screen without dialogs: the layout with and without a
 * selection, search and both sort orders, how a typed search treats the selected index, the update
 * button, the drawn look, and how a reel folder missing its settings file is marked as damaged.
 * Positions are compared with fixed rectangles worked out from a 1360 by 906 screen, so any change
 * to the layout constants shows up here. Two helpers write silent WAV track files and count pixels
 * close to a colour in a snapshot.
 */
#include "TapeRoomTestSupport.h"

#include "storage/ReelList.h"
#include "tests/support/Mp3Files.h"

#include <set>

using TapeRoomTest::TapeRoomFixture;

namespace
{
// The six actions that work on the selected reel; each is hidden with no selection and shown with
// one.
std::vector<juce::TextButton*> selectionButtons (TapeRoomComponent& room)
{
    return {&room.loadButton, &room.renameButton, &room.duplicateButton, &room.backupButton, &room.deleteButton,
            &room.folderLinkButton};
}

/** A mono 16-bit track file of that many samples, silent, as saves write them. */
void writeTrackFile (const juce::File& file, double rate, int samples)
{
    juce::AudioBuffer<float> silence (1, samples);
    silence.clear();
    // A failing ASSERT_TRUE returns only from this helper, not from the calling test.
    ASSERT_TRUE (Mp3Files::writeWav (file, silence, rate));
}

/** How many pixels of a picture are (nearly) that colour. */
int pixelsOf (const juce::Image& picture, juce::Colour colour)
{
    int count = 0;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
        {
            const auto p = picture.getPixelAt (x, y);
            // A pixel counts when its red, green and blue differences add up to under 24, alpha
            // ignored: differences of 10, 8 and 5 (23) count, 10, 8 and 6 (24) do not.
            count += std::abs (p.getRed() - colour.getRed()) + std::abs (p.getGreen() - colour.getGreen())
                             + std::abs (p.getBlue() - colour.getBlue()) < 24
                         ? 1
                         : 0;
        }
    return count;
}
} // namespace

TEST_F (TapeRoomFixture, AnEmptyLibraryShowsNoRowsAndNoActions)
{
    EXPECT_EQ (room->getNumRows(), 0);
    // Lays the children out at the current size before their bounds are read.
    room->resized();

    for (auto* button : selectionButtons (*room))
        EXPECT_FALSE (button->isVisible()) << button->getButtonText();

    EXPECT_FALSE (room->updateButton.isVisible());
    EXPECT_EQ (room->newButton.getBounds(), juce::Rectangle<int> (25, 75, 270, 42));
    // The list runs from y 218 down to 60 pixels above the bottom; the library button sits below
    // it at 906 - 40.
    EXPECT_EQ (room->listBox.getBounds(), juce::Rectangle<int> (0, 218, 320, 906 - 278));
    EXPECT_EQ (room->libraryButton.getBounds(), juce::Rectangle<int> (25, 906 - 40, 270, 28));
    EXPECT_EQ (room->openButton.getBounds(), juce::Rectangle<int> (215, 173, 80, 28));
}

TEST_F (TapeRoomFixture, SearchKeepsMatchesInAnyCaseAndBothSortsOrderTheRows)
{
    makeReel ("gamma", 8, 44100.0, 30);
    makeReel ("alpha", 8, 44100.0, 10);
    makeReel ("Beta", 8, 44100.0, 20);
    makeReel ("My DEMO Take", 8, 44100.0, 40);
    makeReel ("Dem o", 8, 44100.0, 50);
    room->refreshReelList();

    // The fourth argument to makeReel sets each reel's age, smaller being newer, and the default
    // order is newest first.
    EXPECT_EQ (rowNames(), juce::StringArray ({"alpha", "Beta", "gamma", "My DEMO Take", "Dem o"})); // newest first

    room->sortBox.setSelectedId (ReelList::sortByName, juce::sendNotificationSync); // refreshes the list
    // Sorting by name ignores letter case, so "Beta" falls between "alpha" and "Dem o".
    EXPECT_EQ (rowNames(), juce::StringArray ({"alpha", "Beta", "Dem o", "gamma", "My DEMO Take"}));

    // The query is trimmed and matched in any case; "Dem o" has a space inside and does not match.
    typeSearch ("  demo ");
    EXPECT_EQ (rowNames(), juce::StringArray ({"My DEMO Take"}));

    typeSearch ("nothing like it");
    EXPECT_EQ (room->getNumRows(), 0);
}

TEST_F (TapeRoomFixture, TheSelectionShowsTheInfoPanelsActionsWhereTheyBelong)
{
    makeReel ("Song", 16, 48000.0);
    select ("Song");

    for (auto* button : selectionButtons (*room))
        EXPECT_TRUE (button->isVisible()) << button->getButtonText();

    ASSERT_NE (room->getSelectedRow(), nullptr);
    EXPECT_EQ (room->getSelectedRow()->trackCountText, "16 Tracks");
    EXPECT_EQ (room->folderLinkButton.getBounds(), juce::Rectangle<int> (492, 360, 1360 - 542, 20));
    EXPECT_EQ (room->loadButton.getBounds(), juce::Rectangle<int> (382, 390, 180, 36));
    EXPECT_EQ (room->renameButton.getBounds(), juce::Rectangle<int> (577, 390, 90, 36));
    EXPECT_EQ (room->deleteButton.getBounds(), juce::Rectangle<int> (1360 - 140, 906 - 76, 100, 36));

    // DUPLICATE and BACKUP ZIP share the first row while 220 pixels remain beside RENAME.
    struct Case
    {
        int width;
        juce::Point<int> duplicateAt;
    };
    // RENAME ends at x 667: at width 887 the 220 pixels fit DUPLICATE at 677 on the first row,
    // while at 886 it wraps to (382, 436); BACKUP ZIP always sits 110 pixels to its right.
    for (const auto& c : {Case{667 + 220, {677, 390}}, Case{667 + 219, {382, 436}}})
    {
        room->setSize (c.width, 906);
        EXPECT_EQ (room->duplicateButton.getPosition(), c.duplicateAt) << c.width;
        EXPECT_EQ (room->backupButton.getPosition(), c.duplicateAt.translated (110, 0)) << c.width;
    }

    // A double click opens the selected tape, like LOAD TAPE.
    room->listBoxItemDoubleClicked (0, juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {},
                                                         0.0f, 0.0f, 0.0f, 0.0f, 0.0f, room.get(), room.get(),
                                                         juce::Time(), {}, juce::Time(), 2, false));
    // Both the double click and LOAD TAPE open "Song", so it is opened twice.
    room->loadButton.triggerClick();
    TapeRoomTest::runMessages (50);
    EXPECT_EQ (opened, juce::StringArray ({"Song", "Song"}));
}

TEST_F (TapeRoomFixture, TypingASearchKeepsTheSelectedIndexOrDropsItPastTheEnd)
{
    for (auto name : {"a1", "a2", "b1", "b2", "b3"})
        makeReel (name);
    room->sortBox.setSelectedId (ReelList::sortByName, juce::sendNotificationSync);
    room->listBox.selectRow (3);
    ASSERT_NE (room->getSelectedRow(), nullptr);
    ASSERT_EQ (room->getSelectedRow()->name, "b2");

    typeSearch ("b");
    // Filtering to b1, b2, b3 leaves indices 0 to 2; the selection is kept by index, not by name,
    // so index 3 is dropped instead of moving to b2.
    EXPECT_EQ (room->getSelectedRow(), nullptr); // three rows left: index 3 is gone
    EXPECT_FALSE (room->loadButton.isVisible());
}

TEST_F (TapeRoomFixture, TheUpdateButtonAppearsOnceWithTheNotes)
{
    room->showUpdateButton ("New in this version:\n\nFaster tape.");
    EXPECT_TRUE (room->updateButton.isVisible());
    EXPECT_EQ (room->updateButton.getTooltip(), "New in this version:\n\nFaster tape.");
    EXPECT_EQ (room->updateButton.getBounds(), juce::Rectangle<int> (1360 - 170, 20, 150, 30));
}

TEST_F (TapeRoomFixture, TheScreenIsDrawnInItsLookWithShelvesBehindThePanel)
{
    makeReel ("Song");
    select ("Song");
    const auto picture = room->createComponentSnapshot (room->getLocalBounds(), true, 1.0f);

    EXPECT_EQ (picture.getPixelAt (10, 906 - 60).getARGB(), 0xff181818u); // empty sidebar
    EXPECT_EQ (&room->newButton.getLookAndFeel(), &room->look);
    EXPECT_EQ (&room->sortBox.getLookAndFeel(), &room->look);

    // The tape boxes of the backdrop show through low on the right, not as one flat colour.
    std::set<juce::uint32> colours;
    // Samples every ninth pixel from x 1000 to 1339 on row 700, 38 samples, and expects more than
    // five distinct colours.
    for (int x = 1000; x < 1340; x += 9)
        colours.insert (picture.getPixelAt (x, 700).getARGB());
    EXPECT_GT (colours.size(), 5u);
}

// A folder whose "settings.xml" is gone is not shown as an ordinary tape: its row says the
// settings are missing, in the colour of damage, with the sizes its track files give it.
TEST_F (TapeRoomFixture, AFolderWithoutItsSettingsIsMarkedDamagedOnTheShelf)
{
    makeReel ("Whole", 8, 44100.0, 30);
    makeReel ("Lost", 8, 44100.0, 20);
    const auto lost = library.getReelFolder ("Lost");
    ASSERT_TRUE (lost.getChildFile (StorageIds::settingsFile).deleteFile());
    writeTrackFile (lost.getChildFile ("track_1.wav"), 48000.0, 48000);
    writeTrackFile (lost.getChildFile ("track_12.wav"), 48000.0, 48000);
    makeReel ("Left", 8, 44100.0, 10);
    const auto left = library.getReelFolder ("Left");
    ASSERT_TRUE (left.getChildFile (StorageIds::settingsFile).deleteFile());
    ASSERT_TRUE (left.getChildFile ("Bounces").createDirectory());

    // Writing and deleting inside the folders changes their modification times, so the ages are
    // set again to give the order Left, Lost, Whole, newest first.
    for (auto [folder, age] : {std::pair (lost, 20.0), std::pair (left, 10.0)})
        folder.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (age));

    room->refreshReelList();
    ASSERT_EQ (rowNames(), juce::StringArray ({"Left", "Lost", "Whole"}));

    struct Case
    {
        const char* damage;
        const char* tracks;
        const char* length;
        const char* rate;
    };
    // Left has no track files, so its sizes stay empty; Lost takes its sizes and rate from its WAV
    // files; Whole still has its settings and shows no damage.
    const Case cases[] = {
        {ReelList::settingsMissingText, "", "", ""},
        {ReelList::settingsMissingText, "16 Tracks", "5 Min", "48.0 kHz"},
        {"", "8 Tracks", "10 Min", "44.1 kHz"},
    };
    const auto damaged = juce::Colour (TapeRoomComponent::damagedTextColour);

    for (int i = 0; i < 3; ++i)
    {
        const auto& row = room->rows.getReference (i);
        const auto& c = cases[i];
        SCOPED_TRACE (row.name);
        EXPECT_EQ (row.damageText, c.damage);
        EXPECT_EQ (row.trackCountText, c.tracks);
        EXPECT_EQ (row.lengthText, c.length);
        EXPECT_EQ (row.sampleRateText, c.rate);

        // Drawn as the list draws it, selected and not: the damage shows in its colour.
        for (const bool selected : {false, true})
        {
            // Each row is painted into its own cleared image the size of a list row; more than 20
            // pixels near the damaged colour must appear exactly when the row has damage text,
            // selected or not.
            juce::Image picture (juce::Image::RGB, TapeRoomComponent::sidebarWidth, TapeRoomComponent::rowHeight, true);
            juce::Graphics g (picture);
            room->paintListBoxItem (i, g, picture.getWidth(), picture.getHeight(), selected);
            EXPECT_EQ (pixelsOf (picture, damaged) > 20, juce::String (c.damage).isNotEmpty()) << selected;
        }
    }

    // The panel of a damaged reel says it too, where the format is written.
    select ("Lost");
    // This strip of the panel is where the format line is drawn; it holds damaged-colour pixels
    // for Lost and none for Whole.
    const auto panel = room->createComponentSnapshot ({382, 170, 700, 40}, true, 1.0f);
    EXPECT_GT (pixelsOf (panel, damaged), 20);
    select ("Whole");
    EXPECT_EQ (pixelsOf (room->createComponentSnapshot ({382, 170, 700, 40}, true, 1.0f), damaged), 0);
}
