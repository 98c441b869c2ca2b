/*
 * Paints a fixed-size switch whose look follows the button's own checked and enabled state.
 */
#include "ToggleSwitch.h"

#include "talvero/uikit/KeyboardReach.h"
#include "talvero/uikit/Palette.h"

#include <QPainter>

namespace talvero::ui {

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Fixed, so no layout can stretch the capsule out of shape.
    setFixedSize(sizeHint());
    uikit::keyboardReach(this, {sizeHint().height() / 2.0});
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = isChecked() ? uikit::Palette::signal() : uikit::Palette::hairline();
    if (!isEnabled()) fill = uikit::withOpacity(fill, 0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // At 28 by 16 the track is 15 high and the knob 12 wide, with 1.5 around it. Its left edge
    // lies at 2 when off and at 27.5 - 1.5 - 12 = 14 when on.
    const double knob = track.height() - 3;
    const double x = isChecked() ? track.right() - 1.5 - knob : track.left() + 1.5;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 1.5, knob, knob));
}

}  // namespace talvero::ui
