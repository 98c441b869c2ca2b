// Typing over the RemoteDesktop portal, against a fake portal on a private
// session bus: the user is asked once and the restore token, kept in an
// owner-only keychain file, starts the next session silently; keysyms carry
// the characters; a refusal or a missing portal only copies, and a failure
// while typing is reported as such.
#include <gtest/gtest.h>

#include "talvero/TextInsertion.h"
#include "talvero/desktop/DesktopAccessibility.h"
#include "talvero/desktop/QtClipboard.h"
#include "talvero/desktop/QtTimerScheduler.h"
#include "talvero/desktop/RemoteDesktopPortal.h"

#include "sembrel/LinkKeychain.h"

#include <SessionBusFixture.h>
#include <TestSupport.h>

#include <QDBusConnection>
#include <QGuiApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>

#include "FakePortal.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

using talvero::InsertionOutcome;
using talvero::desktop::RemoteDesktopPortal;

class RemoteDesktopPortalTest : public ::testing::Test {
protected:
    void start(desktoptest::FakePortal::Interfaces interfaces = {}) {
        ASSERT_TRUE(bus_.ready()) << "no private D-Bus session";
        portal_ = std::make_unique<desktoptest::FakePortal>(bus_.address(), interfaces);
        ASSERT_TRUE(portal_->ready());
        client_ = QDBusConnection::connectToBus(QString::fromStdString(bus_.address()), clientName_);
        ASSERT_TRUE(client_.isConnected());
        keychain_ = sembrel::LinkKeychain::file(scratch_.path());
    }
    void TearDown() override {
        QDBusConnection::disconnectFromBus(clientName_);
        portal_.reset();
    }

    std::shared_ptr<RemoteDesktopPortal> open() { return std::make_shared<RemoteDesktopPortal>(client_, keychain_); }

    // Starts a session and waits for the answer; whether it was granted.
    static bool startAndWait(RemoteDesktopPortal& remote, bool mayAsk) {
        if (!remote.isAvailable()) {  // nothing to wait for
            remote.start(mayAsk);
            return remote.isGranted();
        }
        QSignalSpy answered(&remote, &RemoteDesktopPortal::grantedChanged);
        remote.start(mayAsk);
        answered.wait(5000);
        return remote.isGranted();
    }

    std::optional<std::string> storedToken() {
        const auto stored = keychain_->load(RemoteDesktopPortal::restoreTokenAccount);
        if (!stored) return std::nullopt;
        return std::string(stored->begin(), stored->end());
    }

    talvero::TextInserter inserter(const std::shared_ptr<RemoteDesktopPortal>& remote) {
        return talvero::TextInserter(
            {remote, std::make_shared<talvero::desktop::QtClipboard>(),
             std::make_shared<talvero::desktop::DesktopAccessibility>([remote] { return remote->isGranted(); },
                                                                      [] { return std::nullopt; }),
             [] { return talvero::FrontApplication{"org.gnome.TextEditor", false}; },
             std::make_shared<talvero::desktop::QtTimerScheduler>(), [](std::chrono::milliseconds) {}});
    }

    const QString clientName_ = "remote-desktop-client";
    tvtest::SessionBusFixture bus_;
    tvtest::ScratchDir scratch_;
    std::unique_ptr<desktoptest::FakePortal> portal_;
    QDBusConnection client_{QString()};
    std::shared_ptr<sembrel::LinkKeychain> keychain_;
};

TEST(RemoteDesktopKeysymTest, CharactersBecomeKeysyms) {
    const std::vector<std::pair<char32_t, std::uint32_t>> rows = {
        {U'a', 0x61},          {U'Z', 0x5a},          {U' ', 0x20},         {U'\u00df', 0xdf},  // ß
        {U'\u00e9', 0xe9},     {U'\n', 0xff0d},       {U'\t', 0xff09},      {U'\u20ac', 0x10020ac},  // €
        {U'\U0001F600', 0x101F600},
    };
    for (const auto& [character, keysym] : rows) {
        EXPECT_EQ(RemoteDesktopPortal::keysymFor(character), keysym) << static_cast<std::uint32_t>(character);
    }
}

TEST_F(RemoteDesktopPortalTest, TheUserIsAskedOnceAndTheRestoreTokenStartsTheNextSession) {
    start();
    {
        auto remote = open();
        ASSERT_TRUE(remote->isAvailable());
        remote->start(false);  // nothing stored yet: no dialog at start-up
        QTest::qWait(100);
        EXPECT_FALSE(remote->isGranted());
        EXPECT_EQ(portal_->dialogs(), 0);

        ASSERT_TRUE(startAndWait(*remote, true));
        EXPECT_EQ(portal_->dialogs(), 1);
        EXPECT_EQ(storedToken(), portal_->currentToken().toStdString());
        const auto file = scratch_.path() / sembrel::LinkKeychain::fileName();
        EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

        ASSERT_TRUE(remote->type("a\u00DF\U0001F600\r\n"));
        EXPECT_EQ(portal_->keys(), (std::vector<std::pair<int, bool>>{{0x61, true},
                                                                      {0x61, false},
                                                                      {0xdf, true},
                                                                      {0xdf, false},
                                                                      {0x101F600, true},
                                                                      {0x101F600, false},
                                                                      {0xff0d, true},
                                                                      {0xff0d, false}}));
    }
    const QString firstToken = portal_->currentToken();
    auto again = open();
    ASSERT_TRUE(startAndWait(*again, false));
    EXPECT_EQ(portal_->dialogs(), 1);  // not asked again
    EXPECT_EQ(portal_->restoreTokensGiven(), (std::vector<QString>{QString(), firstToken}));
    EXPECT_EQ(storedToken(), portal_->currentToken().toStdString());  // the new token replaced the used one
    EXPECT_NE(portal_->currentToken(), firstToken);
}

