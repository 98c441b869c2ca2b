#pragma once
// The "General" card's logic: the launch-at-login procedure, which stores the
// state the login item really has, never the wish, and the tray row's
// detail. Main thread only.

#include <functional>
#include <string>
#include <string_view>

namespace talvero {
class LoginItemService;
class SettingsStore;
}  // namespace talvero

namespace talvero::pages {

// The failure when the desktop accepted the request but the item is not enabled.
inline constexpr std::string_view launchAtLoginRefusedMessage =
    "Linux did not enable launch at login. Check your desktop's autostart settings.";

// The "Launch at login" row's detail: the autostart entry starts the
// program as a launch does, and a launch opens the main window.
inline constexpr std::string_view launchAtLoginDetail = "Opens the Talvero Vurer window when you sign in.";

// The "Tray icon" row's detail: what the icon is for, or, while no tray
// runs on this desktop, that it shows once one starts.
std::string_view trayRowDetail(bool trayPresent);

// Makes the login item match `wanted` and stores what it then is: a result
// other than the wish reports the refused message, an error stores false and
// reports the error's text. `service` null counts as an error.
void changeLaunchAtLogin(bool wanted, SettingsStore& settings, LoginItemService* service,
                         const std::function<void(const std::string&)>& reportFailure);

}  // namespace talvero::pages
