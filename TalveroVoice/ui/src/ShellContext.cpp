/*
 * Gathers the core's objects into one ShellContext by address, so each object passed by reference
 * must outlive the context and its copies; only the scheduler is held by shared ownership.
 */
#include "talvero/ui/ShellContext.h"

#include <utility>

namespace talvero::ui {

ShellContext shellContextOver(SettingsStore& settings, ModelStore& models, PermissionsCenter& permissions,
                              NotificationCenter& notifications, std::shared_ptr<TimerScheduler> scheduler,
                              platform::Observable<RecordingState>& state, platform::Observable<bool>& isLiveListening,
                              platform::Observable<std::string>& liveStatus,
                              platform::Observable<int>& appearanceVersion) {
    // Fields not set below, such as arguments, makePage, operations and trayPresent, keep their
    // defaults until the caller fills them.
    ShellContext context;
    context.settings = &settings;
    context.models = &models;
    context.permissions = &permissions;
    context.notifications = &notifications;
    context.scheduler = std::move(scheduler);
    context.state = &state;
    context.isLiveListening = &isLiveListening;
    context.liveStatus = &liveStatus;
    context.appearanceVersion = &appearanceVersion;
    return context;
}

}  // namespace talvero::ui
