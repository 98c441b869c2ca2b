// Typing over the RemoteDesktop portal, against a fake portal on a private
// session bus: keys of the compositor's layout, text with a character the
// layout lacks only copied; the user asked once, with the restore token (kept
// in an owner-only keychain file) or, where the portal keeps none, the
// remembered permission starting later sessions; a refusal, a pending consent,
// a closed session and a restarted backend; answers logged, tokens never.
#include <gtest/gtest.h>

#include "talvero/TextInsertion.h"
#include "talvero/desktop/DesktopAccessibility.h"
#include "talvero/desktop/KeyboardLayout.h"
#include "talvero/desktop/QtClipboard.h"
#include "talvero/desktop/QtTimerScheduler.h"
#include "talvero/desktop/RemoteDesktopPortal.h"

#include "sembrel/LinkKeychain.h"

#include <SeededOrders.h>
#include <SessionBusFixture.h>
#include <TestSupport.h>

#include <QClipboard>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include "FakePortal.h"

#include <linux/input-event-codes.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using talvero::InsertionOutcome;
using talvero::desktop::KeyboardLayout;
using talvero::desktop::RemoteDesktopPortal;
using Keys = std::vector<std::pair<int, bool>>;

// A key struck alone, and one under Shift.
Keys tap(int key) { return {{key, true}, {key, false}}; }
Keys shifted(int key) { return {{KEY_LEFTSHIFT, true}, {key, true}, {key, false}, {KEY_LEFTSHIFT, false}}; }
Keys operator+(Keys a, const Keys& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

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

    std::shared_ptr<RemoteDesktopPortal> open() {
        return std::make_shared<RemoteDesktopPortal>(
            client_, keychain_,
            [this] {
                // The next state the compositor tells, where a test has lined some up.
                if (!laterLayouts_.empty()) {
                    layout_ = laterLayouts_.front();
                    laterLayouts_.erase(laterLayouts_.begin());
                }
                return layout_;
            },
            [this](const std::string& line) { log_.push_back(line); });
    }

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
    static bool waitUntilGranted(RemoteDesktopPortal& remote) {
        return QTest::qWaitFor([&] { return remote.isGranted(); }, 5000);
    }

    std::optional<std::string> stored(const char* account) {
        const auto bytes = keychain_->load(account);
        if (!bytes) return std::nullopt;
        return std::string(bytes->begin(), bytes->end());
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
    std::shared_ptr<const KeyboardLayout> layout_ = KeyboardLayout::fromNames("us");
    std::vector<std::shared_ptr<const KeyboardLayout>> laterLayouts_;  // told one per read, then the last stays
    std::vector<std::string> log_;
};

TEST_F(RemoteDesktopPortalTest, TheUserIsAskedOnceAndTheRestoreTokenStartsTheNextSession) {
    start();
    {
        auto remote = open();
        ASSERT_TRUE(remote->isAvailable());
        remote->start(false);  // nothing allowed yet: no dialog at start-up
        QTest::qWait(100);
        EXPECT_FALSE(remote->isGranted());
        EXPECT_EQ(portal_->dialogs(), 0);

        ASSERT_TRUE(startAndWait(*remote, true));
        EXPECT_EQ(portal_->dialogs(), 1);
        EXPECT_EQ(stored(RemoteDesktopPortal::restoreTokenAccount), portal_->currentToken().toStdString());
        const auto file = scratch_.path() / sembrel::LinkKeychain::fileName();
        EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

        ASSERT_TRUE(remote->type("aA\r\n"));
        EXPECT_EQ(portal_->keys(), tap(KEY_A) + shifted(KEY_A) + tap(KEY_ENTER));
    }
    const QString firstToken = portal_->currentToken();
    auto again = open();
    ASSERT_TRUE(startAndWait(*again, false));
    EXPECT_EQ(portal_->dialogs(), 1);  // not asked again
    EXPECT_EQ(portal_->restoreTokensGiven(), (std::vector<QString>{QString(), firstToken}));
    EXPECT_EQ(stored(RemoteDesktopPortal::restoreTokenAccount), portal_->currentToken().toStdString());
    EXPECT_NE(portal_->currentToken(), firstToken);
    for (const auto& line : log_) EXPECT_EQ(line.find("restore-"), std::string::npos) << line;
    EXPECT_TRUE(std::any_of(log_.begin(), log_.end(), [](const auto& line) {
        return line == "desktop portal: RemoteDesktop.Start granted with devices, restore_token";
    }));
}

TEST_F(RemoteDesktopPortalTest, WithoutARestoreTokenTheNextLaunchStartsTheSessionAgain) {
    start();
    portal_->giveNoTokens(true);  // portal 1.16 drops persist_mode
    {
        auto remote = open();
        ASSERT_TRUE(startAndWait(*remote, true));
        EXPECT_FALSE(stored(RemoteDesktopPortal::restoreTokenAccount));
    }
    auto again = open();
    ASSERT_TRUE(startAndWait(*again, false));
    EXPECT_EQ(portal_->remoteStarts(), 2);
    ASSERT_TRUE(again->type("ok"));
    EXPECT_EQ(portal_->keys(), tap(KEY_O) + tap(KEY_K));

    // Once refused, later launches do not ask by themselves.
    again.reset();
    portal_->refuseRemoteDesktop(true);
    auto refused = open();
    EXPECT_FALSE(startAndWait(*refused, true));
    EXPECT_FALSE(stored(RemoteDesktopPortal::allowedAccount));
    auto quiet = open();
    quiet->start(false);
    QTest::qWait(100);
    EXPECT_FALSE(quiet->isStarting());
    EXPECT_EQ(portal_->dialogs(), 3);
}

TEST_F(RemoteDesktopPortalTest, WhileTheDesktopWaitsForConsentTextIsOnlyCopied) {
    start();
    portal_->holdStart(true);
    auto remote = open();
    remote->start(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal_->dialogs() == 1; }, 5000));
    EXPECT_TRUE(remote->isStarting());
    remote->start(true);  // pressed again while the dialog is open: no second dialog
    QTest::qWait(100);
    EXPECT_EQ(portal_->dialogs(), 1);
    EXPECT_EQ(inserter(remote).insertText("not yet", false, false, std::nullopt).outcome, InsertionOutcome::copied);
    EXPECT_TRUE(portal_->keys().empty());

    portal_->answerPendingStart();
    ASSERT_TRUE(waitUntilGranted(*remote));
    EXPECT_FALSE(remote->isStarting());
    EXPECT_EQ(inserter(remote).insertText("now", false, false, std::nullopt).outcome, InsertionOutcome::inserted);
}

