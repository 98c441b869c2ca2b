/*
 * Draws a fixed 28-point disc with a symbol centred on it, looking the same whether the button is
 * idle, hovered or pressed; clicks are left to QAbstractButton.
 */
#include "CircleButton.h"

#include "talvero/uikit/Symbols.h"

#include <QPainter>

#include <utility>

namespace talvero::ui {

CircleButton::CircleButton(QString symbol, QColor fill, QColor tint, bool bold, QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)), fill_(fill), tint_(tint), bold_(bold) {
    setFixedSize(28, 28);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);  // the panel never takes the keyboard
}

void CircleButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill_);
    painter.drawEllipse(QRectF(0, 0, 28, 28));
    // 14 is the disc's centre, so a side of 16 would span 6 to 22 both ways.
    const double side = uikit::symbolSide(12);
    uikit::paintSymbol(painter, QRectF(14 - side / 2, 14 - side / 2, side, side), symbol_, tint_,
                       bold_ ? uikit::FontWeight::bold : uikit::FontWeight::semibold);
}

}  // namespace talvero::ui
