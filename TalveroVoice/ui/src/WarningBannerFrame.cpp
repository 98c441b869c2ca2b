/*
 * Gives warning banners a common layout and a common painted background, as two free functions
 * that work on the caller's widget.
 */
#include "WarningBannerFrame.h"

#include "talvero/uikit/Palette.h"
#include "talvero/uikit/Symbols.h"

#include <QHBoxLayout>
#include <QPainter>

namespace talvero::ui {

QHBoxLayout* makeWarningBannerRow(QWidget* banner, const QString& symbol) {
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(10);
    row->addWidget(new uikit::SymbolView(symbol, 13, uikit::Palette::warningText(), uikit::FontWeight::regular, banner), 0,
                   Qt::AlignVCenter);
    return row;
}

void paintWarningBanner(QWidget* banner) {
    QPainter painter(banner);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(uikit::withOpacity(uikit::Palette::warning(), 0.24), 1));
    painter.setBrush(uikit::withOpacity(uikit::Palette::warning(), 0.1));
    // The 1 px pen is centred on the outline, so the rectangle is inset by half a pixel: at width
    // 100 it runs from 0.5 to 99.5, and the border fills whole pixels inside the widget.
    painter.drawRoundedRect(QRectF(banner->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

}  // namespace talvero::ui
