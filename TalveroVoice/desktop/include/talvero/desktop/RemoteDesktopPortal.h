#pragma once
// Typing on Wayland: the desktop portal's RemoteDesktop interface, keyboard
// only. The user grants a session once; the portal's restore token, kept like
// a secret in the keychain (never logged), lets later runs start it again
// without asking. Keys go as keysyms (NotifyKeyboardKeysym), so the
// compositor maps them to its own layout. Sending keys is trusted exactly
// while a session is started. Main thread only.

#include "platform/desktop/KeyTyper.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QDBusMessage;

namespace sembrel {
class LinkKeychain;
}

namespace talvero::desktop {

class RemoteDesktopPortal final : public QObject, public platform::desktop::KeyTyper {
    Q_OBJECT
public:
    // The keychain account that holds the restore token.
    static constexpr const char* restoreTokenAccount = "portal.remote-desktop.restore-token";

    // Looks for the portal on `bus` (blocking for at most a few seconds).
    RemoteDesktopPortal(const QDBusConnection& bus, std::shared_ptr<sembrel::LinkKeychain> keychain,
                        QObject* parent = nullptr);
    ~RemoteDesktopPortal() override;

    bool isAvailable() const { return available_; }
    // A session is started: keys may be sent.
    bool isGranted() const { return !started_.isEmpty(); }

    // Starts a session. With a stored restore token the desktop does not ask;
    // without one it asks only when `mayAsk` (the trust prompt), else nothing
    // happens. The answer arrives later through grantedChanged.
    void start(bool mayAsk);

    // The modifiers the user holds as far as this client can know (the
    // shortcuts the desktop reports down). Typing releases them first, since
    // the compositor applies held modifiers to these keys too; a Wayland
    // client cannot tell whether a key is still down afterwards, so they are
    // not pressed back (a key pressed through the portal could stay down).
    void setHeldModifiers(std::function<platform::desktop::KeyModifiers()> held) { held_ = std::move(held); }

    bool type(std::string_view utf8) override;
    bool press(platform::desktop::KeySymbol key, platform::desktop::KeyModifiers modifiers) override;
    void finish() override { outOfPlay_ = false; }

    // The keysym that types one Unicode character.
    static platform::desktop::KeySymbol keysymFor(char32_t character);

Q_SIGNALS:
    void grantedChanged(bool granted);

private Q_SLOTS:
    void onSessionClosed(const QDBusMessage& message);

private:
    void selectDevices(const QString& session, const std::string& restoreToken);
    void startSession(const QString& session);
    void fail(const QString& session);
    bool sendKey(platform::desktop::KeySymbol key, bool pressed);
    // Releases the held modifiers once per insertion.
    bool releaseHeldModifiers();

    QDBusConnection bus_;
    std::shared_ptr<sembrel::LinkKeychain> keychain_;
    bool available_ = false;
    bool starting_ = false;
    QString started_;  // the started session's handle
    std::function<platform::desktop::KeyModifiers()> held_;
    bool outOfPlay_ = false;  // the held modifiers were released for this insertion
};

}  // namespace talvero::desktop
