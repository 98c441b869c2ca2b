#include "SettingsPreviews.h"

#include "talvero/AudioDevices.h"
#include "talvero/IniUserDefaults.h"
#include "talvero/SettingsStore.h"
#include "talvero/ui/SettingsPage.h"

#include <QTemporaryDir>

#include <memory>

namespace talvero::ui {

QWidget* makeSettingsPreview(pages::SettingsPane pane) {
    static QTemporaryDir folder;
    static platform::Observable<std::optional<std::string>> previewHotkeyError{
        std::optional<std::string>("\u2325 \u21E7 Space is already used by another application.")};
    SettingsPageServices services;
    services.model.settings = std::make_shared<SettingsStore>(
        std::make_shared<IniUserDefaults>(std::filesystem::path(folder.path().toStdString()) / "settings.ini"));
    services.model.listDevices = [] { return std::vector<AudioInputDevice>{}; };
    services.accessibilityTrusted = [] { return false; };
    services.hotkeyError = &previewHotkeyError;
    services.version = "1.4.0";
    auto* page = new SettingsPage(std::move(services));
    page->model().setPane(pane);
    return page;
}

}  // namespace talvero::ui
