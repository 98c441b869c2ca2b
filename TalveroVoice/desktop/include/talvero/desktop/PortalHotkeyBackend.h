#pragma once
// The shortcut manager's desktop side on Wayland: the desktop portal's
// GlobalShortcuts interface. Here the desktop binds the keys: the
// application asks for its combinations as one set and the user may assign
// other keys in the desktop's settings. Activated is the press and
// Deactivated the release, so no watcher polls the keyboard, which a Wayland
// client cannot read.
//
// The set goes with CreateSession (KDE binds it there, keeping keys the user
// assigned before) and to BindShortcuts where the desktop did not take it
// there. An answer that binds no key is no refusal: the shortcuts stay
// registered, their events are acted on, and the desktop's bindings follow
// ShortcutsChanged. The session's handle token is the same at every launch,
// since KDE names the shortcut group after it. A session the desktop closes,
// or whose portal backend leaves the bus, is made again; a press or release
// of the lost one still on its way counts. Modifier-only and Fn
// combinations cannot be bound and Escape is not bound while recording.
// Without the portal every combination is refused with a message saying so
// and what to use instead. Main thread only.

#include "talvero/HotkeyManager.h"
#include "talvero/KeyCombo.h"
#include "talvero/desktop/PortalLog.h"

#include "platform/desktop/KeyTyper.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

class QDBusMessage;

namespace talvero::desktop {

namespace portal {
class ShortcutReleaseWatch;
}

class PortalHotkeyBackend final : public QObject, public HotkeyBackend, public KeyboardState {
    Q_OBJECT
public:
    static constexpr const char* unavailableText =
        "This desktop offers no global shortcuts (its portal has no GlobalShortcuts): start and stop dictation "
        "with the record button on Home or \u201CStart Dictation\u201D in the tray menu.";
    static constexpr const char* refusedText = "The desktop refused this shortcut.";
    static constexpr const char* declinedText =
        "You declined this shortcut in the desktop\u2019s dialog. Record it again to be asked once more.";
    static constexpr const char* unwatchedText =
        "A key held alone cannot be a global shortcut on Wayland; use keys with a modifier or an F-key.";
    static constexpr const char* notRestoredText =
        "The desktop\u2019s shortcut service restarted and did not take this shortcut again. Quit Talvero Vurer "
        "and start it again.";
    // The shortcut session's handle token: where the portal passes no
    // application id, KDE names the shortcut group after it. Where the
    // desktop refuses a session under it (a backend that outlived the portal
    // still holds one) and will not close that one, a new session is asked
    // for under a token of its own, with the keys asked for.
    static constexpr const char* sessionToken = "talvero_vurer";

    // Looks for the portal on `bus` (blocking for at most a few seconds).
    // The session is made at the first commit. Each answer goes to `log`.
    explicit PortalHotkeyBackend(const QDBusConnection& bus, PortalLog log = systemPortalLog(),
                                 QObject* parent = nullptr);
    ~PortalHotkeyBackend() override;

    // The manager that receives the events; it must outlive this or be reset to null.
    void setReceiver(HotkeyManager* manager) { receiver_ = manager; }

    bool isAvailable() const { return available_; }

    bool registerHotKey(std::uint32_t id, const KeyCombo& combo) override;
    void unregisterHotKey(std::uint32_t id) override;
    void setKeyMonitoring(bool) override {}
    // Key monitoring does not exist here: Fn and modifier-only shortcuts take
    // the path for a missing permission.
    bool isTrusted() override { return false; }
    std::string unwatchedKeyMessage() const override { return unwatchedText; }
    bool reportsReleases() override { return true; }
    std::optional<std::string> unavailableMessage() override;
    void commitHotKeys() override;
    bool desktopBindsKeys() const override { return available_; }
    DesktopBinding desktopBinding(std::uint32_t id) const override;
    std::string keyAssignmentPlace() const override;

    // A Wayland client cannot read the keyboard's state: nothing is held.
    std::uint64_t modifierFlags() const override { return 0; }
    bool isKeyDown(std::uint16_t) const override { return false; }

