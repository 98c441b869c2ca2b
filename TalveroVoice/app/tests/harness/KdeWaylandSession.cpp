/*
 * Runs a whole dictation session on a KWin desktop and drives it as a user would. start() brings
 * things up in a fixed order: portal watcher, application, key assignment, then the focused text
 * field; the dictation methods need it to have succeeded, as they use app_ unchecked. Key presses
 * that begin a recording go through the application's harness, the others straight to the
 * desktop's keyboard. Progress is read from the application's log and recording counts, taken
 * before each action so that earlier dictations are not mistaken for the new one. The free
 * functions act as other desktop programs, each on a bus connection of its own.
 */
#include "KdeWaylandSession.h"

#include "talvero/SettingsStore.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <csignal>
#include <thread>

namespace apptest {

// With modifiers {29, 56} and key 45 the result is {29, 56, 45}: the key comes last, so the
// modifiers are already down when it is pressed.
std::vector<int> AssignedKey::all() const {
    std::vector<int> keys = modifiers;
    keys.push_back(key);
    return keys;
}

namespace {

// A call on a bus connection of its own, made and dropped for it.
QDBusMessage callOnOwnConnection(WaylandDesktop& desktop, const QString& name, const QDBusMessage& call) {
    // Qt keeps connections by name, so the name must not be in use elsewhere; disconnecting below
    // frees it for the next call.
    QDBusConnection bus = QDBusConnection::connectToBus(desktop.session().busAddress(), name);
    const QDBusMessage reply = bus.call(call);
    QDBusConnection::disconnectFromBus(name);
    return reply;
}

::testing::AssertionResult answered(const QDBusMessage& reply) {
    // Anything but a normal reply, a timeout included, becomes a failure with the bus's error
    // text.
    if (reply.type() == QDBusMessage::ReplyMessage) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << reply.errorMessage().toStdString();
}

// The key, mode and typing permission given in home are overwritten here; only its settings
// function is kept.
HomeSetup withDefaults(HomeSetup home, DictationMode mode) {
    home.dictationKey = std::nullopt;
    home.mode = mode;
    home.typingAllowed = true;
    // A caller's own settings function replaces this one entirely, so it must turn on the space
    // after a paste itself if the test needs it.
    if (!home.settings) home.settings = [](talvero::SettingsStore& settings) { settings.addSpaceAfterPaste.set(true); };
    return home;
}

}  // namespace

::testing::AssertionResult assignInDesktopSettings(WaylandDesktop& desktop, int qtKey) {
    QDBusMessage call = QDBusMessage::createMethodCall("org.kde.kglobalaccel", "/kglobalaccel", "org.kde.KGlobalAccel",
                                                       "setForeignShortcut");
    const QString component = "talvero_vurer";
    // The action is named by four strings: component and action ids, then their display names, for
    // which the ids are repeated. The key list replaces the keys the action had.
    call << QStringList{component, kDictationShortcutID, component, kDictationShortcutID}
         << QVariant::fromValue(QList<int>{qtKey});
    return answered(callOnOwnConnection(desktop, "the desktop's settings", call));
}

::testing::AssertionResult switchLayout(WaylandDesktop& desktop, unsigned int layout) {
    QDBusMessage call =
        QDBusMessage::createMethodCall("org.kde.keyboard", "/Layouts", "org.kde.KeyboardLayouts", "setLayout");
    // The unsigned type matters: D-Bus matches a method by its argument types, and a signed int
    // would be sent as another type.
    call << layout;
    return answered(callOnOwnConnection(desktop, "the layout switcher", call));
}

bool killPortalProcess(WaylandDesktop& desktop, const std::string& busName) {
    const QString name = "the crash";
    QDBusConnection bus = QDBusConnection::connectToBus(desktop.session().busAddress(), name);
    const auto pid = bus.interface()->servicePid(QString::fromStdString(busName));
    // The pid reply is invalid when nobody owns the name, and then no signal is sent. SIGKILL
    // leaves the process no chance to say goodbye on the bus, as in a crash.
    const bool killed = pid.isValid() && ::kill(static_cast<pid_t>(pid.value()), SIGKILL) == 0;
    QDBusConnection::disconnectFromBus(name);
    return killed;
}

KdeWaylandSession::KdeWaylandSession(const AssignedKey& key, DictationMode mode, Platform platform,
                                     const std::string& layouts, HomeSetup home, WaylandOptions::Hands hands)
    : key_(key),
      mode_(mode),
      platform_(platform),
      desktop_({.layouts = layouts, .xwayland = true, .hands = hands}),
      home_(withDefaults(std::move(home), mode)) {}

::testing::AssertionResult KdeWaylandSession::start() {
    if (!desktop_.ready()) return ::testing::AssertionFailure() << desktop_.problem();
    if (!microphone_.ready()) return ::testing::AssertionFailure() << "no sound server";
    // Made once and kept over later calls of start(), so its record spans restarts of the
    // application.
    if (!traffic_) {
        traffic_ = std::make_unique<PortalTraffic>(desktop_, desktop_.session().busAddress());
        if (auto watching = traffic_->waitUntilWatching(); !watching) return watching;
    }
    // On a repeated start the old field goes before the application is started again, so it is not
    // there to hold the focus.
    field_.reset();
    Environment environment{{"DISPLAY", desktop_.session().xDisplay().toStdString()}};
    environment["QT_QPA_PLATFORM"] = platform_ == Platform::wayland ? "wayland" : "";
    app_ = std::make_unique<RunningApplication>(desktop_, home_, microphone_, LaunchOptions{{}, environment});
    if (auto ready = app_->waitUntilReady(); !ready) return ready;
    if (auto granted = app_->waitForLog("desktop portal: typing session started"); !granted) return granted;
    // Assigned only after the typing session is logged, and the log line awaited next shows that
    // the application has heard of the new key.
    if (auto assigned = assignInDesktopSettings(desktop_, key_.qtKey); !assigned) return assigned;
    // For a key shown as "Meta+H" the awaited text is "key49-mod2048 Meta+H".
    const std::string bound = std::string(kDictationShortcutID) + " " + key_.shown;
    if (auto heard = app_->waitForLog(bound); !heard) return heard;
    field_ = std::make_unique<TargetWindow>(desktop_);
    return field_->waitUntilFocused();
}

::testing::AssertionResult KdeWaylandSession::dictate(const std::string& text, std::chrono::milliseconds stopHeld) {
    // Counted before speaking: with two transcriptions logged already, the wait below is for the
    // third.
    const int finished = app_->logCount("dictation: transcribed ");
    if (auto said = say(text, stopHeld); !said) return said;
    return app_->waitForLog("dictation: transcribed ", finished + 1);
}

::testing::AssertionResult KdeWaylandSession::startAndSay(const std::string& text) {
    const int started = app_->recordingsStarted();
    // Through the application's harness: it marks where the recording may begin.
    app_->press(UserKey{{}, key_.all()});
    // In toggle mode the press is complete only once the keys are up; in hold mode they stay down,
    // since letting go would end the recording.
    if (mode_ == DictationMode::toggle) release();
    if (auto recording = app_->waitForRecording(started + 1); !recording) {
        // Without a recording there is nothing to hold for, so the keys are let go here and do not
        // stay down for the next step.
        if (mode_ == DictationMode::hold) release();
        return recording;
    }
    return app_->speak(text);
}

::testing::AssertionResult KdeWaylandSession::say(const std::string& text, std::chrono::milliseconds stopHeld) {
    auto spoken = startAndSay(text);
    // The ending runs even when speaking failed, so the keys come up in any case; the first
    // failure is still what is returned.
    if (mode_ == DictationMode::toggle) {
        for (const int code : key_.all()) desktop_.key(code, true);
        std::this_thread::sleep_for(stopHeld);
        release();
    } else {
        // Only the key comes up now. For Ctrl+Alt+X, X is let go, stopHeld passes, then Alt and
        // Ctrl follow, so text may be delivered while modifiers are still down.
        desktop_.key(key_.key, false);
        std::this_thread::sleep_for(stopHeld);
        letGoOfTheModifiers();
    }
    return spoken;
}

::testing::AssertionResult KdeWaylandSession::sayHoldingTheModifiers(const std::string& text) {
    const int started = app_->recordingsStarted();
    // The keys are held whatever mode_ says, so this suits a session in hold mode.
    app_->press(UserKey{{}, key_.all()});
    if (auto recording = app_->waitForRecording(started + 1); !recording) {
        release();
        return recording;
    }
    auto spoken = app_->speak(text);
    // The modifiers remain down on return, even if speaking failed; the caller ends that with
    // letGoOfTheModifiers().
    desktop_.key(key_.key, false);
    return spoken;
}

void KdeWaylandSession::letGoOfTheModifiers() {
    // Reverse of the pressing order: the modifier pressed first is let go last.
    for (auto it = key_.modifiers.rbegin(); it != key_.modifiers.rend(); ++it) desktop_.key(*it, false);
}

void KdeWaylandSession::tapKey(int code) {
    desktop_.key(code, true);
    desktop_.key(code, false);
}

void KdeWaylandSession::release() {
    desktop_.key(key_.key, false);
    letGoOfTheModifiers();
}

}  // namespace apptest
