#pragma once
// The "Style & vocabulary" card: the cleanup style, learning from corrections
// with its notice, and the vocabulary count that opens the vocabulary page.
// Main thread only.

#include "SettingsCardKit.h"

namespace talvero::uikit {
class KitButton;
}

namespace talvero::ui {

class SettingsChoiceMenu;

class StyleVocabularyCard : public SettingsCardBody {
    Q_OBJECT
public:
    StyleVocabularyCard(SettingsCard* card, SettingsCardContext context);
    SettingsChoiceMenu* cleanupMenu() const { return cleanup_; }
    ToggleSwitch* learnSwitch() const { return learn_; }
    ToggleSwitch* noticeSwitch() const { return notice_; }
    uikit::KitButton* vocabularyButton() const { return vocabulary_; }

protected:
    void refresh() override;

private:
    SettingsChoiceMenu* cleanup_ = nullptr;
    ToggleSwitch* learn_ = nullptr;
    ToggleSwitch* notice_ = nullptr;
    uikit::KitButton* vocabulary_ = nullptr;
};

}  // namespace talvero::ui
