/*
 * Provides a plain-text label coloured by role, and a variant that shortens its text to the width
 * it has.
 */
#include "talvero/uikit/TextLabel.h"

#include <QPainter>

namespace talvero::uikit {

TextLabel::TextLabel(const QString& text, const QFont& font, ColorRole role, QWidget* parent)
    : QLabel(parent), role_(role) {
    // Text that looks like markup is shown as typed.
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setFont(font);
    setText(text);
    setRole(role);
}

void TextLabel::setRole(ColorRole role, double opacity) {
    role_ = role;
    QPalette palette = this->palette();
    // The colour is looked up now and stored, so the label keeps it until setRole is called again.
    palette.setColor(QPalette::WindowText, withOpacity(Palette::color(role), opacity));
    setPalette(palette);
}

ElidedTextLabel::ElidedTextLabel(const QString& text, const QFont& font, ColorRole role, QWidget* parent)
    : TextLabel(text, font, role, parent) {
    // Lets a layout make the label narrower than its text.
    setSizePolicy(QSizePolicy::Ignored, sizePolicy().verticalPolicy());
}

QString ElidedTextLabel::shownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void ElidedTextLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    // Only the painted string is shortened; text() still returns all of it.
    painter.drawText(contentsRect(), static_cast<int>(alignment()) | Qt::TextSingleLine, shownText());
}

}  // namespace talvero::uikit
