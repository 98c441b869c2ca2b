/*
 * Supplies the tray row's text and applies a change to launching at login, storing the state the
 * login service reports rather than the one requested.
 */
#include "talvero/pages/GeneralCard.h"

#include "talvero/LoginItem.h"
#include "talvero/SettingsStore.h"

#include <exception>

namespace talvero::pages {

std::string_view trayRowDetail(bool trayPresent) {
    return trayPresent ? "Keeps dictation and live listening one click away."
                       : "No tray is running on this desktop: the icon appears as soon as one starts.";
}

void changeLaunchAtLogin(bool wanted, SettingsStore& settings, LoginItemService* service,
                         const std::function<void(const std::string&)>& reportFailure) {
    std::string failure;
    try {
        // Thrown into the handler below, so a null service is reported like any other failure.
        if (!service) throw LoginItemError("There is no home folder for the autostart entry.");
        const bool enabled = setLoginItemEnabled(wanted, *service);
        settings.launchAtLogin.set(enabled);
        // If true was wanted but the service answers false, false is already stored and the
        // refusal message goes out.
        if (enabled == wanted) return;
        failure = std::string(launchAtLoginRefusedMessage);
    } catch (const std::exception& error) {
        settings.launchAtLogin.set(false);
        failure = error.what();
    }
    if (reportFailure) reportFailure(failure);
}

}  // namespace talvero::pages
