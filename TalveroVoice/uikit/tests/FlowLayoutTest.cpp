/*
 * Checks how items of different sizes wrap into lines, first through free functions on plain sizes
 * and then through a layout holding widgets. An item joins the line while its right edge stays
 * within the width; otherwise the next line starts below the tallest item plus the line spacing.
 * The widget test expects the same arithmetic from the layout's hints and geometry.
 */
#include "talvero/uikit/FlowLayout.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <limits>

namespace kit = talvero::uikit;

TEST(FlowLayoutTest, SizeQueryTable) {
    struct Row {
        const char* what;
        std::optional<double> width;
        std::vector<QSizeF> items;
        double spacing;
        double lineSpacing;
        QSizeF expected;
    };
    // A bounded query answers with the given width, even around a wider child. An unbounded one
    // counts a spacing after the last item too: 10 + 20 + 30 + 3 * 8 = 84. Line heights add up
    // with the gaps between them: 10 + 20 + 15 + 2 * 4 = 53.
    const Row rows[] = {
        {"empty, bounded", 100.0, {}, 8, 4, {100, 0}},
        {"empty, unbounded", std::nullopt, {}, 8, 4, {0, 0}},
        {"unbounded: one line, one spacing per item", std::nullopt, {{10, 5}, {20, 7}, {30, 6}}, 8, 4, {84, 7}},
        {"oversized child alone on its first line", 50.0, {{80, 10}, {10, 6}}, 5, 4, {50, 20}},
        {"oversized child after another starts a new line", 50.0, {{10, 6}, {80, 10}}, 5, 4, {50, 20}},
        {"exact fit stays on the line", 50.0, {{20, 10}, {25, 12}}, 5, 4, {50, 12}},
        {"one past the edge wraps", 50.0, {{20, 10}, {26, 12}}, 5, 4, {50, 26}},
        {"three lines of 10, 20, 15", 30.0, {{30, 10}, {30, 20}, {30, 15}}, 6, 4, {30, 53}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(kit::flowLayoutSize(row.width, row.items, row.spacing, row.lineSpacing), row.expected) << row.what;
    }
}

TEST(FlowLayoutTest, PlacementTable) {
    const QRectF bounds(10, 20, 50, 100);
    EXPECT_TRUE(kit::flowLayoutPlacements(bounds, {}, 5, 4).empty());
    // The lines start at y 20, then 20 + 12 + 4 = 36, 36 + 8 + 4 = 48 and 48 + 6 + 4 = 58.
    const auto placed = kit::flowLayoutPlacements(bounds, {{20, 10}, {25, 12}, {80, 8}, {10, 6}, {45, 9}}, 5, 4);
    const std::vector<QRectF> expected{
        {10, 20, 20, 10},  // first line
        {35, 20, 25, 12},  // fills the line exactly: x + w = the right edge
        {10, 36, 80, 8},   // wider than the bounds: alone, overflowing
        {10, 48, 10, 6},
        {10, 58, 45, 9},   // 25 + 45 crosses the edge: next line, top-aligned
    };
    EXPECT_EQ(placed, expected);
}

TEST(FlowLayoutTest, LaysOutRealWidgets) {
    QWidget host;
    auto* flow = new kit::FlowLayout(6, 4, &host);
    for (int width : {40, 50, 30}) {
        auto* chip = new QWidget;
        chip->setFixedSize(width, 12);
        flow->addWidget(chip);
    }
    EXPECT_EQ(flow->sizeHint(), QSize(40 + 50 + 30 + 3 * 6, 12));
    EXPECT_TRUE(flow->hasHeightForWidth());
    // The first two chips end at 40 + 6 + 50 = 96 and fit in 100; the third would end at 132, so
    // it wraps.
    EXPECT_EQ(flow->heightForWidth(100), 12 + 4 + 12);
    flow->setGeometry(QRect(0, 0, 100, 28));
    EXPECT_EQ(flow->itemAt(0)->geometry(), QRect(0, 0, 40, 12));
    EXPECT_EQ(flow->itemAt(1)->geometry(), QRect(46, 0, 50, 12));
    EXPECT_EQ(flow->itemAt(2)->geometry(), QRect(0, 16, 30, 12));
    // The minimum width is that of the widest chip, since a line can hold one chip alone.
    EXPECT_EQ(flow->minimumSize(), QSize(50, 12));
}
