#include "talvero/desktop/RemoteDesktopPortal.h"

#include "PortalRequest.h"

#include "sembrel/LinkKeychain.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QList>

#include <array>
#include <utility>

namespace talvero::desktop {

namespace {

constexpr const char* remoteDesktopInterface = "org.freedesktop.portal.RemoteDesktop";
constexpr std::uint32_t keyboardDevice = 1;
constexpr std::uint32_t persistUntilRevoked = 2;
// A key the compositor has not taken within this long counts as failed.
constexpr int keyCallTimeoutMs = 2000;

constexpr platform::desktop::KeySymbol keysymReturn = 0xff0d;
constexpr platform::desktop::KeySymbol keysymTab = 0xff09;
constexpr platform::desktop::KeySymbol keysymControlL = 0xffe3;
constexpr platform::desktop::KeySymbol keysymShiftL = 0xffe1;
constexpr platform::desktop::KeySymbol keysymAltL = 0xffe9;
constexpr platform::desktop::KeySymbol keysymSuperL = 0xffeb;
constexpr platform::desktop::KeySymbol keysymControlR = 0xffe4;
constexpr platform::desktop::KeySymbol keysymShiftR = 0xffe2;
constexpr platform::desktop::KeySymbol keysymAltR = 0xffea;
constexpr platform::desktop::KeySymbol keysymSuperR = 0xffec;
// Keysyms for any other character: the code point plus this.
constexpr platform::desktop::KeySymbol keysymUnicodeBase = 0x01000000;

}  // namespace

RemoteDesktopPortal::RemoteDesktopPortal(const QDBusConnection& bus, std::shared_ptr<sembrel::LinkKeychain> keychain,
                                         QObject* parent)
    : QObject(parent), bus_(bus), keychain_(std::move(keychain)) {
    portal::registerTypes();
    available_ = portal::interfaceVersion(bus_, remoteDesktopInterface).has_value();
}

RemoteDesktopPortal::~RemoteDesktopPortal() { portal::closeSession(bus_, started_); }

platform::desktop::KeySymbol RemoteDesktopPortal::keysymFor(char32_t character) {
    if (character == U'\n' || character == U'\r') return keysymReturn;
    if (character == U'\t') return keysymTab;
    // Latin-1's printable characters are their own keysyms.
    if ((character >= 0x20 && character <= 0x7e) || (character >= 0xa0 && character <= 0xff)) return character;
    return keysymUnicodeBase | character;
}

void RemoteDesktopPortal::start(bool mayAsk) {
    if (!available_ || starting_ || isGranted()) return;
    std::string token;
    if (keychain_) {
        if (const auto stored = keychain_->load(restoreTokenAccount)) token.assign(stored->begin(), stored->end());
    }
    if (token.empty() && !mayAsk) return;
    starting_ = true;
    portal::Request::start(bus_, remoteDesktopInterface, "CreateSession", {},
                           {{"session_handle_token", portal::newToken()}}, this,
                           [this, token](const portal::Response& response) {
                               const QString session = response.code == portal::responseSuccess
                                                           ? portal::sessionHandle(response.results)
                                                           : QString();
                               if (session.isEmpty()) {
                                   fail(session);
                                   return;
                               }
                               selectDevices(session, token);
                           });
}

void RemoteDesktopPortal::selectDevices(const QString& session, const std::string& restoreToken) {
    QVariantMap options{{"types", keyboardDevice}, {"persist_mode", persistUntilRevoked}};
    if (!restoreToken.empty()) options.insert("restore_token", QString::fromStdString(restoreToken));
    portal::Request::start(bus_, remoteDesktopInterface, "SelectDevices", {QVariant::fromValue(QDBusObjectPath(session))},
                           options, this, [this, session](const portal::Response& response) {
                               if (response.code != portal::responseSuccess) {
                                   fail(session);
                                   return;
                               }
                               startSession(session);
                           });
}

void RemoteDesktopPortal::startSession(const QString& session) {
    portal::Request::start(
        bus_, remoteDesktopInterface, "Start", {QVariant::fromValue(QDBusObjectPath(session)), QString()}, {}, this,
        [this, session](const portal::Response& response) {
            if (response.code != portal::responseSuccess ||
                (response.results.value("devices").toUInt() & keyboardDevice) == 0) {
                fail(session);
                return;
            }
            // Each start hands out a new token and retires the old one.
            const QString token = response.results.value("restore_token").toString();
            if (!token.isEmpty() && keychain_) {
                keychain_->save(sembrel::bytesOf(token.toStdString()), restoreTokenAccount);
            }
            starting_ = false;
            started_ = session;
            bus_.connect(portal::serviceName, session, portal::sessionInterface, "Closed", this,
                         SLOT(onSessionClosed(QDBusMessage)));
            Q_EMIT grantedChanged(true);
        });
}

void RemoteDesktopPortal::fail(const QString& session) {
    starting_ = false;
    portal::closeSession(bus_, session);
    Q_EMIT grantedChanged(false);
}

void RemoteDesktopPortal::onSessionClosed(const QDBusMessage& message) {
    if (message.path() != started_) return;
    bus_.disconnect(portal::serviceName, started_, portal::sessionInterface, "Closed", this,
                    SLOT(onSessionClosed(QDBusMessage)));
    started_.clear();
    Q_EMIT grantedChanged(false);
}

bool RemoteDesktopPortal::sendKey(platform::desktop::KeySymbol key, bool pressed) {
    if (!isGranted()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(portal::serviceName, portal::objectPath, remoteDesktopInterface,
                                                       "NotifyKeyboardKeysym");
    call << QVariant::fromValue(QDBusObjectPath(started_)) << QVariantMap() << static_cast<int>(key)
         << static_cast<uint>(pressed ? 1 : 0);
    return bus_.call(call, QDBus::Block, keyCallTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

bool RemoteDesktopPortal::releaseHeldModifiers() {
    if (outOfPlay_ || !held_) return true;
    outOfPlay_ = true;
    const auto held = held_();
    // Either hand's key may be the one held.
    const std::pair<bool, std::array<platform::desktop::KeySymbol, 2>> keys[] = {
        {held.control, {keysymControlL, keysymControlR}},
        {held.shift, {keysymShiftL, keysymShiftR}},
        {held.alt, {keysymAltL, keysymAltR}},
        {held.super, {keysymSuperL, keysymSuperR}},
    };
    bool sent = true;
    for (const auto& [on, symbols] : keys) {
        if (!on) continue;
        for (const auto symbol : symbols) sent = sendKey(symbol, false) && sent;
    }
    return sent;
}

bool RemoteDesktopPortal::type(std::string_view utf8) {
    if (!releaseHeldModifiers()) return false;
    const QList<uint> characters = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toUcs4();
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const uint character = characters[i];
        // A CR LF line break is one Return.
        if (character == U'\r' && i + 1 < characters.size() && characters[i + 1] == U'\n') continue;
        const auto key = keysymFor(static_cast<char32_t>(character));
        const bool down = sendKey(key, true);
        const bool up = sendKey(key, false);  // also after a failed press: never leave a key held
        if (!down || !up) return false;
    }
    return true;
}

bool RemoteDesktopPortal::press(platform::desktop::KeySymbol key, platform::desktop::KeyModifiers modifiers) {
    // Alone (a command shortcut), the press is an insertion of its own.
    const bool alone = !outOfPlay_;
    const bool released = releaseHeldModifiers();
    if (alone) outOfPlay_ = false;
    if (!released) return false;
    QList<platform::desktop::KeySymbol> held;
    if (modifiers.control) held << keysymControlL;
    if (modifiers.shift) held << keysymShiftL;
    if (modifiers.alt) held << keysymAltL;
    if (modifiers.super) held << keysymSuperL;
    bool sent = true;
    for (const auto modifier : held) sent = sendKey(modifier, true) && sent;
    sent = sendKey(key, true) && sent;
    sent = sendKey(key, false) && sent;
    for (auto it = held.rbegin(); it != held.rend(); ++it) sent = sendKey(*it, false) && sent;
    return sent;
}

}  // namespace talvero::desktop
