/*
 * Shows a window that lists plug-in files for the user to pick for scanning or forgetting.
 * buildEntries makes one entry per discovered file and one more per known plug-in whose file was
 * not found. The entries vector holds all selection and visibility state. rebuildRows recreates
 * one row per visible entry, each pointing into that vector, and visibleRows maps row order to
 * entry indices for shift-click ranges. On "Scan / Update Selected" the chosen paths go to the
 * callback once and the window then deletes itself on a later message loop turn.
 */
#include "rack/PluginManagerWindow.h"

#include "rack/FocusNextTopLevelWindow.h"
#include "ui/deck/MenuShortcuts.h"

namespace
{
constexpr int defaultWidth = 550;
constexpr int defaultHeight = 650;

int lastSeparator (const juce::String& path)
{
    // Gives -1 when the path has neither separator, so callers taking from separator + 1 get the
    // whole string.
    return juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
}

/** The name of the folder holding the file: the text between the last two separators. */
juce::String folderNameOf (const juce::String& path)
{
    // For "/Lib/Vendor/Plug.vst3" the parent is "/Lib/Vendor" and the result is "Vendor". A path
    // with no separator is returned whole.
    const int last = lastSeparator (path);
    if (last < 0)
        return path;
    const auto parent = path.substring (0, last);
    return parent.substring (lastSeparator (parent) + 1);
}

bool matches (const juce::PluginDescription& d, const PluginManagerEntry& entry, const juce::String& fileName)
{
    if (d.fileOrIdentifier == entry.path)
        return true;
    // An AU entry is matched by name among AudioUnit descriptions, as such a description's
    // fileOrIdentifier is not the bundle path.
    if (entry.format == "AU")
        return d.pluginFormatName == "AudioUnit" && d.name == entry.name;
    // For other formats a stored path ending in the same file name counts, ignoring case, so the
    // same file found under another folder spelling still matches.
    return d.fileOrIdentifier.endsWithIgnoreCase (fileName);
}
} // namespace

std::vector<PluginManagerEntry> PluginManagerWindow::buildEntries (const juce::StringArray& discoveredFiles,
                                                                   const juce::KnownPluginList* list)
{
    const auto known = list != nullptr ? list->getTypes() : juce::Array<juce::PluginDescription>();
    std::vector<PluginManagerEntry> result;

    for (const auto& path : discoveredFiles)
    {
        PluginManagerEntry entry;
        entry.path = path;
        const auto fileName = path.substring (lastSeparator (path) + 1);
        // "Plug.vst3" gives "Plug" and "A.B.vst3" gives "A.B"; a name with no dot stays as it is.
        entry.name = fileName.containsChar ('.') ? fileName.upToLastOccurrenceOf (".", false, false) : fileName;
        entry.manufacturer = folderNameOf (path);
        // Any file not ending in ".component" is shown as VST3.
        entry.format = path.endsWithIgnoreCase (".component") ? "AU" : "VST3";

        // The first known description that matches wins. Its name and manufacturer replace the
        // guesses taken from the path, and knownPath keeps the list's own identifier so forgetting
        // removes the right type.
        for (const auto& d : known)
        {
            if (! matches (d, entry, fileName))
                continue;
            entry.isKnown = true;
            entry.knownPath = d.fileOrIdentifier;
            entry.manufacturer = d.manufacturerName;
            entry.name = d.name;
            break;
        }
        result.push_back (entry);
    }

    // Known plug-ins whose file was not found this time: listed so they can be forgotten.
    for (const auto& d : known)
    {
        // A known type is already listed when some entry matched it or has the same path.
        const bool referred = std::any_of (result.begin(), result.end(), [&d] (const PluginManagerEntry& e) {
            return e.knownPath == d.fileOrIdentifier || e.path == d.fileOrIdentifier;
        });
        if (referred)
            continue;

        PluginManagerEntry entry;
        entry.path = d.fileOrIdentifier;
        entry.knownPath = d.fileOrIdentifier;
        entry.name = d.name + " (Missing)";
        entry.format = d.pluginFormatName == "AudioUnit" ? "AU" : "VST3";
        entry.manufacturer = d.manufacturerName.isNotEmpty() ? d.manufacturerName : juce::String ("Unknown Manufacturer");
        entry.isKnown = true;
        result.push_back (entry);
    }
    return result;
}

