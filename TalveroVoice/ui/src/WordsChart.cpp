#include "WordsChart.h"

#include "talvero/pages/CountText.h"
#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/Palette.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace talvero::ui {

using uikit::Palette;

namespace {

// Fills a shape a few pixel rows at a time. The raster engine shares each
// fill of many rows out to its worker threads and waits for them; for the
// chart's tall, narrow shapes that hand-off costs far more than the pixels,
// while a band of up to 16 rows is blended on the spot. The bands together
// cover every row once, so the pixels are those of one fill.
void fillInBands(QPainter& painter, const QPainterPath& shape, const QColor& color) {
    constexpr int kBandRows = 16;
    const QRect bounds = shape.boundingRect().toAlignedRect();
    painter.save();
    for (int top = bounds.top(); top <= bounds.bottom(); top += kBandRows) {
        painter.setClipRect(QRect(bounds.left(), top, bounds.width(), kBandRows));
        painter.fillPath(shape, color);
    }
    painter.restore();
}

}  // namespace

WordsChart::WordsChart(std::vector<pages::DayWords> buckets, int stride, const pages::DateEnvironment& dates,
                       QWidget* parent)
    : QWidget(parent), buckets_(std::move(buckets)), locale_(dates.locale), stride_(std::max(1, stride)) {
    setFixedHeight(235);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const pages::DateFormatter weekday(dates, "EEEEE");
    for (const auto& bucket : buckets_) labels_.push_back(QString::fromStdString(weekday.format(bucket.date)));
}

void WordsChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = uikit::kitFont(uikit::Typeface::mono, 9);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    std::int64_t maximum = 0;
    for (const auto& bucket : buckets_) maximum = std::max(maximum, bucket.words);
    const std::vector<std::int64_t> marks = pages::yAxisMarks(maximum);
    std::vector<QString> markTexts;
    for (const auto mark : marks) markTexts.push_back(QString::fromStdString(pages::countText(mark, locale_)));
    const double top = metrics.height() / 2;
    double labelWidth = 0;
    for (const QString& text : markTexts) labelWidth = std::max(labelWidth, metrics.horizontalAdvance(text));
    const QRectF plot(labelWidth + 6, top, width() - labelWidth - 6, height() - top - metrics.height() - 6);
    const double scaleTop = static_cast<double>(std::max<std::int64_t>(marks.back(), 1));
    const QColor grid = uikit::withOpacity(Palette::hairline(), 0.4);

    // Y marks on the leading side.
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const double y = plot.bottom() - plot.height() * static_cast<double>(marks[i]) / scaleTop;
        painter.fillRect(QRectF(plot.left(), y - 0.5, plot.width(), 1), grid);
        // The axis' figures and days are small and thin: drawn in the softer ink, they still read.
        painter.setPen(Palette::inkSoft());
        painter.drawText(QRectF(0, y - metrics.height() / 2, labelWidth, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, markTexts[i]);
    }
    if (buckets_.empty()) return;
    const double slot = plot.width() / static_cast<double>(buckets_.size());
    const double barWidth = std::max(1.0, slot * 0.7);
    for (std::size_t i = 0; i < buckets_.size(); ++i) {
        const double x = plot.left() + slot * static_cast<double>(i);
        if (i % static_cast<std::size_t>(stride_) == 0) {
            QPainterPath line;
            line.addRect(QRectF(x + slot / 2 - 0.5, plot.top(), 1, plot.height()));
            fillInBands(painter, line, grid);
            painter.setPen(Palette::inkSoft());
            painter.drawText(QRectF(x - 10, plot.bottom() + 4, slot + 20, metrics.height()), Qt::AlignCenter,
                             labels_[i]);
        }
        const double h = plot.height() * static_cast<double>(buckets_[i].words) / scaleTop;
        if (h <= 0) continue;
        const bool busiest = buckets_[i].words == maximum;
        const double r = std::min({4.0, barWidth / 2, h / 2});
        QPainterPath bar;
        bar.addRoundedRect(QRectF(x + (slot - barWidth) / 2, plot.bottom() - h, barWidth, h), r, r);
        // The accent's mark shade: every bar stands out from the card at 3:1, the busiest most.
        fillInBands(painter, bar, busiest ? Palette::signalText() : uikit::withOpacity(Palette::signalText(), 0.65));
    }
}

}  // namespace talvero::ui
