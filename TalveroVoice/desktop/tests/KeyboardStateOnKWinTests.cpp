// Typing through the portal on KWin (headless, with the portal and KDE's
// backend) under the keyboard states a user sets on the compositor's
// keyboard: Caps Lock, Num Lock, and with two layouts either one active
// (switched as KDE's layout switcher does, also between two dictations). The
// text arrives exactly in a Wayland text field, the locks stay as the user
// set them, and the user's next key types as before. Where the state cannot
// be learnt (a program KWin does not tell the locks), text with letters is
// copied, not typed.
#include <gtest/gtest.h>

#include "talvero/TextInsertion.h"
#include "talvero/desktop/DesktopAccessibility.h"
#include "talvero/desktop/DesktopBackends.h"
#include "talvero/desktop/QtTimerScheduler.h"

#include "sembrel/LinkKeychain.h"

#include <TestSupport.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QTest>

#include "KdeKeyLocks.h"
#include "PortalUserKeyboard.h"
#include "WaylandSession.h"

#include <linux/input-event-codes.h>

#include <iostream>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace keyboard_state_on_kwin {

using desktoptest::UserKeyboard;
using desktoptest::WaylandSession;
using talvero::InsertionOutcome;

constexpr int waitMs = 30000;

// The field's lines so far ("ready", "text: ...").
class Field {
public:
    explicit Field(QProcess& process) : process_(process) {}
    bool waitFor(const std::string& line) {
        return QTest::qWaitFor(
            [&] {
                process_.waitForReadyRead(20);
                seen_ += process_.readAllStandardOutput().toStdString();
                return seen_.ends_with(line + "\n");
            },
            waitMs);
    }
    const std::string& seen() const { return seen_; }
    void close() {
        process_.kill();
        process_.waitForFinished();
    }

private:
    QProcess& process_;
    std::string seen_;
};

// What KDE's layout switcher does.
void switchLayout(const WaylandSession& session, unsigned int layout) {
    const QDBusConnection bus = QDBusConnection::connectToBus(session.busAddress(), "the layout switcher");
    QDBusMessage call =
        QDBusMessage::createMethodCall("org.kde.keyboard", "/Layouts", "org.kde.KeyboardLayouts", "setLayout");
    call << layout;
    const QDBusMessage reply = QDBusConnection(bus).call(call);
    QDBusConnection::disconnectFromBus("the layout switcher");
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
}

struct Desktop {
    const char* layouts;
    std::vector<std::pair<unsigned int, std::string>> texts;  // per active layout
};

void PrintTo(const Desktop& desktop, std::ostream* out) { *out << desktop.layouts; }

struct Lock {
    const char* name;
    std::vector<int> keys;
    bool caps;
    bool num;
};

class KeyboardStateOnKWin : public ::testing::TestWithParam<Desktop> {};

