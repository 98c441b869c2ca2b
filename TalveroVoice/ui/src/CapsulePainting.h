#pragma once
// The dark backgrounds of the floating capsules: a rounded shape filled black
// at `opacity`, its border stroked inside in white at 10 %, 1 point wide.

#include <QPainter>
#include <QPainterPath>

namespace talvero::ui {

inline void paintCapsuleBackground(QPainter& painter, const QRectF& rect, double radius, double opacity) {
    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    painter.fillPath(shape, QColor::fromRgbF(0, 0, 0, opacity));
    const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath border;
    border.addRoundedRect(inner, radius - 0.5, radius - 0.5);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.10), 1));
    painter.drawPath(border);
}

}  // namespace talvero::ui
