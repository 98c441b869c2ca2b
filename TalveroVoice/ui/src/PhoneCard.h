#pragma once
// The "iPhone" card: the phone-link switch and, while it is on, the pairing
// code with its status word and the Copy, New code and Forget buttons.
// Main thread only.

#include "SettingsCardKit.h"

namespace talvero::pages {
class PhoneLinkModel;
}
namespace talvero::uikit {
class KitButton;
class TextLabel;
}  // namespace talvero::uikit

namespace talvero::ui {

class PhoneCard : public SettingsCardBody {
    Q_OBJECT
public:
    PhoneCard(SettingsCard* card, SettingsCardContext context);
    ToggleSwitch* linkSwitch() const { return link_; }
    QWidget* pairingRow() const { return pairing_; }
    uikit::TextLabel* codeLabel() const { return code_; }
    uikit::TextLabel* statusLabel() const { return status_; }
    uikit::KitButton* copyButton() const { return copy_; }
    uikit::KitButton* newCodeButton() const { return renew_; }
    uikit::KitButton* forgetButton() const { return forget_; }

protected:
    void refresh() override;

private:
    ToggleSwitch* link_ = nullptr;
    QWidget* pairing_ = nullptr;
    uikit::TextLabel* code_ = nullptr;
    uikit::TextLabel* status_ = nullptr;
    uikit::KitButton* copy_ = nullptr;
    uikit::KitButton* renew_ = nullptr;
    uikit::KitButton* forget_ = nullptr;
    pages::PhoneLinkModel* phoneLink_ = nullptr;
};

}  // namespace talvero::ui
