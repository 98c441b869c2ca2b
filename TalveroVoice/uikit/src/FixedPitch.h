#pragma once
// The monospaced choice behind Typeface::systemMono. Main thread only.

#include "talvero/uikit/Fonts.h"

#include <QFont>

namespace talvero::uikit {

// `wanted` when it resolves to a fixed-pitch face, else the embedded mono
// face at `weight`: some desktops map their monospace alias to a face the
// font database reports as proportional. Size and tracking are the caller's.
QFont fixedPitchOrKitMono(QFont wanted, FontWeight weight);

}  // namespace talvero::uikit
