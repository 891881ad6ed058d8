// An audio device that stops without the program asking: the tape stops, the reel stays open
// as it is, and the user is told, with the way to the audio settings.

#include "app/AppTexts.h"
#include "app/SafeAudioSetupWindow.h"
#include "app/TavrelApp.h"
#include "engine/TavrelDelayAudioProcessor.h"
#include "ui/deck/FlowDialog.h"
#include "ui/deck/TavrelDelayAudioProcessorEditor.h"

void TavrelApp::showDeviceStoppedNotice (const juce::String& device)
{
    // Without this the tape would run on, or record, the moment a device starts again.
    if (processor != nullptr)
        processor->setTransportState (TavrelDelayAudioProcessor::transportStop);

    if (FlowDialog::findOpenDialog (AppTexts::deviceStoppedTitle) != nullptr)
        return;

    auto* notice = FlowDialog::create (AppTexts::deviceStoppedTitle,
                                       AppTexts::deviceStoppedMessageStart + device + AppTexts::deviceStoppedMessageEnd,
                                       2, getEditorLook());
    FlowDialog::addButton (*notice, AppTexts::audioSettingsButton, 1);
    FlowDialog::addButton (*notice, AppTexts::okButton, 0);
    FlowDialog::show (notice,
                      [app = juce::WeakReference<TavrelApp> (this)] (int result, SafeAlertWindow&)
                      {
                          if (auto* target = app.get(); target != nullptr && result == 1)
                              target->openAudioSettings();
                      });
}

void TavrelApp::openAudioSettings()
{
    if (auto* editor = getEditor())
        editor->openAudioSetupWindow ({});
    else if (processor != nullptr)
        new SafeAudioSetupWindow (processor.get(), nullptr, false); // deletes itself when closed
}
