#include "talvero/uikit/WaveformView.h"

#include "talvero/uikit/Marks.h"
#include "talvero/uikit/Palette.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>

namespace talvero::uikit {

namespace {

constexpr double kMinimumBarHeight = 3;

}  // namespace

std::vector<WaveformBar> waveformBars(const std::vector<float>& levels, double width, const WaveformStyle& style) {
    std::vector<WaveformBar> bars;
    if (levels.empty()) return bars;
    const auto n = static_cast<double>(levels.size());
    const double total = n * style.barWidth + (n - 1) * style.spacing;
    const double left = std::max(0.0, (width - total) / 2);
    bars.reserve(levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const float raw = levels[i];
        // Only the top is clamped; a negative level still gets the minimum bar.
        const double level = std::isfinite(raw) ? std::min(static_cast<double>(raw), 1.0) : 0.0;
        const double barHeight = std::max(style.height * level, kMinimumBarHeight);
        const double x = left + static_cast<double>(i) * (style.barWidth + style.spacing);
        // A negative level fades the bar out entirely rather than below transparent.
        const double opacity = std::clamp(level * (1.0 - style.dimmedOpacity) + style.dimmedOpacity, 0.0, 1.0);
        bars.push_back({QRectF(x, (style.height - barHeight) / 2, style.barWidth, barHeight), opacity});
    }
    return bars;
}

WaveformView::WaveformView(WaveformStyle style, QWidget* parent) : QWidget(parent), style_(std::move(style)) {
    // A quiet bar fades toward `dimmedOpacity`: its colour is a level.
    setMarkKind(*this, MarkKind::levels);
    setFixedHeight(static_cast<int>(std::ceil(style_.height)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QString());
}

void WaveformView::setLevels(std::vector<float> levels) {
    levels_ = std::move(levels);
    update();
}

void WaveformView::setColor(const QColor& color) {
    style_.color = color;
    update();
}

QSize WaveformView::sizeHint() const {
    const auto n = static_cast<double>(levels_.size());
    const double total = n > 0 ? n * style_.barWidth + (n - 1) * style_.spacing : 0;
    return {static_cast<int>(std::ceil(total)), static_cast<int>(std::ceil(style_.height))};
}

void WaveformView::paintEvent(QPaintEvent*) {
    if (levels_.empty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double radius = style_.barWidth / 2;
    for (const WaveformBar& bar : waveformBars(levels_, width(), style_)) {
        // A bar shorter than its width still rounds to a pill, never past it.
        const double r = std::min(radius, bar.rect.height() / 2);
        painter.setBrush(withOpacity(style_.color, bar.opacity));
        painter.drawRoundedRect(bar.rect, r, r);
    }
}

}  // namespace talvero::uikit
