#include "talvero/uikit/TextLabel.h"

namespace talvero::uikit {

TextLabel::TextLabel(const QString& text, const QFont& font, ColorRole role, QWidget* parent)
    : QLabel(parent), role_(role) {
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setFont(font);
    setText(text);
    setRole(role);
}

void TextLabel::setRole(ColorRole role, double opacity) {
    role_ = role;
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, withOpacity(Palette::color(role), opacity));
    setPalette(palette);
}

}  // namespace talvero::uikit