TEST_F(RemoteDesktopPortalTest, TextWithACharacterTheLayoutLacksIsOnlyCopied) {
    start();
    auto remote = open();
    ASSERT_TRUE(startAndWait(*remote, true));
    EXPECT_EQ(inserter(remote).insertText("Grüße – ✓", false, false, std::nullopt).outcome, InsertionOutcome::copied);
    EXPECT_TRUE(portal_->keys().empty());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Grüße – ✓");

    layout_ = KeyboardLayout::fromNames("de");  // the user switched layouts
    EXPECT_EQ(inserter(remote).insertText("Grüße", false, false, std::nullopt).outcome, InsertionOutcome::inserted);
    EXPECT_EQ(portal_->keys(), shifted(KEY_G) + tap(KEY_R) + tap(KEY_LEFTBRACE) + tap(KEY_MINUS) + tap(KEY_E));

    layout_.reset();  // no keymap from the compositor: nothing is typed
    EXPECT_FALSE(remote->canType("a"));
}

TEST_F(RemoteDesktopPortalTest, CommandShortcutsHoldTheirModifiers) {
    start();
    auto remote = open();
    ASSERT_TRUE(startAndWait(*remote, true));
    ASSERT_TRUE(inserter(remote).postCommandShortcut(talvero::CommandKey::paste));
    EXPECT_EQ(portal_->keys(), (Keys{{KEY_LEFTCTRL, true}, {KEY_V, true}, {KEY_V, false}, {KEY_LEFTCTRL, false}}));
}

