#pragma once
// The "General" card: launch at login (the login item's real state), the
// tray icon (whose detail says so while no tray is there to show it), the
// recording capsule and the welcome guide. Main thread only.

#include "SettingsCardKit.h"

namespace talvero::uikit {
class KitButton;
}

namespace talvero::ui {

class SettingRow;

class GeneralCard : public SettingsCardBody {
    Q_OBJECT
public:
    GeneralCard(SettingsCard* card, SettingsCardContext context);
    ToggleSwitch* launchAtLoginSwitch() const { return launchAtLogin_; }
    uikit::KitButton* welcomeGuideButton() const { return welcome_; }
    SettingRow* trayIconRow() const { return trayRow_; }

protected:
    void refresh() override;

private:
    ToggleSwitch* launchAtLogin_ = nullptr;
    SettingRow* trayRow_ = nullptr;
    uikit::KitButton* welcome_ = nullptr;
};

// Posts an in-process notification through the page's services (the default centre when unset).
void postSettingsNotification(const SettingsPageServices& services, std::string_view name);

}  // namespace talvero::ui
