#include "talvero/desktop/RemoteDesktopPortal.h"

#include "PortalRequest.h"
#include "talvero/desktop/KeyboardLayout.h"

#include "sembrel/LinkKeychain.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QList>
#include <QScopeGuard>
#include <QTimer>

#include <xkbcommon/xkbcommon.h>

#include <linux/input-event-codes.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>
#include <tuple>
#include <utility>

namespace talvero::desktop {

namespace {

constexpr const char* remoteDesktopInterface = "org.freedesktop.portal.RemoteDesktop";
constexpr std::uint32_t keyboardDevice = 1;
constexpr std::uint32_t persistUntilRevoked = 2;
// The portal passes a key on before the compositor has taken it: a lock struck
// back on shows in the compositor's state this much later at the most.
constexpr auto lockSettleLimit = std::chrono::milliseconds(1000);
// A key the compositor has not taken within this long counts as failed.
constexpr int keyCallTimeoutMs = 2000;
// How long typing waits for the user to let go of a shortcut (the stop key
// held on); after that the text is only copied.
constexpr std::chrono::milliseconds shortcutReleaseWait{5000};
// A key down this long, as far as this side can tell (up to the backend's
// answer after its release), may have repeated in the window: below the
// shortest repeat delay desktops ship (GNOME's 500 ms, KDE's 600 ms), with
// room for the compositor's own part of the way.
constexpr std::chrono::milliseconds repeatRisk{400};

}  // namespace

RemoteDesktopPortal::RemoteDesktopPortal(const QDBusConnection& bus, std::shared_ptr<sembrel::LinkKeychain> keychain,
                                         LayoutSource layout, PortalLog log, QObject* parent)
    : QObject(parent), bus_(bus), keychain_(std::move(keychain)), layout_(std::move(layout)), log_(std::move(log)) {
    portal::registerTypes();
    available_ = portal::interfaceVersion(bus_, remoteDesktopInterface).has_value();
    if (!available_) return;
    portal::watchBackends(bus_, this, [this] {
        if (isGranted()) {
            lose("the portal's backend left the bus");
        } else if (starting_) {
            // Its requests will never be answered.
            ++attempt_;
            starting_ = false;
            start(false);
        }
    });
}

RemoteDesktopPortal::~RemoteDesktopPortal() { portal::closeSession(bus_, started_); }

void RemoteDesktopPortal::start(bool mayAsk) {
    if (!available_ || starting_ || isGranted()) return;
    std::string token;
    bool allowed = false;
    if (keychain_) {
        if (const auto stored = keychain_->load(restoreTokenAccount)) token.assign(stored->begin(), stored->end());
        allowed = !token.empty() || keychain_->load(allowedAccount).has_value();
    }
    if (!mayAsk && !allowed) return;
    starting_ = true;
    askedLast_ = mayAsk;
    const std::uint64_t attempt = ++attempt_;
    portal::Request::start(bus_, remoteDesktopInterface, "CreateSession", {},
                           {{"session_handle_token", portal::newToken()}}, this, log_,
                           [this, token, attempt](const portal::Response& response) {
                               if (attempt != attempt_) return;
                               const QString session = response.code == portal::responseSuccess
                                                           ? portal::sessionHandle(response.results)
                                                           : QString();
                               if (session.isEmpty()) {
                                   fail(session, response.code == portal::responseCancelled);
                                   return;
                               }
                               selectDevices(session, token, attempt);
                           });
}

void RemoteDesktopPortal::selectDevices(const QString& session, const std::string& restoreToken,
                                        std::uint64_t attempt) {
    QVariantMap options{{"types", keyboardDevice}, {"persist_mode", persistUntilRevoked}};
    if (!restoreToken.empty()) options.insert("restore_token", QString::fromStdString(restoreToken));
    portal::Request::start(bus_, remoteDesktopInterface, "SelectDevices", {QVariant::fromValue(QDBusObjectPath(session))},
                           options, this, log_, [this, session, attempt](const portal::Response& response) {
                               if (attempt != attempt_) return;
                               if (response.code != portal::responseSuccess) {
                                   fail(session, response.code == portal::responseCancelled);
                                   return;
                               }
                               startSession(session, attempt);
                           });
}

void RemoteDesktopPortal::startSession(const QString& session, std::uint64_t attempt) {
    // Taken before Start: a backend that dies just after answering it is
    // seen as gone, not taken for the one that holds the session.
    portal::Owners owners = portal::currentOwners(bus_);
    portal::Request::start(
        bus_, remoteDesktopInterface, "Start", {QVariant::fromValue(QDBusObjectPath(session)), QString()}, {}, this, log_,
        [this, session, attempt, owners = std::move(owners)](const portal::Response& response) {
            if (attempt != attempt_) return;
            if (response.code != portal::responseSuccess ||
                (response.results.value("devices").toUInt() & keyboardDevice) == 0) {
                fail(session, response.code != portal::responseOther);
                return;
            }
            if (keychain_) {
                // Each start hands out a new token and retires the old one.
                const QString token = response.results.value("restore_token").toString();
                if (!token.isEmpty()) keychain_->save(sembrel::bytesOf(token.toStdString()), restoreTokenAccount);
                if (!keychain_->load(allowedAccount)) keychain_->save(sembrel::bytesOf("1"), allowedAccount);
            }
            if (!portal::sameOwners(bus_, owners)) {
                fail(session, false);
                return;
            }
            starting_ = false;
            retries_ = 0;
            restoring_ = false;
            started_ = session;
            serving_ = owners;
            bus_.connect(portal::serviceName, session, portal::sessionInterface, "Closed", this,
                         SLOT(onSessionClosed(QDBusMessage)));
            if (!releaseStrandedKeys()) return;  // lost again, and started again
            if (log_) log_("desktop portal: typing session started");
            Q_EMIT grantedChanged(true);
        });
}

void RemoteDesktopPortal::fail(const QString& session, bool refused) {
    starting_ = false;
    portal::closeSession(bus_, session);
    // A refusal withdraws the earlier permission: later launches do not ask again.
    if (refused && keychain_) {
        keychain_->remove(restoreTokenAccount);
        keychain_->remove(allowedAccount);
    }
    Q_EMIT grantedChanged(false);
    // A start that failed without the user's refusal (KDE's backend refuses
    // one until it has seen the outputs, as just after login or a restart)
    // is tried again a few times.
    const auto delay = refused ? std::nullopt : portal::retryDelayMs(retries_);
    if (!delay) {
        retries_ = 0;
        restoring_ = false;
        return;
    }
    ++retries_;
    QTimer::singleShot(*delay, this, [this, mayAsk = askedLast_] { start(mayAsk); });
}

void RemoteDesktopPortal::onSessionClosed(const QDBusMessage& message) {
    if (message.path() == started_) lose("the desktop closed the session");
}

void RemoteDesktopPortal::lose(const char* why) {
    bus_.disconnect(portal::serviceName, started_, portal::sessionInterface, "Closed", this,
                    SLOT(onSessionClosed(QDBusMessage)));
    if (log_) log_(std::string("desktop portal: typing session lost: ") + why);
    started_.clear();
    serving_.clear();
    outOfPlay_ = false;
    stranded_.merge(unconfirmed_);
    unconfirmed_.clear();
    Q_EMIT grantedChanged(false);
    start(false);
    restoring_ = starting_;
}

bool RemoteDesktopPortal::served(bool readThem) const {
    if (!isGranted()) return false;
    // The portal answers a key once it has passed it on to the backend, so
    // the backend that held the session then, still there now (and answering
    // after what was queued for it), got it.
    if (readThem ? portal::servedUpToNow(bus_, serving_, keyCallTimeoutMs) : portal::sameOwners(bus_, serving_)) {
        return true;
    }
    // The loss itself is handled when the bus's word of it arrives.
    if (log_) log_("desktop portal: the typing session's backend left the bus");
    return false;
}

bool RemoteDesktopPortal::passedOn() {
    portal::Owners backends = serving_;
    backends.remove(portal::serviceName);
    if (portal::servedUpToNow(bus_, backends, keyCallTimeoutMs)) return true;
    if (log_) log_("desktop portal: the typing session's backend did not answer after a key");
    return false;
}

void RemoteDesktopPortal::confirmDelivered() { unconfirmed_.clear(); }

bool RemoteDesktopPortal::releaseStrandedKeys() {
    if (stranded_.empty()) return true;
    if (log_) log_(QString("desktop portal: releasing %1 keys the lost session may have left down").arg(stranded_.size()).toStdString());
    for (const int code : std::set<int>(stranded_)) {
        if (!sendKey(code, false)) return false;
    }
    // Kept until the new backend is known to have taken them.
    if (portal::sameOwners(bus_, serving_)) stranded_.clear();
    return true;
}

QDBusMessage RemoteDesktopPortal::keyCall(int evdevCode, bool pressed) const {
    QDBusMessage call = QDBusMessage::createMethodCall(portal::serviceName, portal::objectPath, remoteDesktopInterface,
                                                       "NotifyKeyboardKeycode");
    call << QVariant::fromValue(QDBusObjectPath(started_)) << QVariantMap() << evdevCode
         << static_cast<uint>(pressed ? 1 : 0);
    return call;
}

bool RemoteDesktopPortal::sendKey(int evdevCode, bool pressed) {
    if (!isGranted()) return false;
    // Before the call: a press the call times out on may still have gone through.
    if (pressed) unconfirmed_.insert(evdevCode);
    const QDBusMessage reply = bus_.call(keyCall(evdevCode, pressed), QDBus::Block, keyCallTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage) return true;
    // The portal no longer knows the session (or never answered).
    lose("a key was not taken");
    return false;
}

bool RemoteDesktopPortal::tapKey(int evdevCode) {
    // One after the other, each answered first: the portal may handle calls
    // in flight together, in any order. The window repeats a key whose
    // release reaches it late, so the time it was down is kept. The portal
    // answers a key as it hands it on, and the backend (just started, or on a
    // busy machine) may pass it to the compositor much later, which may take
    // it in later still: the key counts as down until the backend has
    // answered after its release, and the compositor after that.
    const auto pressedAt = std::chrono::steady_clock::now();
    const bool sent = sendKey(evdevCode, true) && sendKey(evdevCode, false) && passedOn();
    if (sent && compositorRoundTrip_) compositorRoundTrip_();
    longestHold_ = std::max(longestHold_, std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now() - pressedAt));
    return sent;
}

