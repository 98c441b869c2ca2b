#pragma once
// Typing on Wayland: the desktop portal's RemoteDesktop interface, keyboard
// only. Keys go as key codes of the compositor's own layout in the state the
// compositor tells (active layout, locks; a lock that would change a
// character is struck off for the text and on again), so a character arrives
// exactly when that layout has a key for it in every state the keyboard may
// be in; text with any other character is not typed at all (canType) and
// goes to the clipboard instead.
//
// The user allows typing once. A portal that keeps the answer hands out a
// restore token, kept like a secret in the keychain (never logged), which
// starts later sessions without asking; one that does not (portal 1.16, whose
// RemoteDesktop drops persist_mode) is asked again at each launch and
// whenever the session is lost, without a dialog where the desktop grants a
// keyboard-only session by itself (KDE). A session the desktop closes, or
// whose portal backend leaves the bus, is no longer trusted. Sending keys is
// trusted exactly while a session is started. The portal takes keys for a
// session whose backend is gone without a word, and this client hears of
// such a loss only once its event loop runs, so text counts as typed only
// when the processes that started the session still serve the portal after
// its keys went out. Keys a lost session may have left down (a press passed
// on, its release not) are released first thing on the next session, before
// anything else is typed. Main thread only.

#include "talvero/desktop/KeyboardLayout.h"
#include "talvero/desktop/PortalLog.h"

#include "platform/desktop/KeyTyper.h"

#include <QDBusConnection>
#include <QMap>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class QDBusMessage;

namespace sembrel {
class LinkKeychain;
}

namespace talvero::desktop {

class RemoteDesktopPortal final : public QObject, public platform::desktop::KeyTyper {
    Q_OBJECT
public:
    // The keychain accounts: the restore token, and that the user allowed
    // typing (kept where the portal gives no token).
    static constexpr const char* restoreTokenAccount = "portal.remote-desktop.restore-token";
    static constexpr const char* allowedAccount = "portal.remote-desktop.allowed";

    using LayoutSource = std::function<std::shared_ptr<const KeyboardLayout>()>;

    // Looks for the portal on `bus` (blocking for at most a few seconds).
    // `layout` gives the compositor's current keyboard layout (null: none
    // known, nothing can be typed). Each portal answer goes to `log`.
    RemoteDesktopPortal(const QDBusConnection& bus, std::shared_ptr<sembrel::LinkKeychain> keychain, LayoutSource layout,
                        PortalLog log = systemPortalLog(), QObject* parent = nullptr);
    ~RemoteDesktopPortal() override;

    bool isAvailable() const { return available_; }
    // A session is started: keys may be sent.
    bool isGranted() const { return !started_.isEmpty(); }
    // A start waits for the desktop's answer (its dialog may be open).
    bool isStarting() const { return starting_; }

    // Starts a session. `mayAsk`: the user asked for typing, so the desktop
    // may show its dialog. Otherwise a session starts only where the user
    // allowed typing before (silently, with a restore token). The answer
    // arrives later through grantedChanged; a start that failed without the
    // user refusing is tried again for some seconds, soon at first.
    void start(bool mayAsk);

    // What the shortcut side knows of the keys the user holds, since the
    // compositor applies them to these keys too. Typing begins only once every
    // shortcut reported down is reported released (`waitForRelease`, any
    // thread: waitForHeldKeys waits a few seconds on a worker; a key still
    // held then leaves the text on the clipboard), and releases the modifiers
    // of the keys that fired (`takeModifiers`, main thread): the user may let
    // go of the key before its modifiers. A Wayland client cannot tell whether
    // a key is still down afterwards, so they are not pressed back (a key
    // pressed through the portal could stay down); and since the compositor
    // lets a key go whichever keyboard lets go of it, a modifier the text
    // needs is pressed on both sides while the user may still hold one of them.
    struct HeldShortcuts {
        std::function<bool(std::chrono::milliseconds limit)> waitForRelease;
        std::function<platform::desktop::KeyModifiers()> takeModifiers;
    };
    void setHeldShortcuts(HeldShortcuts held) { held_ = std::move(held); }
    // A round trip with the compositor: once it returns, the compositor has
    // taken in what the backend passed on before (and handed it to the
    // window). A key counts as down until then.
    void setCompositorRoundTrip(std::function<void()> roundTrip) { compositorRoundTrip_ = std::move(roundTrip); }