TEST_F(RemoteDesktopPortalTest, ModifiersOfTheKeyThatFiredAreReleasedBeforeTheText) {
    start();
    auto remote = open();
    ASSERT_TRUE(startAndWait(*remote, true));
    platform::desktop::KeyModifiers fired{.shift = true, .alt = true};  // Alt+Shift+Space
    int taken = 0;
    remote->setHeldShortcuts({[](std::chrono::milliseconds) { return true; },
                              [&] {
                                  ++taken;
                                  return fired;
                              }});
    EXPECT_EQ(inserter(remote).insertText("bad text of more than one chunk", true, false, std::nullopt).outcome,
              InsertionOutcome::inserted);
    auto keys = portal_->keys();
    const Keys released = {{KEY_LEFTSHIFT, false}, {KEY_RIGHTSHIFT, false}, {KEY_LEFTALT, false}, {KEY_RIGHTALT, false}};
    ASSERT_GT(keys.size(), released.size());
    EXPECT_EQ(Keys(keys.begin(), keys.begin() + 4), released);
    // Once per insertion, and never pressed back.
    EXPECT_EQ(taken, 1);
    const auto isModifier = [](const auto& key) {
        return key.first == KEY_LEFTSHIFT || key.first == KEY_RIGHTSHIFT || key.first == KEY_LEFTALT ||
               key.first == KEY_RIGHTALT;
    };
    EXPECT_EQ(std::count_if(keys.begin(), keys.end(), isModifier), 4);
    EXPECT_EQ(keys.back(), (std::pair<int, bool>{KEY_ENTER, false}));  // the Return

    // A command shortcut on its own releases them too, and holds its Ctrl on
    // both sides: the user letting go of theirs would let go of the one
    // pressed on the same key.
    fired = {.control = true, .super = true};
    const std::size_t before = keys.size();
    ASSERT_TRUE(inserter(remote).postCommandShortcut(talvero::CommandKey::paste));
    keys = portal_->keys();
    const Keys paste = {{KEY_LEFTCTRL, false}, {KEY_RIGHTCTRL, false}, {KEY_LEFTMETA, false},
                        {KEY_RIGHTMETA, false}, {KEY_LEFTCTRL, true},   {KEY_RIGHTCTRL, true},
                        {KEY_V, true},          {KEY_V, false},         {KEY_RIGHTCTRL, false},
                        {KEY_LEFTCTRL, false}};
    EXPECT_EQ(Keys(keys.begin() + static_cast<std::ptrdiff_t>(before), keys.end()), paste);

    // Capitals while the user may still hold the shortcut's Shift: on both sides.
    fired = {.shift = true};
    const std::size_t capitals = portal_->keys().size();
    EXPECT_EQ(inserter(remote).insertText("Ab", false, false, std::nullopt).outcome, InsertionOutcome::inserted);
    keys = portal_->keys();
    const Keys shiftedA = {{KEY_LEFTSHIFT, false}, {KEY_RIGHTSHIFT, false}, {KEY_LEFTSHIFT, true},
                           {KEY_RIGHTSHIFT, true}, {KEY_A, true},           {KEY_A, false},
                           {KEY_RIGHTSHIFT, false}, {KEY_LEFTSHIFT, false}};
    EXPECT_EQ(Keys(keys.begin() + static_cast<std::ptrdiff_t>(capitals), keys.end()), shiftedA + tap(KEY_B));
    // With no shortcut held, one Shift does.
    fired = {};
    const std::size_t plain = portal_->keys().size();
    EXPECT_EQ(inserter(remote).insertText("A", false, false, std::nullopt).outcome, InsertionOutcome::inserted);
    keys = portal_->keys();
    EXPECT_EQ(Keys(keys.begin() + static_cast<std::ptrdiff_t>(plain), keys.end()), shifted(KEY_A));
}

