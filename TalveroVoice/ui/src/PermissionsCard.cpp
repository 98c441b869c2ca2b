/*
 * Shows one row per permission and keeps its state, button label and detail text current. The rows
 * are built once from contents(), and refresh() calls contents() again and writes the new values
 * into the same rows by position. A button runs act(), which passes the request on and, for a
 * microphone that isn't granted, notes the time of the check so that the detail text can show it.
 */
#include "PermissionsCard.h"

#include "talvero/CalendarService.h"
#include "talvero/pages/DateFormatter.h"
#include "talvero/ui/SettingsComponents.h"

namespace talvero::ui {

PermissionsCard::PermissionsCard(SettingsCard* card, SettingsCardContext context) : SettingsCardBody(card, context) {
    auto text = [](std::string_view view) { return QString::fromUtf8(view.data(), static_cast<int>(view.size())); };
    // refresh() pairs rows with contents by index and doesn't rewrite icon or title, so contents()
    // must return the kinds in the same order each time.
    for (const auto& content : contents()) {
        auto* row = new PermissionRow(text(content.icon), text(content.title), content.granted, text(content.actionLabel),
                                      [this, kind = content.kind] { act(kind); }, this);
        row->setDetail(QString::fromStdString(content.detail));
        rows_.push_back(row);
        addRow(row);
    }
    if (const auto& permissions = context_.services.model.permissions) {
        watch(permissions->microphone);
        watch(permissions->accessibility);
        watch(permissions->calendar);
    }
    if (const auto& calendar = context_.services.calendar) watch(calendar->status);
}

void PermissionsCard::act(pages::PermissionKind kind) {
    const auto& permissions = context_.services.model.permissions;
    // Decided before the action runs, since the action may change the state: a microphone that is
    // granted by this very click still counts as a check.
    const bool checking = kind == pages::PermissionKind::microphone && permissions &&
                          permissions->microphone.get() != PermissionsCenter::MicrophoneState::granted;
    pages::runPermissionAction(kind, actions());
    if (!checking) return;
    // Said with its time, so a check that finds the same answer still shows.
    microphoneCheck_.checked(permissions->microphone.get(), context_.services.dates.currentTime());
    // Called directly, because an unchanged state may bring no notification although the time to
    // show is new.
    refresh();
}

pages::PermissionActions PermissionsCard::actions() const {
    // Borrowed pointers, null when a service is absent, and valid only while the context holds the
    // services; use the result at once.
    return {context_.services.model.permissions.get(), context_.services.calendar.get(),
            context_.services.requestAccessibility};
}

// Without a permissions service the rows are still made: the microphone counts as not determined,
// accessibility as not granted, and key access and clipboard reach take fixed values. The time
// text is empty until a check has been recorded.
std::vector<pages::PermissionRowContent> PermissionsCard::contents() const {
    const auto& permissions = context_.services.model.permissions;
    return pages::permissionRows(
        permissions ? permissions->microphone.get() : PermissionsCenter::MicrophoneState::notDetermined,
        permissions && permissions->accessibility.get(),
        permissions ? permissions->keyAccess() : PermissionsCenter::KeyAccess::keyEvents,
        pages::calendarStatusFor(actions()), permissions && permissions->canOpenSoundSettings(),
        permissions ? permissions->clipboardReach() : PermissionsCenter::ClipboardReach::always,
        microphoneCheck_.at() ? pages::DateFormatter(context_.services.dates, "jms").format(*microphoneCheck_.at())
                              : std::string());
}

void PermissionsCard::refresh() {
    // A state read since the user's check is told with the time it was read.
    if (const auto& permissions = context_.services.model.permissions) {
        microphoneCheck_.seen(permissions->microphone.get(), context_.services.dates.currentTime());
    }
    // Read after the check is updated above, because contents() formats the time stored there.
    const auto current = contents();
    const auto text = [](std::string_view view) { return QString::fromUtf8(view.data(), static_cast<int>(view.size())); };
    for (std::size_t i = 0; i < rows_.size() && i < current.size(); ++i) {
        rows_[i]->setGranted(current[i].granted, text(current[i].actionLabel));
        rows_[i]->setDetail(QString::fromStdString(current[i].detail));
    }
}

}  // namespace talvero::ui
