#pragma once
// A row of rounded bars showing recent audio levels, oldest first, centred in
// the view and vertically centred; a bar is `height` × level high (at least 3
// points) and `color` at an opacity from `dimmedOpacity` (silent) to 1 (full).
// Levels above 1 draw as 1; levels that are not finite draw as 0. Bars wider in
// total than the view start at the left edge and run past the right one. Main
// thread only.

#include <QColor>
#include <QRectF>
#include <QWidget>

#include <vector>

namespace talvero::uikit {

struct WaveformBar {
    QRectF rect;
    double opacity;
};

struct WaveformStyle {
    QColor color;
    double height = 36;        // the view's height and a full bar's
    double barWidth = 3;
    double spacing = 3;
    double dimmedOpacity = 0.3;
};

// The bars for `levels` in a view `width` wide and `style.height` high.
std::vector<WaveformBar> waveformBars(const std::vector<float>& levels, double width, const WaveformStyle& style);

class WaveformView : public QWidget {
    Q_OBJECT
public:
    explicit WaveformView(WaveformStyle style, QWidget* parent = nullptr);

    void setLevels(std::vector<float> levels);
    const std::vector<float>& levels() const { return levels_; }
    void setColor(const QColor& color);
    const WaveformStyle& style() const { return style_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WaveformStyle style_;
    std::vector<float> levels_;
};

}  // namespace talvero::uikit
