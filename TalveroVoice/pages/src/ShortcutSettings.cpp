/*
 * Reads and writes the shortcuts in the settings store, whose table is keyed by the raw name of
 * the action.
 */
#include "talvero/pages/ShortcutSettings.h"

#include "talvero/SettingsStore.h"

#include <string>

namespace talvero::pages {

KeyCombo storedShortcut(const SettingsStore& settings, ShortcutAction action) { return settings.keyCombo(action); }

void storeShortcut(SettingsStore& settings, ShortcutAction action, const KeyCombo& combo) {
    // The store takes the table as a whole, so a copy is changed in one entry and set back; this
    // keeps the shortcuts of the other actions.
    ShortcutTable table = settings.shortcuts.get();
    table[std::string(rawValue(action))] = combo;
    settings.setShortcuts(std::move(table));
}

std::map<ShortcutAction, KeyCombo> shortcutCombos(const SettingsStore& settings) {
    std::map<ShortcutAction, KeyCombo> combos;
    for (const auto action : allShortcutActions()) combos[action] = settings.keyCombo(action);
    return combos;
}

}  // namespace talvero::pages
