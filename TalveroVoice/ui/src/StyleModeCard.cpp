/*
 * Draws a card that acts as one button and takes its size from the layout put into it.
 */
#include "StyleModeCard.h"

#include "talvero/uikit/KeyboardReach.h"
#include "talvero/uikit/Palette.h"

#include <QLayout>
#include <QPainter>

namespace talvero::ui {

StyleModeCard::StyleModeCard(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    uikit::keyboardReach(this, {20});
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// Only stores the state and asks for a repaint; the caller must clear the card that was current
// before.
void StyleModeCard::setCurrent(bool current) {
    current_ = current;
    update();
}

// Without a layout the fixed sizes keep the card visible.
QSize StyleModeCard::sizeHint() const { return layout() ? layout()->sizeHint() : QSize(200, 70); }
QSize StyleModeCard::minimumSizeHint() const { return layout() ? layout()->minimumSize() : QSize(10, 70); }

void StyleModeCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, so the one-pixel border falls on whole pixels and is not cut at the
    // edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(uikit::Palette::surface());
    painter.setPen(QPen(current_ ? uikit::withOpacity(uikit::Palette::signal(), 0.34) : uikit::Palette::hairline(), 1));
    painter.drawRoundedRect(box, 20, 20);
}

}  // namespace talvero::ui
