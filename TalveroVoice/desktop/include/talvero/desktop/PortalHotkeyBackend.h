#pragma once
// The shortcut manager's desktop side on Wayland: the desktop portal's
// GlobalShortcuts interface. Combinations are bound as one set at the end of
// each registration (the desktop may ask the user once); Activated is the
// press and Deactivated the release, so no watcher polls the keyboard, which
// a Wayland client cannot read. Modifier-only and Fn combinations cannot be
// bound and Escape is not bound while recording. Without the portal every
// combination is refused with a message saying so. Main thread only.

#include "talvero/HotkeyManager.h"
#include "talvero/KeyCombo.h"

#include "platform/desktop/KeyTyper.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

class QDBusMessage;

namespace talvero::desktop {

class PortalHotkeyBackend final : public QObject, public HotkeyBackend, public KeyboardState {
    Q_OBJECT
public:
    static constexpr const char* unavailableText =
        "Global shortcuts need the desktop's GlobalShortcuts portal, which this Linux session does not offer.";
    static constexpr const char* refusedText = "The desktop did not allow this shortcut.";

    // Looks for the portal on `bus` (blocking for at most a few seconds) and
    // opens a shortcuts session when it is there.
    explicit PortalHotkeyBackend(const QDBusConnection& bus, QObject* parent = nullptr);
    ~PortalHotkeyBackend() override;

    // The manager that receives the events; it must outlive this or be reset to null.
    void setReceiver(HotkeyManager* manager) { receiver_ = manager; }

    bool isAvailable() const { return available_; }
    // The combinations the desktop has bound, by the manager's id.
    std::map<std::uint32_t, QString> boundShortcuts() const;

    bool registerHotKey(std::uint32_t id, const KeyCombo& combo) override;
    void unregisterHotKey(std::uint32_t id) override;
    void setKeyMonitoring(bool) override {}
    // Key monitoring does not exist here: Fn and modifier-only shortcuts take
    // the path for a missing permission.
    bool isTrusted() override { return false; }
    bool reportsReleases() override { return true; }
    std::optional<std::string> unavailableMessage() override;
    void commitHotKeys() override;

    // A Wayland client cannot read the keyboard's state: nothing is held.
    std::uint64_t modifierFlags() const override { return 0; }
    // The modifiers of the shortcuts the desktop reports down (activated, not
    // yet deactivated): what typing must not carry.
    platform::desktop::KeyModifiers heldShortcutModifiers() const;
    bool isKeyDown(std::uint16_t) const override { return false; }

    // The trigger the portal is asked for ("CTRL+SHIFT+k", "LOGO+space",
    // "F5"); nothing for a key the portal cannot name.
    static std::optional<QString> preferredTrigger(const KeyCombo& combo);

private Q_SLOTS:
    void onActivated(const QDBusMessage& message);
    void onDeactivated(const QDBusMessage& message);

private:
    struct Entry {
        QString shortcutID;
        QString trigger;
        QString description;
        std::uint32_t modifiers = 0;  // the combination's modifier bits, Fn aside
    };

    void createSession();
    void bind();
    void refuse(std::map<std::uint32_t, Entry> entries);  // a copy: it may be entries_
    void dispatch(const QDBusMessage& message, bool pressed);

    QDBusConnection bus_;
    bool available_ = false;
    QString session_;
    bool sessionPending_ = false;
    bool bindWanted_ = false;
    std::map<std::uint32_t, Entry> entries_;  // registered, by the manager's id
    std::map<QString, QString> bound_;        // shortcut id -> trigger the desktop bound
    std::set<std::uint32_t> down_;            // activated and not yet deactivated, by id
    HotkeyManager* receiver_ = nullptr;
};

}  // namespace talvero::desktop
