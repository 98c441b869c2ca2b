#pragma once
// The "Permissions" card: microphone, accessibility and calendar, each with
// its state and the button that asks for it or opens its settings.
// Main thread only.

#include "SettingsCardKit.h"

#include "talvero/pages/MicrophoneCheck.h"
#include "talvero/pages/PermissionsCard.h"

#include <string>

namespace talvero::ui {

class PermissionRow;

class PermissionsCard : public SettingsCardBody {
    Q_OBJECT
public:
    PermissionsCard(SettingsCard* card, SettingsCardContext context);
    // Microphone, accessibility, calendar.
    const std::vector<PermissionRow*>& rows() const { return rows_; }

protected:
    void refresh() override;

private:
    void act(pages::PermissionKind kind);
    pages::PermissionActions actions() const;
    std::vector<pages::PermissionRowContent> contents() const;

    std::vector<PermissionRow*> rows_;
    pages::MicrophoneCheck microphoneCheck_;
};

}  // namespace talvero::ui
