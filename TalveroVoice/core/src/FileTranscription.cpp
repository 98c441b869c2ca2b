// Audio files the user imports, notes from the note taker, and clearing the
// history. The transcripts themselves are never logged.
#include "talvero/AppEnvironment.h"

#include "talvero/AudioFiles.h"
#include "talvero/HotkeyManager.h"
#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"
#include "talvero/ModelStore.h"
#include "talvero/SettingsStore.h"
#include "talvero/StoreError.h"
#include "talvero/TranscriptHistory.h"
#include "talvero/TranscriptRecord.h"

#include "SettingCleanup.h"
#include "UnicodeText.h"

namespace talvero {

MainTask AppEnvironment::transcribeFile(std::filesystem::path url) {
    const auto kind = state.get().kind;
    if (kind == RecordingState::Kind::requestingPermission || kind == RecordingState::Kind::recording ||
        kind == RecordingState::Kind::transcribing) {
        co_return;
    }
    auto self = shared_from_this();
    sessionGeneration = Uuid::random();
    const Uuid generation = sessionGeneration;
    state.set(RecordingState::transcribing());
    if (services_.hotkeys) services_.hotkeys->registerEscape();
    showStatus("Transcribing…", "waveform", 120);
    const ModelDescriptor model = selectedModel();

    // No watchdog and no retry copy: the user's own file stays where it is,
    // and a file may take as long as the engine needs.
    std::optional<TranscriptionOutput> output;
    std::string failure;
    try {
        std::function<TranscriptionOutput()> job = [self, url, model] {
            return self->transcribeRecordingAudio(url, model, audioFileDuration(url));
        };
        output = co_await context().work(std::move(job));
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (...) {
        failure = "The file could not be transcribed.";
    }

    // A cancel or a newer run replaced the generation: the result is dropped,
    // and the panel and Escape now belong to whatever runs next.
    if (generation != sessionGeneration) co_return;
    if (output) {
        lastApplication.set(url.filename().string());
        recordingContext.set(TranscriptSource::file);
        recordingIsFormat.set(false);
        modelStore().activeModelID.set(model.id);
        finishTranscription(*output, false, output->audioDuration);
        state.set(RecordingState::idle());
    } else {
        state.set(RecordingState::failed(failure));
    }
    if (services_.statusHUD) services_.statusHUD->hide();
    if (services_.hotkeys) services_.hotkeys->unregisterEscape();
}

void AppEnvironment::saveNote(const std::string& text, const std::string& title, std::optional<std::string> notes) {
    if (!history_) return;  // no store
    const std::string cleaned = detail::cleanInSettingMode(*this, text);
    if (notes) notes = detail::trimmedUtf8(*notes);
    history_->insertRecord(std::make_shared<TranscriptRecord>(TranscriptRecord::Values{
        Uuid::random(), text, cleaned, now(), elapsed.get(), languageCode(), settings().defaultModelID.get(),
        std::string(rawValue(TranscriptSource::note)), title, false, std::move(notes)}));
}

void AppEnvironment::clearHistory() {
    if (services_.container) talvero::clearHistory(services_.container->mainContext());
}

}  // namespace talvero
