#include "talvero/pages/PermissionsCard.h"

#include "talvero/CalendarService.h"
#include "talvero/pages/DesktopAccessTexts.h"
#include "talvero/pages/MicrophoneTexts.h"

namespace talvero::pages {

namespace {

// No permission exists to grant here: the row says how the microphone is
// chosen, or what is wrong and the way out, and offers only a button that
// shows something (the sound settings, or a check that says what it found).
PermissionRowContent microphoneRow(PermissionsCenter::MicrophoneState microphone, bool soundSettings,
                                   const std::string& checkedAt) {
    const bool granted = microphone == PermissionsCenter::MicrophoneState::granted;
    const MicrophoneHelp help = microphoneHelp(microphone, soundSettings);
    PermissionRowContent row{PermissionKind::microphone, "mic.fill", "Microphone", granted, ""};
    switch (help.action) {
        case MicrophoneAction::openSoundSettings: row.actionLabel = "Settings"; return row;
        case MicrophoneAction::none: row.detail = help.how; return row;
        case MicrophoneAction::checkAgain:
            row.actionLabel = "Check again";
            row.detail = (checkedAt.empty() ? help.status : microphoneCheckedStatus(microphone, checkedAt)) + " " +
                         help.how;
            return row;
    }
    return row;
}

}  // namespace

std::vector<PermissionRowContent> permissionRows(PermissionsCenter::MicrophoneState microphone, bool typing,
                                                 PermissionsCenter::KeyAccess keyAccess, int calendarStatus,
                                                 bool soundSettings, PermissionsCenter::ClipboardReach reach,
                                                 const std::string& microphoneCheckedAt) {
    const bool calendarGranted = calendarStatus == PermissionsCenter::calendarFullAccess;
    return {
        microphoneRow(microphone, soundSettings, microphoneCheckedAt),
        {PermissionKind::typing, "keyboard", "Typing into apps", typing, typingPermissionAction(keyAccess, typing),
         std::string(typingPermissionDetail(keyAccess, typing, reach))},
        {PermissionKind::calendar, "calendar", "Calendar", calendarGranted, calendarGranted ? "Settings" : "Connect"},
    };
}

int calendarStatusFor(const PermissionActions& actions) {
    if (actions.calendar) return static_cast<int>(actions.calendar->status.get());
    return actions.permissions ? actions.permissions->calendar.get() : PermissionsCenter::calendarNotDetermined;
}

void runPermissionAction(PermissionKind kind, const PermissionActions& actions) {
    PermissionsCenter* permissions = actions.permissions;
    switch (kind) {
        case PermissionKind::microphone:
            if (!permissions) return;
            if (permissions->microphone.get() == PermissionsCenter::MicrophoneState::granted) {
                permissions->openSettingsURL(PermissionsCenter::microphoneSettingsAddress);
            } else {
                permissions->requestMicrophoneAccess();
            }
            return;
        case PermissionKind::typing:
            // The answer is read back by the refresh.
            if (actions.requestAccessibility) actions.requestAccessibility();
            if (permissions) permissions->refreshStatuses();
            return;
        case PermissionKind::calendar:
            if (calendarStatusFor(actions) == PermissionsCenter::calendarFullAccess) {
                if (permissions) permissions->openSettingsURL(PermissionsCenter::calendarSettingsAddress);
            } else if (actions.calendar) {
                actions.calendar->requestAccess();
            } else if (permissions) {
                permissions->openSettingsURL(PermissionsCenter::calendarSettingsAddress);
            }
            return;
    }
}

}  // namespace talvero::pages