TEST_F(RemoteDesktopPortalTest, CommandShortcutsHoldTheirModifiers) {
    start();
    auto remote = open();
    ASSERT_TRUE(startAndWait(*remote, true));
    ASSERT_TRUE(inserter(remote).postCommandShortcut(talvero::CommandKey::paste));
    EXPECT_EQ(portal_->keys(),
              (std::vector<std::pair<int, bool>>{{0xffe3, true}, {0x76, true}, {0x76, false}, {0xffe3, false}}));
}

TEST_F(RemoteDesktopPortalTest, ModifiersOfAShortcutStillDownAreReleasedBeforeTheText) {
    start();
    auto remote = open();
    ASSERT_TRUE(startAndWait(*remote, true));
    platform::desktop::KeyModifiers held{.shift = true, .alt = true};  // Alt+Shift+Space not yet let go
    remote->setHeldModifiers([&held] { return held; });
    EXPECT_EQ(inserter(remote).insertText("bad text of more than one chunk", true, false, std::nullopt),
              InsertionOutcome::inserted);
    using Keys = std::vector<std::pair<int, bool>>;
    auto keys = portal_->keys();
    const Keys released = {{0xffe1, false}, {0xffe2, false}, {0xffe9, false}, {0xffea, false}};
    ASSERT_GT(keys.size(), released.size());
    EXPECT_EQ(Keys(keys.begin(), keys.begin() + 4), released);
    // Once per insertion, and never pressed back.
    const auto isModifier = [](const auto& key) { return key.first >= 0xffe1 && key.first <= 0xffee; };
    EXPECT_EQ(std::count_if(keys.begin(), keys.end(), isModifier), 4);
    EXPECT_EQ(keys.back(), (std::pair<int, bool>{0xff0d, false}));  // the Return

    // A command shortcut on its own releases them too.
    held = {.control = true};
    const std::size_t before = keys.size();
    ASSERT_TRUE(inserter(remote).postCommandShortcut(talvero::CommandKey::paste));
    keys = portal_->keys();
    const Keys paste = {{0xffe3, false}, {0xffe4, false}, {0xffe3, true}, {0x76, true}, {0x76, false}, {0xffe3, false}};
    EXPECT_EQ(Keys(keys.begin() + static_cast<std::ptrdiff_t>(before), keys.end()), paste);
}

TEST_F(RemoteDesktopPortalTest, ARefusalOrAMissingPortalOnlyCopies) {
    for (const bool portalThere : {true, false}) {
        SCOPED_TRACE(portalThere);
        start({.globalShortcuts = true, .remoteDesktop = portalThere});
        portal_->refuseRemoteDesktop(true);
        auto remote = open();
        EXPECT_EQ(remote->isAvailable(), portalThere);
        EXPECT_FALSE(startAndWait(*remote, true));
        EXPECT_FALSE(storedToken());
        EXPECT_EQ(inserter(remote).insertText("kept on the clipboard", false, false, std::nullopt),
                  InsertionOutcome::copied);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept on the clipboard");
        EXPECT_TRUE(portal_->keys().empty());
        remote.reset();
        TearDown();
    }
}

TEST_F(RemoteDesktopPortalTest, AFailureWhileTypingIsReported) {
    start();
    auto remote = open();
    ASSERT_TRUE(startAndWait(*remote, true));
    portal_->failKeysAfter(21);  // part of the second chunk
    EXPECT_EQ(inserter(remote).insertText("a text longer than one chunk of eighteen", false, false, std::nullopt),
              InsertionOutcome::copiedAfterFailure);
    EXPECT_EQ(portal_->keys().size(), 21u);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "a text longer than one chunk of eighteen");
}

TEST_F(RemoteDesktopPortalTest, ASessionTheDesktopEndsIsNoLongerTrusted) {
    start();
    auto remote = open();
    ASSERT_TRUE(startAndWait(*remote, true));
    QSignalSpy ended(remote.get(), &RemoteDesktopPortal::grantedChanged);
    portal_->closeRemoteSession();
    ASSERT_TRUE(ended.wait(5000));
    EXPECT_FALSE(remote->isGranted());
    EXPECT_EQ(inserter(remote).insertText("only copied", false, false, std::nullopt), InsertionOutcome::copied);
    EXPECT_TRUE(portal_->keys().empty());
}

}  // namespace
