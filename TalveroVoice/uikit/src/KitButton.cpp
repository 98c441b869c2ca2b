/*
 * Implements a custom-painted push button in signal, quiet, destructive and icon styles. The
 * pressed and released signals feed pressedChanged, which plays the haptic and, for the signal
 * style, moves pressProgress_ between 0 and 1. Painting and the cast shadow both read that one
 * value, so fill, scale and shadow stay in step; the other styles read isDown() instead. Focus
 * events decide whether a ring is due, and paintEvent draws it last, over the rest.
 */
#include "talvero/uikit/KitButton.h"

#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/Haptics.h"
#include "talvero/uikit/Motion.h"
#include "talvero/uikit/KeyboardReach.h"
#include "talvero/uikit/Palette.h"
#include "talvero/uikit/Symbols.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <utility>

namespace talvero::uikit {

namespace {

struct ButtonMetrics {
    double fontPoints;
    double paddingX;
    double paddingY;
    double radius;
};

// Icon buttons get the second row as well, but they take their size from squareSize_ and their
// corner from kIconButtonRadius, so the row does not shape them.
ButtonMetrics buttonMetrics(ButtonStyle style, bool compact) {
    if (style == ButtonStyle::signal) return compact ? ButtonMetrics{12.5, 12, 7, 8} : ButtonMetrics{14, 18, 10, 11};
    return compact ? ButtonMetrics{12.5, 11, 6, 8} : ButtonMetrics{14, 16, 9, 11};
}

constexpr double kLabelSymbolSpacing = 6;
constexpr double kIconButtonRadius = 9;
constexpr double kDisabledOpacity = 0.36;
constexpr double kFocusRingWidth = 2;
// The signal button's ring sits this far inside its fill, white on the accent.
constexpr double kSignalRingInset = 2.5;

}  // namespace

KitButton::KitButton(ButtonStyle style, const QString& text, std::optional<QString> symbol, QWidget* parent)
    : QAbstractButton(parent), style_(style), symbol_(std::move(symbol)) {
    setText(text);
    setCursor(Qt::ArrowCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Both signals also come from click(), which pressWithEnter uses, so an Enter press runs
    // through the same feedback as the mouse.
    connect(this, &QAbstractButton::pressed, this, [this] { pressedChanged(true); });
    connect(this, &QAbstractButton::released, this, [this] { pressedChanged(false); });
    pressWithEnter(this);
}

KitButton* KitButton::signal(const QString& text, bool compact, QWidget* parent) {
    auto* button = new KitButton(ButtonStyle::signal, text, std::nullopt, parent);
    button->setCompact(compact);
    return button;
}

KitButton* KitButton::quiet(const QString& text, bool compact, QWidget* parent) {
    auto* button = new KitButton(ButtonStyle::quiet, text, std::nullopt, parent);
    button->setCompact(compact);
    return button;
}

KitButton* KitButton::destructive(const QString& text, bool compact, QWidget* parent) {
    auto* button = new KitButton(ButtonStyle::destructive, text, std::nullopt, parent);
    button->setCompact(compact);
    return button;
}

KitButton* KitButton::icon(const QString& symbol, double size, const QString& help, QWidget* parent) {
    auto* button = new KitButton(ButtonStyle::icon, QString(), symbol, parent);
    button->setSquareSize(size);
    button->setToolTip(help);
    // An icon button has no text, so the help string is also what a screen reader announces.
    button->setAccessibleName(help);
    return button;
}

void KitButton::setCompact(bool compact) {
    compact_ = compact;
    updateGeometry();
    update();
}

void KitButton::setSymbol(std::optional<QString> symbol) {
    symbol_ = std::move(symbol);
    updateGeometry();
    update();
}

// Repaints without a new layout: these points size the symbol only in the icon style, whose size
// hint depends on squareSize_ alone.
void KitButton::setSymbolPoints(double points) {
    symbolPoints_ = points;
    update();
}

void KitButton::setSquareSize(double size) {
    squareSize_ = size;
    updateGeometry();
    update();
}

QFont KitButton::labelFont() const {
    return kitFont(Typeface::body, buttonMetrics(style_, compact_).fontPoints, FontWeight::medium);
}

QSize KitButton::sizeHint() const {
    if (style_ == ButtonStyle::icon) {
        const int side = static_cast<int>(std::lround(squareSize_));
        return {side, side};
    }
    // The symbol's side follows the label's font size, and padding counts on both sides. A regular
    // signal button whose label measures 60 by 17 becomes 60 + 2 × 18 = 96 wide and 17 + 2 × 10 =
    // 37 high. Rounding up keeps a fractional text width from being cut.
    const ButtonMetrics metrics = buttonMetrics(style_, compact_);
    const QFontMetricsF font(labelFont());
    double width = font.horizontalAdvance(text());
    if (symbol_) width += symbolSide(metrics.fontPoints) + (text().isEmpty() ? 0 : kLabelSymbolSpacing);
    const double height = std::max(font.height(), symbol_ ? symbolSide(metrics.fontPoints) : 0.0);
    return {static_cast<int>(std::ceil(width + 2 * metrics.paddingX)),
            static_cast<int>(std::ceil(height + 2 * metrics.paddingY))};
}

void KitButton::pressedChanged(bool pressed) {
    // Must come before wasDown_ is updated, since the call takes the previous state as well as the
    // new one.
    pressHaptic(wasDown_, pressed);
    wasDown_ = pressed;
    if (style_ != ButtonStyle::signal) {
        update();
        return;
    }
    const auto length = Motion::duration(Animation::buttonPress);
    // A zero length means animations are off: jump to the end state and still tell the shadow,
    // which would otherwise keep its old strength.
    if (length.count() == 0) {
        pressProgress_ = pressed ? 1 : 0;
        update();
        shadowChanged(this);
        return;
    }
    // Created on the first animated press and then reused; the button owns it as parent.
    if (!pressAnimation_) {
        pressAnimation_ = new QVariantAnimation(this);
        pressAnimation_->setEasingCurve(QEasingCurve::OutQuad);
        connect(pressAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            pressProgress_ = value.toDouble();
            update();
            shadowChanged(this);
        });
    }
    pressAnimation_->stop();
    pressAnimation_->setDuration(static_cast<int>(length.count()));
    // Starts from wherever the last run stopped, so a quick release does not jump: let go at 0.6,
    // it runs from 0.6 back to 0.
    pressAnimation_->setStartValue(pressProgress_);
    pressAnimation_->setEndValue(pressed ? 1.0 : 0.0);
    pressAnimation_->start();
}

std::optional<CastsShadow::Cast> KitButton::castShadow() const {
    // Only the signal style casts a shadow, and none is left once the press is complete. Halfway
    // down, its opacity is 0.28 × 0.5 = 0.14.
    if (style_ != ButtonStyle::signal || pressProgress_ >= 1.0) return std::nullopt;
    const ShadowStyle shadow{withOpacity(Palette::signal(), 0.28 * (1.0 - pressProgress_)), 12, {0, 4}};
    return Cast{QRectF(rect()), buttonMetrics(style_, compact_).radius, shadow};
}

bool KitButton::event(QEvent* event) {
    shadowEvent(this, event);
    return QAbstractButton::event(event);
}

void KitButton::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    // A click's focus needs no mark; a window coming back keeps the one it had.
    if (event->reason() == Qt::ActiveWindowFocusReason) return;
    noteFocusReason(this, event->reason());
    focusShown_ = event->reason() != Qt::MouseFocusReason;
    update();
}

