/*
 * Draws a short text in a tinted capsule, with an optional symbol in front. sizeHint and
 * paintEvent use the same font, paddings and symbol side, so what is measured is what gets
 * painted; a change to one needs the same change in the other. New text or a new icon asks the
 * layout for a new size, while a new tone only repaints.
 */
#include "talvero/uikit/StatusPill.h"

#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/Palette.h"
#include "talvero/uikit/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <utility>

namespace talvero::uikit {

namespace {

constexpr double kPillSpacing = 5;
constexpr double kPillPaddingX = 8;
constexpr double kPillPaddingY = 4;
constexpr double kPillIconPoints = 9;

QFont pillFont() { return kitFont(Typeface::mono, 9.5, FontWeight::regular, 0.08); }

}  // namespace

StatusPill::StatusPill(QString text, Tone tone, std::optional<QString> icon, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), tone_(tone), icon_(std::move(icon)) {
    // With both directions fixed, a layout gives the pill its sizeHint and neither stretches nor
    // squeezes it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text_);
}

QColor StatusPill::toneColor(Tone tone) {
    switch (tone) {
        case Tone::neutral: return Palette::inkSoft();
        case Tone::signal: return Palette::signalText();
        case Tone::success: return Palette::successText();
        case Tone::warning: return Palette::warningText();
        case Tone::danger: return Palette::dangerText();
    }
    // Reached only for a value outside the enumerators; without a default case, a compiler can
    // still warn when a new tone is left out.
    return Palette::inkSoft();
}

// Colours the fill and the border, while toneColor colours the text and the symbol. The two differ
// for success, warning and danger only.
QColor StatusPill::tintColor(Tone tone) {
    switch (tone) {
        case Tone::neutral: return Palette::inkSoft();
        case Tone::signal: return Palette::signalText();
        case Tone::success: return Palette::success();
        case Tone::warning: return Palette::warning();
        case Tone::danger: return Palette::danger();
    }
    return Palette::inkSoft();
}

void StatusPill::setText(const QString& text) {
    text_ = text;
    setAccessibleName(text_);
    updateGeometry();
    update();
}

void StatusPill::setTone(Tone tone) {
    tone_ = tone;
    update();
}

void StatusPill::setIcon(std::optional<QString> icon) {
    icon_ = std::move(icon);
    updateGeometry();
    update();
}

QSize StatusPill::sizeHint() const {
    const QFontMetricsF metrics(pillFont());
    double width = metrics.horizontalAdvance(text_);
    double height = metrics.height();
    if (icon_) {
        const double side = symbolSide(kPillIconPoints);
        width += side + kPillSpacing;
        height = std::max(height, side);
    }
    // Rounded up so that the text is not cut. With an icon and a text 40.2 wide: 40.2 + 11 + 5 + 2
    // * 8 = 72.2, which gives 73.
    return {static_cast<int>(std::ceil(width + 2 * kPillPaddingX)),
            static_cast<int>(std::ceil(height + 2 * kPillPaddingY))};
}

void StatusPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tone = toneColor(tone_);
    const QColor tint = tintColor(tone_);
    const QRectF shape = QRectF(rect());
    const double radius = shape.height() / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(shape, radius, radius);
    painter.fillPath(capsule, withOpacity(tint, 0.09));
    painter.setPen(QPen(withOpacity(tint, 0.16), 1));
    // The pen is 1 wide and centred on its path, so half a unit of inset keeps the whole stroke
    // inside the widget. The radius shrinks by the same half to stay parallel to the fill's edge.
    painter.drawRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);

    double x = kPillPaddingX;
    if (icon_) {
        const double side = symbolSide(kPillIconPoints);
        paintSymbol(painter, QRectF(x, (shape.height() - side) / 2, side, side), *icon_, tone, FontWeight::bold);
        // The text starts at 8 + 11 + 5 = 24 with an icon and at 8 without one.
        x += side + kPillSpacing;
    }
    painter.setFont(pillFont());
    painter.setPen(tone);
    painter.drawText(QRectF(x, 0, shape.width() - x, shape.height()), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

}  // namespace talvero::uikit