PluginManagerWindow::PluginManagerWindow (const juce::StringArray& discoveredFiles, juce::KnownPluginList* list,
                                          DoneCallback doneCallback)
    : juce::DocumentWindow ("Plugin Manager",
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::closeButton),
      entries (buildEntries (discoveredFiles, list)),
      viewport (std::make_unique<juce::Viewport>()),
      listContent (std::make_unique<juce::Component>()),
      onDone (std::move (doneCallback))
{
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    // The content component is a member, not owned by the window; the destructor takes it out
    // again.
    setContentNonOwned (&content, false);

    searchBox.setTextToShowWhenEmpty ("Search Plugins...", juce::Colour (0xff808080));
    searchBox.onTextChange = [this] { applyFilter(); };
    content.addAndMakeVisible (searchBox);

    scanButton.setButtonText ("Scan / Update Selected");
    const auto green = juce::Colour (0xff008000);
    // Each channel is cut to two thirds, so the green of 128 becomes 85.
    scanButton.setColour (juce::TextButton::buttonColourId,
                          juce::Colour ((juce::uint8)(green.getRed() * 2 / 3), (juce::uint8)(green.getGreen() * 2 / 3),
                                        (juce::uint8)(green.getBlue() * 2 / 3), green.getAlpha()));
    scanButton.onClick = [this] { applySelection(); };
    content.addAndMakeVisible (scanButton);

    allButton.setButtonText ("All");
    allButton.onClick = [this] {
        // "All" sets selected to visible, so entries hidden by the filter are deselected too;
        // "None" only touches visible entries.
        for (auto& entry : entries)
            entry.selected = entry.visible;
        listContent->repaint();
    };
    content.addAndMakeVisible (allButton);

    noneButton.setButtonText ("None");
    noneButton.onClick = [this] {
        for (auto& entry : entries)
            if (entry.visible)
                entry.selected = false;
        listContent->repaint();
    };
    content.addAndMakeVisible (noneButton);

    for (auto* toggle : {&vst3Toggle, &auToggle})
    {
        toggle->setButtonText (toggle == &vst3Toggle ? "VST3" : "AU");
        toggle->setClickingTogglesState (true);
        // Both formats start shown.
        toggle->setToggleState (true, juce::dontSendNotification);
        toggle->onClick = [this] { applyFilter(); };
        content.addAndMakeVisible (*toggle);
    }

    viewport->setScrollBarsShown (true, false);
    // listContent stays owned by its unique_ptr, not by the viewport.
    viewport->setViewedComponent (listContent.get(), false);
    content.addAndMakeVisible (*viewport);

    // The size is set first so resized() gives the viewport its bounds, and rebuildRows can take
    // the row width from it.
    setContentComponentSize (defaultWidth, defaultHeight);
    rebuildRows();

    // Always on top rather than attached to the main window: on Linux attaching to another
    // native window embeds this one inside it.
    setConstrainer (&constrainer);
    constrainer.targetWindow = this;
    constrainer.preferredWidth = getWidth();
    constrainer.preferredHeight = getHeight();
    // Centred only when there is a primary display.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
        centreWithSize (getWidth(), getHeight());
    setAlwaysOnTop (true);
    setVisible (true);
}

PluginManagerWindow::~PluginManagerWindow()
{
    // Rows point into entries and sit inside listContent, so they go first and the viewport lets
    // go of listContent before the members are destroyed.
    rows.clear();
    viewport->setViewedComponent (nullptr, false);
    clearContentComponent();
}

void PluginManagerWindow::applyFilter()
{
    const auto text = searchBox.getText().toLowerCase();
    for (auto& entry : entries)
    {
        // Case-insensitive search on name or manufacturer; empty text matches everything.
        const bool textMatches = text.isEmpty() || entry.name.toLowerCase().contains (text)
                                 || entry.manufacturer.toLowerCase().contains (text);
        const bool formatShown = (entry.format == "VST3" && vst3Toggle.getToggleState())
                                 || (entry.format == "AU" && auToggle.getToggleState());
        entry.visible = textMatches && formatShown;
    }
    rebuildRows();
}

void PluginManagerWindow::rebuildRows()
{
    // Every call deletes all rows and makes new ones, so rows of entries that are now hidden are
    // gone.
    rows.clear();
    visibleRows.clear();

    const int width = juce::jmax (0, viewport->getWidth() - 4);
    int y = 0;
    for (int i = 0; i < (int)entries.size(); ++i)
    {
        if (! entries[(size_t)i].visible)
            continue;
        visibleRows.add (i);
        // The row keeps a pointer into entries. In the shown code entries only changes in place
        // after construction, so the pointer stays valid.
        auto* row = rows.add (new PluginListRow (&entries[(size_t)i]));
        row->setBounds (0, y, width, PluginListRow::rowHeight);
        // Captures the entry index, not the row position, so the index still names the same entry
        // after filtering.
        row->onClick = [this, i] (const juce::MouseEvent& event) { rowClicked (i, event); };
        listContent->addAndMakeVisible (row);
        y += PluginListRow::rowHeight;
    }
    listContent->setSize (width, y);
}

