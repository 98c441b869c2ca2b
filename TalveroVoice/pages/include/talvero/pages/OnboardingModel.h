#pragma once
// The welcome guide: five steps (welcome, microphone, trigger, engine,
// ready: what is still needed while no model is installed), their texts,
// the primary button's title and action, Back and Skip, and the three setup
// cards' reads and writes. Every choice is written to the
// settings at once; only finishing or skipping records completion. One per
// presentation (it starts at step 0). Main thread only.

#include "talvero/ModelInstallState.h"
#include "talvero/PermissionsCenter.h"
#include "talvero/pages/DateEnvironment.h"
#include "talvero/pages/DesktopAccessTexts.h"
#include "talvero/pages/MicrophoneCheck.h"
#include "talvero/pages/ModelReadiness.h"
#include "talvero/pages/ShellOperations.h"
#include "talvero/pages/ViewModel.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace talvero {
class HotkeyManager;
class ModelStore;
class SettingsStore;
struct KeyCombo;
struct ModelDescriptor;
}  // namespace talvero

namespace talvero::pages {

struct OnboardingStepText {
    std::string symbol;
    bool successTint = false;  // else the signal colour
    std::string title;
    double titleSize = 30;
    std::string subtitle;
    bool lineSpacing = false;
};

struct FeatureChip {
    std::string symbol;
    std::string label;
};

class OnboardingModel : public ViewModel {
    Q_OBJECT
public:
    static constexpr int stepCount = 5;

    // `hotkeys`: what the desktop made of the shortcuts (empty: the recorded
    // keys are the shortcut, as on X11).
    OnboardingModel(SettingsStore& settings, PermissionsCenter& permissions, ModelStore& models,
                    ShellOperations operations, std::function<void()> onFinish,
                    std::shared_ptr<HotkeyManager> hotkeys = nullptr, QObject* parent = nullptr);

    int step() const { return step_; }
    bool requestedMicrophone() const { return requestedMicrophone_; }
    OnboardingStepText stepText() const;
    std::vector<FeatureChip> chips() const;  // welcome and ready steps; else empty
    bool showsBack() const { return step_ >= 1; }
    std::string primaryButtonTitle() const;

    void advance();
    void goBack();
    void finish();  // Skip, and the primary button on the last step
    void primaryButtonAction();
    // The page was shown: refresh the permission statuses.
    void shown();

    // Microphone card: the sound server's answer in words (after a check the
    // user asked for, what it found and when), how the microphone is chosen
    // here or what to do, and the sound settings button where the desktop has
    // a program for them and the server answers.
    PermissionsCenter::MicrophoneState microphone() const;
    std::string microphoneDetail() const;
    std::string microphoneHint() const;
    bool canOpenSoundSettings() const;
    bool offersSoundSettings() const;
    void openSoundSettings() const;
    // The clock and locale of a check's time (default: the system's).
    void setDateEnvironment(DateEnvironment dates) { dates_ = std::move(dates); }

    // Trigger card.
    KeyCombo dictationCombo() const;
    void setDictationCombo(const KeyCombo& combo);
    // The shortcut recorder wrote a combination: register the hot keys again.
    void dictationComboRecorded();
    bool holdToTalk() const;
    void setHoldToTalk(bool hold);
    std::string activationCaption() const;
    // What starts dictation on this desktop.
    DictationTrigger dictationTrigger() const;
    // Right Ctrl alone can be the shortcut here (the application watches the keys).
    bool offersRightCtrl() const;
    void useFnKey();

    // Engine card: the model the default setting resolves to; null when the
    // catalogue has none that installs here.
    const ModelDescriptor* engine() const;
    ModelInstallState engineState() const;
    // Whether dictation can run, else what is still needed (the last step says it).
    ModelReadiness engineReadiness() const;
    std::string engineDetail() const;
    void installEngine();

private:
    void requestMicrophone();

    SettingsStore& settings_;
    PermissionsCenter& permissions_;
    ModelStore& models_;
    ShellOperations operations_;
    std::function<void()> onFinish_;
    std::shared_ptr<HotkeyManager> hotkeys_;
    int step_ = 0;
    bool requestedMicrophone_ = false;
    DateEnvironment dates_;
    MicrophoneCheck microphoneCheck_;
};

}  // namespace talvero::pages
