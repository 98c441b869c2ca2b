#include "talvero/uikit/SegmentedControl.h"
#include "talvero/uikit/WindowDragArea.h"

#include <QAccessible>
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

// Through the accessibility tree, as a screen reader or a test robot uses it:
// each segment is a named radio button (a tab where the segments switch
// pages), checked when chosen, and its press chooses it.
TEST(SegmentedControlTest, EachSegmentIsAControlPressedThroughAccessibility) {
    for (const bool pages : {false, true}) {
        kit::SegmentedControl control({"7D", "30D", "All"}, 0);
        control.setSwitchesPages(pages);
        control.setSpokenLabels({"7 days", "30 days"});
        control.resize(control.sizeHint());
        control.show();
        QAccessibleInterface* group = QAccessible::queryAccessibleInterface(&control);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->role(), pages ? QAccessible::PageTabList : QAccessible::Grouping);
        ASSERT_EQ(group->childCount(), 3);
        const QStringList names{"7 days", "30 days", "All"};
        for (int i = 0; i < 3; ++i) {
            QAccessibleInterface* segment = group->child(i);
            ASSERT_NE(segment, nullptr);
            EXPECT_EQ(segment->role(), pages ? QAccessible::PageTab : QAccessible::RadioButton);
            EXPECT_EQ(segment->text(QAccessible::Name), names[i]);
            EXPECT_EQ(segment->parent(), group);
            EXPECT_EQ(group->indexOfChild(segment), i);
            EXPECT_EQ(group->child(i), segment);  // the same interface each time
            EXPECT_TRUE(control.rect().contains(control.mapFromGlobal(segment->rect().center())));
        }
        QAccessibleInterface* third = group->child(2);
        const auto chosen = [pages](QAccessibleInterface* segment) {
            return pages ? segment->state().selected : segment->state().checked;
        };
        EXPECT_TRUE(chosen(group->child(0)));
        EXPECT_FALSE(chosen(third));
        ASSERT_NE(third->actionInterface(), nullptr);
        ASSERT_EQ(third->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        QSignalSpy spy(&control, &kit::SegmentedControl::currentIndexChanged);
        third->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(control.currentIndex(), 2);
        EXPECT_EQ(spy.count(), 1);
        EXPECT_TRUE(chosen(third));
        EXPECT_FALSE(chosen(group->child(0)));
        // Switched off, a segment offers no press and a press does nothing.
        control.setEnabled(false);
        EXPECT_TRUE(group->child(0)->state().disabled);
        EXPECT_TRUE(group->child(0)->actionInterface()->actionNames().isEmpty());
        group->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(control.currentIndex(), 2);
    }
}
