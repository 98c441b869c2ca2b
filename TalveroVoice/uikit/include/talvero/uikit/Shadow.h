#pragma once
// Drop shadows of rounded rectangles, painted from a blurred image cached per
// shape size, radius, blur, colour and pixel ratio (a QGraphicsEffect would
// blur again at every paint). Main thread only.

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>

#include <cstddef>

class QPainter;

namespace talvero::uikit {

struct ShadowStyle {
    QColor color;     // the shadow's colour and opacity
    double blur = 0;  // blur radius in points (a Gaussian of standard deviation blur / 2)
    QPointF offset;   // in points
};

class ShadowCache {
public:
    // Paints the shadow of the rounded rectangle `shape` (radius `radius`).
    static void paint(QPainter& painter, const QRectF& shape, double radius, const ShadowStyle& style);
    // How far a shadow reaches beyond its shape, in points, on any side.
    static double reach(const ShadowStyle& style);

    static std::size_t size();
    static void clear();
};

}  // namespace talvero::uikit
