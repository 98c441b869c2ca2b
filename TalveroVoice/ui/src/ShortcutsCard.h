#pragma once
// The "Shortcuts" card: one recorder per shortcut action; a recorded
// combination is stored with the others and every shortcut registered again.
// Main thread only.

#include "SettingsCardKit.h"

namespace talvero::ui {

class ShortcutsCard : public SettingsCardBody {
    Q_OBJECT
public:
    ShortcutsCard(SettingsCard* card, SettingsCardContext context);
};

}  // namespace talvero::ui
