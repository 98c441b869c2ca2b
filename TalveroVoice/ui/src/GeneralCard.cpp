/*
 * Builds the settings rows for starting at login, the tray icon, the recording HUD and the welcome
 * guide. The constructor adds the rows, watches the values that can change outside the card, and
 * ends with a refresh(), which copies those values into the login switch and the tray row. A flip
 * of the login switch goes through pages::changeLaunchAtLogin, and a failure there comes back as a
 * message.
 */
#include "GeneralCard.h"

#include "ToggleSwitch.h"
#include "talvero/AppEnvironment.h"
#include "talvero/NotificationCenter.h"
#include "talvero/pages/GeneralCard.h"
#include "talvero/ui/SettingsComponents.h"
#include "talvero/uikit/KitButton.h"

namespace talvero::ui {

void postSettingsNotification(const SettingsPageServices& services, std::string_view name) {
    if (services.post) {
        services.post(name);
    } else {
        NotificationCenter::defaultCenter().post(name);
    }
}

GeneralCard::GeneralCard(SettingsCard* card, SettingsCardContext context) : SettingsCardBody(card, context) {
    launchAtLogin_ = boundSwitch(
        [this] { return settings().launchAtLogin.get(); },
        [this](bool wanted) {
            // The failure callback captures this copy of env and not the card, so it does not
            // touch the card when the message arrives.
            const auto env = context_.services.env;
            pages::changeLaunchAtLogin(wanted, settings(), context_.services.loginItem.get(),
                                       [env](const std::string& message) {
                                           if (env) env->state.set(RecordingState::failed(message));
                                       });
        },
        this);
    addRow(new SettingRow("Launch at login", QString::fromUtf8(pages::launchAtLoginDetail.data(),
                                                               static_cast<qsizetype>(pages::launchAtLoginDetail.size())),
                          launchAtLogin_,
                          this));
    trayRow_ = static_cast<SettingRow*>(addSwitchRow(
        {"Tray icon", std::string_view(pages::trayRowDetail(true)), &SettingsStore::showMenuBarIcon}));
    // trayPresent may be null; there is then nothing to watch, and refresh() words the row as if a
    // tray were there.
    if (const auto* present = context_.services.trayPresent) watch(*present);
    addSwitchRow({"Recording HUD", "Shows the floating waveform while you dictate.", &SettingsStore::showRecordingHUD});
    welcome_ = uikit::KitButton::quiet("Show", /*compact=*/true, this);
    connect(welcome_, &QAbstractButton::clicked, this,
            [this] { postSettingsNotification(context_.services, notification::openOnboarding); });
    addRow(new SettingRow("Welcome guide", QString("Walk through microphone, shortcut and model setup again."),
                          welcome_, this));
    watch(settings().launchAtLogin);
    refresh();
}

void GeneralCard::refresh() {
    // Keeps setChecked() from emitting toggled, which could pass for a flip by the user.
    const QSignalBlocker quiet(launchAtLogin_);
    launchAtLogin_->setChecked(settings().launchAtLogin.get());
    const auto* present = context_.services.trayPresent;
    trayRow_->setDetail(QString::fromUtf8(pages::trayRowDetail(!present || present->get()).data()));
}

}  // namespace talvero::ui
