#pragma once
// The "Appearance" card's logic: which swatch is selected and the fixed
// colours of each miniature window. Pure functions.

#include "talvero/AppearanceMode.h"

#include <optional>
#include <string_view>

namespace talvero::pages {

// The mode `appearanceRaw` names; system for any other text.
AppearanceMode selectedAppearance(std::string_view appearanceRaw);

struct SwatchRGB {
    double red, green, blue;
    friend bool operator==(const SwatchRGB&, const SwatchRGB&) = default;
};

// Window, sidebar and content colours (sRGB) of a swatch's preview.
struct SwatchColors {
    SwatchRGB window, sidebar, content;
    friend bool operator==(const SwatchColors&, const SwatchColors&) = default;
};

// The fixed colours of light, cream and dark; none for system, whose preview
// takes the desktop's current colours.
std::optional<SwatchColors> fixedSwatchColors(AppearanceMode mode);

}  // namespace talvero::pages
