#pragma once

#include "app/SafeAlertWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The questions and notices of the editor's menus and reel flows, all made the same way: a
    SafeAlertWindow with its message also in "bodyText", Return on the button that answers 1 and
    Escape on the one that answers 0, entered modally without blocking, deleted when it closes. */
namespace FlowDialog
{
/** Icon numbers as the dialogs name them: 0 none, 1 question, 2 warning, 3 information. */
juce::MessageBoxIconType iconFor (int iconType) noexcept;

/** A new dialog (not yet shown), in the given look when there is one. */
SafeAlertWindow* create (const juce::String& title, const juce::String& message, int iconType,
                         juce::LookAndFeel* look = nullptr);

/** Adds a button: result 1 takes Return, result 0 Escape, others no key unless asked. */
void addButton (SafeAlertWindow& dialog, const juce::String& text, int result, bool returnKey = false);

/** Shows the dialog modally; onResult gets the answer while the dialog (and what was typed into
    it) still exists; the dialog is deleted right after. */
void show (SafeAlertWindow* dialog, std::function<void (int result, SafeAlertWindow& dialog)> onResult);

/** Makes the button that answers result ask refusal first (by click or by its key). While
    refusal gives a reason the dialog stays open, keeps what was typed into it, shows the reason
    under its message and puts the keyboard focus back in its first text field; an empty reason
    lets the button answer as usual. */
void checkBeforeAnswering (SafeAlertWindow& dialog, int result, std::function<juce::String()> refusal);

/** A question answered by yesText (result 1, Return) or "Cancel" (result 0, Escape); onYes runs
    only for the first. */
void ask (const juce::String& title, const juce::String& message, int iconType, const juce::String& yesText,
          juce::LookAndFeel* look, std::function<void()> onYes);

/** A notice with one "OK" button (result 1, Return and Escape). */
void notify (const juce::String& title, const juce::String& message, int iconType, juce::LookAndFeel* look = nullptr,
             std::function<void()> onDismissed = {});

/** The system's own message box of a platform that has one: a plain alert window (not a
    SafeAlertWindow) with one "OK" button (Return and Escape), its message in "bodyText" so that the
    looks draw it under their title band rather than repeating the title in the text. Dismissed, it
    gives the keyboard focus back as a SafeAlertWindow does. */
void systemNotice (const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon);

/** The open dialog on top, or null (for tests and for callers that must not stack questions). */
juce::AlertWindow* findOpenDialog (const juce::String& title = {});

/** The open dialog nearest the top that waits for an answer or for work to end: a question or a
    progress window, not a notice (one button and nothing else, which only tells). Null when none. */
juce::AlertWindow* findOpenQuestion();
} // namespace FlowDialog
