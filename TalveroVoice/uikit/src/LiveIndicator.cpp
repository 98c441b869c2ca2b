/*
 * Shows a small status dot and, while active, a ring that grows and fades around it. The ring is
 * larger than the dot's fixed 7 by 7 widget, so it is a separate overlay under the same parent,
 * and this class has to show, hide and move it along with itself. The animation writes progress_,
 * and the overlay reads scale and opacity back from the indicator when it paints.
 */
#include "talvero/uikit/LiveIndicator.h"

#include "talvero/uikit/Motion.h"
#include "talvero/uikit/Palette.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>

namespace talvero::uikit {

namespace {

constexpr double kDotSide = 7;
constexpr double kRingMaxScale = 2.2;
// The overlay is large enough for the ring at its largest.
constexpr int kRingOverlaySide = 7 + 2 * LiveIndicator::ringReach;
// The largest ring is 7 × 2.2 = 15.4 across, so the whole-number side has to be at least 16.
static_assert(kRingOverlaySide >= kDotSide * kRingMaxScale);

}  // namespace

class LiveIndicator::Ring final : public QWidget {
public:
    Ring(LiveIndicator* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
        // The overlay covers parts of neighbouring widgets, so clicks must pass through it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        setFixedSize(kRingOverlaySide, kRingOverlaySide);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // The indicator's destructor deletes the ring later, so the ring can outlive its owner for
        // a while; the QPointer is null then.
        if (!owner_) return;
        const double opacity = owner_->ringOpacity();
        if (opacity <= 0) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(opacity);
        const double diameter = kDotSide * owner_->ringScale();
        const QPointF centre(width() / 2.0, height() / 2.0);
        // The line runs along the circle's edge, inside it.
        painter.setPen(QPen(withOpacity(Palette::danger(), 0.45), 1));
        painter.setBrush(Qt::NoBrush);
        // Half the pen's width less than the circle: at rest 7 / 2 − 0.5 = 3, at the largest 15.4
        // / 2 − 0.5 = 7.2.
        const double r = diameter / 2 - 0.5;
        painter.drawEllipse(centre, r, r);
    }

private:
    QPointer<LiveIndicator> owner_;
};

LiveIndicator::LiveIndicator(bool active, QWidget* parent) : QWidget(parent), active_(active) {
    setFixedSize(7, 7);
    setAttribute(Qt::WA_TranslucentBackground);
}

LiveIndicator::~LiveIndicator() {
    // Deleting a sibling now could disturb the parent walking its children.
    if (ring_) ring_->deleteLater();
}

void LiveIndicator::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    // Activated while hidden, the indicator only records the state; the Show event brings up the
    // ring later.
    if (active_ && isVisible()) {
        showRing();
    } else if (!active_) {
        hideRing();
    }
    update();
}

// Read when a ring is next shown, so one already showing keeps its behaviour. Without a value, the
// global Motion setting decides.
void LiveIndicator::setReduceMotion(std::optional<bool> reduce) { reduceMotion_ = reduce; }

bool LiveIndicator::ringShown() const { return ring_ && !ring_->isHidden(); }

bool LiveIndicator::pulsing() const { return ringShown() && pulse_; }

// Halfway through a pulse the scale is 1 + 1.2 × 0.5 = 1.6 and the opacity 0.5. Without a pulse
// the ring rests at the dot's size, fully opaque.
double LiveIndicator::ringScale() const { return pulse_ ? 1.0 + (kRingMaxScale - 1.0) * progress_ : 1.0; }

double LiveIndicator::ringOpacity() const { return pulse_ ? 1.0 - progress_ : 1.0; }

void LiveIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(active_ ? Palette::danger() : Palette::inkMuted());
    painter.drawEllipse(QRectF(0, 0, kDotSide, kDotSide));
}

bool LiveIndicator::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::Show:
            if (active_) showRing();
            break;
        case QEvent::Hide: hideRing(); break;
        case QEvent::ParentAboutToChange:
            hideRing();
            // The ring belongs to the old parent, so it cannot follow. Clearing the pointer makes
            // the next Show create one under the new parent.
            if (ring_) ring_->deleteLater();
            ring_ = nullptr;
            break;
        case QEvent::Move:
        case QEvent::Resize: placeRing(); break;
        default: break;
    }
    return QWidget::event(event);
}

void LiveIndicator::showRing() {
    // Returning for a ring already shown keeps its pulse from restarting. A top-level indicator
    // has no parent to hold the overlay and gets no ring.
    if (ringShown() || !parentWidget()) return;
    if (!ring_) ring_ = new Ring(this, parentWidget());
    placeRing();
    ring_->show();
    ring_->raise();
    // Each showing starts the pulse again from rest.
    pulse_ = false;
    progress_ = 0;
    const bool reduce = reduceMotion_.value_or(Motion::reduceMotion());
    if (reduce) return;
    pulse_ = true;
    const auto length = Motion::duration(Animation::livePulse);
    // With animations off, pulse_ stays set but progress_ stays 0: pulsing() reports true while
    // the ring stands still.
    if (length.count() == 0) return;
    animation_ = new QVariantAnimation(this);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(static_cast<int>(length.count()));
    animation_->setEasingCurve(QEasingCurve::OutQuad);
    // Loops without end; hideRing stops it by deleting the animation.
    animation_->setLoopCount(-1);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = value.toDouble();
        if (ring_) ring_->update();
    });
    animation_->start();
}

void LiveIndicator::hideRing() {
    delete animation_;
    animation_ = nullptr;
    // Hidden, not deleted: this may run while the parent hides its children.
    if (ring_) ring_->hide();
    pulse_ = false;
    progress_ = 0;
}

void LiveIndicator::placeRing() {
    if (!ring_) return;
    // For a dot at x = 10 the centre is 13, and the overlay starts ringReach to the left of 10,
    // leaving the same margin on either side.
    const QPoint centre = geometry().center();
    ring_->move(centre.x() - kRingOverlaySide / 2, centre.y() - kRingOverlaySide / 2);
}

}  // namespace talvero::uikit