// A shortcut the user still holds would turn every letter into a chord:
// nothing is typed until its release. The wait for it is the typer's
// waitForHeldKeys, a few seconds long, on any thread; typing itself only
// asks, and text whose shortcut is still held then is only copied, saying
// so, never reported as typed.
TEST_F(RemoteDesktopPortalTest, NothingIsTypedWhileTheShortcutThatFiredIsHeld) {
    start();
    auto remote = open();
    ASSERT_TRUE(startAndWait(*remote, true));
    for (const bool letGo : {true, false}) {
        SCOPED_TRACE(letGo);
        std::vector<std::string> events;
        remote->setHeldShortcuts({[&](std::chrono::milliseconds limit) {
                                      events.push_back(limit >= std::chrono::seconds(2) ? "wait" : "ask");
                                      return letGo;
                                  },
                                  [&] {
                                      events.push_back("take");
                                      return platform::desktop::KeyModifiers{.control = true, .alt = true};
                                  }});
        std::thread waiter([&remote, letGo] { EXPECT_EQ(remote->waitForHeldKeys(), letGo); });
        waiter.join();
        const std::size_t before = portal_->keys().size();
        const auto result = inserter(remote).insertText("ok", false, false, std::nullopt);
        const auto keys = portal_->keys();
        const Keys sent(keys.begin() + static_cast<std::ptrdiff_t>(before), keys.end());
        if (letGo) {
            EXPECT_EQ(result.outcome, InsertionOutcome::inserted);
            EXPECT_EQ(events.front(), "wait");
            EXPECT_EQ(events.back(), "take");
            EXPECT_EQ(std::count(events.begin(), events.end(), "wait"), 1);
            EXPECT_EQ(sent, (Keys{{KEY_LEFTCTRL, false}, {KEY_RIGHTCTRL, false}, {KEY_LEFTALT, false},
                                  {KEY_RIGHTALT, false}}) + tap(KEY_O) + tap(KEY_K));
        } else {
            EXPECT_EQ(result.outcome, InsertionOutcome::copied);
            EXPECT_EQ(result.message, talvero::kKeyHeldMessage);
            EXPECT_EQ(events, (std::vector<std::string>{"wait", "ask"}));
            EXPECT_TRUE(sent.empty());
            EXPECT_EQ(QGuiApplication::clipboard()->text(), "ok");
        }
    }
}

