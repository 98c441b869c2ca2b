/*
 * Maps a raw appearance string to a mode, with system for text that names none, and gives the
 * fixed preview colors of a mode.
 */
#include "talvero/pages/AppearanceCard.h"

namespace talvero::pages {

AppearanceMode selectedAppearance(std::string_view appearanceRaw) {
    return appearanceModeFromRawValue(appearanceRaw).value_or(AppearanceMode::system);
}

std::optional<SwatchColors> fixedSwatchColors(AppearanceMode mode) {
    switch (mode) {
        case AppearanceMode::light:
            return SwatchColors{{0.958, 0.961, 0.958}, {0.925, 0.933, 0.937}, {1.0, 1.0, 1.0}};
        case AppearanceMode::cream:
            return SwatchColors{{0.949, 0.929, 0.886}, {0.906, 0.878, 0.824}, {1.0, 0.992, 0.969}};
        case AppearanceMode::dark:
            return SwatchColors{{0.05, 0.053, 0.061}, {0.04, 0.042, 0.048}, {0.09, 0.094, 0.105}};
        // System has no fixed colors, so callers must be ready for nullopt.
        case AppearanceMode::system: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace talvero::pages
