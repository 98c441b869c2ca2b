#pragma once
// The "Shortcuts" card: one recorder per shortcut action; a recorded
// combination is stored with the others and every shortcut registered again.
// Where the desktop binds the keys itself (Wayland's portal) each field shows
// what it bound and each row how the shortcut stands and where keys are
// assigned; without global shortcuts, what to use instead. Main thread only.

#include "SettingsCardKit.h"

#include "talvero/ShortcutAction.h"

#include <vector>

namespace talvero::ui {

class SettingRow;
class ShortcutRecorderField;

class ShortcutsCard : public SettingsCardBody {
    Q_OBJECT
public:
    ShortcutsCard(SettingsCard* card, SettingsCardContext context);
    void refresh() override;

private:
    struct Row {
        ShortcutAction action;
        SettingRow* setting;
        ShortcutRecorderField* field;
    };
    std::vector<Row> rows_;
};

}  // namespace talvero::ui
