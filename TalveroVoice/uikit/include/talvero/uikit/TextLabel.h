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

// One line that gives up width to its row: where it is cut it ends in an
// ellipsis; text() keeps the whole text.
class ElidedTextLabel : public TextLabel {
    Q_OBJECT
public:
    ElidedTextLabel(const QString& text, const QFont& font, ColorRole role, QWidget* parent = nullptr);
    // The text as it is drawn at the current width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace talvero::uikit
