/*
 * Checks level-to-bar geometry by calling waveformBars directly, which needs no painting, and
 * checks the widget by rendering it into a transparent image and reading pixels back. The geometry
 * tests share one style, so their expected numbers all follow from it. Only the last test gives
 * the widget levels.
 */
#include "talvero/uikit/WaveformView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kit = talvero::uikit;

namespace {

const kit::WaveformStyle kStyle{Qt::blue, 40, 4, 2, 0.25};

}  // namespace

TEST(WaveformViewTest, EmptyLevelsDrawNothingAndKeepTheHeight) {
    EXPECT_TRUE(kit::waveformBars({}, 200, kStyle).empty());
    kit::WaveformView view(kStyle);
    view.resize(200, 40);
    EXPECT_EQ(view.height(), 40);
    EXPECT_EQ(view.sizeHint().height(), 40);
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background, so any pixel with alpha would come from
    // the view's own painting.
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) ASSERT_EQ(qAlpha(image.pixel(x, y)), 0);
    }
}

TEST(WaveformViewTest, BarsAreCentredClampedAndDimmed) {
    // n = 3: total width 3 * 4 + 2 * 2 = 16, margin (100 - 16) / 2 = 42.
    const auto bars = kit::waveformBars({0.5f, 1.7f, 0.0f}, 100, kStyle);
    ASSERT_EQ(bars.size(), 3u);
    // Level 0.5 gives height 0.5 * 40 = 20 and top (40 - 20) / 2 = 10; each later bar starts 4 + 2
    // = 6 further right.
    EXPECT_EQ(bars[0].rect, QRectF(42, 10, 4, 20));
    EXPECT_DOUBLE_EQ(bars[0].opacity, 0.5 * 0.75 + 0.25);
    EXPECT_EQ(bars[1].rect, QRectF(48, 0, 4, 40));  // above 1: full height, opaque
    EXPECT_DOUBLE_EQ(bars[1].opacity, 1.0);
    EXPECT_EQ(bars[2].rect, QRectF(54, 18.5, 4, 3));  // silent: the 3-point minimum
    EXPECT_DOUBLE_EQ(bars[2].opacity, 0.25);
}

TEST(WaveformViewTest, LevelsThatAreNotFiniteDrawAsZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Infinity must fall to the minimum bar, unlike the finite 1.7 above, which clamps to full
    // height.
    for (float level : {nan, inf, -inf}) {
        const auto bars = kit::waveformBars({level}, 10, kStyle);
        ASSERT_EQ(bars.size(), 1u);
        EXPECT_EQ(bars[0].rect.height(), 3);
        EXPECT_DOUBLE_EQ(bars[0].opacity, 0.25);
    }
    // Negative levels get the minimum bar and never a negative opacity.
    const auto negative = kit::waveformBars({-2.0f}, 10, kStyle);
    EXPECT_EQ(negative[0].rect.height(), 3);
    EXPECT_GE(negative[0].opacity, 0.0);
}

TEST(WaveformViewTest, BarsWiderThanTheViewStartAtTheLeftEdge) {
    const std::vector<float> levels(36, 0.5f);
    const auto bars = kit::waveformBars(levels, 100, kStyle);  // 36 * 4 + 35 * 2 = 214 > 100
    ASSERT_EQ(bars.size(), 36u);
    // Centring would give a margin of (100 - 214) / 2 = -57; the expected left edge is 0, so the
    // overflow runs off the right.
    EXPECT_EQ(bars.front().rect.left(), 0);
    EXPECT_EQ(bars.back().rect.right(), 214);
}

TEST(WaveformViewTest, PaintsTheBarsInTheirColour) {
    kit::WaveformView view({QColor(255, 0, 0), 20, 6, 2, 0.3});
    view.setLevels({1.0f});
    view.resize(20, 20);
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // The 6-wide bar spans x = 7 to 13.
    EXPECT_EQ(image.pixelColor(10, 10), QColor(255, 0, 0));  // an opaque full bar at the centre
    EXPECT_EQ(qAlpha(image.pixel(2, 10)), 0);                 // outside the bar
}