    // False also when the session's backend is gone, so that nothing is
    // typed into the void, and while a shortcut is still held.
    bool canType(std::string_view utf8) const override;
    // False also when a lock or the layout changed while the keys went out
    // in a way that changes them: the state is asked before each character,
    // so typing stops before those it would change (but for keys the portal
    // had passed on and the compositor not yet taken in). False with
    // keyRepeated where the window may have repeated a key: one that stayed
    // down a quarter second or more, or the session lost once a character's key went out.
    bool type(std::string_view utf8) override;
    bool press(platform::desktop::KeySymbol key, platform::desktop::KeyModifiers modifiers) override;
    void finish() override;
    platform::desktop::TypingProblem problem() const override { return problem_; }
    bool sentAnyCharacter() const override { return sentAny_; }
    bool isReconnecting() const override { return restoring_; }
    // Waits (up to 5 s) for the portal to report the shortcuts released, and
    // for a session lost meanwhile to start again (its backend restarting);
    // any thread.
    bool waitForHeldKeys() override;

Q_SIGNALS:
    // A session started (true), or a start failed or the session ended (false).
    void grantedChanged(bool granted);

private Q_SLOTS:
    void onSessionClosed(const QDBusMessage& message);

private:
    void selectDevices(const QString& session, const std::string& restoreToken, std::uint64_t attempt);
    void startSession(const QString& session, std::uint64_t attempt);
    void fail(const QString& session, bool refused);
    // The started session is gone: typing stops, and starts again where the user allowed it.
    void lose(const char* why);
    // The started session's backend still serves the portal: keys sent so far
    // reached it, once it has read them (`readThem`: asked of the backend).
    bool served(bool readThem = false) const;
    // Strikes each key alone, in order (lock keys).
    bool strikeEach(const std::vector<int>& keys);
    // Waits (briefly) until the compositor's state shows `wanted` in the locks
    // a lift turns (where `original` and `lifted` differ): the next chunk
    // reads it, and keys struck through the portal reach it later. Whether it does.
    bool awaitLocks(const KeymapState& wanted, const KeymapState& original, const KeymapState& lifted) const;
    // Strikes a lift's locks back on after a chunk: the original state, or,
    // for a lock the user turned meanwhile (`during` shows it), theirs turned.
    void putLocksBack(const KeyboardLayout& original, const KeyboardLayout::Lift& lift, const KeyboardLayout* during);
    QDBusMessage keyCall(int evdevCode, bool pressed) const;
    bool sendKey(int evdevCode, bool pressed);
    // Presses and releases a key, timing how long it was down.
    bool tapKey(int evdevCode);
    // The session's backends have handled every key the portal handed them so far.
    bool passedOn();
    // A key of this insertion was down long enough for the window to repeat it.
    bool mayHaveRepeated() const;
    // The session was lost part-way: keyRepeated once a character's key went out.
    bool lostPartWay() const;
    bool strike(int key, const std::vector<int>& modifiers);
    // Whether no shortcut is held now.
    bool shortcutsReleased() const;
    bool fail(platform::desktop::TypingProblem problem) const;
    // Waits for held shortcuts and releases their modifiers, once per insertion.
    bool releaseHeldModifiers();
    // The keys sent since have reached the compositor: none of them is down.
    void confirmDelivered();
    // Releases, on a new session, the keys a lost one may have left down.
    bool releaseStrandedKeys();

    QDBusConnection bus_;
    std::shared_ptr<sembrel::LinkKeychain> keychain_;
    LayoutSource layout_;
    PortalLog log_;
    bool available_ = false;
    bool starting_ = false;
    std::uint64_t attempt_ = 0;  // answers to an older start are ignored
    bool askedLast_ = false;     // the last start might ask the user
    // A lost session is being started again (read by waitForHeldKeys on a worker).
    std::atomic<bool> restoring_{false};
    int retries_ = 0;            // failed starts tried again so far
    QString started_;  // the started session's handle
    QMap<QString, QString> serving_;  // the portal's processes that took the session, by bus name
    HeldShortcuts held_;
    std::function<void()> compositorRoundTrip_;
    bool outOfPlay_ = false;  // the held modifiers were released for this insertion
    // The modifiers of the shortcut that fired, which the user may still hold
    // during this insertion: pressed on both sides where the text needs them.
    platform::desktop::KeyModifiers contested_;
    mutable platform::desktop::TypingProblem problem_ = platform::desktop::TypingProblem::none;
    bool sentAny_ = false;  // the last type() sent a character's key
    // The longest a key of the last type() or press() was down, from its
    // press going out to the backend's answer after its release.
    std::chrono::milliseconds longestHold_{};
    // Keys pressed whose release is not known to have reached the compositor
    // (its backend must still be the one that took the session after it).
    std::set<int> unconfirmed_;
    // Keys a lost session may have left down: released as the next one starts.
    std::set<int> stranded_;
};

}  // namespace talvero::desktop
