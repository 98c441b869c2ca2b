// Panels that never take the keyboard, on real compositors, headless. On KWin
// (which hands an ordinary window the keyboard as it maps): overlay surfaces
// show over a Wayland text field that keeps the keyboard, so what the user
// types still arrives there; a click on a panel reaches it where the pointer
// is (KWin then makes it active, as a click does any window), and a panel
// that passes clicks hears none. weston offers no layer shell: there is no
// overlay to be had.
#include <gtest/gtest.h>

#include "talvero/desktop/WaylandOverlays.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QProcess>
#include <QTest>

#include "PortalRequest.h"
#include "WaylandSession.h"

#include <linux/input-event-codes.h>

#include <algorithm>
#include <vector>

namespace {

namespace portal = talvero::desktop::portal;
using desktoptest::WaylandSession;
using talvero::desktop::OverlaySurface;
using Kind = OverlaySurface::Pointer::Kind;

constexpr int overlayWaitMs = 30000;
constexpr const char* remoteDesktopInterface = "org.freedesktop.portal.RemoteDesktop";

// The user's hands: another client's RemoteDesktop session, keyboard and pointer.
class UserHands {
public:
    explicit UserHands(const WaylandSession& session)
        : bus_(QDBusConnection::connectToBus(session.busAddress(), "the user's hands")) {
        portal::registerTypes();
        // KDE's backend refuses a session until it has seen the outputs.
        (void)QTest::qWaitFor(
            [this] {
                if (!starting_) open();
                return !session_.isEmpty();
            },
            overlayWaitMs);
    }
    ~UserHands() { QDBusConnection::disconnectFromBus("the user's hands"); }
    bool ready() const { return !session_.isEmpty(); }
    uint devices() const { return devices_; }

    void key(int code) {
        call("NotifyKeyboardKeycode", {code, uint(1)});
        call("NotifyKeyboardKeycode", {code, uint(0)});
    }
    // Moves the pointer to (x, y) of the output: first into its corner.
    void pointTo(int x, int y) {
        call("NotifyPointerMotion", {-4000.0, -4000.0});
        call("NotifyPointerMotion", {double(x), double(y)});
    }
    void click() {
        call("NotifyPointerButton", {BTN_LEFT, uint(1)});
        call("NotifyPointerButton", {BTN_LEFT, uint(0)});
    }

private:
    void open() {
        starting_ = true;
        const auto quiet = [](const std::string&) {};
        portal::Request::start(bus_, remoteDesktopInterface, "CreateSession", {}, {{"session_handle_token", portal::newToken()}},
                               &context_, quiet, [this, quiet](const portal::Response& created) {
            const QString session = portal::sessionHandle(created.results);
            if (session.isEmpty()) {
                starting_ = false;
                return;
            }
            const QVariant path = QVariant::fromValue(QDBusObjectPath(session));
            portal::Request::start(bus_, remoteDesktopInterface, "SelectDevices", {path}, {{"types", uint(3)}}, &context_, quiet,
                                   [this, session, path, quiet](const portal::Response&) {
                portal::Request::start(bus_, remoteDesktopInterface, "Start", {path, QString()}, {}, &context_, quiet,
                                       [this, session](const portal::Response& started) {
                    if (started.code == portal::responseSuccess) session_ = session;
                    devices_ = started.results.value("devices").toUInt();
                    starting_ = false;
                });
            });
        });
    }
    void call(const char* method, const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(portal::serviceName, portal::objectPath, remoteDesktopInterface, method);
        message << QVariant::fromValue(QDBusObjectPath(session_)) << QVariantMap();
        for (const QVariant& argument : arguments) message << argument;
        bus_.call(message);
    }

    QDBusConnection bus_;
    QObject context_;
    bool starting_ = false;
    QString session_;
    uint devices_ = 0;
};

::testing::AssertionResult waitForFieldLine(QProcess& process, const QByteArray& line, QByteArray& seen) {
    const bool shown = QTest::qWaitFor(
        [&] {
            process.waitForReadyRead(50);
            seen += process.readAllStandardOutput();
            return seen.endsWith(line + "\n");
        },
        overlayWaitMs);
    if (shown) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the window printed: " << seen.toStdString();
}

// A panel's pixels: opaque, one colour.
std::vector<std::uint32_t> filled(int width, int height, std::uint32_t argb) {
    return std::vector<std::uint32_t>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), argb);
}

