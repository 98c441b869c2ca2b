#pragma once
// The "History & privacy" card: saving history, how long transcripts stay
// and the button that asks to delete them all. Main thread only.

#include "SettingsCardKit.h"

namespace talvero::uikit {
class KitButton;
}

namespace talvero::ui {

class SettingsChoiceMenu;

class HistoryCard : public SettingsCardBody {
    Q_OBJECT
public:
    HistoryCard(SettingsCard* card, SettingsCardContext context);
    SettingsChoiceMenu* retentionMenu() const { return retention_; }
    uikit::KitButton* deleteButton() const { return delete_; }

protected:
    void refresh() override;

private:
    SettingsChoiceMenu* retention_ = nullptr;
    uikit::KitButton* delete_ = nullptr;
};

}  // namespace talvero::ui
