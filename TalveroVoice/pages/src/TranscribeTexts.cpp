/*
 * Turns recording state, settings and results into the words, menus and choices that a transcribe
 * page shows. The functions keep no state and work from their arguments and the fixed catalogs of
 * models, languages and cleanup modes. The menu builders share one shape: a current label, then
 * rows holding a name, a value to store and a selected mark.
 */
#include "talvero/pages/TranscribeTexts.h"

#include "talvero/CleanupMode.h"
#include "talvero/LanguageOption.h"
#include "talvero/ModelDescriptor.h"
#include "talvero/pages/CountText.h"
#include "talvero/pages/HomeTexts.h"
#include "talvero/pages/WordCount.h"

#include <cstdio>

namespace talvero::pages {

using Kind = RecordingState::Kind;

std::string transcribeStatusWord(const RecordingState& state, bool isLiveListening) {
    // Live listening is tested before the state, so it hides even a failure.
    if (isLiveListening) return "Live";
    switch (state.kind) {
    case Kind::idle: return "Ready";
    case Kind::requestingPermission: return "Waiting for microphone";
    case Kind::recording: return "Listening";
    case Kind::transcribing: return state.cancelling ? "Cancelling" : "Working";
    case Kind::failed: return "Needs attention";
    }
    return "Ready";
}

std::string transcribeStatusWord(const RecordingState& state, bool isLiveListening,
                                 PermissionsCenter::MicrophoneState microphone) {
    const std::string word = transcribeStatusWord(state, isLiveListening);
    // A microphone problem replaces only "Ready". While something runs or has failed, that word
    // matters more and stays. An empty word from microphoneStateWord() means there is nothing to
    // report.
    if (word != "Ready") return word;
    const std::string missing = microphoneStateWord(microphone);
    return missing.empty() ? word : missing;
}

double transcribeElapsedSeconds(const RecordingState& state, bool isLiveListening, double elapsed,
                                const std::optional<TranscriptionOutput>& lastOutput) {
    // A run under way shows its own time, never the length of the file before it.
    if (state.kind == Kind::recording || state.kind == Kind::transcribing || isLiveListening) return elapsed;
    // After a 90 second file the idle clock shows 90. When the next recording starts it switches
    // to that run's elapsed time, and with no output it shows 0.
    return lastOutput ? lastOutput->audioDuration : 0.0;
}

std::vector<float> transcribeIdleLevels() { return silhouetteLevels(36, 7); }

TranscribeActions transcribeActions(const RecordingState& state, bool isLiveListening, bool modelInstalled) {
    // Running work is tested first, so a missing model leads to the install choice only when
    // nothing is under way.
    if (state.kind == Kind::transcribing) return TranscribeActions::transcribing;
    if (state.kind == Kind::recording) return TranscribeActions::recording;
    if (isLiveListening) return TranscribeActions::live;
    return modelInstalled ? TranscribeActions::ready : TranscribeActions::installModel;
}

ChoiceMenu modelChoiceMenu(const std::string& defaultModelID) {
    // The label comes from the resolved descriptor, while a row is marked only on an exact id
    // match. Rows without a version are left out.
    ChoiceMenu menu{ModelDescriptor::selected(defaultModelID).name, {}};
    for (const ModelDescriptor& row : ModelDescriptor::catalog()) {
        if (row.version) menu.items.push_back({row.name, row.id, row.id == defaultModelID});
    }
    return menu;
}

ChoiceMenu languageChoiceMenu(const std::string& languageCode) {
    ChoiceMenu menu{"Automatic", {}};
    bool found = false;
    for (const LanguageOption& option : LanguageOption::all()) {
        const bool current = option.code() == languageCode;
        // The first match sets the label. A code that matches no option leaves it at "Automatic".
        if (current && !found) {
            menu.current = option.name();
            found = true;
        }
        menu.items.push_back({option.name(), option.code(), current});
    }
    return menu;
}

ChoiceMenu cleanupChoiceMenu(const std::string& cleanupModeRaw) {
    // An unknown stored value is treated as verbatim, so the label and the marked row still agree.
    const CleanupMode current = cleanupModeFromRawValue(cleanupModeRaw).value_or(CleanupMode::verbatim);
    ChoiceMenu menu{std::string(title(current)), {}};
    for (CleanupMode mode : allCleanupModes()) {
        menu.items.push_back({std::string(title(mode)), std::string(rawValue(mode)), mode == current});
    }
    return menu;
}

std::string transcriptWordCaption(std::string_view displayedText, const std::string& locale) {
    if (displayedText.empty()) return "No transcript yet";
    return countOf(countWords(displayedText), "word", "words", locale) + " · editable · raw kept";
}

std::string confidenceText(float confidence) {
    char text[64];
    // Rounds to a whole percent, so 0.873 becomes "87% confidence".
    std::snprintf(text, sizeof text, "%.0f%% confidence", static_cast<double>(confidence) * 100.0);
    return text;
}

std::string shortcutHintText(bool pushToTalk) { return pushToTalk ? "Hold anywhere" : "Press anywhere"; }

}  // namespace talvero::pages
