#pragma once
// What the shell's windows and menus are built from: the core's services and
// observed state, the operations they call and the launch arguments. Main
// fills it from the AppEnvironment; tests from a core of their own. Every
// pointer outlives the windows. Main thread only.

#include "platform/observe/Observable.h"
#include "talvero/AppSection.h"
#include "talvero/LiveStartProblem.h"
#include "talvero/RecordingState.h"
#include "talvero/pages/ShellOperations.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace talvero {
class HotkeyManager;
class ModelStore;
class NotificationCenter;
class PermissionsCenter;
class SettingsStore;
class TimerScheduler;
}  // namespace talvero

namespace talvero::ui {

struct ShellContext {
    SettingsStore* settings = nullptr;
    ModelStore* models = nullptr;
    PermissionsCenter* permissions = nullptr;
    NotificationCenter* notifications = nullptr;
    std::shared_ptr<TimerScheduler> scheduler;  // the pages' short confirmations, the recorder's Fn hold
    std::weak_ptr<HotkeyManager> hotkeys;       // the guide's shortcut recorder turns its keys off; may be empty
    platform::Observable<RecordingState>* state = nullptr;
    platform::Observable<bool>* isLiveListening = nullptr;
    platform::Observable<std::string>* liveStatus = nullptr;
    // Why the last start of live listening did not happen. May be null.
    platform::Observable<std::optional<LiveStartProblem>>* liveStartProblem = nullptr;
    platform::Observable<int>* appearanceVersion = nullptr;
    // Whether a tray takes the icon now: the shell writes it, Settings reads it. May be null.
    platform::Observable<bool>* trayPresent = nullptr;
    pages::ShellOperations operations;
    std::vector<std::string> arguments;
    // The page of a section; null or empty: the shell's own (the about page,
    // an empty page for the others until they are built).
    std::function<QWidget*(AppSection)> makePage;
};

// The context over these services and observed values; operations,
// arguments and pages are left for the caller.
ShellContext shellContextOver(SettingsStore& settings, ModelStore& models, PermissionsCenter& permissions,
                              NotificationCenter& notifications, std::shared_ptr<TimerScheduler> scheduler,
                              platform::Observable<RecordingState>& state, platform::Observable<bool>& isLiveListening,
                              platform::Observable<std::string>& liveStatus,
                              platform::Observable<int>& appearanceVersion);

}  // namespace talvero::ui
