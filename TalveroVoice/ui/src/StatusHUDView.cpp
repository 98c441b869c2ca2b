#include "talvero/ui/StatusHUDView.h"

#include "CapsulePainting.h"

#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>

#include <utility>

namespace talvero::ui {

namespace kit = talvero::uikit;

StatusHUDView::StatusHUDView(QString text, QString symbol, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), symbol_(std::move(symbol)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(300, 46);
    setAccessibleName(text_);
}

void StatusHUDView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(0, 0, 300, 46);
    paintCapsuleBackground(painter, bounds, bounds.height() / 2, 0.84);

    // Symbol, 9 points, then the message, centred as one row inside 16 points of padding.
    const double symbolSide = kit::symbolSide(12);
    const QFont font = kit::kitFont(kit::Typeface::system, 12, kit::FontWeight::medium);
    const QFontMetricsF metrics(font);
    const double available = bounds.width() - 32 - symbolSide - 9;
    const QString line = metrics.elidedText(text_, Qt::ElideRight, available);
    const double rowWidth = symbolSide + 9 + metrics.horizontalAdvance(line);
    const double left = bounds.center().x() - rowWidth / 2;
    kit::paintSymbol(painter, QRectF(left, bounds.center().y() - symbolSide / 2, symbolSide, symbolSide), symbol_,
                     QColor::fromRgbF(1, 1, 1, 0.85), kit::FontWeight::semibold);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(left + symbolSide + 9, 0, rowWidth, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     line);
}

}  // namespace talvero::ui
