/*
 * Turns a step number plus the live state of settings, permissions, hotkeys and models into the
 * texts, chips and button titles of a first-run flow. The getters work their answers out on each
 * call, so views read them again after changed(). The main button goes through
 * primaryButtonAction(): step 4 finishes, step 1 first needs a granted microphone, the other steps
 * just advance. The step itself moves only in advance() and goBack().
 */
#include "talvero/pages/OnboardingModel.h"

#include "talvero/HotkeyManager.h"
#include "talvero/KeyCombo.h"
#include "talvero/ModelDescriptor.h"
#include "talvero/ModelStore.h"
#include "talvero/SettingsStore.h"
#include "talvero/pages/DateFormatter.h"
#include "talvero/pages/MicrophoneTexts.h"

namespace talvero::pages {

OnboardingModel::OnboardingModel(SettingsStore& settings, PermissionsCenter& permissions, ModelStore& models,
                                 ShellOperations operations, std::function<void()> onFinish,
                                 std::shared_ptr<HotkeyManager> hotkeys, QObject* parent)
    : ViewModel(parent), settings_(settings), permissions_(permissions), models_(models),
      operations_(std::move(operations)), onFinish_(std::move(onFinish)), hotkeys_(std::move(hotkeys)) {
    // Before the views hear of it: the time they read belongs to the state they show.
    keep(permissions_.microphone.observe([this](const PermissionsCenter::MicrophoneState& state) {
        microphoneCheck_.seen(state, dates_.currentTime());
    }));
    track(permissions_.microphone);
    track(permissions_.accessibility);
    // The hotkey manager may be null, and offersRightCtrl() and dictationTrigger() allow for that
    // too.
    if (hotkeys_) track(hotkeys_->desktopBindings);
    track(models_.states);
    track(models_.installedIDs);
    // The new value is ignored here: views get it from holdToTalk() and dictationCombo(), which
    // read the settings afresh.
    keep(settings_.pushToTalk.observe([this](const bool&) { Q_EMIT changed(); }));
    keep(settings_.shortcuts.observe([this](const ShortcutTable&) { Q_EMIT changed(); }));
}

OnboardingStepText OnboardingModel::stepText() const {
    switch (step_) {
        case 0:
            return {"waveform.circle.fill", false, "Vurer, everywhere.", 32,
                    "Speak into any app and get clean text at your cursor. Everything runs on this computer.", true};
        case 1:
            return {"mic.circle.fill", false, "Let Talvero hear you.", 30,
                    "Talvero only listens while you are dictating or while live listening is on.", false};
        case 2:
            return {"command.circle.fill", false, "Choose your trigger.", 30,
                    "Tap starts and stops. Hold records only while you keep the keys down.", false};
        case 3: {
            const ModelDescriptor* row = engine();
            // engine() is null when the selected row has no version, and the sentence then starts
            // with "The speech engine runs on this computer."
            const std::string name = row ? row->name : std::string("The speech engine");
            return {"cpu.fill", false, "Install the local engine.", 30,
                    name + " runs on this computer. Download it once, then everything works offline.", true};
        }
        // The last step reports the first thing still in the way, in a fixed order: the engine,
        // then the microphone, then the keys. The ready title therefore appears only once the
        // engine is ready and the microphone granted.
        default: {
            const DictationTrigger trigger = dictationTrigger();
            std::string keys;
            // The separator is added only once something precedes it: "Ctrl" and "Space" become
            // "Ctrl+Space", and a single key stays bare.
            for (const auto& key : trigger.keys) keys += (keys.empty() ? "" : "+") + key;
            // Until a speech model is installed dictation cannot start: say what is still needed.
            const ModelReadiness engine = engineReadiness();
            // Starts with a space because it is appended to a finished sentence, and stays empty
            // without keys so that no "press" is left dangling.
            const std::string then = keys.empty() ? "" : " Then press " + keys + " in any app and start talking.";
            if (!engine.ready) return {"cpu.fill", false, "Almost ready.", 32, engine.need + then, true};
            // Nor without a microphone the sound server lets it record from.
            if (microphone() != PermissionsCenter::MicrophoneState::granted) {
                const MicrophoneHelp help = microphoneHelp(microphone(), canOpenSoundSettings());
                return {"mic.circle.fill", false, "Almost ready.", 32, help.status + " " + help.how + then, true};
            }
            // Escape is global only where the application grabs the keys.
            const std::string subtitle =
                keys.empty() ? trigger.missing
                             : "Press " + keys + " in any app and start talking. Press again or release to paste." +
                                   (offersRightCtrl() ? " Esc cancels." : "");
            return {"checkmark.circle.fill", true, "You\u2019re ready.", 32, subtitle, true};
        }
    }
}

std::vector<FeatureChip> OnboardingModel::chips() const {
    if (step_ == 0) return {{"mic.fill", "One shortcut"}, {"lock.fill", "Local only"}, {"text.cursor", "Clicks into place"}};
    if (step_ == 4) {
        // The Esc chip follows the same condition as "Esc cancels." in the last step's subtitle,
        // so change both together.
        if (!offersRightCtrl()) return {{"text.cursor", "Pastes at the cursor"}, {"waveform", "Live transcript"}};
        return {{"text.cursor", "Pastes at the cursor"}, {"waveform", "Live transcript"}, {"escape", "Esc cancels"}};
    }
    return {};
}

std::string OnboardingModel::primaryButtonTitle() const {
    switch (step_) {
        case 0: return "Get started";
        // Mirrors the branch in primaryButtonAction(): with a granted microphone the button moves
        // on, otherwise it runs the check.
        case 1: return microphone() == PermissionsCenter::MicrophoneState::granted ? "Continue" : "Check microphone";
        case 4: return "Start dictating";
        default: return "Continue";
    }
}

void OnboardingModel::advance() {
    // On the last step this does nothing and emits nothing; leaving the flow is up to finish().
    if (step_ >= stepCount - 1) return;
    ++step_;
    // The microphone step promises Talvero can hear the user: it listens, so a
    // source that sends nothing is told here, not at the first dictation.
    if (step_ == 1) permissions_.checkMicrophone();
    Q_EMIT changed();
}

// Stops at step 0. Returning from step 2 to step 1 does not run the microphone check that
// advance() starts on arrival.
void OnboardingModel::goBack() {
    if (step_ <= 0) return;
    --step_;
    Q_EMIT changed();
}

void OnboardingModel::finish() {
    // Stored before the callback runs, so whatever onFinish_ does already finds onboarding marked
    // as completed.
    settings_.hasCompletedOnboarding.set(true);
    if (onFinish_) onFinish_();
}

void OnboardingModel::primaryButtonAction() {
    if (step_ == 4) {
        finish();
        return;
    }
    if (step_ == 1) {
        // No permission to ask for here: asking the sound server again is the check.
        if (microphone() == PermissionsCenter::MicrophoneState::granted) {
            advance();
        } else {
            requestedMicrophone_ = true;
            requestMicrophone();
        }
        return;
    }
    advance();
}

// Reads the state straight after the request and moves on if it is granted. advance() steps on
// from whatever step is current, so a call from a step other than 1 would move that one.
void OnboardingModel::requestMicrophone() {
    permissions_.requestMicrophoneAccess();
    // Said with its time, so a check that finds the same answer still shows.
    microphoneCheck_.checked(microphone(), dates_.currentTime());
    if (microphone() == PermissionsCenter::MicrophoneState::granted) {
        advance();
    } else {
        // Needed even when the state stayed the same, because the check time shown by
        // microphoneDetail() is new. In the other branch advance() does the emitting.
        Q_EMIT changed();
    }
}

void OnboardingModel::shown() { permissions_.refreshStatuses(); }

PermissionsCenter::MicrophoneState OnboardingModel::microphone() const { return permissions_.microphone.get(); }

// Once a check has a time, the text carries that time; before that it is the plain status from the
// help texts.
std::string OnboardingModel::microphoneDetail() const {
    if (const auto& at = microphoneCheck_.at()) {
        return microphoneCheckedStatus(microphone(), DateFormatter(dates_, "jms").format(*at));
    }
    return microphoneHelp(microphone(), canOpenSoundSettings()).status;
}

std::string OnboardingModel::microphoneHint() const { return microphoneHelp(microphone(), canOpenSoundSettings()).how; }

bool OnboardingModel::canOpenSoundSettings() const { return permissions_.canOpenSoundSettings(); }

bool OnboardingModel::offersSoundSettings() const {
    return microphoneHelp(microphone(), canOpenSoundSettings()).soundSettingsHelp;
}

void OnboardingModel::openSoundSettings() const {
    permissions_.openSettingsURL(PermissionsCenter::microphoneSettingsAddress);
}

KeyCombo OnboardingModel::dictationCombo() const { return settings_.keyCombo(ShortcutAction::dictation); }

// Copies the whole table, replaces the dictation entry and writes it back, so the other shortcuts
// keep their combos. This only stores the combo; registering it is left to
// dictationComboRecorded() or useFnKey().
void OnboardingModel::setDictationCombo(const KeyCombo& combo) {
    ShortcutTable table = settings_.shortcuts.get();
    table[std::string(rawValue(ShortcutAction::dictation))] = combo;
    settings_.setShortcuts(std::move(table));
}

void OnboardingModel::dictationComboRecorded() { callIfSet(operations_.registerHotkeys); }

bool OnboardingModel::holdToTalk() const { return settings_.pushToTalk.get(); }

// Emits nothing itself: the pushToTalk observer set up in the constructor does that.
void OnboardingModel::setHoldToTalk(bool hold) {
    settings_.pushToTalk.set(hold);
    callIfSet(operations_.performHaptic, platform::haptics::HapticPattern::alignment);
}

std::string OnboardingModel::activationCaption() const {
    return holdToTalk() ? "Press and hold, release to finish" : "Press once to start, again to stop";
}

DictationTrigger OnboardingModel::dictationTrigger() const {
    return pages::dictationTrigger(dictationCombo(), permissions_.accessibility.get(), hotkeys_.get());
}

// True without a hotkey manager. With one, both conditions must hold: the desktop does not bind
// the keys itself, and no unavailable message is set.
bool OnboardingModel::offersRightCtrl() const {
    return !hotkeys_ || (!hotkeys_->desktopBindsKeys() && !hotkeys_->unavailableMessage());
}

// The default combo is stored before registerHotkeys runs, since that callback is handed no combo.
void OnboardingModel::useFnKey() {
    setDictationCombo(KeyCombo::defaultCombo(ShortcutAction::dictation));
    callIfSet(operations_.registerHotkeys);
    // Key trust is requested only while accessibility is not granted, and the refresh comes after
    // the request so that it can pick up the answer.
    if (!permissions_.accessibility.get()) {
        callIfSet(operations_.requestKeyTrust);
        permissions_.refreshStatuses();
    }
    callIfSet(operations_.performHaptic, platform::haptics::HapticPattern::alignment);
}

// Null means that the selected row has no version to install, so callers must test the pointer
// before using it.
const ModelDescriptor* OnboardingModel::engine() const {
    const ModelDescriptor& row = ModelDescriptor::selected(settings_.defaultModelID.get());
    return row.version ? &row : nullptr;
}

ModelInstallState OnboardingModel::engineState() const {
    const ModelDescriptor* row = engine();
    return row ? models_.installState(*row) : ModelInstallState::notInstalled();
}

// The third text is a full sentence because stepText() puts it straight into the last step's
// subtitle.
ModelReadiness OnboardingModel::engineReadiness() const {
    const ModelDescriptor* row = engine();
    if (!row) return {false, "No model", "No speech model installs on this computer."};
    return modelReadiness(*row, models_.installState(*row));
}

// With a size text of "600 MB" and languages "English" this gives "600 MB · English · local";
// without an engine it is empty.
std::string OnboardingModel::engineDetail() const {
    const ModelDescriptor* row = engine();
    return row ? models_.sizeText(*row) + " \u00B7 " + row->languages + " \u00B7 local" : std::string();
}

void OnboardingModel::installEngine() {
    if (const ModelDescriptor* row = engine()) models_.install(*row);
}

}  // namespace talvero::pages
