// The focused element read from the accessibility bus: a Qt window in another
// process, with a password field or a text field focused, on a private X
// server and a private D-Bus session (whose bus launcher starts AT-SPI).
#include <gtest/gtest.h>

#include "talvero/TextInsertion.h"
#include "talvero/desktop/DesktopAccessibility.h"
#include "talvero/desktop/QtClipboard.h"
#include "talvero/desktop/QtTimerScheduler.h"

#include "platform/desktop/ActiveApplication.h"
#include "platform/desktop/FocusedAccessible.h"
#include "platform/desktop/KeyTyper.h"

#include <SessionBusFixture.h>
#include <TestSupport.h>
#include <XvfbFixture.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>

#include <thread>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

using platform::desktop::FocusedAccessible;

// A runtime folder of the test program's own, set before the bus starts: the
// accessibility bus puts its socket there, and test programs that run at the
// same time (the shards) must not share one.
class PrivateRuntimeFolder {
public:
    PrivateRuntimeFolder() {
        std::filesystem::permissions(folder_.path(), std::filesystem::perms::owner_all);
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(folder_.path().string()));
    }

private:
    tvtest::ScratchDir folder_;
};

// A private session bus for the whole test program (AT-SPI connects once per
// process, through the environment's address).
class SessionBus {
public:
    SessionBus() {
        if (!bus_.ready()) return;
        qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(bus_.address()));
        qunsetenv("AT_SPI_BUS_ADDRESS");
    }
    bool ready() const { return bus_.ready(); }

private:
    PrivateRuntimeFolder runtime_;  // before the bus, which starts the accessibility bus
    tvtest::SessionBusFixture bus_;
};

SessionBus& sessionBus() {
    static SessionBus bus;
    return bus;
}

class AccessibilityBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.ready()) << "Xvfb did not start";
        ASSERT_TRUE(sessionBus().ready()) << "no private D-Bus session";
    }

    // Starts the window and waits until it has the focus.
    std::unique_ptr<QProcess> startWindow(const QString& kind) {
        // Qt joins the accessibility bus only when it runs at start: asking once starts it.
        EXPECT_FALSE(platform::desktop::focusedAccessible());
        auto window = std::make_unique<QProcess>();
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", QString::fromStdString(server_.display()));
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        window->setProcessEnvironment(environment);
        window->start(TV_FOCUSED_FIELD_WINDOW, {kind});
        if (!window->waitForReadyRead(15000)) return nullptr;
        return window;
    }

    // The bus may need a moment to see the new application's tree.
    std::optional<FocusedAccessible> waitForFocus() {
        for (int i = 0; i < 50; ++i) {
            if (auto focused = platform::desktop::focusedAccessible()) return focused;
            QProcess::execute("sleep", {"0.1"});
        }
        return std::nullopt;
    }

    // The window's output ends with `line` within 5 s.
    static ::testing::AssertionResult waitForOutput(QProcess& window, const QByteArray& line) {
        QByteArray seen;
        const bool shown = QTest::qWaitFor(
            [&] {
                window.waitForReadyRead(50);
                seen += window.readAll();
                return seen.endsWith(line);
            },
            5000);
        if (shown) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the window printed: " << seen.toStdString();
    }

    talvero::TextInserter inserter() {
        return talvero::TextInserter(
            {platform::desktop::makeX11KeyTyper(server_.display()), std::make_shared<talvero::desktop::QtClipboard>(),
             std::make_shared<talvero::desktop::DesktopAccessibility>([] { return true; }),
             [] { return talvero::FrontApplication{"FocusedFieldWindow", false}; },
             std::make_shared<talvero::desktop::QtTimerScheduler>(),
             [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }});
    }

    tvtest::XvfbFixture server_;
};

TEST_F(AccessibilityBusTest, TypesIntoATextFieldAndOnlyCopiesForAPasswordField) {
    auto text = startWindow("text");
    ASSERT_TRUE(text);
    ASSERT_TRUE(waitForFocus());
    auto insert = inserter();
    EXPECT_EQ(insert.insertText("typed \u00E9", false, false, std::nullopt).outcome, talvero::InsertionOutcome::inserted);
    ASSERT_TRUE(waitForOutput(*text, "text: some typed \xC3\xA9 here\n"));
    text->kill();
    text->waitForFinished();

    auto password = startWindow("password");
    ASSERT_TRUE(password);
    ASSERT_TRUE(waitForFocus());
    EXPECT_EQ(insert.insertText("never typed", false, false, std::nullopt).outcome, talvero::InsertionOutcome::copied);
    password->waitForReadyRead(500);
    EXPECT_FALSE(password->readAll().contains("text:"));
    password->kill();
    password->waitForFinished();
}

TEST_F(AccessibilityBusTest, ATextFieldIsTextWithItsSelection) {
    auto window = startWindow("text");
    ASSERT_TRUE(window) << "the window did not take the focus";
    const auto focused = waitForFocus();
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->kind, FocusedAccessible::Kind::text);
    EXPECT_EQ(focused->processID, window->processId());
    EXPECT_EQ(focused->selectedText, "words");
    window->kill();
    window->waitForFinished();
}

TEST_F(AccessibilityBusTest, WithoutAnActiveXWindowTheFocusedElementsApplicationIsInFront) {
    // This X server runs no window manager: no window is marked active, as on Wayland.
    auto window = startWindow("text");
    ASSERT_TRUE(window) << "the window did not take the focus";
    ASSERT_TRUE(waitForFocus());
    EXPECT_FALSE(platform::desktop::activeApplication(server_.display()));
    const auto front = platform::desktop::frontmostApplication(server_.display());
    ASSERT_TRUE(front);
    EXPECT_EQ(front->identifier, "talvero_focused_field_window");
    EXPECT_EQ(front->processID, window->processId());
    window->kill();
    window->waitForFinished();
    EXPECT_FALSE(platform::desktop::frontmostApplication(server_.display()));
}

TEST_F(AccessibilityBusTest, TheSelectionIsReplacedInPlace) {
    auto window = startWindow("text");
    ASSERT_TRUE(window) << "the window did not take the focus";
    ASSERT_TRUE(waitForFocus());
    talvero::desktop::DesktopAccessibility accessibility([] { return true; });
    EXPECT_TRUE(accessibility.replaceSelectedText("w\u00F6rds, cleaned"));
    EXPECT_TRUE(waitForOutput(*window, "text: some w\xC3\xB6rds, cleaned here\n"));
    window->kill();
    window->waitForFinished();
}

TEST_F(AccessibilityBusTest, APasswordFieldsSelectionIsNeverReplaced) {
    auto window = startWindow("password");
    ASSERT_TRUE(window) << "the window did not take the focus";
    ASSERT_TRUE(waitForFocus());
    EXPECT_FALSE(platform::desktop::replaceFocusedSelection("other"));
    window->waitForReadyRead(300);
    EXPECT_FALSE(window->readAll().contains("text:"));
    window->kill();
    window->waitForFinished();
}

TEST_F(AccessibilityBusTest, APasswordFieldIsAPasswordAndKeepsItsSelection) {
    auto window = startWindow("password");
    ASSERT_TRUE(window) << "the window did not take the focus";
    const auto focused = waitForFocus();
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->kind, FocusedAccessible::Kind::password);
    EXPECT_FALSE(focused->selectedText);
    window->kill();
    window->waitForFinished();
}

}  // namespace