// The user's own lock key (or a layout switch) among the text's keys may
// have turned the characters after it into others: the text is then not
// reported typed, and the user is told why. A change that leaves every key
// of the text as it was (Num Lock under letters) changes nothing.
TEST_F(RemoteDesktopPortalTest, ALockTheUserChangesWhileTheTextGoesOutIsNeverReportedTyped) {
    start();
    auto remote = open();
    ASSERT_TRUE(startAndWait(*remote, true));
    const auto us = KeyboardLayout::fromNames("us");
    const auto withLock = [&](bool caps, bool num) {
        return us->inState({.layout = 0, .capsLock = caps, .numLock = num});
    };
    // The state is asked before the text, as the chunk begins, before each
    // character and once the keys went out: the user's lock is caught before
    // the characters it would change go out.
    struct Case {
        const char* name;
        std::size_t unchangedReads;                   // the user's state, told this many times
        std::shared_ptr<const KeyboardLayout> after;  // told from then on
        InsertionOutcome outcome;
        Keys sent;  // the keys that went out
    };
    const Keys hi = shifted(KEY_H) + tap(KEY_I);
    const Keys all = hi + tap(KEY_SPACE) + tap(KEY_O) + tap(KEY_K);
    const Case cases[] = {
        {"Caps Lock turned on before the first character", 2, withLock(true, false), InsertionOutcome::copied, {}},
        {"Caps Lock turned on after two characters", 4, withLock(true, false), InsertionOutcome::copiedAfterFailure,
         hi},
        {"Caps Lock turned on once the keys went out", 7, withLock(true, false), InsertionOutcome::copiedAfterFailure,
         all},
        {"Num Lock turned on among them", 4, withLock(false, true), InsertionOutcome::inserted, all},
        {"nothing changed", 7, withLock(false, false), InsertionOutcome::inserted, all}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        laterLayouts_.assign(c.unchangedReads, withLock(false, false));
        laterLayouts_.push_back(c.after);
        const std::size_t before = portal_->keys().size();
        const auto result = inserter(remote).insertText("Hi ok", false, false, std::nullopt);
        EXPECT_EQ(result.outcome, c.outcome);
        if (c.outcome != InsertionOutcome::inserted) EXPECT_EQ(result.message, talvero::kKeyPressedMessage);
        const auto sent = portal_->keys();
        EXPECT_EQ(Keys(sent.begin() + static_cast<std::ptrdiff_t>(before), sent.end()), c.sent);
        laterLayouts_.clear();
    }

    // French under Caps Lock: Caps Lock is struck off for the "é" and on
    // again after it. Each read of the compositor's state in turn: before
    // typing, as the chunk begins, once the lift is struck, after the keys,
    // after the strike back.
    const auto fr = KeyboardLayout::fromNames("fr");
    const auto frCaps = fr->inState({.layout = 0, .capsLock = true, .numLock = false});
    const auto frOff = fr->inState({.layout = 0, .capsLock = false, .numLock = false});
    const std::string text = "\u00E9t\u00E9";
    laterLayouts_ = {frCaps, frCaps, frOff, frOff, frOff, frOff, frOff, frCaps};
    EXPECT_EQ(inserter(remote).insertText(text, false, false, std::nullopt).outcome, InsertionOutcome::inserted);
    // A Caps Lock key the user holds takes the strike in: the lock stays on,
    // and nothing is typed under it, nor struck back (they may let go meanwhile).
    laterLayouts_ = {frCaps, frCaps, frCaps};
    const std::size_t before = portal_->keys().size();
    const auto held = inserter(remote).insertText(text, false, false, std::nullopt);
    EXPECT_EQ(held.outcome, InsertionOutcome::copied);  // no character went out
    EXPECT_EQ(held.message, talvero::kKeyHeldMessage);
    const auto sent = portal_->keys();
    EXPECT_EQ(Keys(sent.begin() + static_cast<std::ptrdiff_t>(before), sent.end()),
              tap(KEY_CAPSLOCK));  // the lift, nothing after it
    // The user turns Caps Lock among the keys: typing stops before the next
    // character, and their turn counts on their own state (on, turned: off),
    // one strike from theirs. Before the first character, nothing was typed.
    for (const bool afterOne : {false, true}) {
        SCOPED_TRACE(afterOne ? "turned after the first character" : "turned before the first character");
        laterLayouts_ = afterOne ? std::vector{frCaps, frCaps, frOff, frOff, frCaps, frOff}
                                 : std::vector{frCaps, frCaps, frOff, frCaps, frOff};
        const std::size_t turned = portal_->keys().size();
        const auto pressed = inserter(remote).insertText(text, false, false, std::nullopt);
        EXPECT_EQ(pressed.outcome, afterOne ? InsertionOutcome::copiedAfterFailure : InsertionOutcome::copied);
        EXPECT_EQ(pressed.message, talvero::kKeyPressedMessage);
        const auto keys = portal_->keys();
        EXPECT_EQ(Keys(keys.end() - 2, keys.end()), tap(KEY_CAPSLOCK));
        EXPECT_EQ(std::count(keys.begin() + static_cast<std::ptrdiff_t>(turned), keys.end(),
                             std::pair<int, bool>{KEY_CAPSLOCK, true}),
                  2);
        // The lift, the characters typed before the turn, the strike back.
        EXPECT_EQ(keys.size() - turned, afterOne ? 6u : 4u);
    }
    laterLayouts_.clear();
}

