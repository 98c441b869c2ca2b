/*
 * Keeps one appearance mode and an optional system-scheme callback for the whole process, and
 * resolves a mode with a system scheme to light or dark. The setters only store their value: no
 * widget is told or repainted from here.
 */
#include "talvero/uikit/Appearance.h"

#include <utility>

namespace talvero::uikit {

namespace {

struct AppearanceState {
    AppearanceMode mode = AppearanceMode::system;
    std::function<ColorScheme()> systemScheme;
};

AppearanceState& appearanceState() {
    static AppearanceState state;
    return state;
}

}  // namespace

AppearanceMode currentAppearanceMode() { return appearanceState().mode; }

void setCurrentAppearanceMode(AppearanceMode mode) { appearanceState().mode = mode; }

void setSystemSchemeProvider(std::function<ColorScheme()> provider) {
    appearanceState().systemScheme = std::move(provider);
}

// Light is the answer while no provider is set, or after an empty one is set.
ColorScheme systemColorScheme() {
    const auto& provider = appearanceState().systemScheme;
    return provider ? provider() : ColorScheme::light;
}

ColorScheme effectiveScheme(AppearanceMode mode, ColorScheme system) {
    switch (mode) {
        case AppearanceMode::light:
        case AppearanceMode::cream: return ColorScheme::light;
        case AppearanceMode::dark: return ColorScheme::dark;
        case AppearanceMode::system: break;
    }
    // Only the system mode gets here, so `system` has no effect on the other modes.
    return system;
}

}  // namespace talvero::uikit
