/*
 * Builds one settings row per shortcut action, each with a recorder field that reads and stores
 * its combination through a binding. The constructor watches the desktop's bindings and the hotkey
 * error where they exist, and refresh() reloads each field and the state text beside it. The
 * hotkey manager is locked from a weak pointer in both methods, so the card also works without one
 * and then leaves the state text alone.
 */
#include "ShortcutsCard.h"

#include "talvero/HotkeyManager.h"
#include "talvero/pages/DesktopAccessTexts.h"
#include "talvero/pages/ShortcutSettings.h"
#include "talvero/ui/SettingsComponents.h"
#include "talvero/ui/ShortcutRecorderField.h"

namespace talvero::ui {

ShortcutsCard::ShortcutsCard(SettingsCard* card, SettingsCardContext context) : SettingsCardBody(card, context) {
    const SettingsPageServices& services = context_.services;
    const auto hotkeys = services.hotkeys.lock();
    for (const auto action : allShortcutActions()) {
        const auto settingsStore = services.model.settings;
        ShortcutRecorderBinding binding{
            [settingsStore, action] { return pages::storedShortcut(*settingsStore, action); },
            [settingsStore, action](const KeyCombo& combo) { pages::storeShortcut(*settingsStore, action, combo); },
            services.registerHotkeys};
        auto* field = new ShortcutRecorderField(
            action, std::move(binding), {services.hotkeys, services.accessibilityTrusted, services.scheduler}, this);
        // Where the desktop binds the keys (or has no shortcuts), each row says how it stands.
        std::optional<QString> state;
        // Present but empty: the words themselves come from refresh() at the end of the
        // constructor.
        if (hotkeys && (hotkeys->desktopBindsKeys() || hotkeys->unavailableMessage())) state = QString();
        auto* row = new SettingRow(QString::fromUtf8(title(action).data()), state, field, this);
        rows_.push_back({action, row, field});
        addRow(row);
    }
    if (hotkeys) watch(hotkeys->desktopBindings);
    if (services.hotkeyError) watch(*services.hotkeyError);
    refresh();
}

void ShortcutsCard::refresh() {
    const auto hotkeys = context_.services.hotkeys.lock();
    for (const Row& row : rows_) {
        row.field->refresh();
        // An action without a state gets an empty detail, so words from an earlier state do not
        // linger.
        if (hotkeys) row.setting->setDetail(QString::fromStdString(pages::shortcutState(row.action, *hotkeys).value_or("")));
    }
}

}  // namespace talvero::ui
