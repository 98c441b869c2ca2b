#include "talvero/uikit/CastsShadow.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

#include <cmath>

namespace talvero::uikit {

namespace {

constexpr const char* kShadowHostName = "talvero-shadow-host";

// Children paint after their parent, so shadows painted here land under them.
class ShadowHost final : public QObject {
public:
    explicit ShadowHost(QWidget* host) : QObject(host) {
        setObjectName(kShadowHostName);
        host->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            auto* host = static_cast<QWidget*>(watched);
            QPainter painter(host);
            paintChildShadows(host, painter);
        }
        return false;
    }
};

// Widgets that paint their descendants' shadows themselves need no filter.
bool paintsOwnChildShadows(const QWidget* host) { return host->property("talveroPaintsChildShadows").toBool(); }

// The widget a caster's shadow is painted on: the nearest ancestor that
// paints a background (so transparent containers between them do not clip
// the shadow to their bounds), or the window.
QWidget* shadowHostOf(const QWidget* caster) {
    QWidget* ancestor = caster->parentWidget();
    while (ancestor && !ancestor->isWindow() && !ancestor->autoFillBackground() && !paintsOwnChildShadows(ancestor)) {
        ancestor = ancestor->parentWidget();
    }
    return ancestor;
}

}  // namespace

void CastsShadow::shadowEvent(QWidget* self, const QEvent* event) {
    switch (event->type()) {
        case QEvent::ParentChange:
        case QEvent::Show: {
            // A constructor's parent arrives before this override is live.
            QWidget* host = shadowHostOf(self);
            if (host && !paintsOwnChildShadows(host) &&
                !host->findChild<QObject*>(kShadowHostName, Qt::FindDirectChildrenOnly)) {
                new ShadowHost(host);
            }
            shadowChanged(self);
            break;
        }
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Hide: shadowChanged(self); break;
        default: break;
    }
}

void CastsShadow::shadowChanged(QWidget* self) {
    QWidget* host = shadowHostOf(self);
    if (!host) return;
    QRect area;
    if (!self->isHidden()) {
        if (const auto cast = castShadow()) {
            const double reach = ShadowCache::reach(cast->style);
            area = cast->shape.translated(self->mapTo(host, QPoint(0, 0)))
                       .translated(cast->style.offset)
                       .adjusted(-reach, -reach, reach, reach)
                       .toAlignedRect();
        }
    }
    host->update(paintedArea_.united(area));
    paintedArea_ = area;
}

void paintChildShadows(QWidget* parent, QPainter& painter) {
    for (QWidget* widget : parent->findChildren<QWidget*>()) {
        const auto* caster = dynamic_cast<const CastsShadow*>(widget);
        if (!caster || !widget->isVisibleTo(parent) || shadowHostOf(widget) != parent) continue;
        if (const auto cast = caster->castShadow()) {
            ShadowCache::paint(painter, cast->shape.translated(widget->mapTo(parent, QPoint(0, 0))), cast->radius,
                               cast->style);
        }
    }
}

}  // namespace talvero::uikit
