#pragma once
// The "Quick start" card: microphone, Tap or Hold, and the shortcut with a
// microphone test, as three numbered steps. Main thread only.

#include "SettingsCardKit.h"

#include <memory>

namespace talvero::uikit {
class KitButton;
class SegmentedControl;
class TextLabel;
}  // namespace talvero::uikit

namespace talvero::ui {

class KeyComboBadge;
class SettingsChoiceMenu;

class QuickStartCard : public SettingsCardBody {
    Q_OBJECT
public:
    QuickStartCard(SettingsCard* card, SettingsCardContext context);
    SettingsChoiceMenu* microphoneMenu() const { return microphones_; }
    uikit::TextLabel* microphoneDetail() const { return microphoneDetail_; }
    uikit::SegmentedControl* activationPicker() const { return activation_; }
    uikit::TextLabel* activationDetail() const { return activationDetail_; }
    KeyComboBadge* shortcutBadge() const { return badge_; }
    uikit::KitButton* testButton() const { return test_; }
    // Step 3's caption, or what the last test found.
    uikit::TextLabel* testDetail() const { return testDetail_; }

protected:
    void refresh() override;

private:
    QWidget* makeStep(const QString& number, const QString& title, uikit::TextLabel*& detail, QWidget* trailing);

    SettingsChoiceMenu* microphones_ = nullptr;
    uikit::TextLabel* microphoneDetail_ = nullptr;
    uikit::SegmentedControl* activation_ = nullptr;
    uikit::TextLabel* activationDetail_ = nullptr;
    KeyComboBadge* badge_ = nullptr;
    uikit::KitButton* test_ = nullptr;
    uikit::TextLabel* testDetail_ = nullptr;
    std::shared_ptr<void> testRun_;  // the last test, told while the card lives
};

}  // namespace talvero::ui
