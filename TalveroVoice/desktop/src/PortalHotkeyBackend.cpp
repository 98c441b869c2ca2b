#include "talvero/desktop/PortalHotkeyBackend.h"

#include "PortalRequest.h"
#include "ShortcutReleaseWatch.h"
#include "TriggerModifiers.h"

#include "platform/desktop/KeyNames.h"
#include "platform/desktop/VirtualKeyCodes.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QRandomGenerator>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <utility>

namespace talvero::desktop {

namespace {

constexpr const char* globalShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";

// Stable across runs and registrations, so the desktop keeps the user's
// answer (and the keys they assigned) for the same combination.
QString shortcutIDFor(const KeyCombo& combo) {
    return QString("key%1-mod%2").arg(combo.keyCode).arg(combo.modifiersWithoutFunction());
}

std::string assignmentPlace(const QString& token) {
    if (qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(':').contains("KDE")) {
        return "KDE\u2019s Shortcuts settings, under \u201C" + token.toStdString() + "\u201D";
    }
    return "your desktop\u2019s keyboard shortcut settings";
}

// A press this soon after the release of the same shortcut is no hand's.
constexpr auto echoLimit = std::chrono::milliseconds(40);

// The first two tries after a refusal: the stale session closed, then a
// token of its own. Later ones wait for a backend just started to be ready.
constexpr int immediateRecoveries = 2;

}  // namespace

PortalHotkeyBackend::PortalHotkeyBackend(const QDBusConnection& bus, PortalLog log, QObject* parent)
    : QObject(parent), bus_(bus), log_(std::move(log)) {
    portal::registerTypes();
    available_ = portal::interfaceVersion(bus_, globalShortcutsInterface).has_value();
    if (!available_) {
        if (log_) log_("desktop portal: no GlobalShortcuts interface, so no global shortcuts");
        return;
    }
    for (const auto& [member, slot] : {std::pair{"Activated", SLOT(onActivated(QDBusMessage))},
                                       std::pair{"Deactivated", SLOT(onDeactivated(QDBusMessage))},
                                       std::pair{"ShortcutsChanged", SLOT(onShortcutsChanged(QDBusMessage))}}) {
        bus_.connect(portal::serviceName, portal::objectPath, globalShortcutsInterface, member, this, slot);
    }
    releases_ = std::make_unique<portal::ShortcutReleaseWatch>(bus_);
    portal::watchBackends(bus_, this, [this] {
        if (!session_.isEmpty() || busy_) lose("the portal's backend left the bus");
    });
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

std::optional<std::string> PortalHotkeyBackend::unavailableMessage() {
    if (available_) return std::nullopt;
    return std::string(unavailableText);
}

std::string PortalHotkeyBackend::keyAssignmentPlace() const {
    return available_ ? assignmentPlace(token_) : std::string();
}

DesktopBinding PortalHotkeyBackend::desktopBinding(std::uint32_t id) const {
    const auto entry = entries_.find(id);
    if (entry == entries_.end()) return {};
    const auto keys = bound_.find(entry->second.shortcutID);
    return {answered_.count(entry->second.shortcutID) > 0, keys == bound_.end() ? std::string() : keys->second.toStdString()};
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
    // Fired keys stay known until typing has taken them out of play.
    if (const auto entry = entries_.find(id); entry != entries_.end() && (down_.count(id) || fired_.count(id))) {
        firedModifiers_ = portal::joined(firedModifiers_, modifiersOf(entry->second));
    }
    entries_.erase(id);
    down_.erase(id);
    fired_.erase(id);
}

QVariant PortalHotkeyBackend::requestedShortcuts() const {
    portal::Shortcuts shortcuts;
    std::set<QString> listed;
    for (const auto& [id, entry] : entries_) {
        if (!listed.insert(entry.shortcutID).second) continue;
        shortcuts.append({entry.shortcutID, {{"description", entry.description}, {"preferred_trigger", entry.trigger}}});
    }
    return QVariant::fromValue(shortcuts);
}

void PortalHotkeyBackend::commitHotKeys() {
    if (!available_) return;
    if (busy_) {
        commitWaiting_ = true;
        return;
    }
    std::set<QString> wanted;
    for (const auto& [id, entry] : entries_) wanted.insert(entry.shortcutID);
    if (!session_.isEmpty() && wanted == sessionIDs_) return;  // the desktop holds this set
    if (session_.isEmpty()) {
        if (!wanted.empty()) createSession();
        return;
    }
    // Another set: the old session goes first, since the new one takes its handle.
    replaceSession();
}

void PortalHotkeyBackend::createSession() {
    busy_ = true;
    const std::uint64_t attempt = ++attempt_;
    sessionIDs_.clear();
    for (const auto& [id, entry] : entries_) sessionIDs_.insert(entry.shortcutID);
    answered_.clear();
    bound_.clear();
    askedSession_ = portal::sessionPathFor(bus_, token_);
    changed();
    // KDE binds the shortcuts passed here (keeping keys the user assigned);
    // other desktops ignore them and bind through BindShortcuts.
    portal::Request::start(
        bus_, globalShortcutsInterface, "CreateSession", {},
        {{"session_handle_token", token_}, {"shortcuts", requestedShortcuts()}}, this, log_,
        [this, attempt](const portal::Response& response) {
            if (attempt != attempt_) return;
            busy_ = false;
            const QString session =
                response.code == portal::responseSuccess ? portal::sessionHandle(response.results) : QString();
            if (session.isEmpty()) {
                if (response.code == portal::responseOther && recover()) return;
                const bool gaveUp = restoring_;
                recoveries_ = 0;
                restoring_ = false;
                if (gaveUp && log_) log_("desktop portal: the shortcuts could not be asked for again after the portal restarted");
                refuseUnbound(response.code == portal::responseCancelled ? declinedText
                              : gaveUp                                   ? notRestoredText
                                                                         : refusedText);
                sessionIDs_.clear();
                settle();
                return;
            }
            recoveries_ = 0;
            restoring_ = false;
            session_ = session;
            releases_->setSession(session_);
            bus_.connect(portal::serviceName, session_, portal::sessionInterface, "Closed", this,
                         SLOT(onSessionClosed(QDBusMessage)));
            if (response.results.contains("shortcuts")) {
                takeBindings(response.results.value("shortcuts"));
                settle();
            } else {
                bind();
            }
        });
}

bool PortalHotkeyBackend::recover() {
    if (!restoring_) return false;
    const int step = recoveries_;
    const auto delay = step < immediateRecoveries ? std::optional<int>(0)
                                                  : portal::retryDelayMs(step - immediateRecoveries);
    if (!delay) return false;
    ++recoveries_;
    busy_ = true;
    const std::uint64_t attempt = ++attempt_;
    const auto again = [this, attempt] {
        if (attempt != attempt_) return;
        busy_ = false;
        createSession();
    };
    if (step == 0) {
        // A backend that outlived the portal still holds the session under this handle.
        if (log_) log_("desktop portal: closing the shortcut session a backend may still hold, then asking again");
        portal::closeBackendSessions(bus_, portal::sessionPathFor(bus_, token_), this, again);
    } else {
        if (step == 1) {
            token_ = QString("%1_%2").arg(sessionToken).arg(QRandomGenerator::global()->generate(), 8, 16, QChar('0'));
            if (log_) log_("desktop portal: asking for the shortcuts again in a session under a token of its own");
            changed();  // where the keys are assigned now
        }
        QTimer::singleShot(*delay, this, again);
    }
    return true;
}

void PortalHotkeyBackend::bind() {
    busy_ = true;
    const std::uint64_t attempt = attempt_;
    portal::Request::start(bus_, globalShortcutsInterface, "BindShortcuts",
                           {QVariant::fromValue(QDBusObjectPath(session_)), requestedShortcuts(), QString()}, {}, this,
                           log_, [this, attempt](const portal::Response& response) {
                               if (attempt != attempt_) return;
                               busy_ = false;
                               if (response.code == portal::responseSuccess) {
                                   takeBindings(response.results.value("shortcuts"));
                               } else {
                                   refuseUnbound(response.code == portal::responseCancelled ? declinedText
                                                                                            : refusedText);
                               }
                               settle();
                           });
}

void PortalHotkeyBackend::takeBindings(const QVariant& shortcuts) {
    bound_.clear();
    for (const auto& shortcut : qdbus_cast<portal::Shortcuts>(shortcuts)) {
        const QString keys = shortcut.properties.value("trigger_description").toString();
        if (sessionIDs_.count(shortcut.id) && !keys.isEmpty()) bound_[shortcut.id] = keys;
    }
    answered_ = sessionIDs_;
    if (log_) {
        QStringList bound, unbound;
        for (const QString& id : sessionIDs_) {
            const auto keys = bound_.find(id);
            if (keys == bound_.end()) {
                unbound << id;
            } else {
                bound << id + " " + keys->second;
            }
        }
        log_(QString("desktop portal: shortcuts bound: %1; without a key: %2")
                 .arg(bound.isEmpty() ? "none" : bound.join(", "), unbound.isEmpty() ? "none" : unbound.join(", "))
                 .toStdString());
    }
    changed();
}

void PortalHotkeyBackend::refuseUnbound(const std::string& message) {
    std::map<std::uint32_t, Entry> refused;
    for (const auto& [id, entry] : entries_) {
        if (sessionIDs_.count(entry.shortcutID) && !bound_.count(entry.shortcutID)) refused[id] = entry;
    }
    for (const auto& [id, entry] : refused) {
        entries_.erase(id);
        down_.erase(id);
        sessionIDs_.erase(entry.shortcutID);
        if (receiver_) receiver_->handleHotKeyRefused(id, message);
    }
    changed();
}

void PortalHotkeyBackend::settle() {
    if (!commitWaiting_) return;
    commitWaiting_ = false;
    commitHotKeys();
}

void PortalHotkeyBackend::lose(const char* why) {
    if (log_) log_(std::string("desktop portal: shortcut session lost: ") + why);
    restoring_ = true;
    // A key held when the session went may still be held: its release comes
    // from the next session, or the user's next press and release of it.
    down_.clear();
    // An echo is the next session's own: an old release would take a real press for one,
    // and an echo that never ended would swallow the next session's first release.
    echoes_.clear();
    lastReleases_.clear();
    mayEcho_.clear();
    for (const auto& [id, entry] : entries_) mayEcho_.insert(id);
    releases_->forget(session_);
    if (!session_.isEmpty()) lostSession_ = session_;
    if (receiver_) receiver_->handleShortcutsLost();
    // The portal may still hold the session's object (its backend restarted).
    replaceSession();
}

void PortalHotkeyBackend::replaceSession() {
    bus_.disconnect(portal::serviceName, session_, portal::sessionInterface, "Closed", this,
                    SLOT(onSessionClosed(QDBusMessage)));
    busy_ = true;
    commitWaiting_ = false;
    const std::uint64_t attempt = ++attempt_;
    const QString old = std::exchange(session_, QString());
    releases_->setSession({});
    sessionIDs_.clear();
    const auto again = [this, attempt] {
        if (attempt != attempt_) return;
        busy_ = false;
        commitHotKeys();
    };
    if (old.isEmpty()) {
        again();
    } else {
        portal::closeSession(bus_, old, this, again);
    }
}

void PortalHotkeyBackend::changed() {
    if (receiver_) receiver_->handleDesktopBindingsChanged();
}

void PortalHotkeyBackend::dispatch(const QDBusMessage& message, bool pressed) {
    const auto arguments = message.arguments();
    if (arguments.size() < 2 || !receiver_) return;
    // The events of the session lost last and of the one asked for now count
    // too: a backend that passed a press on just before it died has the
    // portal send it after the bus said it left, and a key pressed as the new
    // session is bound may come before the portal's answer.
    const QString session = arguments.at(0).value<QDBusObjectPath>().path();
    if (session.isEmpty() || (session != session_ && session != lostSession_ && session != askedSession_)) return;
    const QString shortcutID = arguments.at(1).toString();
    const auto now = std::chrono::steady_clock::now();
    // The desktop's time of the key event: a signal late on a busy machine keeps it.
    const std::uint64_t stamp = arguments.size() > 2 ? arguments.at(2).toULongLong() : 0;
    for (const auto& [id, entry] : entries_) {
        if (entry.shortcutID != shortcutID) continue;
        // After its backend restarted, KDE's portal may pass one press on
        // twice, press and release each time: a press that arrives after the
        // release closer than any hand presses again is that press's echo,
        // unless the desktop's own time says it came after the release (a
        // late release, a busy machine: the signals arrive bunched).
        if (pressed && !down_.count(id) && mayEcho_.count(id) && lastReleases_.count(id)) {
            // The first press after a release in the new session settles it.
            mayEcho_.erase(id);
            if (const auto released = lastReleases_.find(id);
                now - released->second.arrived < echoLimit &&
                (stamp == 0 || released->second.stamp == 0 || stamp <= released->second.stamp)) {
                if (log_) {
                    log_(QString("desktop portal: a press of %1 right after its release taken for the portal's echo "
                                 "(pressed at %2, released at %3)")
                             .arg(shortcutID)
                             .arg(stamp)
                             .arg(released->second.stamp)
                             .toStdString());
                }
                echoes_.insert(id);
                return;
            }
        }
        if (!pressed && echoes_.erase(id)) return;  // the echo's release
        if (!pressed && down_.count(id)) lastReleases_[id] = {now, stamp};
        // A held key repeats Activated on KDE: only new presses are logged,
        // and every release, also one the lost session's press never told. Each
        // line is numbered, so a flood of them is never held back: what the
        // application was given can always be read from the log.
        if (log_ && !(pressed && down_.count(id))) {
            log_(QString("desktop portal: GlobalShortcuts.%1 %2 (shortcut event %3)")
                     .arg(pressed ? "Activated" : "Deactivated", shortcutID)
                     .arg(++loggedEvents_)
                     .toStdString());
        }
        if (pressed) {
            down_.insert(id);
            fired_.insert(id);
        } else {
            down_.erase(id);
        }
        receiver_->handleHotKey(id, pressed);
        return;
    }
}

platform::desktop::KeyModifiers PortalHotkeyBackend::modifiersOf(const Entry& entry) const {
    if (const auto keys = bound_.find(entry.shortcutID); keys != bound_.end()) {
        if (const auto modifiers = portal::triggerModifiers(keys->second)) return *modifiers;
    }
    const std::uint32_t bits = entry.modifiers;
    return {.control = (bits & kCarbonControl) != 0,
            .shift = (bits & kCarbonShift) != 0,
            .alt = (bits & kCarbonOption) != 0,
            .super = (bits & kCarbonCommand) != 0};
}

bool PortalHotkeyBackend::waitForShortcutRelease(std::chrono::milliseconds limit) const {
    return !releases_ || portal::ShortcutReleaseWatch::waitForRelease(releases_->state(), limit);
}

std::function<bool(std::chrono::milliseconds)> PortalHotkeyBackend::releaseWaiter() const {
    if (!releases_) return [](std::chrono::milliseconds) { return true; };
    return [state = releases_->state()](std::chrono::milliseconds limit) {
        return portal::ShortcutReleaseWatch::waitForRelease(state, limit);
    };
}

platform::desktop::KeyModifiers PortalHotkeyBackend::takeFiredShortcutModifiers() {
    platform::desktop::KeyModifiers modifiers = std::exchange(firedModifiers_, {});
    for (const auto* ids : {&fired_, &down_}) {
        for (const std::uint32_t id : *ids) {
            if (const auto entry = entries_.find(id); entry != entries_.end()) {
                modifiers = portal::joined(modifiers, modifiersOf(entry->second));
            }
        }
    }
    fired_.clear();
    return modifiers;
}

void PortalHotkeyBackend::onActivated(const QDBusMessage& message) { dispatch(message, true); }

void PortalHotkeyBackend::onDeactivated(const QDBusMessage& message) { dispatch(message, false); }

void PortalHotkeyBackend::onShortcutsChanged(const QDBusMessage& message) {
    const auto arguments = message.arguments();
    if (arguments.size() < 2 || session_.isEmpty() || arguments.at(0).value<QDBusObjectPath>().path() != session_) return;
    if (log_) log_("desktop portal: GlobalShortcuts.ShortcutsChanged");
    takeBindings(arguments.at(1));
}

void PortalHotkeyBackend::onSessionClosed(const QDBusMessage& message) {
    if (message.path() == session_) lose("the desktop closed the session");
}

}  // namespace talvero::desktop
