#include "talvero/desktop/PortalHotkeyBackend.h"

#include "PortalRequest.h"

#include "platform/desktop/KeyNames.h"
#include "platform/desktop/VirtualKeyCodes.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QStringList>

#include <algorithm>
#include <set>

namespace talvero::desktop {

namespace {

constexpr const char* globalShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";

// Stable across runs and registrations, so the desktop keeps the user's
// answer for the same combination.
QString shortcutIDFor(const KeyCombo& combo) {
    return QString("key%1-mod%2").arg(combo.keyCode).arg(combo.modifiersWithoutFunction());
}

}  // namespace

PortalHotkeyBackend::PortalHotkeyBackend(const QDBusConnection& bus, QObject* parent) : QObject(parent), bus_(bus) {
    portal::registerTypes();
    available_ = portal::interfaceVersion(bus_, globalShortcutsInterface).has_value();
    if (!available_) return;
    bus_.connect(portal::serviceName, portal::objectPath, globalShortcutsInterface, "Activated", this,
                 SLOT(onActivated(QDBusMessage)));
    bus_.connect(portal::serviceName, portal::objectPath, globalShortcutsInterface, "Deactivated", this,
                 SLOT(onDeactivated(QDBusMessage)));
    createSession();
}

PortalHotkeyBackend::~PortalHotkeyBackend() { portal::closeSession(bus_, session_); }

std::optional<QString> PortalHotkeyBackend::preferredTrigger(const KeyCombo& combo) {
    if (combo.keyCode > 0xFFFF || combo.usesFunction || combo.modifierOnly) return std::nullopt;
    const auto evdev = platform::desktop::evdevCodeForVirtualKey(static_cast<std::uint16_t>(combo.keyCode));
    if (!evdev) return std::nullopt;
    const auto key = platform::desktop::keyNameForEvdevCode(*evdev);
    if (!key) return std::nullopt;
    QStringList parts;
    const std::uint32_t bits = combo.modifiersWithoutFunction();
    if (bits & kCarbonControl) parts << "CTRL";
    if (bits & kCarbonOption) parts << "ALT";
    if (bits & kCarbonShift) parts << "SHIFT";
    if (bits & kCarbonCommand) parts << "LOGO";
    parts << QString::fromStdString(*key);
    return parts.join('+');
}

std::map<std::uint32_t, QString> PortalHotkeyBackend::boundShortcuts() const {
    std::map<std::uint32_t, QString> bound;
    for (const auto& [id, entry] : entries_) {
        if (const auto found = bound_.find(entry.shortcutID); found != bound_.end()) bound[id] = found->second;
    }
    return bound;
}

std::optional<std::string> PortalHotkeyBackend::unavailableMessage() {
    if (available_) return std::nullopt;
    return std::string(unavailableText);
}

bool PortalHotkeyBackend::registerHotKey(std::uint32_t id, const KeyCombo& combo) {
    // Escape while recording would take Escape from every application.
    if (!available_ || id == HotkeyManager::escapeHotKeyID) return false;
    const auto trigger = preferredTrigger(combo);
    if (!trigger) return false;
    entries_[id] = Entry{shortcutIDFor(combo), *trigger, QString::fromStdString(combo.shownText()),
                         combo.modifiersWithoutFunction()};
    return true;
}

void PortalHotkeyBackend::unregisterHotKey(std::uint32_t id) {
    entries_.erase(id);
    down_.erase(id);
}

void PortalHotkeyBackend::commitHotKeys() {
    if (!available_ || entries_.empty()) return;
    bindWanted_ = true;
    if (session_.isEmpty()) {
        createSession();
        return;
    }
    bind();
}

void PortalHotkeyBackend::createSession() {
    if (sessionPending_) return;
    sessionPending_ = true;
    portal::Request::start(bus_, globalShortcutsInterface, "CreateSession", {},
                           {{"session_handle_token", portal::newToken()}}, this, [this](const portal::Response& response) {
                               sessionPending_ = false;
                               if (response.code == portal::responseSuccess) {
                                   session_ = portal::sessionHandle(response.results);
                               }
                               if (session_.isEmpty()) {
                                   refuse(entries_);
                                   return;
                               }
                               if (bindWanted_) bind();
                           });
}

void PortalHotkeyBackend::bind() {
    bindWanted_ = false;
    const auto batch = entries_;
    bool allBound = true;
    portal::Shortcuts shortcuts;
    std::set<QString> ids;
    for (const auto& [id, entry] : batch) {
        allBound = allBound && bound_.count(entry.shortcutID) > 0;
        if (!ids.insert(entry.shortcutID).second) continue;
        shortcuts.append({entry.shortcutID, {{"description", entry.description}, {"preferred_trigger", entry.trigger}}});
    }
    if (allBound) return;  // the same set again: the desktop keeps it
    portal::Request::start(
        bus_, globalShortcutsInterface, "BindShortcuts",
        {QVariant::fromValue(QDBusObjectPath(session_)), QVariant::fromValue(shortcuts), QString()}, {}, this,
        [this, batch](const portal::Response& response) {
            std::map<std::uint32_t, Entry> refused;
            portal::Shortcuts granted;
            if (response.code == portal::responseSuccess) {
                granted = qdbus_cast<portal::Shortcuts>(response.results.value("shortcuts"));
            }
            for (const auto& [id, entry] : batch) {
                const auto found = std::find_if(granted.begin(), granted.end(),
                                                [&wanted = entry.shortcutID](const portal::Shortcut& s) { return s.id == wanted; });
                if (found == granted.end()) {
                    refused[id] = entry;
                } else {
                    bound_[entry.shortcutID] = found->properties.value("trigger_description").toString();
                }
            }
            refuse(refused);
        });
}

void PortalHotkeyBackend::refuse(std::map<std::uint32_t, Entry> entries) {
    for (const auto& [id, entry] : entries) {
        const auto current = entries_.find(id);
        // A later registration may have replaced it meanwhile.
        if (current == entries_.end() || current->second.shortcutID != entry.shortcutID) continue;
        entries_.erase(current);
        if (receiver_) receiver_->handleHotKeyRefused(id, refusedText);
    }
}

void PortalHotkeyBackend::dispatch(const QDBusMessage& message, bool pressed) {
    const auto arguments = message.arguments();
    if (arguments.size() < 2 || !receiver_) return;
    if (arguments.at(0).value<QDBusObjectPath>().path() != session_) return;
    const QString shortcutID = arguments.at(1).toString();
    for (const auto& [id, entry] : entries_) {
        if (entry.shortcutID != shortcutID) continue;
        if (pressed) {
            down_.insert(id);
        } else {
            down_.erase(id);
        }
        receiver_->handleHotKey(id, pressed);
        return;
    }
}

platform::desktop::KeyModifiers PortalHotkeyBackend::heldShortcutModifiers() const {
    platform::desktop::KeyModifiers held;
    for (const std::uint32_t id : down_) {
        const auto entry = entries_.find(id);
        if (entry == entries_.end()) continue;
        const std::uint32_t bits = entry->second.modifiers;
        held.control = held.control || (bits & kCarbonControl) != 0;
        held.shift = held.shift || (bits & kCarbonShift) != 0;
        held.alt = held.alt || (bits & kCarbonOption) != 0;
        held.super = held.super || (bits & kCarbonCommand) != 0;
    }
    return held;
}

void PortalHotkeyBackend::onActivated(const QDBusMessage& message) { dispatch(message, true); }

void PortalHotkeyBackend::onDeactivated(const QDBusMessage& message) { dispatch(message, false); }

}  // namespace talvero::desktop
