/*
 * Holds the section the window shows and whether onboarding is up, and signals their changes.
 * Notifications, start-up and the views all go through the two setters, which ignore a value
 * already held. The shell's work comes in as optional operations, so a missing one is skipped.
 * startUp runs the bootstrap first, and then either a sample transcription or the onboarding
 * check.
 */
#include "talvero/pages/RootModel.h"

#include "talvero/NotificationCenter.h"
#include "talvero/PermissionsCenter.h"
#include "talvero/SettingsStore.h"
#include "talvero/pages/LaunchArguments.h"

#include <QPointer>

namespace talvero::pages {

RootModel::RootModel(const std::vector<std::string>& arguments, NotificationCenter& notifications,
                     SettingsStore& settings, PermissionsCenter* permissions, ShellOperations operations,
                     QObject* parent)
    : ViewModel(parent),
      arguments_(arguments),
      settings_(settings),
      permissions_(permissions),
      operations_(std::move(operations)),
      selection_(initialSection(arguments)) {
    const std::pair<std::string_view, AppSection> routes[] = {
        {notification::openModels, AppSection::models},
        {notification::openNoteTaker, AppSection::noteTaker},
        {notification::openVocabulary, AppSection::vocabulary},
        {notification::openSettings, AppSection::settings},
    };
    for (const auto& [name, section] : routes) {
        // The section is copied into the handler because routes is gone once the constructor
        // returns.
        keep(notifications.observe(name, [this, section = section] { setSelection(section); }));
    }
    keep(notifications.observe(notification::openOnboarding, [this] { setShowOnboarding(true); }));
}

void RootModel::setSelection(AppSection section) {
    if (section == selection_) return;
    // Stored before the signals, so a slot that asks for the selection gets the new section.
    selection_ = section;
    Q_EMIT selectionChanged(section);
    Q_EMIT changed();
}

void RootModel::setShowOnboarding(bool shown) {
    if (shown == showOnboarding_) return;
    showOnboarding_ = shown;
    Q_EMIT showOnboardingChanged(shown);
    Q_EMIT changed();
}

void RootModel::finishOnboarding() { setShowOnboarding(false); }

void RootModel::startUp() {
    callIfSet(operations_.bootstrap);
    // The sample run needs the argument, both operations and a recording; if one is lacking,
    // onboarding is checked at once.
    if (asksForSampleRun(arguments_) && operations_.sampleRecordingURL && operations_.transcribeFile) {
        if (const auto sample = operations_.sampleRecordingURL()) {
            // The window may be gone when the transcription ends.
            QPointer<RootModel> self(this);
            operations_.transcribeFile(*sample, [self] {
                if (self) self->checkOnboarding();
            });
            // Onboarding waits here for the end of the transcription, whose callback makes the
            // check.
            return;
        }
    }
    checkOnboarding();
}

void RootModel::windowShown() { callIfSet(operations_.finishBootstrap); }

// This can only open onboarding: a completed setting does not close one already shown.
void RootModel::checkOnboarding() {
    if (!settings_.hasCompletedOnboarding.get()) setShowOnboarding(true);
}

void RootModel::applicationDidBecomeActive() {
    if (permissions_) permissions_->refreshStatuses();
    const KeyCombo combo = settings_.keyCombo(ShortcutAction::dictation);
    // Hotkeys are registered again only for a dictation shortcut that uses the function key or
    // modifiers alone; other combinations keep their registration as it is.
    if (combo.usesFunction || combo.modifierOnly) callIfSet(operations_.registerHotkeys);
}

}  // namespace talvero::pages
