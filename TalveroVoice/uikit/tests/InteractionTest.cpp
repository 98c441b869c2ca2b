#include "talvero/uikit/SegmentedControl.h"
#include "talvero/uikit/WindowDragArea.h"

#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace kit = talvero::uikit;

TEST(WindowDragAreaTest, PressingMovesItsWindowWithTheOpenHand) {
    QWidget window;
    auto* area = new kit::WindowDragArea(&window);
    area->setGeometry(0, 0, 100, 30);
    window.resize(200, 100);
    window.show();
    QWindow* requested = nullptr;
    int requests = 0;
    area->setMover([&](QWindow* handle) {
        requested = handle;
        ++requests;
        return true;
    });
    EXPECT_EQ(area->cursor().shape(), Qt::OpenHandCursor);
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(80, 10));
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(requested, window.windowHandle());
    QTest::mousePress(area, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(requests, 1);
}

TEST(WindowDragAreaTest, AViewInNoShownWindowDoesNothing) {
    kit::WindowDragArea area;
    int requests = 0;
    area.setMover([&](QWindow*) {
        ++requests;
        return true;
    });
    QTest::mousePress(&area, Qt::LeftButton);
    EXPECT_EQ(requests, 0);
}

TEST(SegmentedControlTest, ClicksAndArrowsChooseASegment) {
    kit::SegmentedControl control({"7 days", "30 days", "All"}, 1);
    control.resize(control.sizeHint());
    QSignalSpy spy(&control, &kit::SegmentedControl::currentIndexChanged);
    EXPECT_EQ(control.currentIndex(), 1);

    const int third = control.width() / 3;
    QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(third / 2, control.height() / 2));
    EXPECT_EQ(control.currentIndex(), 0);
    QTest::keyClick(&control, Qt::Key_Left);  // already first: nothing
    EXPECT_EQ(control.currentIndex(), 0);
    QTest::keyClick(&control, Qt::Key_Right);
    QTest::keyClick(&control, Qt::Key_Right);
    QTest::keyClick(&control, Qt::Key_Right);  // already last
    EXPECT_EQ(control.currentIndex(), 2);
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(2).at(0).toInt(), 2);

    control.setCurrentIndex(7);
    control.setCurrentIndex(2);
    EXPECT_EQ(spy.count(), 3);
}
