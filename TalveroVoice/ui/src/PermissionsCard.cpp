#include "PermissionsCard.h"

#include "talvero/CalendarService.h"
#include "talvero/ui/SettingsComponents.h"

namespace talvero::ui {

PermissionsCard::PermissionsCard(SettingsCard* card, SettingsCardContext context) : SettingsCardBody(card, context) {
    auto text = [](std::string_view view) { return QString::fromUtf8(view.data(), static_cast<int>(view.size())); };
    for (const auto& content : contents()) {
        auto* row = new PermissionRow(text(content.icon), text(content.title), content.granted, text(content.actionLabel),
                                      [this, kind = content.kind] { pages::runPermissionAction(kind, actions()); },
                                      this);
        row->setDetail(text(content.detail));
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

pages::PermissionActions PermissionsCard::actions() const {
    return {context_.services.model.permissions.get(), context_.services.calendar.get(),
            context_.services.requestAccessibility};
}

std::vector<pages::PermissionRowContent> PermissionsCard::contents() const {
    const auto& permissions = context_.services.model.permissions;
    return pages::permissionRows(
        permissions ? permissions->microphone.get() : PermissionsCenter::MicrophoneState::notDetermined,
        permissions && permissions->accessibility.get(),
        permissions ? permissions->keyAccess() : PermissionsCenter::KeyAccess::keyEvents,
        pages::calendarStatusFor(actions()),
        permissions ? permissions->clipboardReach() : PermissionsCenter::ClipboardReach::always);
}

void PermissionsCard::refresh() {
    const auto current = contents();
    const auto text = [](std::string_view view) { return QString::fromUtf8(view.data(), static_cast<int>(view.size())); };
    for (std::size_t i = 0; i < rows_.size() && i < current.size(); ++i) {
        rows_[i]->setGranted(current[i].granted, text(current[i].actionLabel));
        rows_[i]->setDetail(text(current[i].detail));
    }
}

}  // namespace talvero::ui
