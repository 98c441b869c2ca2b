#include "ShortcutsCard.h"

#include "talvero/pages/ShortcutSettings.h"
#include "talvero/ui/SettingsComponents.h"
#include "talvero/ui/ShortcutRecorderField.h"

namespace talvero::ui {

ShortcutsCard::ShortcutsCard(SettingsCard* card, SettingsCardContext context) : SettingsCardBody(card, context) {
    const SettingsPageServices& services = context_.services;
    for (const auto action : allShortcutActions()) {
        const auto settingsStore = services.model.settings;
        ShortcutRecorderBinding binding{
            [settingsStore, action] { return pages::storedShortcut(*settingsStore, action); },
            [settingsStore, action](const KeyCombo& combo) { pages::storeShortcut(*settingsStore, action, combo); },
            services.registerHotkeys};
        auto* field = new ShortcutRecorderField(
            action, std::move(binding), {services.hotkeys, services.accessibilityTrusted, services.scheduler}, this);
        addRow(new SettingRow(QString::fromUtf8(title(action).data()), std::nullopt, field, this));
    }
}

}  // namespace talvero::ui