void KitButton::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    // When the whole window loses focus the flag survives, so that the mark is still there on
    // return; the hasFocus() test in paintFocusRing hides it meanwhile.
    if (event->reason() != Qt::ActiveWindowFocusReason) focusShown_ = false;
    update();
}

// Undoes the dimming of a disabled or pressed button for the ring alone, hence the save and
// restore. The signal style's press scaling still applies, so its ring shrinks along with the
// fill.
void KitButton::paintFocusRing(QPainter& painter, double radius) const {
    if (!focusShown_ || !hasFocus()) return;
    const QRectF bounds = QRectF(rect());
    painter.save();
    painter.setOpacity(1);
    painter.setBrush(Qt::NoBrush);
    const double half = kFocusRingWidth / 2;
    if (style_ == ButtonStyle::signal) {
        // At the edge the accent's shade would not stand out from its own fill.
        const double inset = kSignalRingInset + half;
        painter.setPen(QPen(Qt::white, kFocusRingWidth));
        painter.drawRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), std::max(0.0, radius - inset),
                                std::max(0.0, radius - inset));
    } else {
        painter.setPen(QPen(Palette::signalText(), kFocusRingWidth));
        // Half the line's width inward, because a stroke centred on the bounds would lose its
        // outer half to the widget's clipping.
        painter.drawRoundedRect(bounds.adjusted(half, half, -half, -half), radius - half, radius - half);
    }
    painter.restore();
}

void KitButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(kDisabledOpacity);
    const QRectF bounds = QRectF(rect());
    const bool down = isDown();

    if (style_ == ButtonStyle::icon) {
        QPainterPath shape;
        shape.addRoundedRect(bounds, kIconButtonRadius, kIconButtonRadius);
        painter.fillPath(shape, down ? Palette::sunken() : Palette::surfaceRaised());
        painter.setPen(QPen(withOpacity(Palette::hairline(), 0.8), 1));
        // A one-unit line centred half a unit inside the edge lies wholly within the widget; its
        // radius is reduced to match.
        painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), kIconButtonRadius - 0.5,
                                kIconButtonRadius - 0.5);
        const double side = symbolSide(symbolPoints_);
        if (symbol_) {
            paintSymbol(painter, QRectF(bounds.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), *symbol_,
                        Palette::inkSoft(), FontWeight::semibold);
        }
        paintFocusRing(painter, kIconButtonRadius);
        return;
    }

    const ButtonMetrics metrics = buttonMetrics(style_, compact_);
    QColor labelColor;
    if (style_ == ButtonStyle::signal) {
        // Scale about the centre while pressed; the shadow fades, the fill dims.
        const double scale = 1.0 - 0.015 * pressProgress_;
        painter.translate(bounds.center());
        painter.scale(scale, scale);
        painter.translate(-bounds.center());
        QPainterPath shape;
        shape.addRoundedRect(bounds, metrics.radius, metrics.radius);
        painter.fillPath(shape, withOpacity(Palette::signal(), 1.0 - 0.18 * pressProgress_));
        labelColor = Qt::white;
    } else {
        // Multiplied into the current opacity, so that it adds to any dimming set above instead of
        // replacing it. It stays in force for the label and symbol.
        if (down) painter.setOpacity(painter.opacity() * 0.72);
        QPainterPath shape;
        shape.addRoundedRect(bounds, metrics.radius, metrics.radius);
        painter.fillPath(shape, Palette::surfaceRaised());
        painter.setPen(QPen(Palette::hairline(), 1));
        painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), metrics.radius - 0.5, metrics.radius - 0.5);
        labelColor = style_ == ButtonStyle::destructive ? Palette::dangerText() : Palette::ink();
    }

    const QFont font = labelFont();
    const QFontMetricsF fontMetrics(font);
    const double side = symbolSide(metrics.fontPoints);
    const double textWidth = fontMetrics.horizontalAdvance(text());
    // The same sum as in sizeHint; change both together or the content no longer fits its padding.
    // A symbol of 14 and a text of 40 make 14 + 6 + 40 = 60, so drawing starts 30 left of the
    // centre.
    const double contentWidth =
        textWidth + (symbol_ ? side + (text().isEmpty() ? 0 : kLabelSymbolSpacing) : 0);
    double x = bounds.center().x() - contentWidth / 2;
    if (symbol_) {
        paintSymbol(painter, QRectF(x, bounds.center().y() - side / 2, side, side), *symbol_, labelColor,
                    FontWeight::medium);
        x += side + kLabelSymbolSpacing;
    }
    painter.setFont(font);
    painter.setPen(labelColor);
    // One unit wider than measured, as slack against rounding at the text's right end.
    painter.drawText(QRectF(x, bounds.top(), textWidth + 1, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text());
    paintFocusRing(painter, metrics.radius);
}

}  // namespace talvero::uikit
