#pragma once
// The "Sound" card: cue sounds, volume, the four cue pickers with previews
// (each sound shown by what it sounds like), the no-speech notice and the
// capsule position. No haptic setting: the desktop has no haptic device.
// Main thread only.

#include "SettingsCardKit.h"

class QSlider;

namespace talvero::uikit {
class KitButton;
class TextLabel;
}  // namespace talvero::uikit

namespace talvero {
class SoundFeedback;
}

namespace talvero::ui {

class SettingsChoiceMenu;

class SoundCard : public SettingsCardBody {
    Q_OBJECT
public:
    SoundCard(SettingsCard* card, SettingsCardContext context);
    QSlider* volumeSlider() const { return volume_; }
    uikit::TextLabel* volumeLabel() const { return volumeLabel_; }
    // Start, finish, cancel, needs attention.
    const std::vector<SettingsChoiceMenu*>& cueMenus() const { return cueMenus_; }
    const std::vector<uikit::KitButton*>& previewButtons() const { return previews_; }
    SettingsChoiceMenu* capsuleMenu() const { return capsule_; }

protected:
    void refresh() override;

private:
    SoundFeedback& sounds() const;
    void preview(const std::string& name);

    QSlider* volume_ = nullptr;
    uikit::TextLabel* volumeLabel_ = nullptr;
    std::vector<SettingsChoiceMenu*> cueMenus_;
    std::vector<uikit::KitButton*> previews_;
    SettingsChoiceMenu* capsule_ = nullptr;
};

}  // namespace talvero::ui
