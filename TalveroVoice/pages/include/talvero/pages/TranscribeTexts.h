#pragma once
// What the transcribe page and its transcript panel show, as pure functions of
// the environment's state and the settings: the status word, the clock, the
// level bars, the action area, the three choice menus and the panel's texts.
// Pure and thread-safe.

#include "talvero/PermissionsCenter.h"
#include "talvero/RecordingState.h"
#include "talvero/TranscriptionEngine.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvero::pages {

// "Live", "Ready", "Waiting for microphone", "Listening", "Working" or "Needs attention".
std::string transcribeStatusWord(const RecordingState& state, bool isLiveListening);
// The same, where an idle page says what keeps the microphone from recording
// in place of "Ready" (microphoneStateWord).
std::string transcribeStatusWord(const RecordingState& state, bool isLiveListening,
                                 PermissionsCenter::MicrophoneState microphone);

// The running time while recording, listening or transcribing (a file's run
// starts at 0), else the last output's audio length (0 without one).
double transcribeElapsedSeconds(const RecordingState& state, bool isLiveListening, double elapsed,
                                const std::optional<TranscriptionOutput>& lastOutput);

// The recorder card's fixed bars when nothing records (36 values, 0.12 at both ends).
std::vector<float> transcribeIdleLevels();

// What the recorder card's action area holds, by the first case that applies.
enum class TranscribeActions { transcribing, recording, live, ready, installModel };
TranscribeActions transcribeActions(const RecordingState& state, bool isLiveListening, bool modelInstalled);

// A choice menu: the label it shows and its items in order.
struct ChoiceItem {
    std::string title;
    std::string value;  // what choosing it stores
    bool checked = false;
    bool operator==(const ChoiceItem&) const = default;
};
struct ChoiceMenu {
    std::string current;
    std::vector<ChoiceItem> items;
};

// The rows that run here; the label is the model dictation really uses (the
// stored row when it has a model set here, else the first that does), the
// check mark only on the stored id.
ChoiceMenu modelChoiceMenu(const std::string& defaultModelID);
// The twelve languages; an unknown code shows "Automatic" with no check mark.
ChoiceMenu languageChoiceMenu(const std::string& languageCode);
// The four cleanup modes; an unknown name shows and checks "Verbatim".
ChoiceMenu cleanupChoiceMenu(const std::string& cleanupModeRaw);

// "No transcript yet", or "<n> words · editable · raw kept" ("1 word"), the
// count as `locale` writes it.
std::string transcriptWordCaption(std::string_view displayedText, const std::string& locale);
// "87% confidence": the confidence as a whole percentage.
std::string confidenceText(float confidence);
// The words beside the dictation shortcut's keys: "Hold anywhere" while
// dictation records as long as the keys are held, else "Press anywhere".
std::string shortcutHintText(bool pushToTalk);

}  // namespace talvero::pages
