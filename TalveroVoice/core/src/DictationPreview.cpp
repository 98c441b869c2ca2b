// The running preview of a dictation: the last 3 s transcribed with the
// model already loaded, stitched onto the preview by word overlap, paced by
// what the previews cost. Never loads a model; silence pauses it.
#include "talvero/AppEnvironment.h"

#include "talvero/AudioRecorder.h"
#include "talvero/SettingsStore.h"

#include "UnicodeText.h"

#include <algorithm>
#include <system_error>

namespace talvero {

namespace {

// Snapshots taken less than this apart share audio, which gives the merge common words to join on.
constexpr double kPreviewSeconds = 3.0;
constexpr double kMinimumAge = 0.45;
constexpr float kSpeechLevel = 0.0012f;
constexpr double kSilenceLimit = 1.2;
// Limits how many words the merge compares at the seam.
constexpr std::size_t kOverlapWords = 12;
constexpr std::size_t kKeptWords = 34;

// Splits at whitespace only, so punctuation stays on its word and "home." does not match "home" in
// the merge.
std::vector<icu::UnicodeString> previewWords(const std::string& text) {
    const icu::UnicodeString unicode = detail::toUnicode(text);
    std::vector<icu::UnicodeString> words;
    // -1 means no word is open; otherwise this is where the current word began.
    int32_t start = -1;
    for (int32_t i = 0; i < unicode.length();) {
        const UChar32 c = unicode.char32At(i);
        const int32_t next = unicode.moveIndex32(i, 1);
        const bool space = detail::isWhiteSpace(c) || detail::isNewline(c);
        if (space && start >= 0) {
            words.push_back(detail::substring(unicode, start, i));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
        i = next;
    }
    if (start >= 0) words.push_back(detail::substring(unicode, start, unicode.length()));
    return words;
}

// Trailing "…", "..." and ".." go: a preview is cut mid-sentence.
std::string withoutTrailingDots(const std::string& text) {
    // Trimmed again at the end, because removing the dots can expose a space: "and then ..."
    // becomes "and then". A single full stop stays.
    std::string result = detail::trimmedUtf8(text);
    const std::string ellipsis = "\u2026";
    while (result.size() >= ellipsis.size() && result.compare(result.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0) {
        result.erase(result.size() - ellipsis.size());
    }
    while (result.size() >= 3 && result.compare(result.size() - 3, 3, "...") == 0) result.erase(result.size() - 3);
    while (result.size() >= 2 && result.compare(result.size() - 2, 2, "..") == 0) result.erase(result.size() - 2);
    return detail::trimmedUtf8(result);
}

}  // namespace

// Joins new words where the end of the preview equals their start, ignoring case. "we should go
// home" and "Go home now" share two words, giving "we should go home now".
void AppEnvironment::mergeDictationPreview(const std::string& text) {
    const auto incoming = previewWords(text);
    if (incoming.empty()) return;
    auto merged = previewWords(dictationPreview.get());
    if (merged.empty()) {
        merged = incoming;
    } else {
        std::size_t overlap = 0;
        // Tries the longest overlap first, since settling for a shorter match would repeat words.
        // Both lists are non-empty here, so k starts at 1 or more, and the loop ends at 0 before
        // the unsigned value could wrap.
        for (std::size_t k = std::min({kOverlapWords, merged.size(), incoming.size()}); k >= 1; --k) {
            bool equal = true;
            for (std::size_t i = 0; i < k && equal; ++i) {
                equal = detail::lowercased(merged[merged.size() - k + i]) == detail::lowercased(incoming[i]);
            }
            if (equal) {
                overlap = k;
                break;
            }
        }
        if (overlap == 0) {
            merged = incoming;  // no overlap: the older preview goes
        } else {
            merged.insert(merged.end(), incoming.begin() + static_cast<std::ptrdiff_t>(overlap), incoming.end());
        }
    }
    // Drops the oldest words, so the preview shows the latest part of the speech.
    if (merged.size() > kKeptWords) merged.erase(merged.begin(), merged.end() - static_cast<std::ptrdiff_t>(kKeptWords));
    icu::UnicodeString joined;
    for (std::size_t i = 0; i < merged.size(); ++i) {
        if (i) joined += UChar(' ');
        joined += merged[i];
    }
    dictationPreview.set(detail::toUtf8(joined));
}

void AppEnvironment::startDictationPreview() {
    // Cancelled even when the settings rule out a new preview, so an earlier loop does not run on.
    previewTask.cancel();
    if (settings().liveDictationPreview.get() && settings().showRecordingHUD.get() &&
        recordingContext.get() == TranscriptSource::dictation) {
        previewTask = runDictationPreviewLoop(weak_from_this());
    }
}

// Takes a weak pointer and locks it only in short scopes, so the sleeping loop does not keep the
// environment alive. It ends on cancellation, when the environment is gone, or once recording
// stops.
MainTask AppEnvironment::runDictationPreviewLoop(std::weak_ptr<AppEnvironment> weak) {
    const std::shared_ptr<MainContext> context = contextOf(weak);
    if (!context) co_return;
    co_await context->sleepSeconds(0.3);
    for (;;) {
        if (co_await MainTask::isCancelledNow()) co_return;
        {
            auto self = weak.lock();
            if (!self || self->state.get().kind != RecordingState::Kind::recording) co_return;
        }
        co_await refreshDictationPreview(weak);
        double wait = 0.3;
        {
            auto self = weak.lock();
            if (!self) co_return;
            const auto started = self->services_.recorder->startedAt();
            if (started && secondsBetween(*started, self->now()) > 120) wait = 0.5;
            // Waits twice as long as the last preview took, within limits: a cost of 0.2 s gives
            // 0.4 s, while 0.6 s would give 1.2 s and is capped at 1 s. The lower limit is 0.3 s,
            // or 0.5 s after two minutes of recording.
            const double cost2 = 2 * self->lastPreviewCost;
            wait = cost2 >= 1.0 ? 1.0 : std::max(wait, cost2);
        }
        co_await context->sleepSeconds(wait);
    }
}

MainTask AppEnvironment::refreshDictationPreview(std::weak_ptr<AppEnvironment> weak) {
    auto self = weak.lock();
    // previewInFlight allows one transcription at a time.
    if (!self || self->state.get().kind != RecordingState::Kind::recording || self->previewInFlight) co_return;
    const auto& recorder = self->services_.recorder;
    const auto started = recorder->startedAt();
    if (!started || secondsBetween(*started, self->now()) <= kMinimumAge) co_return;
    const SpeechActivity activity = recorder->speechActivity();
    // Both conditions must hold: a quiet moment soon after speech still gets a preview, so short
    // pauses between words do not stop it.
    if (activity.latestRMS <= kSpeechLevel && secondsBetween(activity.lastSpeechAt, self->now()) >= kSilenceLimit) {
        co_return;  // the speaker has been silent
    }
    const ModelDescriptor model = self->selectedModel();
    const std::shared_ptr<TranscriptionEngine> engine = self->services_.engine;
    // A different model may be loaded than the one selected; the preview is then skipped, as
    // loading would be too slow here.
    if (engine->loadedID() != std::optional<std::string>(model.id) || !engine->manager()) co_return;
    const auto snapshot = recorder->recentAudioFile(kPreviewSeconds);
    if (!snapshot) co_return;

    const WallTime start = self->now();
    // Set only after the last early return, so a skipped refresh cannot leave it on and block
    // later ones.
    self->previewInFlight = true;
    const std::string language = self->languageCode();
    std::shared_ptr<MainContext> context = self->services_.context;
    // The recorder reference points into this object and must not be used from here on. The job
    // holds its own engine pointer and copies of the other values.
    self.reset();  // held weakly while the engine works

    std::function<std::optional<TranscriptionOutput>()> job = [engine, path = *snapshot, model, language] {
        return engine->transcribeIfLoaded(path, model, language);
    };
    const std::optional<TranscriptionOutput> result = co_await context->work(std::move(job));

    self = weak.lock();
    if (self) {
        if (result) {
            // Includes any time spent waiting for a worker, so a busy machine also slows the pace.
            // Without a result the previous cost stays.
            self->lastPreviewCost = secondsBetween(start, self->now());
            // Recording may have ended during the work; a late result must not change the preview
            // then.
            if (self->state.get().kind == RecordingState::Kind::recording) {
                const std::string text = withoutTrailingDots(result->text);
                if (!text.empty()) self->mergeDictationPreview(text);
            }
        }
        self->previewInFlight = false;
    }
    // Runs even if the environment is gone, so the snapshot file is not left behind; the error
    // code keeps a failed removal from throwing.
    std::error_code ignored;
    std::filesystem::remove(*snapshot, ignored);
}

}  // namespace talvero
