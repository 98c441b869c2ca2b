#pragma once
// The "Live listening" card: the background switch, the status row while
// listening or wanted, and the five live options. Main thread only.

#include "SettingsCardKit.h"

namespace talvero::uikit {
class KitButton;
class TextLabel;
}  // namespace talvero::uikit

namespace talvero::ui {

class StatusDot;

class LiveListeningCard : public SettingsCardBody {
    Q_OBJECT
public:
    LiveListeningCard(SettingsCard* card, SettingsCardContext context);
    ToggleSwitch* backgroundSwitch() const { return background_; }
    QWidget* statusRow() const { return statusRow_; }
    StatusDot* statusDot() const { return dot_; }
    uikit::TextLabel* statusText() const { return statusText_; }
    uikit::KitButton* startButton() const { return start_; }
    uikit::KitButton* stopButton() const { return stop_; }

protected:
    void refresh() override;

private:
    ToggleSwitch* background_ = nullptr;
    QWidget* statusRow_ = nullptr;
    StatusDot* dot_ = nullptr;
    uikit::TextLabel* statusText_ = nullptr;
    uikit::KitButton* start_ = nullptr;
    uikit::KitButton* stop_ = nullptr;
};

}  // namespace talvero::ui
