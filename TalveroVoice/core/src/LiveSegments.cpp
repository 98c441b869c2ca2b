// One live segment from the engine to the cursor: a spoken command is
// carried out, anything else is cleaned, typed and added to the live
// session's record. The transcript itself is never logged.
#include "talvero/AppEnvironment.h"

#include "talvero/ModelStore.h"
#include "talvero/SettingsStore.h"
#include "talvero/TextCleanup.h"
#include "talvero/TranscriptHistory.h"
#include "talvero/TranscriptInterpretation.h"

#include "QuietFiles.h"
#include "UnicodeText.h"

#include <thread>

namespace talvero {

namespace {

// Counted in graphemes after cleaning and trimming, so "ok" (2) is dropped and "yes" (3) goes
// through.
constexpr std::size_t kShortestLiveText = 3;  // characters
// 25000 microseconds is exactly 25 ms, so the cast to milliseconds further down loses nothing; a
// value under 1000 would be cut to 0 there.
constexpr std::chrono::microseconds kParagraphPause{25000};

}  // namespace

// Holds the environment only weakly across the suspension, so a pending transcription does not
// keep it alive. What the job needs is copied out under the first lock, and the environment is
// locked again after the wait. The parameters are taken by value because the coroutine frame must
// own them once the caller has moved on.
MainTask AppEnvironment::transcribeLiveSegment(std::weak_ptr<AppEnvironment> weak, LiveAudioCapture::Segment segment) {
    std::shared_ptr<MainContext> context;
    std::shared_ptr<TranscriptionEngine> engine;
    ModelDescriptor model;
    std::string language;
    if (auto self = weak.lock()) {
        context = self->services_.context;
        engine = self->services_.engine;
        model = self->selectedModel();
        language = self->languageCode();
    }
    // Reached when the environment is already gone as well as when a service is not set; the
    // status is written only if there is still something to write it to.
    if (!context || !engine) {
        if (auto self = weak.lock()) self->liveStatus.set(std::string("Could not transcribe"));
        detail::removeFileQuietly(segment.url);
        co_return;
    }
    const std::filesystem::path url = segment.url;
    // Captures copies and a shared engine, never the environment, so the job stays valid if the
    // environment is destroyed while it runs.
    std::function<std::optional<TranscriptionOutput>()> run = [engine, url, model, language] {
        try {
            return std::optional<TranscriptionOutput>(engine->transcribe(url, model, language));
        } catch (const std::exception&) {
            return std::optional<TranscriptionOutput>();  // the error itself is not shown
        }
    };
    const std::optional<TranscriptionOutput> output = co_await context->work(std::move(run));
    // Listening may have stopped meanwhile: the segment is still processed.
    if (auto self = weak.lock()) {
        if (output) {
            // This is the id taken before the wait, so the model that really produced the output
            // is named even if the selection changed meanwhile.
            self->modelStore().activeModelID.set(model.id);
            self->lastOutput = *output;
            self->lastOutputChanged.emit();
            self->processLiveSegment(*output, segment.duration);
        } else {
            self->liveStatus.set(std::string("Could not transcribe"));
        }
    }
    // Outside both branches, so the audio file is removed after success, after failure and when
    // the environment is gone.
    detail::removeFileQuietly(url);
}

// The order matters: a command returns before anything is recorded, and text that is too short
// returns before any visible state changes.
void AppEnvironment::processLiveSegment(const TranscriptionOutput& output, double duration) {
    const std::string raw = detail::trimmedUtf8(output.text);
    if (raw.empty()) return;

    std::string text = raw;
    if (settings().voiceCommandsEnabled.get()) {
        const bool wakeWord = settings().liveWakeWord.get();
        InterpretationResult result = interpretTranscript(raw, true, wakeWord);
        // Without the wake word the whole segment is ignored, and the preview and last transcript
        // stay as they were.
        if (wakeWord && result.label == std::optional<std::string>(std::string(kWakeWordRequiredLabel))) return;
        if (result.action) {
            performVoiceCommand(*result.action);
            return;
        }
        text = std::move(result.text);
    }

    const std::string cleaned = cleanWithSettings(text);
    const std::string final = detail::trimmedUtf8(cleaned);
    // Also guarantees that the text is not empty, which the call to back() below relies on.
    if (detail::graphemeCount(detail::toUnicode(final)) < kShortestLiveText) return;

    lastTranscriptIsNote.set(false);
    lastRaw.set(raw);
    lastCleaned.set(final);
    livePreview.set(final);
    liveStatus.set(std::string("Listening"));
    // Read once, so the name shown and the identifier given to the insertion belong to the same
    // application.
    const auto front = services_.frontmostApplication ? services_.frontmostApplication() : std::nullopt;
    lastApplication.set(front ? front->name : std::nullopt);

    // Stored before it is typed: a kill in between never leaves typed words unstored.
    if (settings().historyEnabled.get() && settings().liveSaveHistory.get() && history_) {
        history_->appendLiveTranscript(raw, final, output, duration);
    }
    // With no such service the answer is false, and the text is typed.
    const bool frontIsSelf = services_.isFrontmostSelf && services_.isFrontmostSelf();
    if (settings().liveInsert.get() && !frontIsSelf && services_.insertText) {
        // The trailing space keeps segments apart: "Hello." and then "Next" are typed as "Hello.
        // Next ". The stored transcript does not get it.
        const std::string typed = final.back() == ' ' ? final : final + " ";
        setInsertionResult(services_.insertText(typed, false, false, front ? front->identifier : std::nullopt));
    }
}

// Leaves lastRaw and lastCleaned alone, so a spoken copy takes the last dictated text and not the
// command's own words.
void AppEnvironment::performVoiceCommand(VoiceCommandAction action) {
    const std::string text(label(action));
    lastActionMessage.set(text);
    livePreview.set(text);
    // A shortcut whose service is not set does nothing, though its label has already been shown.
    const auto command = [this](CommandKey key) {
        if (services_.postCommandShortcut) services_.postCommandShortcut(key);
    };
    switch (action) {
    case VoiceCommandAction::pressReturn:
    case VoiceCommandAction::newLine:
        if (services_.pressReturn) services_.pressReturn();
        break;
    case VoiceCommandAction::newParagraph:
        if (services_.pressReturn) services_.pressReturn();
        if (services_.blockingPause) {
            services_.blockingPause(std::chrono::duration_cast<std::chrono::milliseconds>(kParagraphPause));
        } else {
            // Blocks the calling thread between the two Returns when no pause service is set.
            std::this_thread::sleep_for(kParagraphPause);
        }
        if (services_.pressReturn) services_.pressReturn();
        break;
    case VoiceCommandAction::copy:
        if (!lastCleaned.get().empty() && services_.clipboard) services_.clipboard->writeText(lastCleaned.get());
        break;
    case VoiceCommandAction::paste: command(CommandKey::paste); break;
    case VoiceCommandAction::undo: command(CommandKey::undo); break;
    case VoiceCommandAction::selectAll: command(CommandKey::selectAll); break;
    case VoiceCommandAction::save: command(CommandKey::save); break;
    case VoiceCommandAction::stopLive: stopLiveListening(true, true); break;
    }
    // The paired haptic pattern has no device here.
}

}  // namespace talvero