void PluginManagerWindow::rowClicked (int index, const juce::MouseEvent& event)
{
    if (index < 0 || index >= (int)entries.size())
        return;

    // A shift-click sets every visible entry from the last clicked one to this one to the opposite
    // of this entry's state. With visibleRows {0, 2, 5, 7}, last click 2 and now 7, positions 1 to
    // 3 set entries 2, 5 and 7. If the last clicked entry is now hidden, nothing changes.
    if (event.mods.isShiftDown() && lastClickedIndex != -1)
    {
        const int from = visibleRows.indexOf (lastClickedIndex);
        const int to = visibleRows.indexOf (index);
        if (from >= 0 && to >= 0)
        {
            const bool newState = ! entries[(size_t)index].selected;
            for (int r = juce::jmin (from, to); r <= juce::jmax (from, to); ++r)
                entries[(size_t)visibleRows[r]].selected = newState;
        }
    }
    else
    {
        entries[(size_t)index].selected = ! entries[(size_t)index].selected;
    }

    // Updated even when a range was skipped, so the next shift-click starts here.
    lastClickedIndex = index;
    repaint();
    listContent->repaint();
}

void PluginManagerWindow::applySelection()
{
    juce::StringArray toScan, toForget;
    for (const auto& entry : entries)
    {
        // Selected unknown entries are scanned and unselected known ones forgotten; selected known
        // and unselected unknown entries are left alone.
        if (entry.selected && ! entry.isKnown)
            toScan.add (entry.path);
        if (entry.isKnown && ! entry.selected)
            toForget.add (entry.knownPath);
    }

    if (onDone)
        onDone (toScan, toForget);

    // Deletion waits for a later message loop turn, as this runs inside the button's click
    // handler. The SafePointer gives null if the window was closed meanwhile.
    juce::Component::SafePointer<PluginManagerWindow> self (this);
    juce::MessageManager::callAsync ([self] { delete self.getComponent(); });
}

void PluginManagerWindow::closeButtonPressed()
{
    // Closing this way never calls onDone, so nothing is scanned or forgotten.
    delete this;
}

bool PluginManagerWindow::keyPressed (const juce::KeyPress& key)
{
    // The keys the main window's menus show work here too.
    return handleSecondaryWindowKey (key, *this) || MenuShortcuts::runInMainWindow (key);
}

void PluginManagerWindow::resized()
{
    juce::DocumentWindow::resized();

    const int W = content.getWidth();
    const int H = content.getHeight();
    // Controls are 30 high, less when the content is under 50 high.
    const int rowHeight = juce::jmin (H - 20, 30);

    searchBox.setBounds (10, 10, juce::jmin (W - 20, 200), rowHeight);
    vst3Toggle.setBounds (searchBox.getRight() + 10, 10, juce::jmax (0, juce::jmin (65, W - searchBox.getRight() - 20)),
                          rowHeight);
    auToggle.setBounds (vst3Toggle.getRight(), 10, juce::jmax (0, juce::jmin (50, W - vst3Toggle.getRight() - 10)),
                        rowHeight);
    noneButton.setBounds (W - 10 - juce::jmin (50, W - 20), 10, juce::jmin (50, W - 20), rowHeight);
    allButton.setBounds (noneButton.getX() - 5 - juce::jmin (40, W - 20), 10, juce::jmin (40, W - 20), rowHeight);

    // The scan button is 40 high but shrinks, down to 0, when the content is under 100 high.
    const int scanHeight = juce::jmax (0, juce::jmin (40, H - 60));
    scanButton.setBounds (10, H - 10 - scanHeight, juce::jmax (0, W - 20), scanHeight);

    const int listTop = 10 + rowHeight + 10;
    // The list fills the space between the top controls and the scan button, never less than 0
    // high.
    viewport->setBounds (10, listTop, juce::jmax (0, W - 20), juce::jmax (0, scanButton.getY() - 10 - listTop));

    const int rowWidth = juce::jmax (0, viewport->getWidth() - 4);
    // Only the width follows the window; the height set by rebuildRows stays.
    listContent->setSize (rowWidth, listContent->getHeight());
    for (auto* row : rows)
        row->setSize (rowWidth, PluginListRow::rowHeight);
}
