#pragma once
// The application's own appearance: the Fusion style with a light or a dark
// palette, so standard controls (menus, scroll bars, text fields) match the
// kit, and every menu and drop-down list in the kit's body typeface. Light and
// cream draw light, dark draws dark, system follows the system's scheme.
// Main thread only.

#include "talvero/uikit/Appearance.h"

#include <QPalette>

namespace talvero::uikit {

QPalette fusionPalette(ColorScheme scheme);

// Sets the Fusion style (once), the menus' typeface and the palette for
// `mode` under `system`.
void applyApplicationAppearance(AppearanceMode mode, ColorScheme system);

}  // namespace talvero::uikit
