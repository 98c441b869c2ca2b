#include "talvero/ui/ScreenshotCatalog.h"

#include "talvero/ui/KitSheet.h"

#include "CapsulePreviews.h"
#include "ShellScreenshots.h"

namespace talvero::ui {

const std::vector<Screenshot>& screenshotCatalog() {
    static const std::vector<Screenshot> catalog = [] {
        std::vector<Screenshot> rows{
            {"kit-sheet", QSize(1240, 1480), [] { return static_cast<QWidget*>(new KitSheet); }},
            {"capsule-recording", QSize(480, 200), makeRecordingCapsulePreview},
            {"capsule-live", QSize(480, 200), makeLiveCapsulePreview},
            {"capsule-status", QSize(360, 100), makeStatusCapsulePreview},
        };
        appendShellScreenshots(rows);
        return rows;
    }();
    return catalog;
}

}  // namespace talvero::ui
