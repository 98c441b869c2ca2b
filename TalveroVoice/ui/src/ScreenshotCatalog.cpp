#include "talvero/ui/ScreenshotCatalog.h"

#include "talvero/ui/KitSheet.h"

namespace talvero::ui {

const std::vector<Screenshot>& screenshotCatalog() {
    static const std::vector<Screenshot> catalog{
        {"kit-sheet", QSize(1240, 1480), [] { return static_cast<QWidget*>(new KitSheet); }},
    };
    return catalog;
}

}  // namespace talvero::ui
