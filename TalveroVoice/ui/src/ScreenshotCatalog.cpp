#include "talvero/ui/ScreenshotCatalog.h"

#include "talvero/ui/KitSheet.h"

#include "CapsulePreviews.h"
#include "SettingsPreviews.h"

namespace talvero::ui {

const std::vector<Screenshot>& screenshotCatalog() {
    static const std::vector<Screenshot> catalog{
        {"kit-sheet", QSize(1240, 1480), [] { return static_cast<QWidget*>(new KitSheet); }},
        {"capsule-recording", QSize(480, 200), makeRecordingCapsulePreview},
        {"capsule-live", QSize(480, 200), makeLiveCapsulePreview},
        {"capsule-status", QSize(360, 100), makeStatusCapsulePreview},
        {"settings-essentials", QSize(1000, 1100), [] { return makeSettingsPreview(pages::SettingsPane::essentials); }},
        {"settings-audio", QSize(1000, 800), [] { return makeSettingsPreview(pages::SettingsPane::audio); }},
        {"settings-app", QSize(1000, 800), [] { return makeSettingsPreview(pages::SettingsPane::app); }},
        {"settings-privacy", QSize(1000, 800), [] { return makeSettingsPreview(pages::SettingsPane::privacy); }},
    };
    return catalog;
}

}  // namespace talvero::ui
