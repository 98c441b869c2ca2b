/*
 * Builds the rows for microphone, typing and calendar access, and carries out the action behind a
 * row's button. permissionRows() works on plain values alone, while runPermissionAction() reads
 * the current state again at the time of the call. The services in PermissionActions may each be
 * null, and a step whose service is absent is skipped.
 */
#include "talvero/pages/PermissionsCard.h"

#include "talvero/CalendarService.h"
#include "talvero/pages/DesktopAccessTexts.h"

namespace talvero::pages {

std::vector<PermissionRowContent> permissionRows(PermissionsCenter::MicrophoneState microphone, bool typing,
                                                 PermissionsCenter::KeyAccess keyAccess, int calendarStatus,
                                                 PermissionsCenter::ClipboardReach reach) {
    const bool micGranted = microphone == PermissionsCenter::MicrophoneState::granted;
    const bool calendarGranted = calendarStatus == PermissionsCenter::calendarFullAccess;
    return {
        {PermissionKind::microphone, "mic.fill", "Microphone", micGranted, micGranted ? "Settings" : "Grant"},
        {PermissionKind::typing, "keyboard", "Typing into apps", typing, typingPermissionAction(keyAccess, typing),
         typingPermissionDetail(keyAccess, typing, reach)},
        {PermissionKind::calendar, "calendar", "Calendar", calendarGranted, calendarGranted ? "Settings" : "Connect"},
    };
}

// The calendar service's own status wins over the permissions centre's; with neither, the answer
// is "not determined", so the calendar does not count as granted.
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
            // Granted access leads to the settings page. Otherwise the calendar service asks for
            // access, and without that service the settings page is the fallback.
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
