#include "talvero/uikit/KeyboardReach.h"

#include "talvero/uikit/Palette.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QFocusFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>

#include <algorithm>

namespace talvero::uikit {

namespace {

constexpr double kRingWidth = 2;
constexpr double kHaloWidth = 1;
// The frame reaches this far outside the control: room for the ring.
constexpr int kRingRoom = 3;
constexpr const char* kKeyboardFocusProperty = "talveroKeyboardFocus";

// Puts the frame above every neighbour (in the nearest scroll area's viewport
// or the window), so a neighbour drawn later never covers the ring.
class RingStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == SH_FocusFrame_AboveWidget) return 1;
        if (hint == SH_FocusFrame_Mask) return 0;  // a ring drawn inside the control shows too
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_FocusFrameHMargin || metric == PM_FocusFrameVMargin) return kRingRoom;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

QStyle* ringStyle() {
    static auto* style = new RingStyle;
    return style;
}

class RingFrame final : public QFocusFrame {
public:
    RingFrame(QWidget* control, FocusRingShape shape) : QFocusFrame(control), shape_(shape) { setStyle(ringStyle()); }

protected:
    // A control focused while out of view (then scrolled into it) had its
    // frame hidden: shown once it is in view.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool taken = QFocusFrame::eventFilter(watched, event);
        if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && widget() && isHidden() &&
            widget()->isVisible() && parentWidget() && parentWidget()->rect().intersects(geometry())) {
            raise();
            show();
        }
        return taken;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Palette::signalText(), kRingWidth));
        painter.setBrush(Qt::NoBrush);
        // The control's bounds, less its inset; the ring just outside them.
        const double half = kRingWidth / 2;
        const QRectF around = QRectF(rect())
                                  .adjusted(kRingRoom, kRingRoom, -kRingRoom, -kRingRoom)
                                  .marginsRemoved(shape_.inset)
                                  .adjusted(-half, -half, half, half);
        // A control against the edge of what shows (a window's, a scroll
        // area's) has its ring drawn inside there instead of cut off.
        const QRectF shown = QRectF(QRect(mapFromParent(QPoint()), parentWidget()->size()) & rect())
                                 .adjusted(half, half, -half, -half);
        const QRectF ring = around.intersected(shown);
        if (ring.width() < 4 || ring.height() < 4) return;
        painter.drawRoundedRect(ring, shape_.radius + half, shape_.radius + half);
        // A line of the page's colour just inside keeps the ring apart from a
        // fill as light as it (a scroll bar in the dark theme).
        const double edge = half + kHaloWidth / 2;
        painter.setPen(QPen(Palette::canvas(), kHaloWidth));
        painter.drawRoundedRect(ring.adjusted(edge, edge, -edge, -edge), std::max(0.0, shape_.radius + half - edge),
                                std::max(0.0, shape_.radius + half - edge));
    }

private:
    FocusRingShape shape_;
};

// Shows the control's frame while it has the focus (for a button, a focus
// the keyboard gave), and hides it with the focus.
class RingFollower final : public QObject {
public:
    RingFollower(QWidget* control, FocusRingShape shape, bool always)
        : QObject(control), control_(control), shape_(shape), always_(always) {
        control->installEventFilter(this);
    }
    ~RingFollower() override { delete frame_.data(); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // A window coming back keeps the mark it had.
            if (reason != Qt::ActiveWindowFocusReason) shown_ = always_ || reason != Qt::MouseFocusReason;
            if (shown_) show();
        } else if (event->type() == QEvent::FocusOut) {
            if (static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason) shown_ = false;
            hide();
        }
        return false;
    }

private:
    void show() {
        if (!frame_) frame_ = new RingFrame(control_, shape_);
        frame_->setWidget(control_);
    }
    void hide() {
        if (frame_) frame_->setWidget(nullptr);
    }

    QWidget* control_;
    FocusRingShape shape_;
    bool always_;
    bool shown_ = false;
    QPointer<RingFrame> frame_;
};

// Records how the control got the focus.
class FocusReasons final : public QObject {
public:
    explicit FocusReasons(QWidget* control) : QObject(control) { control->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            noteFocusReason(static_cast<QWidget*>(watched), static_cast<QFocusEvent*>(event)->reason());
        }
        return false;
    }
};

class EnterPresses final : public QObject {
public:
    explicit EnterPresses(QAbstractButton* button) : QObject(button) { button->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->modifiers() & ~Qt::KeypadModifier) {
            return false;
        }
        auto* button = static_cast<QAbstractButton*>(watched);
        if (button->isEnabled() && !key->isAutoRepeat()) button->click();
        return true;
    }
};

}  // namespace

void addFocusRing(QWidget* control, FocusRingShape shape, bool always) {
    new FocusReasons(control);
    new RingFollower(control, shape, always);
}

void pressWithEnter(QAbstractButton* button) { new EnterPresses(button); }

void keyboardReach(QAbstractButton* button, FocusRingShape shape) {
    addFocusRing(button, shape);
    pressWithEnter(button);
}

void noteFocusReason(QWidget* widget, int reason) {
    // A window coming back keeps the mark it had.
    if (reason == Qt::ActiveWindowFocusReason) return;
    widget->setProperty(kKeyboardFocusProperty, reason != Qt::MouseFocusReason);
}

bool hasKeyboardFocus(const QWidget* widget) {
    return widget->hasFocus() && widget->property(kKeyboardFocusProperty).toBool();
}

}  // namespace talvero::uikit
