#pragma once
// The settings side of the shortcut rows: reading an action's combination
// (stored, else the default) and storing one without losing the others.
// Main thread only (the settings store is).

#include "talvero/KeyCombo.h"
#include "talvero/ShortcutAction.h"

#include <map>

namespace talvero {
class SettingsStore;
}

namespace talvero::pages {

KeyCombo storedShortcut(const SettingsStore& settings, ShortcutAction action);
// Copies the stored map, puts `combo` under the action (a default too, explicitly) and stores the whole map.
void storeShortcut(SettingsStore& settings, ShortcutAction action, const KeyCombo& combo);
// Every action's combination, for registering them all.
std::map<ShortcutAction, KeyCombo> shortcutCombos(const SettingsStore& settings);

}  // namespace talvero::pages