// Whatever key the portal's backend dies after, every key the typing pressed
// is released as the next session starts, before anything else is typed, and
// the text is never reported as typed.
TEST_F(RemoteDesktopPortalTest, KeysALostSessionLeftDownAreReleasedOnTheNextOne) {
    const std::string text = "Tt aB";  // Shift, a repeated key, a space: 14 key events
    const Keys strokes = shifted(KEY_T) + tap(KEY_T) + tap(KEY_SPACE) + tap(KEY_A) + shifted(KEY_B);
    ASSERT_EQ(strokes.size(), 14u);
    for (const int passedOn : {1, 2, 3, 4, 5, 6, 8, 11, 12, 13, 14}) {
        SCOPED_TRACE(passedOn);
        start();
        auto remote = open();
        ASSERT_TRUE(startAndWait(*remote, true));
        portal_->restartBackendAfterKeys(passedOn);
        const InsertionOutcome outcome = inserter(remote).insertText(text, false, false, std::nullopt).outcome;
        EXPECT_NE(outcome, InsertionOutcome::inserted);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(text));
        ASSERT_TRUE(QTest::qWaitFor([&] { return portal_->remoteStarts() == 2 && remote->isGranted(); }, 5000));
        EXPECT_EQ(inserter(remote).insertText("ok", false, false, std::nullopt).outcome, InsertionOutcome::inserted);

        const Keys keys = portal_->keys();
        ASSERT_GE(keys.size(), static_cast<std::size_t>(passedOn));
        EXPECT_EQ(Keys(keys.begin(), keys.begin() + passedOn), Keys(strokes.begin(), strokes.begin() + passedOn));
        // The new session's keys: releases of every key still down, then the text.
        std::set<int> down;
        for (int i = 0; i < passedOn; ++i) {
            if (keys[i].second) {
                down.insert(keys[i].first);
            } else {
                down.erase(keys[i].first);
            }
        }
        const Keys after(keys.begin() + passedOn, keys.end());
        ASSERT_GE(after.size(), 4u);
        const Keys typed(after.end() - 4, after.end());
        EXPECT_EQ(typed, tap(KEY_O) + tap(KEY_K));
        for (const auto& [code, pressed] : Keys(after.begin(), after.end() - 4)) {
            EXPECT_FALSE(pressed) << code;
            down.erase(code);
        }
        EXPECT_TRUE(down.empty()) << "left down: " << *down.begin();
        remote.reset();
        TearDown();
    }
}

// A key whose release is answered late may have repeated in the window:
// typing stops right after it, and the text is copied with the words that
// say the field may hold stray characters.
// The release of "b" reaches the compositor 600 ms after its press: the
// portal answers it late, or answers at once and its backend passes it on
// late, or the compositor (a busy machine) takes it in late.
TEST_F(RemoteDesktopPortalTest, AKeyThatMayHaveRepeatedIsNeverReportedTyped) {
    enum class Late { portal, backend, compositor };
    for (const Late late : {Late::portal, Late::backend, Late::compositor}) {
        SCOPED_TRACE(late == Late::portal    ? "the portal answers late"
                     : late == Late::backend ? "the backend passes it on late"
                                             : "the compositor takes it in late");
        start();
        auto remote = open();
        ASSERT_TRUE(startAndWait(*remote, true));
        int roundTrips = 0;
        remote->setCompositorRoundTrip([&roundTrips, late] {
            // The second key's release.
            if (++roundTrips == 2 && late == Late::compositor) std::this_thread::sleep_for(std::chrono::milliseconds(600));
        });
        if (late == Late::portal) portal_->answerLateAt(4, std::chrono::milliseconds(600));
        if (late == Late::backend) portal_->passOnLateAt(4, std::chrono::milliseconds(600));
        const auto result = inserter(remote).insertText("abcdef", false, false, std::nullopt);
        EXPECT_EQ(result.outcome, InsertionOutcome::copiedAfterFailure);
        EXPECT_EQ(result.message, talvero::kStrayCharactersMessage);
        EXPECT_EQ(portal_->keys(), tap(KEY_A) + tap(KEY_B));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "abcdef");
        remote.reset();
        TearDown();
    }
}

TEST_F(RemoteDesktopPortalTest, ARefusalOrAMissingPortalOnlyCopies) {
    for (const bool portalThere : {true, false}) {
        SCOPED_TRACE(portalThere);
        start({.globalShortcuts = true, .remoteDesktop = portalThere});
        portal_->refuseRemoteDesktop(true);
        auto remote = open();
        EXPECT_EQ(remote->isAvailable(), portalThere);
        EXPECT_FALSE(startAndWait(*remote, true));
        EXPECT_FALSE(stored(RemoteDesktopPortal::restoreTokenAccount));
        EXPECT_EQ(inserter(remote).insertText("kept on the clipboard", false, false, std::nullopt).outcome,
                  InsertionOutcome::copied);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept on the clipboard");
        EXPECT_TRUE(portal_->keys().empty());
        remote.reset();
        TearDown();
    }
}

