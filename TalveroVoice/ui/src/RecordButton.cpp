/*
 * Draws the round record button and runs its two looping animations: a ring that swells and fades
 * while recording, and an arc that turns while busy. setState is the way in: it stores the flags,
 * updates the accessible texts and starts or stops the animations. Each animation tick only stores
 * a phase or an angle and asks for a repaint, and paintEvent draws the button from those values,
 * the flags and the hover state.
 */
#include "talvero/ui/RecordButton.h"

#include "talvero/pages/HomeTexts.h"
#include "talvero/uikit/KeyboardReach.h"
#include "talvero/uikit/Motion.h"
#include "talvero/uikit/Palette.h"
#include "talvero/uikit/Shadow.h"
#include "talvero/uikit/Symbols.h"

#include <QEnterEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace talvero::ui {

using uikit::Palette;
using uikit::withOpacity;

namespace {

uikit::ShadowStyle recordDiscShadow(const QColor& tone) { return {withOpacity(tone, 0.28), 22, QPointF(0, 8)}; }

}  // namespace

RecordButton::RecordButton(double size, QWidget* parent)
    : QAbstractButton(parent), size_(size), pulse_(new QVariantAnimation(this)), spinner_(new QVariantAnimation(this)) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFixedSize(sizeHint());
    uikit::keyboardReach(this, {sizeHint().height() / 2.0});
    pulse_->setStartValue(0.0);
    pulse_->setEndValue(1.0);
    pulse_->setDuration(1500);
    pulse_->setEasingCurve(QEasingCurve::OutQuad);
    // A loop count of -1 runs until stopped, so restartPulse and updateSpinner must do the
    // stopping.
    pulse_->setLoopCount(-1);
    connect(pulse_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        pulsePhase_ = value.toDouble();
        update();
    });
    spinner_->setStartValue(0.0);
    spinner_->setEndValue(360.0);
    spinner_->setDuration(1000);
    spinner_->setLoopCount(-1);
    connect(spinner_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        spinAngle_ = value.toDouble();
        update();
    });
    setAccessibleName(QString::fromStdString(pages::recordButtonAccessibleName(false, false)));
    setAccessibleDescription(QString::fromStdString(pages::recordButtonAccessibleDescription(false, false)));
    restartPulse();
}

// The pulse restarts only when recording flips; otherwise a call that repeats the same state would
// throw the ring back to its start. isStarting is not stored: it affects the accessible texts and
// nothing that is drawn.
void RecordButton::setState(bool isRecording, bool isBusy, bool isStarting) {
    const bool recordingChanged = isRecording != isRecording_;
    isRecording_ = isRecording;
    isBusy_ = isBusy;
    setAccessibleName(QString::fromStdString(pages::recordButtonAccessibleName(isRecording_, isBusy_, isStarting)));
    setAccessibleDescription(
        QString::fromStdString(pages::recordButtonAccessibleDescription(isRecording_, isBusy_, isStarting)));
    if (recordingChanged) restartPulse();
    updateSpinner();
    update();
}

// The phase arrives already eased and runs from 0 to 1: the scale is 0.94 at 0, 1.03 at 0.5 and
// 1.12 at 1, while the opacity falls from 1 to 0.
double RecordButton::ringScale() const { return 0.94 + (1.12 - 0.94) * pulsePhase_; }
double RecordButton::ringOpacity() const { return 1.0 - pulsePhase_; }
bool RecordButton::pulsing() const { return pulse_->state() == QAbstractAnimation::Running; }

// Room for the widest thing paintEvent draws, as a square. The ring's factors are its diameter,
// its largest pulse and the hover scale: a size of 100 needs about 146.2. The shadow's 8 matches
// its downward offset, counted on both sides so the disc stays centred. Change these numbers
// together with those in paintEvent, or the edges get clipped.
QSize RecordButton::sizeHint() const {
    const double ring = size_ * 1.28 * 1.12 * 1.02;
    const double shadow = size_ + 2 * (uikit::ShadowCache::reach(recordDiscShadow(Palette::signal())) + 8);
    const int side = static_cast<int>(std::ceil(std::max(ring, shadow))) + 2;
    return {side, side};
}

// Resetting the phase matters when the pulse may not run: with reduced motion a recording button
// still shows its ring, at rest at scale 0.94 and full painter opacity.
void RecordButton::restartPulse() {
    pulse_->stop();
    pulsePhase_ = 0;
    if (isRecording_ && !uikit::Motion::reduceMotion() && uikit::Motion::animationsEnabled()) pulse_->start();
}

// Being busy with animations off still draws the arc, only standing still. reduceMotion is not
// consulted here, unlike for the pulse.
void RecordButton::updateSpinner() {
    const bool spin = isBusy_ && uikit::Motion::animationsEnabled();
    if (spin && spinner_->state() != QAbstractAnimation::Running) spinner_->start();
    if (!spin) spinner_->stop();
}

void RecordButton::enterEvent(QEnterEvent* event) {
    hover_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void RecordButton::leaveEvent(QEvent* event) {
    hover_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void RecordButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    // With the origin at the centre, the hover scale, the ring's scale and the spinner's rotation
    // all leave the button in place.
    painter.translate(centre);
    if (hover_) painter.scale(1.02, 1.02);
    const QColor tone = isRecording_ ? Palette::danger() : Palette::signal();
    const auto circle = [](double diameter) { return QRectF(-diameter / 2, -diameter / 2, diameter, diameter); };

    if (isRecording_) {
        // Save and restore confine the ring's scale and opacity to the ring; the disc drawn next
        // must not swell or fade with it.
        painter.save();
        painter.scale(ringScale(), ringScale());
        painter.setOpacity(ringOpacity());
        QPen pen(withOpacity(Palette::danger(), 0.28), 1.5);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle(size_ * 1.28));
        painter.restore();
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(tone, 0.1));
    painter.drawEllipse(circle(size_ * 1.22));

    uikit::ShadowCache::paint(painter, circle(size_), size_ / 2, recordDiscShadow(tone));
    // Busy dims the disc only when not recording; a recording button keeps the full danger colour.
    const QColor disc = isRecording_ ? Palette::danger() : withOpacity(Palette::signal(), isBusy_ ? 0.62 : 1.0);
    painter.setBrush(disc);
    painter.drawEllipse(circle(size_));

    if (isBusy_) {
        const double side = 20;
        QPen pen(Qt::white, 2.4);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.rotate(spinAngle_);
        // Qt counts arc angles in sixteenths of a degree, so 270 * 16 is three quarters of a
        // circle. The rotation is not undone, as nothing is drawn after it.
        painter.drawArc(circle(side), 0, 270 * 16);
    } else {
        const double side = uikit::symbolSide(size_ * 0.3);
        uikit::paintSymbol(painter, circle(side), isRecording_ ? "stop.fill" : "waveform", Qt::white,
                           uikit::FontWeight::medium);
    }
}

}  // namespace talvero::ui