TEST(WaylandOverlaysTest, OnKWinPanelsShowWithoutTakingTheKeyboardAndTakeClicksWhereThePointerIs) {
    WaylandSession session;
    ASSERT_TRUE(session.ready()) << session.problem();
    QProcess& field = session.startClient(TV_FOCUSED_FIELD_WINDOW);
    QByteArray printed;
    ASSERT_TRUE(waitForFieldLine(field, "ready", printed));
    UserHands hands(session);
    ASSERT_TRUE(hands.ready());

    const auto overlays = talvero::desktop::WaylandOverlays::connect(session.waylandSocketPath().toStdString());
    ASSERT_TRUE(overlays);
    // Where the recording and status panels go, and both at once.
    auto recording = overlays->makeSurface(420, 140, 302, 600, false);
    auto status = overlays->makeSurface(300, 46, 362, 40, true);
    ASSERT_TRUE(recording && status);
    std::vector<OverlaySurface::Pointer> heard;
    recording->onPointer = [&](const OverlaySurface::Pointer& event) { heard.push_back(event); };
    std::vector<OverlaySurface::Pointer> passed;
    status->onPointer = [&](const OverlaySurface::Pointer& event) { passed.push_back(event); };
    const auto red = filled(420, 140, 0xffcc2020);
    const auto grey = filled(300, 46, 0xff808080);
    recording->show(red.data(), 420 * 4);
    status->show(grey.data(), 300 * 4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return recording->isShown() && status->isShown(); }, overlayWaitMs));

    // The field still has the keyboard: the user's key replaces its selection.
    hands.key(KEY_X);
    ASSERT_TRUE(waitForFieldLine(field, "text: some x here", printed));

    // A click on the recording panel, 100 and 40 pixels into it.
    hands.pointTo(402, 640);
    hands.click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::any_of(heard.begin(), heard.end(), [](const auto& event) { return event.kind == Kind::release; });
        },
        overlayWaitMs))
        << "devices " << hands.devices() << ", heard " << heard.size();
    std::vector<Kind> kinds;
    for (const auto& event : heard) {
        if (event.kind == Kind::press || event.kind == Kind::release) {
            kinds.push_back(event.kind);
            EXPECT_NEAR(event.x, 100, 1.5);
            EXPECT_NEAR(event.y, 40, 1.5);
            EXPECT_TRUE(event.left);
        }
    }
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::press, Kind::release}));

    // Moved, it takes clicks at its new place; the one that passes clicks hears none.
    recording->moveTo(100, 100);
    heard.clear();
    const auto released = [&] {
        return std::any_of(heard.begin(), heard.end(), [](const auto& event) { return event.kind == Kind::release; });
    };
    // Clicked again until the compositor has it at its new place (its move is on another connection).
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (released()) return true;
            hands.pointTo(110, 110);
            hands.click();
            return QTest::qWaitFor(released, 500);
        },
        overlayWaitMs));
    // A click on the panel that passes clicks, then one on the recording
    // panel: once that one is heard, the first would have been.
    const auto presses = [&] {
        return std::count_if(heard.begin(), heard.end(), [](const auto& event) { return event.kind == Kind::press; });
    };
    const auto before = presses();
    hands.pointTo(400, 60);
    hands.click();
    hands.pointTo(110, 110);
    hands.click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return presses() == before + 1; }, overlayWaitMs));
    EXPECT_TRUE(passed.empty());
}

TEST(WaylandOverlaysTest, WestonOffersNoOverlay) {
    WaylandSession session({.compositor = WaylandSession::Compositor::weston});
    ASSERT_TRUE(session.ready()) << session.problem();
    EXPECT_FALSE(talvero::desktop::WaylandOverlays::connect(session.waylandSocketPath().toStdString()));
}

}  // namespace
