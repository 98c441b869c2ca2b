#pragma once
// The "Permissions" card's logic: its three rows, in this desktop's words,
// and what their buttons do (a row shows a button only where it does
// something here). Main thread only.

#include "talvero/PermissionsCenter.h"

#include <functional>
#include <string_view>
#include <vector>

namespace talvero {
class CalendarService;
}

namespace talvero::pages {

enum class PermissionKind { microphone, typing, calendar };

struct PermissionRowContent {
    PermissionKind kind;
    std::string_view icon;
    std::string_view title;
    bool granted;
    std::string_view actionLabel;  // empty: no button
    std::string_view detail = {};  // what this desktop needs; empty: none shown
    friend bool operator==(const PermissionRowContent&, const PermissionRowContent&) = default;
};

// Microphone, typing into apps (`typing`: keys may be sent; `keyAccess`:
// how this desktop sends them), calendar (calendarStatus: the calendar
// service's raw status, full access 3); `reach`: when the desktop takes the
// clipboard from this application.
std::vector<PermissionRowContent> permissionRows(
    PermissionsCenter::MicrophoneState microphone, bool typing, PermissionsCenter::KeyAccess keyAccess,
    int calendarStatus, PermissionsCenter::ClipboardReach reach = PermissionsCenter::ClipboardReach::always);

struct PermissionActions {
    PermissionsCenter* permissions = nullptr;
    CalendarService* calendar = nullptr;          // none: the permission centre's calendar state
    std::function<void()> requestAccessibility;  // asks the desktop to let this application type
};

// The calendar status the row reads: the calendar service's when there is one.
int calendarStatusFor(const PermissionActions& actions);

// Granted: the matching settings; not granted: the request, whose outcome
// the rows follow through the observed states.
void runPermissionAction(PermissionKind kind, const PermissionActions& actions);

}  // namespace talvero::pages
