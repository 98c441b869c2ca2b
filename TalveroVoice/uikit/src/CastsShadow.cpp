#include "talvero/uikit/CastsShadow.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <cmath>
#include <vector>

namespace talvero::uikit {

namespace {

constexpr const char* kShadowHostName = "talvero-shadow-host";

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

// The casters a host paints, registered as they show: a page repaints often
// (a meter updating behind transparent views) and should not walk its whole
// tree each time. Children paint after their parent, so shadows painted
// before the host paints land under them.
class ShadowHost final : public QObject {
public:
    explicit ShadowHost(QWidget* host) : QObject(host) {
        setObjectName(kShadowHostName);
        if (!paintsOwnChildShadows(host)) host->installEventFilter(this);
    }

    static ShadowHost* of(QWidget* host, bool create) {
        auto* existing = host->findChild<ShadowHost*>(kShadowHostName, Qt::FindDirectChildrenOnly);
        return existing || !create ? existing : new ShadowHost(host);
    }

    void add(QWidget* caster) {
        for (const auto& known : casters_) {
            if (known == caster) return;
        }
        casters_.emplace_back(caster);
    }

    void paint(QWidget* host, QPainter& painter) {
        std::erase_if(casters_, [](const QPointer<QWidget>& caster) { return caster.isNull(); });
        for (const auto& widget : casters_) {
            // A caster moved elsewhere since it registered is painted by its new host.
            if (!widget->isVisibleTo(host) || shadowHostOf(widget) != host) continue;
            const auto* caster = dynamic_cast<const CastsShadow*>(widget.data());
            if (!caster) continue;
            if (const auto cast = caster->castShadow()) {
                ShadowCache::paint(painter, cast->shape.translated(widget->mapTo(host, QPoint(0, 0))), cast->radius,
                                   cast->style);
            }
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            auto* host = static_cast<QWidget*>(watched);
            QPainter painter(host);
            paint(host, painter);
        }
        return false;
    }

private:
    std::vector<QPointer<QWidget>> casters_;
};

}  // namespace

void CastsShadow::shadowEvent(QWidget* self, const QEvent* event) {
    switch (event->type()) {
        case QEvent::ParentChange:
        case QEvent::Show: {
            // A constructor's parent arrives before this override is live.
            if (QWidget* host = shadowHostOf(self)) ShadowHost::of(host, true)->add(self);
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
    if (ShadowHost* host = ShadowHost::of(parent, false)) host->paint(parent, painter);
}

}  // namespace talvero::uikit
