#pragma once
// The application's own appearance: the Fusion style with a light or a dark
// palette, so standard controls (menus, scroll bars, text fields) match the
// kit. Light and cream draw light, dark draws dark, system follows the
// system's scheme. Main thread only.

#include "talvero/uikit/Appearance.h"

#include <QPalette>

namespace talvero::uikit {

QPalette fusionPalette(ColorScheme scheme);

// Sets the Fusion style (once) and the palette for `mode` under `system`.
void applyApplicationAppearance(AppearanceMode mode, ColorScheme system);

}  // namespace talvero::uikit
