#pragma once
// A widget whose drop shadow an ancestor paints behind it, so that the shadow
// takes no layout space and is not clipped to the widget or to transparent
// containers. The host is the nearest ancestor that paints a background (auto
// fill), a SurfaceCard, or the window; it gets a small event filter that paints
// its casters' shadows before it paints itself (a SurfaceCard paints them over
// its fill). Main thread only.

#include "talvero/uikit/Shadow.h"

#include <QRect>

#include <optional>

class QEvent;
class QPainter;
class QWidget;

namespace talvero::uikit {

class CastsShadow {
public:
    struct Cast {
        QRectF shape;  // in the widget's own coordinates
        double radius = 0;
        ShadowStyle style;
    };

    virtual ~CastsShadow() = default;
    // The shadow to paint now, or none.
    virtual std::optional<Cast> castShadow() const = 0;

protected:
    // The widget forwards every event here (from its event() override).
    void shadowEvent(QWidget* self, const QEvent* event);
    // After the shadow changed without a move or resize.
    void shadowChanged(QWidget* self);

private:
    QRect paintedArea_;
};

// Paints the shadows of the casters hosted by `parent`.
void paintChildShadows(QWidget* parent, QPainter& painter);

}  // namespace talvero::uikit
