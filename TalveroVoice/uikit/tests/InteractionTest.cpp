/*
 * Drives the window drag area and the segmented control with synthetic mouse and key events and
 * through the accessibility tree. The drag area hands its window's handle to a replaceable mover,
 * so a press can be observed without moving a window. The segmented control keeps one current
 * index, and clicks, arrow keys and accessible presses all change it; the tests compare that index
 * with the change signal, the reported states, the keyboard focus and the painted ring. Focus
 * checks need a window that is shown and active first.
 */
#include "talvero/uikit/Palette.h"
#include "talvero/uikit/SegmentedControl.h"
#include "talvero/uikit/WindowDragArea.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

namespace kit = talvero::uikit;

TEST(WindowDragAreaTest, PressingMovesItsWindowWithTheOpenHand) {
    QWidget window;
    auto* area = new kit::WindowDragArea(&window);
    area->setGeometry(0, 0, 100, 30);
    window.resize(200, 100);
    // Showing the window creates its native handle; before that windowHandle() is null and there
    // is nothing to hand to the mover.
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
    // The area is a child widget, so the handle has to come from the top-level window around it.
    EXPECT_EQ(requested, window.windowHandle());
    // Only the left button starts a move, so the count stays at 1.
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
    // The area was never shown and so has no window handle; the mover must not be called with
    // null.
    QTest::mousePress(&area, Qt::LeftButton);
    EXPECT_EQ(requests, 0);
}

TEST(SegmentedControlTest, ClicksAndArrowsChooseASegment) {
    kit::SegmentedControl control({"7 days", "30 days", "All"}, 1);
    control.resize(control.sizeHint());
    QSignalSpy spy(&control, &kit::SegmentedControl::currentIndexChanged);
    EXPECT_EQ(control.currentIndex(), 1);

    const int third = control.width() / 3;
    // Half of a third of the width falls inside the first of the three segments.
    QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(third / 2, control.height() / 2));
    EXPECT_EQ(control.currentIndex(), 0);
    QTest::keyClick(&control, Qt::Key_Left);  // already first: nothing
    EXPECT_EQ(control.currentIndex(), 0);
    QTest::keyClick(&control, Qt::Key_Right);
    QTest::keyClick(&control, Qt::Key_Right);
    QTest::keyClick(&control, Qt::Key_Right);  // already last
    EXPECT_EQ(control.currentIndex(), 2);
    // The click (1 to 0) and two of the Right presses (0 to 1, 1 to 2) each emit once; the presses
    // at either end emit nothing. This is an ASSERT because the next line reads the third
    // emission.
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(2).at(0).toInt(), 2);

    // Index 7 is out of range and 2 is already current, so neither call emits.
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
        // Two spoken labels for three segments: the third has none and is announced by its visible
        // text, "All".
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
            // Interfaces are compared by pointer, here and in the focus test, so a segment must
            // not get a new one on each query.
            EXPECT_EQ(group->child(i), segment);  // the same interface each time
            // Accessible rectangles are in screen coordinates and have to be mapped back before
            // they are compared with the control's own.
            EXPECT_TRUE(control.rect().contains(control.mapFromGlobal(segment->rect().center())));
        }
        QAccessibleInterface* third = group->child(2);
        // A tab reports being chosen as selected and a radio button as checked, so the state to
        // read depends on the role.
        const auto chosen = [pages](QAccessibleInterface* segment) {
            return pages ? segment->state().selected : segment->state().checked;
        };
        EXPECT_TRUE(chosen(group->child(0)));
        EXPECT_FALSE(chosen(third));
        ASSERT_NE(third->actionInterface(), nullptr);
        ASSERT_EQ(third->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        // The spy is created just before the press, so it counts that press alone.
        QSignalSpy spy(&control, &kit::SegmentedControl::currentIndexChanged);
        third->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(control.currentIndex(), 2);
        EXPECT_EQ(spy.count(), 1);
        EXPECT_TRUE(chosen(third));
        EXPECT_FALSE(chosen(group->child(0)));
        // Switched off, a segment offers no press and a press does nothing.
        control.setEnabled(false);
        // These interfaces were handed out while the control was enabled, so their state has to be
        // read from the control at each query.
        EXPECT_TRUE(group->child(0)->state().disabled);
        EXPECT_TRUE(group->child(0)->actionInterface()->actionNames().isEmpty());
        group->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(control.currentIndex(), 2);
    }
}

namespace {

// What a screen reader finds holding the keyboard focus: the focus followed
// down from the window's interface as far as it goes.
QAccessibleInterface* focusedInterface(QWidget* window) {
    QAccessibleInterface* at = QAccessible::queryAccessibleInterface(window);
    // The depth limit ends the walk even if interfaces point at each other in a circle. Testing
    // `at` lets a window without an interface give null.
    for (int depth = 0; at && depth < 16; ++depth) {
        QAccessibleInterface* next = at->focusChild();
        // An interface may name itself as its focus child when it holds the focus, which ends the
        // walk just as null does.
        if (!next || next == at) break;
        at = next;
    }
    return at;
}

}  // namespace

