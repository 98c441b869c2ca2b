/*
 * Sets the mark and two words in one row, in a regular or a compact size. The mark is an SVG used
 * for its outline alone: each paint renders it off screen, floods the shape with the ink colour
 * and copies it to the widget, so a repaint picks up the current ink.
 */
#include "talvero/uikit/TalveroWordmark.h"

#include "talvero/uikit/Palette.h"
#include "talvero/uikit/TextLabel.h"

#include <QBoxLayout>
#include <QPainter>
#include <QSvgRenderer>

namespace talvero::uikit {

namespace {

// The mark drawn as a template: its shape filled with `ink`.
class MarkImage final : public QWidget {
public:
    explicit MarkImage(int side) { setFixedSize(side, side); }

protected:
    void paintEvent(QPaintEvent*) override {
        const double ratio = devicePixelRatioF();
        // Sized in device pixels: a side of 22 at a ratio of 2 gives 44.
        QImage image(QSize(width(), height()) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            QSvgRenderer renderer(QStringLiteral(":/kit/TalveroMark.svg"));
            renderer.setAspectRatioMode(Qt::KeepAspectRatio);
            renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(image.size())));
            // Keeps the alpha of the rendered mark and replaces its colours.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(image.rect(), Palette::ink());
        }
        // Tells the painter that 44 pixels stand for 22 units; without it the mark would be drawn
        // twice as large.
        image.setDevicePixelRatio(ratio);
        QPainter painter(this);
        painter.drawImage(QPointF(0, 0), image);
    }
};

}  // namespace

TalveroWordmark::TalveroWordmark(bool compact, QWidget* parent) : QWidget(parent), compact_(compact) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(compact ? 8 : 10);
    row->addWidget(new MarkImage(compact ? 18 : 22), 0, Qt::AlignVCenter);
    const QFont font = kitFont(Typeface::mono, compact ? 9 : 10, FontWeight::regular, 0.08);
    row->addWidget(new TextLabel("TALVERO", font, ColorRole::ink), 0, Qt::AlignVCenter);
    row->addWidget(new TextLabel("VOICE", font, ColorRole::signalText), 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

}  // namespace talvero::uikit