TEST_P(KeyboardStateOnKWin, TheTextArrivesExactlyUnderEveryLockAndLayout) {
    const Desktop& desktop = GetParam();
    WaylandSession session({.layouts = desktop.layouts});
    ASSERT_TRUE(session.ready()) << session.problem();
    UserKeyboard hands(session);
    ASSERT_TRUE(hands.ready());
    auto field = std::make_unique<Field>(session.startClient(TV_FOCUSED_FIELD_WINDOW, {"empty"}));
    ASSERT_TRUE(field->waitFor("ready"));

    tvtest::ScratchDir scratch;
    auto backends = talvero::desktop::makeDesktopBackends(
        talvero::desktop::DesktopKind::portals, sembrel::LinkKeychain::file(scratch.path()),
        {session.busAddress().toStdString(), session.waylandSocketPath().toStdString(),
         session.applicationsFolder().toStdString()});
    backends.requestKeyAccess();
    ASSERT_TRUE(QTest::qWaitFor([&] { return backends.trusted(); }, waitMs));
    talvero::TextInserter inserter(
        {backends.typer, backends.clipboard,
         std::make_shared<talvero::desktop::DesktopAccessibility>(backends.trusted, [] { return std::nullopt; }),
         [] { return talvero::FrontApplication{"talvero_focused_field_window", false}; },
         std::make_shared<talvero::desktop::QtTimerScheduler>(),
         [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }});
    // What the compositor tells this program of the locks (its desktop entry asks for them).
    talvero::desktop::KdeKeyLocks locks(session.waylandSocketPath().toStdString());

    const Lock lockStates[] = {
        {"no lock", {}, false, false},
        {"Caps Lock", {KEY_CAPSLOCK}, true, false},
        {"Num Lock", {KEY_NUMLOCK}, false, true},
        {"Caps Lock and Num Lock", {KEY_CAPSLOCK, KEY_NUMLOCK}, true, true},
    };
    std::string expected;
    for (const Lock& lock : lockStates) {
        for (const int key : lock.keys) hands.tap(key);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const auto now = locks.read();
                return now && now->capsLock == lock.caps && now->numLock == lock.num;
            },
            waitMs))
            << lock.name;
        // The layouts in turn, switched between two dictations; the first again at the end.
        auto texts = desktop.texts;
        texts.push_back(texts.front());
        for (const auto& [layout, text] : texts) {
            SCOPED_TRACE(std::string(desktop.layouts) + ", layout " + std::to_string(layout) + ", " + lock.name);
            if (desktop.texts.size() > 1) switchLayout(session, layout);
            // On a busy machine a key the compositor takes late may have
            // repeated in the field, and the text is copied instead: the
            // honest answer. The text is then given again to a fresh field.
            for (int attempt = 1;; ++attempt) {
                const auto result = inserter.insertText(text, false, false, std::nullopt);
                if (result.outcome == InsertionOutcome::inserted) break;
                ASSERT_TRUE(result.outcome == InsertionOutcome::copied ||
                            result.outcome == InsertionOutcome::copiedAfterFailure)
                    << result.reason;
                EXPECT_EQ(backends.clipboard->readText(), text);
                ASSERT_LT(attempt, 3) << "copied every time: " << result.reason;
                std::cout << "copied (" << result.reason << "), given again to a fresh field\n";
                field->close();
                field = std::make_unique<Field>(session.startClient(TV_FOCUSED_FIELD_WINDOW, {"empty"}));
                ASSERT_TRUE(field->waitFor("ready"));
                expected.clear();
            }
            expected += text;
            ASSERT_TRUE(field->waitFor("text: " + expected)) << field->seen();
            // The locks as the user set them, and the user's next key as before.
            const auto after = locks.read();
            ASSERT_TRUE(after);
            EXPECT_EQ(after->capsLock, lock.caps);
            EXPECT_EQ(after->numLock, lock.num);
            hands.tap(KEY_SPACE);
            expected += " ";
            ASSERT_TRUE(field->waitFor("text: " + expected)) << field->seen();
        }
        for (const int key : lock.keys) hands.tap(key);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, KeyboardStateOnKWin,
    ::testing::Values(Desktop{"us", {{0, "Hello World, 42 ok?"}}},
                      Desktop{"de", {{0, "Gr\u00FC\u00DFe aus K\u00F6ln, Stra\u00DFe @ 5 \u20AC"}}},
                      Desktop{"fr", {{0, "O\u00F9 est l'\u00E9t\u00E9 ? 1 \u00E7a"}}},
                      Desktop{"us,de", {{0, "Hello yz @ 1"}, {1, "Gr\u00FC\u00DFe yz @ 1"}}}),
    [](const auto& info) {
        std::string name = info.param.layouts;
        for (char& c : name) c = c == ',' ? '_' : c;
        return name;
    });

TEST(KeyboardStateOnKWinUntold, WithoutTheLocksTextWithLettersIsCopiedNotTyped) {
    WaylandSession session({.layouts = "us"});
    ASSERT_TRUE(session.ready()) << session.problem();
    UserKeyboard hands(session);
    ASSERT_TRUE(hands.ready());
    QProcess& process = session.startClient(TV_FOCUSED_FIELD_WINDOW, {"empty"});
    Field field(process);
    ASSERT_TRUE(field.waitFor("ready"));
    hands.tap(KEY_CAPSLOCK);

    // No desktop entry where KWin looks: KWin does not tell this program the locks.
    tvtest::ScratchDir scratch;
    auto backends = talvero::desktop::makeDesktopBackends(
        talvero::desktop::DesktopKind::portals, sembrel::LinkKeychain::file(scratch.path()),
        {session.busAddress().toStdString(), session.waylandSocketPath().toStdString(),
         (scratch.path() / "applications").string()});
    backends.requestKeyAccess();
    ASSERT_TRUE(QTest::qWaitFor([&] { return backends.trusted(); }, waitMs));
    talvero::TextInserter inserter(
        {backends.typer, backends.clipboard,
         std::make_shared<talvero::desktop::DesktopAccessibility>(backends.trusted, [] { return std::nullopt; }),
         [] { return talvero::FrontApplication{"talvero_focused_field_window", false}; },
         std::make_shared<talvero::desktop::QtTimerScheduler>(),
         [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }});
    EXPECT_EQ(inserter.insertText("Hello World", false, false, std::nullopt).outcome, InsertionOutcome::copied);
    EXPECT_EQ(backends.clipboard->readText(), "Hello World");
    // What no lock changes is still typed.
    EXPECT_EQ(inserter.insertText("42, 7.", false, false, std::nullopt).outcome, InsertionOutcome::inserted);
    ASSERT_TRUE(field.waitFor("text: 42, 7.")) << field.seen();
    hands.tap(KEY_CAPSLOCK);
}

}  // namespace keyboard_state_on_kwin