// Tab from the field before it lands on the chosen segment, the one a screen
// reader finds focused (named, checked or selected), and its ring is drawn
// there; the arrows (Home and End too) move the choice and the focus with
// it; the control is one stop of the Tab order, whichever way it is entered.
TEST(SegmentedControlTest, TabLandsOnTheChosenSegmentAndArrowsMoveIt) {
    for (const bool pages : {false, true}) {
        SCOPED_TRACE(pages ? "tabs" : "radio buttons");
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* before = new QLineEdit;
        auto* control = new kit::SegmentedControl({"7D", "30D", "All"}, 1);
        control->setSwitchesPages(pages);
        control->setSpokenLabels({"7 days", "30 days"});
        auto* after = new QPushButton("After");
        // A button's default focus policy comes from the style, and some styles keep buttons out
        // of the Tab order; setting it makes the button a certain stop.
        after->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(before);
        layout->addWidget(control);
        layout->addWidget(after);
        window.show();
        window.activateWindow();
        // A widget has the keyboard focus only while its window is active, so every focus check
        // below depends on this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        before->setFocus();
        QAccessibleInterface* group = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(group, nullptr);
        const auto chosen = [pages](QAccessibleInterface* segment) {
            return pages ? segment->state().selected : segment->state().checked;
        };
        // The chosen segment holds the focus, to a screen reader too.
        const auto expectFocusOn = [&](int index, const QString& name) {
            ASSERT_TRUE(control->hasFocus());
            QAccessibleInterface* focused = focusedInterface(&window);
            ASSERT_NE(focused, nullptr);
            EXPECT_EQ(focused, group->child(index)) << "focused: " << focused->text(QAccessible::Name).toStdString();
            EXPECT_EQ(focused->text(QAccessible::Name), name);
            EXPECT_EQ(focused->role(), pages ? QAccessible::PageTab : QAccessible::RadioButton);
            EXPECT_TRUE(focused->state().focused);
            EXPECT_TRUE(focused->state().focusable);
            EXPECT_TRUE(chosen(focused));
            // Exactly one interface may claim the focus. If the group or a second segment did too,
            // a screen reader could announce the wrong one.
            EXPECT_FALSE(group->state().focused) << "the group holds the focus, not the segment";
            for (int i = 0; i < group->childCount(); ++i) {
                if (i != index) EXPECT_FALSE(group->child(i)->state().focused) << i;
            }
        };
        QTest::keyClick(before, Qt::Key_Tab);
        expectFocusOn(1, "30 days");
        // Drawn on the chosen segment: the pixels of its ring are the
        // accent's, and none outside it.
        const auto ringAt = [&](int index) {
            const QImage image = control->grab().toImage();
            const QRect segment = control->segmentGeometry(index);
            const QColor accent = kit::Palette::signalText();
            int inside = 0, outside = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    // The three channel differences are added up to let blended edge pixels count:
                    // 25 + 20 + 10 = 55 is near enough, 30 + 20 + 10 = 60 is not.
                    const bool near = std::abs(pixel.red() - accent.red()) + std::abs(pixel.green() - accent.green()) +
                                          std::abs(pixel.blue() - accent.blue()) < 60;
                    if (!near) continue;
                    (segment.contains(x, y) ? inside : outside) += 1;
                }
            }
            return std::pair{inside, outside};
        };
        const auto [inside, outside] = ringAt(1);
        EXPECT_GT(inside, 0) << "no focus ring on the chosen segment";
        // This also requires that nothing else in the control is painted in the accent, since such
        // pixels would be counted too.
        EXPECT_EQ(outside, 0) << "a focus ring outside the chosen segment";
        QTest::keyClick(control, Qt::Key_Right);
        EXPECT_EQ(control->currentIndex(), 2);
        expectFocusOn(2, "All");
        QTest::keyClick(control, Qt::Key_Home);
        EXPECT_EQ(control->currentIndex(), 0);
        expectFocusOn(0, "7 days");
        QTest::keyClick(control, Qt::Key_End);
        EXPECT_EQ(control->currentIndex(), 2);
        QTest::keyClick(control, Qt::Key_Left);
        EXPECT_EQ(control->currentIndex(), 1);
        expectFocusOn(1, "30 days");
        // Up and Down are expected to move the choice among radio buttons only; for tabs the test
        // makes no claim about them.
        if (!pages) {
            QTest::keyClick(control, Qt::Key_Down);
            expectFocusOn(2, "All");
            QTest::keyClick(control, Qt::Key_Up);
            expectFocusOn(1, "30 days");
        }
        // One stop: Tab leaves it, Shift+Tab comes back to the chosen segment.
        QTest::keyClick(control, Qt::Key_Tab);
        EXPECT_TRUE(after->hasFocus());
        // The key goes to the button because it holds the focus now. Coming back, the focus must
        // land on the chosen segment, not on the last one.
        QTest::keyClick(after, Qt::Key_Backtab);
        expectFocusOn(1, "30 days");
        QTest::keyClick(control, Qt::Key_Backtab);
        EXPECT_TRUE(before->hasFocus());
    }
}
