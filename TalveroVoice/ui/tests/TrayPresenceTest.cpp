// Following trays while the application runs: a real XEmbed tray (trayer)
// on a private X server, started before, after and again, and a
// StatusNotifierItem watcher on a private session bus that comes with or
// without a host, goes, and comes back.
#include "talvero/ui/TrayPresence.h"

#include <FakeTrayWatcher.h>
#include <SessionBusFixture.h>
#include <XvfbFixture.h>

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace tray_presence_tests {

using talvero::ui::TrayPresence;

constexpr int kDeadlineMs = 20000;

// trayer on `display`, as a panel would run it; stopped with the object.
class Trayer {
public:
    explicit Trayer(const std::string& display) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", QString::fromStdString(display));
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start("trayer", {"--edge", "top", "--height", "24", "--SetDockType", "true"});
    }
    ~Trayer() {
        process_.kill();
        process_.waitForFinished(kDeadlineMs);
    }
    bool started() { return process_.waitForStarted(kDeadlineMs); }

private:
    QProcess process_;
};

// Counts the presence's changes and waits for a state.
struct Followed {
    explicit Followed(TrayPresence& presence) : presence_(presence) {
        QObject::connect(&presence, &TrayPresence::changed, [this] { ++changes; });
    }
    bool becomes(bool available) {
        return QTest::qWaitFor([&] { return presence_.available() == available; }, kDeadlineMs);
    }
    TrayPresence& presence_;
    int changes = 0;
};

TEST(TrayPresenceTest, AnXembedTrayIsFollowedWhenItComesLateLeavesAndComesBack) {
    tvtest::XvfbFixture x;
    ASSERT_TRUE(x.ready());
    // The order a session may start things in: the tray first, or the application first.
    for (const bool trayFirst : {true, false}) {
        SCOPED_TRACE(trayFirst ? "tray before the application" : "tray after the application");
        std::unique_ptr<Trayer> tray;
        if (trayFirst) {
            tray = std::make_unique<Trayer>(x.display());
            ASSERT_TRUE(tray->started());
            // The tray takes its selection a little after it starts.
            ASSERT_TRUE(QTest::qWaitFor([&] { return TrayPresence(x.display(), std::nullopt).available(); },
                                        kDeadlineMs));
        }
        TrayPresence presence(x.display(), std::nullopt);
        Followed followed(presence);
        EXPECT_EQ(presence.available(), trayFirst);
        if (!trayFirst) {
            QTest::qWait(50);
            EXPECT_FALSE(presence.available());
            tray = std::make_unique<Trayer>(x.display());
            ASSERT_TRUE(tray->started());
            ASSERT_TRUE(followed.becomes(true));
            EXPECT_TRUE(presence.xembedTray());
            EXPECT_FALSE(presence.statusNotifierHost());
        }
        const int before = followed.changes;
        tray.reset();  // the panel quits
        ASSERT_TRUE(followed.becomes(false));
        EXPECT_GT(followed.changes, before);
        tray = std::make_unique<Trayer>(x.display());  // and starts again
        ASSERT_TRUE(tray->started());
        ASSERT_TRUE(followed.becomes(true));
        tray.reset();
        ASSERT_TRUE(followed.becomes(false));
    }
}

TEST(TrayPresenceTest, AStatusNotifierHostIsFollowedThroughItsWatcher) {
    tvtest::SessionBusFixture bus;
    ASSERT_TRUE(bus.ready());
    const QString connection = "tray-presence-test";
    const QDBusConnection client = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), connection);
    ASSERT_TRUE(client.isConnected());
    {
        // A watcher there before the application, with its host.
        tvtest::FakeTrayWatcher early(bus.address());
        ASSERT_TRUE(early.ready());
        TrayPresence presence("", client);
        Followed followed(presence);
        ASSERT_TRUE(followed.becomes(true));
        EXPECT_TRUE(presence.statusNotifierHost());
    }
    TrayPresence presence("", client);
    Followed followed(presence);
    QTest::qWait(50);
    EXPECT_FALSE(presence.available());
    {
        // A watcher alone is no tray: its host registers later.
        tvtest::FakeTrayWatcher late(bus.address(), /*hostRegistered=*/false);
        ASSERT_TRUE(late.ready());
        QTest::qWait(100);
        EXPECT_FALSE(presence.available());
        late.registerHost();
        ASSERT_TRUE(followed.becomes(true));
    }
    ASSERT_TRUE(followed.becomes(false));  // the panel quit, its watcher with it
    const int before = followed.changes;
    tvtest::FakeTrayWatcher again(bus.address());
    ASSERT_TRUE(again.ready());
    ASSERT_TRUE(followed.becomes(true));
    EXPECT_GT(followed.changes, before);
    QDBusConnection::disconnectFromBus(connection);
}

TEST(TrayPresenceTest, NothingToWatchIsNoTray) {
    TrayPresence presence("", std::nullopt);
    EXPECT_FALSE(presence.available());
    // A display that does not answer.
    TrayPresence nowhere(":4095", std::nullopt);
    EXPECT_FALSE(nowhere.available());
}

}  // namespace tray_presence_tests
