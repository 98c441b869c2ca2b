/*
 * Paints a row of equal segments, one of them chosen, and lets the mouse and keyboard move the
 * choice. Clicks and handled keys go through setCurrentIndex, which drops indexes that are out of
 * range or unchanged, so the handlers need no bounds checks. Painting, hit testing and the
 * geometry given to accessibility share segmentRect. Focus belongs to the widget but is drawn and
 * announced on the chosen segment.
 */
#include "talvero/uikit/SegmentedControl.h"

#include "SegmentedControlAccessible.h"

#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/KeyboardReach.h"
#include "talvero/uikit/Palette.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace talvero::uikit {

namespace {

constexpr double kTrackInset = 3;
constexpr double kSegmentPaddingX = 12;
constexpr double kSegmentPaddingY = 5;
constexpr double kTrackRadius = 9;

QFont segmentFont() { return kitFont(Typeface::body, 12, FontWeight::medium); }

}  // namespace

// The starting index is clamped: with three labels, 7 becomes 2 and -4 becomes 0. The empty list
// is handled apart, as -1, because clamp needs an upper bound that is not below the lower one.
SegmentedControl::SegmentedControl(QStringList labels, int current, QWidget* parent)
    : QWidget(parent), labels_(std::move(labels)), current_(labels_.isEmpty() ? -1 : std::clamp(current, 0, static_cast<int>(labels_.size()) - 1)) {
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    exposeSegmentedControls();
}

void SegmentedControl::setCurrentIndex(int index) {
    if (index < 0 || index >= labels_.size() || index == current_) return;
    const int before = current_;
    // Set before the tell calls, because the segment interfaces read their state back from the
    // control. The signal goes out last, so a slot that changes the index again does so after this
    // change has been announced.
    current_ = index;
    update();
    tellSegmentsChosen(this, before, current_);
    if (hasFocus()) tellSegmentFocused(this);
    Q_EMIT currentIndexChanged(current_);
}

QString SegmentedControl::spokenLabel(int index) const {
    if (index < 0 || index >= labels_.size()) return {};
    // spoken_ may be shorter than labels_ or have empty entries; those segments are spoken by
    // their visible label.
    if (index < spoken_.size() && !spoken_.at(index).isEmpty()) return spoken_.at(index);
    return labels_.at(index);
}

QRect SegmentedControl::segmentGeometry(int index) const { return segmentRect(index).toAlignedRect(); }

QSize SegmentedControl::sizeHint() const {
    const QFontMetricsF metrics(segmentFont());
    double widest = 0;
    for (const QString& label : labels_) widest = std::max(widest, metrics.horizontalAdvance(label));
    // Equal segments, each as wide as the widest label.
    const double segment = widest + 2 * kSegmentPaddingX;
    // With a widest label of 50, a segment is 74 wide and three of them take 222 + 6 = 228.
    const double width = static_cast<double>(labels_.size()) * segment + 2 * kTrackInset;
    const double height = metrics.height() + 2 * kSegmentPaddingY + 2 * kTrackInset;
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

QRectF SegmentedControl::segmentRect(int index) const {
    const QRectF inner = QRectF(rect()).adjusted(kTrackInset, kTrackInset, -kTrackInset, -kTrackInset);
    // Shares out the actual width, not the hinted one. The empty check avoids a division by zero.
    const double segment = labels_.isEmpty() ? 0 : inner.width() / static_cast<double>(labels_.size());
    return {inner.left() + segment * index, inner.top(), segment, inner.height()};
}

// A point on the edge shared by two segments goes to the left one, which is tested first. The
// inset around the segments gives -1, and a click there does nothing.
int SegmentedControl::segmentAt(const QPoint& point) const {
    for (int i = 0; i < labels_.size(); ++i) {
        if (segmentRect(i).contains(point)) return i;
    }
    return -1;
}

void SegmentedControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), kTrackRadius, kTrackRadius);
    painter.fillPath(track, Palette::sunken());
    painter.setFont(segmentFont());
    for (int i = 0; i < labels_.size(); ++i) {
        const QRectF segment = segmentRect(i);
        const bool chosen = i == current_;
        if (chosen) {
            // 9 - 3 = 6: taking the inset off the track's radius keeps the pill's corners parallel
            // to the track's.
            const double radius = kTrackRadius - kTrackInset;
            QPainterPath pill;
            pill.addRoundedRect(segment, radius, radius);
            painter.fillPath(pill, Palette::surfaceRaised());
            painter.setPen(QPen(Palette::hairline(), 1));
            // A pen is centred on its path, so moving the outline in by half its width keeps the
            // stroke inside the pill.
            painter.drawRoundedRect(segment.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
        }
        painter.setPen(chosen ? Palette::ink() : Palette::inkSoft());
        painter.drawText(segment, Qt::AlignCenter, labels_.at(i));
    }
    // The focus is the chosen segment's: its ring is drawn around it while
    // the keyboard holds it (a window opening on it, or a click, draws none).
    if (hasKeyboardFocus(this) && current_ >= 0) {
        const double radius = kTrackRadius - kTrackInset;
        painter.setPen(QPen(Palette::signalText(), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(segmentRect(current_).adjusted(0.75, 0.75, -0.75, -0.75), radius - 0.75, radius - 0.75);
    }
}

void SegmentedControl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int index = segmentAt(event->position().toPoint());
    if (index >= 0) setCurrentIndex(index);
}

void SegmentedControl::keyPressEvent(QKeyEvent* event) {
    // Up and Down as a radio group's; a row of tabs leaves them to the page.
    const bool radio = !switchesPages_;
    switch (event->key()) {
        // At either end the index falls out of range and the choice stays put, without wrapping
        // round.
        case Qt::Key_Left: setCurrentIndex(current_ - 1); break;
        case Qt::Key_Right: setCurrentIndex(current_ + 1); break;
        case Qt::Key_Up:
            if (!radio) return QWidget::keyPressEvent(event);
            setCurrentIndex(current_ - 1);
            break;
        case Qt::Key_Down:
            if (!radio) return QWidget::keyPressEvent(event);
            setCurrentIndex(current_ + 1);
            break;
        case Qt::Key_Home: setCurrentIndex(0); break;
        case Qt::Key_End: setCurrentIndex(static_cast<int>(labels_.size()) - 1); break;
        default: QWidget::keyPressEvent(event);
    }
}

void SegmentedControl::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Noted before the repaint, since paintEvent asks hasKeyboardFocus whether to draw the ring.
    noteFocusReason(this, event->reason());
    update();
    // After the focus event Qt tells of the control itself: the chosen
    // segment is the one announced.
    QTimer::singleShot(0, this, [this] {
        // Focus may have moved on before the timer fires, so it is checked again.
        if (hasFocus()) tellSegmentFocused(this);
    });
}

void SegmentedControl::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

}  // namespace talvero::uikit
