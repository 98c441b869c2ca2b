#pragma once
// The main window's state: the selected section (from "--section" when the
// window is made), whether the welcome guide is shown, and the window's
// start-up work. One per window; a new window starts over. Listens for the
// page notifications ("talvero.open.models", ".notetaker", ".vocabulary",
// ".settings", ".onboarding") for as long as it lives. Main thread only.

#include "talvero/AppSection.h"
#include "talvero/pages/ShellOperations.h"
#include "talvero/pages/ViewModel.h"

#include <string>
#include <vector>

namespace talvero {
class NotificationCenter;
class PermissionsCenter;
class SettingsStore;
}  // namespace talvero

namespace talvero::pages {

class RootModel : public ViewModel {
    Q_OBJECT
public:
    // `permissions` may be null (nothing to refresh).
    RootModel(const std::vector<std::string>& arguments, NotificationCenter& notifications, SettingsStore& settings,
              PermissionsCenter* permissions, ShellOperations operations, QObject* parent = nullptr);

    AppSection selection() const { return selection_; }
    void setSelection(AppSection section);
    bool showOnboarding() const { return showOnboarding_; }
    // The guide's onFinish: hides it.
    void finishOnboarding();

    // The window's start-up: bootstrap, the sample run when asked for, then
    // the guide when onboarding is incomplete (after the sample's transcription).
    void startUp();
    // The window's first frame is up: the start-up work that could wait.
    void windowShown();
    // The application became active: refresh permissions; re-register the hot
    // keys when the dictation shortcut is Fn or modifier-only.
    void applicationDidBecomeActive();

    const ShellOperations& operations() const { return operations_; }
    SettingsStore& settings() const { return settings_; }

Q_SIGNALS:
    void selectionChanged(talvero::AppSection section);
    void showOnboardingChanged(bool shown);

private:
    void setShowOnboarding(bool shown);
    void checkOnboarding();

    std::vector<std::string> arguments_;
    SettingsStore& settings_;
    PermissionsCenter* permissions_;
    ShellOperations operations_;
    AppSection selection_;
    bool showOnboarding_ = false;
};

}  // namespace talvero::pages
