// Which desktop services run shortcuts and typing, and this application in front.
#include <gtest/gtest.h>

#include "talvero/desktop/DesktopBackends.h"

#include <XvfbFixture.h>

#include <QCoreApplication>
#include <QTest>
#include <QWindow>

#include "KeyReceiver.h"

#include <X11/Xatom.h>

#include <vector>

#include <unistd.h>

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

TEST(FrontmostApplicationTest, OnX11TheServersFocusWinsOverQtsLaggingActivation) {
    tvtest::XvfbFixture server;
    ASSERT_TRUE(server.ready()) << "Xvfb did not start";
    QWindow window;  // Qt still takes this application for the active one
    window.show();
    window.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // The user has just focused an editor: a press now is meant for it.
    desktoptest::KeyReceiver editor(server.display(), "Gedit");
    auto front = talvero::desktop::frontmostApplication(DesktopKind::x11, server.display());
    ASSERT_TRUE(front);
    EXPECT_EQ(front->identifier, "Gedit");
    EXPECT_FALSE(front->isSelf);
    EXPECT_EQ(front->window, editor.window());

    // A focused X window of this process is this application.
    Display* display = XOpenDisplay(server.display().c_str());
    const unsigned long self = static_cast<unsigned long>(::getpid());
    XChangeProperty(display, editor.window(), XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&self), 1);
    XSync(display, False);
    XCloseDisplay(display);
    front = talvero::desktop::frontmostApplication(DesktopKind::x11, server.display());
    ASSERT_TRUE(front);
    EXPECT_TRUE(front->isSelf);

    // A Wayland client (Qt here is not on X) learns nothing of other windows from X: Qt's word.
    desktoptest::KeyReceiver other(server.display(), "XTerm");
    front = talvero::desktop::frontmostApplication(DesktopKind::portals, server.display());
    ASSERT_TRUE(front);
    EXPECT_TRUE(front->isSelf);
    EXPECT_EQ(front->identifier, QCoreApplication::applicationName().toStdString());
}

}  // namespace
