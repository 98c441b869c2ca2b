// Which desktop services run shortcuts and typing, and this application in front.
#include <gtest/gtest.h>

#include "talvero/desktop/DesktopBackends.h"

#include <QCoreApplication>
#include <QTest>
#include <QWindow>

#include <vector>

namespace {

using talvero::desktop::DesktopKind;

TEST(DesktopChoiceTest, TheSessionTypeDecidesAndAMissingPortalFallsBackToXWayland) {
    struct Row {
        talvero::desktop::DesktopFacts facts;
        DesktopKind expected;
    };
    const std::vector<Row> rows = {
        {{.waylandSession = false, .xDisplayUsable = true, .portalsAvailable = false}, DesktopKind::x11},
        {{.waylandSession = false, .xDisplayUsable = true, .portalsAvailable = true}, DesktopKind::x11},
        {{.waylandSession = true, .xDisplayUsable = true, .portalsAvailable = true}, DesktopKind::portals},
        {{.waylandSession = true, .xDisplayUsable = false, .portalsAvailable = true}, DesktopKind::portals},
        {{.waylandSession = true, .xDisplayUsable = true, .portalsAvailable = false}, DesktopKind::x11},
        // Nothing works: the portals' messages say why.
        {{.waylandSession = true, .xDisplayUsable = false, .portalsAvailable = false}, DesktopKind::portals},
        {{.waylandSession = false, .xDisplayUsable = false, .portalsAvailable = false}, DesktopKind::portals},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(talvero::desktop::chooseDesktop(rows[i].facts), rows[i].expected) << "row " << i;
    }
}

TEST(FrontmostApplicationTest, AnActiveWindowOfOurOwnPutsThisApplicationInFront) {
    QWindow window;
    window.show();
    window.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const auto front = talvero::desktop::frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_TRUE(front->isSelf);
    EXPECT_EQ(front->identifier, QCoreApplication::applicationName().toStdString());
}

}  // namespace
