/*
 * Paints a fixed-width field with the button's text at the left and an icon at the right. The
 * single recording flag picks the fill, the border, the icon and the colours; setRecording changes
 * it and repaints, but leaves the text to the caller. The size hint and the painting share the
 * same font and margins, so they have to change together.
 */
#include "RecorderFieldButton.h"

#include "talvero/uikit/KeyboardReach.h"
#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/Palette.h"
#include "talvero/uikit/Symbols.h"

#include <QPainter>
#include <QPainterPath>

namespace talvero::ui {

namespace {

constexpr int kRecorderFieldWidth = 150;
constexpr double kRecorderFieldRadius = 8;

// The kit's own monospaced face: the system one may lack the key names' glyphs.
QFont recorderFieldFont() { return uikit::kitFont(uikit::Typeface::mono, 11.5, uikit::FontWeight::medium); }

}  // namespace

RecorderFieldButton::RecorderFieldButton(QWidget* parent) : QAbstractButton(parent) {
    setFixedWidth(kRecorderFieldWidth);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    uikit::keyboardReach(this, {8});
}

void RecorderFieldButton::setRecording(bool recording) {
    recording_ = recording;
    update();
}

// The 14 is the 7 above and 7 below that paintEvent takes off: a font 15 high gives a field 29
// high, with 15 left for the text.
QSize RecorderFieldButton::sizeHint() const {
    const QFontMetrics metrics(recorderFieldFont());
    return {kRecorderFieldWidth, metrics.height() + 14};
}

void RecorderFieldButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Keeps the border's stroke, 1 wide and centred on the path, within the widget.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(bounds, kRecorderFieldRadius, kRecorderFieldRadius);
    using uikit::fixedColor;
    const QColor fill = recording_ ? uikit::Palette::signal()
                                   : uikit::themedColor(fixedColor(0.968, 0.973, 0.976), fixedColor(0.195, 0.202, 0.225),
                                                        fixedColor(0.976, 0.949, 0.902));
    painter.fillPath(shape, fill);
    // The filled recording state has no border; its colour alone marks the edge.
    if (!recording_) {
        painter.setPen(QPen(uikit::themedColor(fixedColor(0.855, 0.871, 0.882), fixedColor(0.3, 0.31, 0.345),
                                               fixedColor(0.851, 0.814, 0.749)),
                            1));
        painter.drawPath(shape);
    }
    const QColor textColor = recording_ ? QColor(Qt::white)
                                        : uikit::themedColor(fixedColor(0.071, 0.075, 0.078),
                                                             fixedColor(0.965, 0.961, 0.949),
                                                             fixedColor(0.075, 0.071, 0.067));
    QColor iconColor = recording_ ? QColor(Qt::white)
                                  : uikit::themedColor(fixedColor(0.478, 0.49, 0.506), fixedColor(0.68, 0.69, 0.72),
                                                       fixedColor(0.475, 0.449, 0.4));
    // Softens the white icon slightly, while the text beside it stays fully opaque.
    if (recording_) iconColor.setAlphaF(0.8);
    const double iconSide = uikit::symbolSide(10);
    const QRectF content = QRectF(rect()).adjusted(10, 7, -10, -7);
    // The icon is placed first, flush with the right margin, because the text gets what remains.
    const QRectF iconRect(content.right() - iconSide, content.center().y() - iconSide / 2, iconSide, iconSide);
    uikit::paintSymbol(painter, iconRect, recording_ ? "record.circle.fill" : "pencil", iconColor,
                       uikit::FontWeight::medium);
    painter.setFont(recorderFieldFont());
    painter.setPen(textColor);
    // Ends 10 before the icon. At a width of 150 the content runs from 10 to 140, so an icon 12
    // wide starts at 128 and leaves the text 108.
    const QRectF textRect(content.left(), content.top(), iconRect.left() - 10 - content.left(), content.height());
    // The painter's metrics are those of the font set just above, so the text is measured as it is
    // drawn. Whatever does not fit is cut at the right with an ellipsis; int() rounds the width
    // down, never past the rectangle.
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(textRect.width())));
}

}  // namespace talvero::ui