bool RemoteDesktopPortal::mayHaveRepeated() const {
    if (longestHold_ < repeatRisk) return false;
    if (log_) {
        log_("desktop portal: a key went up " + std::to_string(longestHold_.count()) +
             " ms after it went down, so the window may have repeated it");
    }
    return true;
}

bool RemoteDesktopPortal::lostPartWay() const {
    // A key whose release is not known to have arrived may be repeating in
    // the window until the next session lets it go.
    if (sentAny_ && log_) log_("desktop portal: the session was lost with a key that may still be down");
    return fail(sentAny_ ? platform::desktop::TypingProblem::keyRepeated : platform::desktop::TypingProblem::sessionLost);
}

bool RemoteDesktopPortal::awaitLocks(const KeymapState& wanted, const KeymapState& original,
                                     const KeymapState& lifted) const {
    // Only the locks the lift turns: the user's own keys may turn the others meanwhile.
    const auto shows = [&](const KeymapState& now) {
        return (original.capsLock == lifted.capsLock || now.capsLock == wanted.capsLock) &&
               (original.numLock == lifted.numLock || now.numLock == wanted.numLock);
    };
    const auto deadline = std::chrono::steady_clock::now() + lockSettleLimit;
    for (;;) {
        const auto now = layout_ ? layout_() : nullptr;
        if (!now || shows(now->state())) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void RemoteDesktopPortal::putLocksBack(const KeyboardLayout& original, const KeyboardLayout::Lift& lift,
                                       const KeyboardLayout* during) {
    // A lock the user turned while it was lifted turns their own state.
    KeymapState wanted = original.state();
    const KeymapState& lifted = lift.layout->state();
    if (during) {
        if (lifted.capsLock != wanted.capsLock && during->state().capsLock == wanted.capsLock) {
            wanted.capsLock = !*wanted.capsLock;
        }
        if (lifted.numLock != wanted.numLock && during->state().numLock == wanted.numLock) {
            wanted.numLock = !*wanted.numLock;
        }
    }
    // One strike either way: from the lifted state back to the original, or
    // from the user's turn of it on to their own state turned. (Where the user
    // still holds the lock key, that key takes the strike in, and KWin tells
    // nothing that would show it: the lock stays as their press left it.)
    strikeEach(lift.lockKeys);
    awaitLocks(wanted, original.state(), lifted);
}

bool RemoteDesktopPortal::strikeEach(const std::vector<int>& keys) {
    bool sent = true;
    for (const int key : keys) sent = strike(key, {}) && sent;
    return sent;
}

// Presses the modifiers, strikes the key and lets go in reverse order; every
// key pressed is released even after a failure, so none stays down. The
// compositor lets a key go whichever keyboard lets go of it: where the user
// may still hold a modifier of the shortcut, its other side is pressed too,
// so the user letting go of theirs meanwhile leaves the modifier on.
bool RemoteDesktopPortal::strike(int key, const std::vector<int>& modifiers) {
    std::vector<int> held;
    for (const int modifier : modifiers) {
        held.push_back(modifier);
        for (const auto& [contested, left, right] : {std::tuple{contested_.shift, KEY_LEFTSHIFT, KEY_RIGHTSHIFT},
                                                     std::tuple{contested_.control, KEY_LEFTCTRL, KEY_RIGHTCTRL},
                                                     std::tuple{contested_.super, KEY_LEFTMETA, KEY_RIGHTMETA}}) {
            if (!contested) continue;
            if (modifier == left) held.push_back(right);
            if (modifier == right) held.push_back(left);
        }
    }
    bool sent = true;
    for (const int modifier : held) sent = sendKey(modifier, true) && sent;
    sent = tapKey(key) && sent;
    for (auto it = held.rbegin(); it != held.rend(); ++it) sent = sendKey(*it, false) && sent;
    return sent;
}

bool RemoteDesktopPortal::fail(platform::desktop::TypingProblem problem) const {
    problem_ = problem;
    return false;
}

bool RemoteDesktopPortal::waitForHeldKeys() {
    const auto deadline = std::chrono::steady_clock::now() + shortcutReleaseWait;
    const bool released = !held_.waitForRelease || held_.waitForRelease(shortcutReleaseWait);
    // A backend that restarted grants the session again within a second or two.
    while (restoring_ && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return released;
}

bool RemoteDesktopPortal::shortcutsReleased() const {
    if (!held_.waitForRelease || held_.waitForRelease(std::chrono::milliseconds(0))) return true;
    if (log_) log_("desktop portal: a shortcut is still held, so nothing is typed");
    return fail(platform::desktop::TypingProblem::keyHeld);
}

bool RemoteDesktopPortal::releaseHeldModifiers() {
    if (outOfPlay_) return true;
    outOfPlay_ = true;
    if (!shortcutsReleased()) return false;
    if (!held_.takeModifiers) return true;
    const auto held = held_.takeModifiers();
    contested_ = held;
    // Either hand's key may be the one held.
    const std::pair<bool, std::array<int, 2>> keys[] = {
        {held.control, {KEY_LEFTCTRL, KEY_RIGHTCTRL}},
        {held.shift, {KEY_LEFTSHIFT, KEY_RIGHTSHIFT}},
        {held.alt, {KEY_LEFTALT, KEY_RIGHTALT}},
        {held.super, {KEY_LEFTMETA, KEY_RIGHTMETA}},
    };
    bool sent = true;
    for (const auto& [on, codes] : keys) {
        if (!on) continue;
        for (const int code : codes) sent = sendKey(code, false) && sent;
    }
    return sent || fail(platform::desktop::TypingProblem::sessionLost);
}

void RemoteDesktopPortal::finish() {
    outOfPlay_ = false;
    contested_ = {};
}

bool RemoteDesktopPortal::canType(std::string_view utf8) const {
    using platform::desktop::TypingProblem;
    problem_ = TypingProblem::none;
    const auto layout = layout_ ? layout_() : nullptr;
    if (!layout) {
        if (log_) log_("desktop portal: the desktop has not said which keyboard it has");
        return fail(TypingProblem::cannotType);
    }
    if (!layout->canType(utf8)) {
        // Also where the desktop did not say which layout is active or which locks are on.
        if (log_) log_("desktop portal: the keyboard as the desktop tells it cannot type this text");
        return fail(TypingProblem::cannotType);
    }
    if (!served()) return fail(TypingProblem::sessionLost);
    return shortcutsReleased();
}

namespace {

// Whether a change of the keyboard's state between `before` and `after`
// makes any character of the text another key's.
bool changesKeysOf(const KeyboardLayout& before, const KeyboardLayout& after, std::string_view utf8) {
    if (before.state() == after.state()) return false;
    const QList<uint> characters = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toUcs4();
    return std::any_of(characters.begin(), characters.end(), [&](uint character) {
        return before.strokeFor(static_cast<char32_t>(character)) != after.strokeFor(static_cast<char32_t>(character));
    });
}

}  // namespace

bool RemoteDesktopPortal::type(std::string_view utf8) {
    using platform::desktop::TypingProblem;
    problem_ = TypingProblem::none;
    sentAny_ = false;
    longestHold_ = {};
    const auto layout = layout_ ? layout_() : nullptr;
    if (!layout || !layout->canType(utf8)) return fail(TypingProblem::cannotType);
    if (!releaseHeldModifiers()) return false;
    // A lock that keeps a character from arriving is struck off for the text and on again after it.
    const auto lift = layout->liftFor(utf8);
    std::shared_ptr<const KeyboardLayout> during;
    bool relocked = false;
    const auto relock = [this, &lift, &layout, &during, &relocked] {
        if (lift && !std::exchange(relocked, true)) putLocksBack(*layout, *lift, during.get());
    };
    const auto relockOnFailure = qScopeGuard(relock);
    if (lift && !strikeEach(lift->lockKeys)) return fail(TypingProblem::sessionLost);
    if (lift && !awaitLocks(lift->layout->state(), layout->state(), lift->layout->state())) {
        // A lock key the user holds took the strike in: the lock is on, and
        // their key's. No strike back: they may have let go meanwhile, and it would turn the lock.
        relocked = true;
        if (log_) log_("desktop portal: a lock key is held, so nothing is typed");
        return fail(TypingProblem::keyHeld);
    }
    const auto& keys = lift ? lift->layout : layout;
    const QList<uint> characters = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toUcs4();
    // Whether the keyboard's state now changes a character from `from` on.
    const auto changedKeys = [this, &characters, &keys, &during](qsizetype from) {
        during = layout_ ? layout_() : nullptr;
        const auto* first = reinterpret_cast<const char32_t*>(characters.constData()) + from;
        const QByteArray rest = QString::fromUcs4(first, characters.size() - from).toUtf8();
        return during && changesKeysOf(*keys, *during, std::string_view(rest.constData(), rest.size()));
    };
    const auto changedAmongThem = [this] {
        if (log_) log_("desktop portal: the keyboard's locks or layout changed while the text was typed");
        return fail(platform::desktop::TypingProblem::keyPressed);
    };
    for (qsizetype i = 0; i < characters.size(); ++i) {
        // A CR LF line break is one Return.
        if (characters[i] == U'\r' && i + 1 < characters.size() && characters[i + 1] == U'\n') continue;
        const auto stroke = keys->strokeFor(static_cast<char32_t>(characters[i]));
        if (!stroke) return fail(TypingProblem::cannotType);
        // The user's lock key (or a layout switch) since the last character:
        // stopped before the characters it would change go out.
        if (changedKeys(i)) return changedAmongThem();
        sentAny_ = true;
        if (!strike(stroke->key, stroke->modifiers)) return lostPartWay();
        // Stopped at once: at most that one key repeated, after all that arrived.
        if (mayHaveRepeated()) return fail(TypingProblem::keyRepeated);
    }
    // The user's own lock key (or a layout switch) among these keys: the
    // characters after it may have arrived as others. Asked before the lift
    // is struck back, which may hide it (a lock key the user holds takes in
    // the strike of the same key).
    const bool changed = changedKeys(0);
    relock();
    if (!served(true)) return lostPartWay();
    if (changed) return changedAmongThem();
    confirmDelivered();
    return true;
}

bool RemoteDesktopPortal::press(platform::desktop::KeySymbol key, platform::desktop::KeyModifiers modifiers) {
    using platform::desktop::TypingProblem;
    problem_ = TypingProblem::none;
    const auto layout = layout_ ? layout_() : nullptr;
    // The key that types it alone with no lock on: a level's own modifiers (or
    // Shift for Caps Lock) would change the command.
    const auto stroke = layout ? layout->commandStrokeFor(xkb_keysym_to_utf32(key)) : std::nullopt;
    if (!stroke) return fail(TypingProblem::cannotType);
    // Alone (a command shortcut), the press is an insertion of its own.
    const bool alone = !outOfPlay_;
    const bool released = releaseHeldModifiers();
    const auto endAlone = qScopeGuard([this, alone] {
        if (alone) finish();
    });
    if (!released) return false;
    std::vector<int> held;
    if (modifiers.control) held.push_back(KEY_LEFTCTRL);
    if (modifiers.shift) held.push_back(KEY_LEFTSHIFT);
    if (modifiers.alt) held.push_back(KEY_LEFTALT);
    if (modifiers.super) held.push_back(KEY_LEFTMETA);
    longestHold_ = {};
    sentAny_ = true;
    if (!strike(stroke->key, held) || !served(true)) return lostPartWay();
    confirmDelivered();
    return !mayHaveRepeated() || fail(TypingProblem::keyRepeated);
}

}  // namespace talvero::desktop
