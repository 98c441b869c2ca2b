#pragma once
// A label for text that may come from outside (transcripts, app names, file
// names, messages): always plain text, so markup it contains shows verbatim,
// in a kit font and a palette role. Main thread only.

#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/Palette.h"

#include <QLabel>

namespace talvero::uikit {

class TextLabel : public QLabel {
    Q_OBJECT
public:
    TextLabel(const QString& text, const QFont& font, ColorRole role, QWidget* parent = nullptr);

    // The role's colour at `opacity`, made for the current appearance.
    void setRole(ColorRole role, double opacity = 1.0);
    ColorRole role() const { return role_; }

private:
    ColorRole role_;
};

}  // namespace talvero::uikit
