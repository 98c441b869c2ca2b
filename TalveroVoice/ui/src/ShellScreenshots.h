#pragma once
// The shell's rows of the screenshot catalogue: the main window on every
// section with its page over the page shots' fixtures, at the window's first
// size and at its smallest; each step of the welcome guide, the licence sheet and the tray
// menu, over a core of fixture settings. Main thread only.

#include "talvero/ui/ScreenshotCatalog.h"

#include <vector>

namespace talvero::ui {

void appendShellScreenshots(std::vector<Screenshot>& catalog);

}  // namespace talvero::ui
