#pragma once
// The "Dictation" card: live transcript, language, input sensitivity and the
// "Paste & formatting" group, closed each time the page is built.
// Main thread only.

#include "SettingsCardKit.h"

class QSlider;

namespace talvero::uikit {
class TextLabel;
}

namespace talvero::ui {

class SettingsChoiceMenu;

class DictationCard : public SettingsCardBody {
    Q_OBJECT
public:
    DictationCard(SettingsCard* card, SettingsCardContext context);
    SettingsChoiceMenu* languageMenu() const { return language_; }
    QSlider* sensitivitySlider() const { return sensitivity_; }
    uikit::TextLabel* sensitivityLabel() const { return sensitivityLabel_; }
    QAbstractButton* pasteFormattingToggle() const { return disclosure_; }
    QWidget* pasteFormattingGroup() const { return group_; }
    // "Show" or "Hide".
    QString disclosureWord() const;

protected:
    void refresh() override;

private:
    SettingsChoiceMenu* language_ = nullptr;
    QSlider* sensitivity_ = nullptr;
    uikit::TextLabel* sensitivityLabel_ = nullptr;
    QAbstractButton* disclosure_ = nullptr;
    uikit::TextLabel* disclosureWord_ = nullptr;
    QWidget* group_ = nullptr;
};

}  // namespace talvero::ui