    // Blocks, at most `limit`, until the desktop has reported the release
    // (Deactivated) of every shortcut of the session it reported down;
    // whether it has. The releases are heard on a thread of their own, so
    // this works while the main thread waits, and on any thread.
    bool waitForShortcutRelease(std::chrono::milliseconds limit) const;
    // The same wait for any thread, holding only what it needs: it may
    // outlive this (and its result is then true: no session, nothing down).
    std::function<bool(std::chrono::milliseconds)> releaseWaiter() const;
    // The modifiers of the keys the desktop bound to each shortcut that fired
    // since the last call or is down now (the keys the user assigned, not the
    // ones asked for, once the desktop has said which): what typing must not
    // carry, since the user may let go of the key before its modifiers.
    platform::desktop::KeyModifiers takeFiredShortcutModifiers();

    // The trigger the portal is asked for ("CTRL+SHIFT+k", "LOGO+space",
    // "F5"); nothing for a key the portal cannot name.
    static std::optional<QString> preferredTrigger(const KeyCombo& combo);

private Q_SLOTS:
    void onActivated(const QDBusMessage& message);
    void onDeactivated(const QDBusMessage& message);
    void onShortcutsChanged(const QDBusMessage& message);
    void onSessionClosed(const QDBusMessage& message);

private:
    struct Entry {
        QString shortcutID;
        QString trigger;
        QString description;
        std::uint32_t modifiers = 0;  // the combination's modifier bits, Fn aside
    };

    QVariant requestedShortcuts() const;
    void createSession();
    // A session the desktop refused without the user's word: asked again a
    // few ways (see sessionToken); false once they are used up.
    bool recover();
    void bind();
    // Takes the desktop's shortcut list as what it has bound now.
    void takeBindings(const QVariant& shortcuts);
    // Every requested shortcut the desktop has not bound is refused with `message`.
    void refuseUnbound(const std::string& message);
    // The session is gone: forget it and ask again.
    void lose(const char* why);
    // Closes the session (its handle is the next one's) and commits the set again.
    void replaceSession();
    // The request in flight ended: a commit that waited runs now.
    void settle();
    void changed();
    void dispatch(const QDBusMessage& message, bool pressed);
    // The modifiers of the keys the desktop bound to `entry`, else of the ones asked for.
    platform::desktop::KeyModifiers modifiersOf(const Entry& entry) const;

    QDBusConnection bus_;
    PortalLog log_;
    bool available_ = false;
    QString token_ = sessionToken;  // the session's handle token
    bool restoring_ = false;         // the session was lost: the next one restores it
    int recoveries_ = 0;             // refused sessions asked again since the last one made
    QString session_;
    QString lostSession_;   // the last session lost: its events still on their way are the user's
    QString askedSession_;  // the handle the session asked for last will have
    std::set<QString> sessionIDs_;            // the shortcut ids the session was asked for
    bool busy_ = false;                       // a request is in flight
    bool commitWaiting_ = false;              // a commit came while busy
    std::uint64_t attempt_ = 0;               // answers for an older session are ignored
    std::set<QString> answered_;              // shortcut ids the desktop has answered for
    std::map<QString, QString> bound_;        // shortcut id -> the keys the desktop bound
    std::map<std::uint32_t, Entry> entries_;  // registered, by the manager's id
    std::set<std::uint32_t> down_;            // activated and not yet deactivated, by id
    std::set<std::uint32_t> fired_;           // activated since the modifiers were last taken
    // The last release of each id: when it arrived, and the desktop's own time
    // of it (milliseconds; 0 where the desktop gives none).
    struct Release {
        std::chrono::steady_clock::time_point arrived;
        std::uint64_t stamp = 0;
    };
    std::map<std::uint32_t, Release> lastReleases_;  // by id
    std::set<std::uint32_t> echoes_;  // a press taken for an echo: its release is one too
    // Ids whose next press after a release may be an echo: once a backend
    // has restarted under the session, until that press. Elsewhere a press
    // bunched with a release (a busy machine, a release held back behind
    // typed keys) is the user's.
    std::set<std::uint32_t> mayEcho_;
    std::uint64_t loggedEvents_ = 0;  // shortcut events logged, numbering their lines
    platform::desktop::KeyModifiers firedModifiers_;  // of fired shortcuts unregistered since
    std::unique_ptr<portal::ShortcutReleaseWatch> releases_;
    HotkeyManager* receiver_ = nullptr;
};

}  // namespace talvero::desktop