TEST_F(RemoteDesktopPortalTest, AFailureWhileTypingIsReportedAndTheSessionOpenedAgain) {
    start();
    auto remote = open();
    ASSERT_TRUE(startAndWait(*remote, true));
    portal_->failKeysAfter(21);  // part of the first chunk
    EXPECT_EQ(inserter(remote).insertText("a text longer than one chunk of eighteen", false, false, std::nullopt).outcome,
              InsertionOutcome::copiedAfterFailure);
    EXPECT_EQ(portal_->keys().size(), 21u);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "a text longer than one chunk of eighteen");
    portal_->failKeysAfter(-1);
    ASSERT_TRUE(waitUntilGranted(*remote));
    EXPECT_EQ(portal_->dialogs(), 1);  // the restore token: not asked again
}

// A backend just started refuses sessions until it is ready (KDE's until it
// has seen the outputs), which on a busy machine takes seconds: after a
// restart the session is asked for again, soon and then every second or
// two, until it starts, and dictated text is typed again.
// TV_PORTAL_REFUSALS_SEED and TV_PORTAL_REFUSALS_ORDERS draw how many times it refuses.
TEST_F(RemoteDesktopPortalTest, ABackendThatRefusesSessionsForAWhileAfterItsRestartTypesAgain) {
    const tvtest::SeededOrders orders("TV_PORTAL_REFUSALS", 1);
    for (unsigned long seed = orders.first; seed < orders.first + orders.count; ++seed) {
        std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
        const int refusals = std::uniform_int_distribution<int>(4, 5)(random);
        SCOPED_TRACE("TV_PORTAL_REFUSALS_SEED=" + std::to_string(seed) + ": refused " + std::to_string(refusals) +
                     " times");
        start();
        auto remote = open();
        ASSERT_TRUE(startAndWait(*remote, true));
        portal_->refuseSessions(refusals);
        portal_->restartBackend();
        ASSERT_TRUE(QTest::qWaitFor([&] { return portal_->sessionsRefused() == refusals && remote->isGranted(); },
                                    30000));
        EXPECT_EQ(inserter(remote).insertText("hi", false, false, std::nullopt).outcome, InsertionOutcome::inserted);
        remote.reset();
        TearDown();
    }
}

TEST_F(RemoteDesktopPortalTest, ALostSessionIsNoLongerTrustedAndStartsAgain) {
    start();
    portal_->giveNoTokens(true);
    auto remote = open();
    ASSERT_TRUE(startAndWait(*remote, true));

    // The desktop ends the session.
    QSignalSpy ended(remote.get(), &RemoteDesktopPortal::grantedChanged);
    portal_->closeRemoteSession();
    ASSERT_TRUE(ended.wait(5000));
    EXPECT_FALSE(remote->isGranted());
    EXPECT_EQ(inserter(remote).insertText("only copied", false, false, std::nullopt).outcome, InsertionOutcome::copied);
    EXPECT_TRUE(portal_->keys().empty());
    ASSERT_TRUE(waitUntilGranted(*remote));

    // The backend restarts: its sessions are gone without a word, and keys
    // sent for them would vanish. Text dictated before this client hears of
    // it is not reported as typed.
    portal_->restartBackend();
    EXPECT_EQ(inserter(remote).insertText("lost", false, false, std::nullopt).outcome, InsertionOutcome::copied);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "lost");
    EXPECT_FALSE(remote->type("ab"));  // a key went out, but to no session: the typing stops there
    EXPECT_FALSE(inserter(remote).postCommandShortcut(talvero::CommandKey::paste));
    EXPECT_TRUE(portal_->keys().empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal_->remoteStarts() == 3; }, 5000));
    ASSERT_TRUE(waitUntilGranted(*remote));
    EXPECT_EQ(inserter(remote).insertText("hi", false, false, std::nullopt).outcome, InsertionOutcome::inserted);
    // The new session first releases what the lost one may have left down.
    const Keys released = {{KEY_LEFTCTRL, false}, {KEY_A, false}, {KEY_V, false}};
    EXPECT_EQ(portal_->keys(), released + tap(KEY_H) + tap(KEY_I));
}

}  // namespace
