#include "talvero/uikit/ReflowRow.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace kit = talvero::uikit;

namespace {

QWidget* block(int minimumWidth, int fixedWidth = 0) {
    auto* widget = new QWidget;
    if (fixedWidth > 0) {
        widget->setFixedWidth(fixedWidth);
    } else {
        widget->setMinimumWidth(minimumWidth);
    }
    widget->setMinimumHeight(40);
    return widget;
}

}  // namespace

// Side by side while every block gets its smallest width, else stacked (a
// fixed width kept, the others at the full width); its own smallest width is
// the stacked one; a row inside stays whole beside the others.
TEST(ReflowRowTest, StacksExactlyWhenTheBlocksNoLongerFitSideBySide) {
    // Placed by hand in a window: a window would hold the row at its layout's minimum.
    QWidget window;
    window.resize(900, 700);
    window.show();
    auto& row = *new kit::ReflowRow(10, 14, &window);
    QWidget* wide = block(200);
    QWidget* side = block(0, 120);
    row.addBlock(wide, 1);
    row.addBlock(side);
    EXPECT_EQ(row.sideBySideWidth(), 330);
    EXPECT_EQ(row.minimumSizeHint().width(), 200);
    struct Case {
        int width;
        bool sideBySide;
    };
    for (const Case c : {Case{800, true}, Case{330, true}, Case{329, false}, Case{200, false}, Case{600, true}}) {
        SCOPED_TRACE(std::to_string(c.width));
        row.setGeometry(0, 0, c.width, 300);
        row.show();
        QApplication::processEvents();
        EXPECT_EQ(row.sideBySide(), c.sideBySide);
        EXPECT_LE(wide->geometry().right(), c.width - 1);
        EXPECT_LE(side->geometry().right(), c.width - 1);
        if (c.sideBySide) {
            EXPECT_EQ(side->geometry().left(), wide->geometry().right() + 11);
        } else {
            EXPECT_EQ(wide->width(), c.width);
            EXPECT_EQ(side->width(), 120);
            EXPECT_EQ(side->geometry().left(), 0);
            EXPECT_EQ(side->geometry().top(), wide->geometry().bottom() + 15);
        }
    }

    auto& outer = *new kit::ReflowRow(10, 10, &window);
    auto* first = new kit::ReflowRow(10, 10);
    auto* last = new kit::ReflowRow(10, 10);
    for (int i = 0; i < 3; ++i) first->addBlock(block(100), 1);
    for (int i = 0; i < 2; ++i) last->addBlock(block(100), 1);
    outer.addBlock(first, 3);
    outer.addBlock(last, 2);
    EXPECT_EQ(outer.sideBySideWidth(), 540);
    EXPECT_EQ(outer.minimumSizeHint().width(), 100);
    outer.setGeometry(0, 0, 400, 600);
    outer.show();
    QApplication::processEvents();
    EXPECT_FALSE(outer.sideBySide());
    EXPECT_TRUE(first->sideBySide());
    EXPECT_TRUE(last->sideBySide());
}
