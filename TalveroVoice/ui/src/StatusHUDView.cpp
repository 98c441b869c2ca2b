/*
 * Shows a symbol and a message in a capsule of fixed width: centred on one line when it fits,
 * otherwise wrapped over up to four lines. sizeHint() and paintEvent() both choose through
 * fitsOneLine() and measure with wrappedBounds(), so the height and the drawing agree. The size is
 * fixed once, in the constructor, from the text given there.
 */
#include "talvero/ui/StatusHUDView.h"

#include "AlertNotice.h"
#include "CapsulePainting.h"

#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include <utility>

namespace talvero::ui {

namespace kit = talvero::uikit;

namespace {

constexpr int kWidth = 300;
constexpr int kOneLineHeight = 46;
constexpr double kPadding = 16;
constexpr double kGap = 9;  // between the symbol and the message

QFont messageFont() { return kit::kitFont(kit::Typeface::system, 12, kit::FontWeight::medium); }
// What is left for text: 300 - 32 - 9 = 259, less the symbol's side.
double messageWidth() { return kWidth - 2 * kPadding - kit::symbolSide(12) - kGap; }

// Up to four lines of the message wrapped at its width; a longer one is elided at its end.
constexpr int kMostLines = 4;

// The result can be taller than the four lines passed in, as the bounding rectangle grows with the
// text; both callers cap it.
QRectF wrappedBounds(const QString& text) {
    const QFontMetricsF metrics(messageFont());
    return metrics.boundingRect(QRectF(0, 0, messageWidth(), metrics.lineSpacing() * kMostLines),
                                Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
}

bool fitsOneLine(const QString& text) {
    return QFontMetricsF(messageFont()).horizontalAdvance(text) <= messageWidth();
}

}  // namespace

StatusHUDView::StatusHUDView(QString text, QString symbol, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), symbol_(std::move(symbol)) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Needs text_, which the initializer list has already set.
    setFixedSize(sizeHint());
    setAccessibleName(text_);
    // The refusal's mark: a key refused while other work runs is said, not only drawn.
    if (symbol_ == "exclamationmark") markAsAlert(this);
}

QSize StatusHUDView::sizeHint() const {
    if (fitsOneLine(text_)) return {kWidth, kOneLineHeight};
    const double lines = std::min(wrappedBounds(text_).height(), QFontMetricsF(messageFont()).lineSpacing() * kMostLines);
    // 12 points above and below the text, rounded up so that no fraction of a line is lost. Text
    // 30 high gives 54; text 15 high would give 39 and is raised to 46.
    return {kWidth, std::max(kOneLineHeight, static_cast<int>(std::ceil(lines + 2 * 12)))};
}

void StatusHUDView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(0, 0, width(), height());
    // Half the height but never more than 23, so a tall wrapped capsule gets the same value as a
    // one-line one.
    paintCapsuleBackground(painter, bounds, std::min(bounds.height(), double(kOneLineHeight)) / 2, 0.84);

    // Symbol, 9 points, then the message, centred as one row inside 16 points of padding.
    const double symbolSide = kit::symbolSide(12);
    const QFont font = messageFont();
    const QFontMetricsF metrics(font);
    const double available = messageWidth();
    const QColor symbolColor = QColor::fromRgbF(1, 1, 1, 0.85);
    if (!fitsOneLine(text_)) {
        // Wrapped, left-aligned beside the symbol at the first line's height.
        const double top = (bounds.height() - std::min(wrappedBounds(text_).height(),
                                                        metrics.lineSpacing() * kMostLines)) / 2;
        // Centred on the first line's height, not on the whole block, so the symbol stays beside
        // the first words.
        kit::paintSymbol(painter, QRectF(kPadding, top + (metrics.lineSpacing() - symbolSide) / 2, symbolSide, symbolSide),
                         symbol_, symbolColor, kit::FontWeight::semibold);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(kPadding + symbolSide + kGap, top, available, metrics.lineSpacing() * kMostLines),
                         Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text_);
        return;
    }
    const QString line = metrics.elidedText(text_, Qt::ElideRight, available);
    const double rowWidth = symbolSide + kGap + metrics.horizontalAdvance(line);
    // Centres symbol, gap and text together: with a symbol of 14 and text 100 wide the row is 123,
    // so it starts at 150 - 61.5 = 88.5 and the text at 111.5.
    const double left = bounds.center().x() - rowWidth / 2;
    kit::paintSymbol(painter, QRectF(left, bounds.center().y() - symbolSide / 2, symbolSide, symbolSide), symbol_,
                     symbolColor, kit::FontWeight::semibold);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // The rectangle is wider than the text by the symbol and the gap, so rounding in the measured
    // width cannot cut the last letter.
    painter.drawText(QRectF(left + symbolSide + kGap, 0, rowWidth, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     line);
}

}  // namespace talvero::ui
