// Audio files the user imports, notes from the note taker, and clearing the
// history. The transcripts themselves are never logged.
#include "talvero/AppEnvironment.h"

#include "talvero/AudioFileMessages.h"
#include "talvero/AudioFiles.h"
#include "talvero/HotkeyManager.h"
#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"
#include "talvero/ModelStore.h"
#include "talvero/SettingsStore.h"
#include "talvero/StoreError.h"
#include "talvero/TranscriptHistory.h"
#include "talvero/TranscriptRecord.h"
#include "talvero/TranscriptionError.h"
#include "talvero/WorkCancelled.h"

#include "platform/audio/AudioError.h"

#include "talvero/RecordingFiles.h"

#include "AppLog.h"
#include "QuietFiles.h"
#include "SettingCleanup.h"
#include "UnicodeText.h"
#include "UnsavedNoteWords.h"

#include <stdexcept>

namespace talvero {

namespace {

// A file the user gave that cannot be transcribed as it is, in words for them.
class FileProblem : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::uintmax_t fileBytes(const std::filesystem::path& file) {
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(file, error);
    return error ? 0 : bytes;
}

}  // namespace

MainTask AppEnvironment::transcribeFile(std::filesystem::path url, std::optional<std::string> shownName,
                                        bool ownCopy) {
    return runFileTranscription(std::nullopt, std::move(url), std::move(shownName), ownCopy);
}

MainTask AppEnvironment::transcribeFile(FileToMake copy, std::string shownName) {
    return runFileTranscription(std::move(copy), {}, std::move(shownName), true);
}

MainTask AppEnvironment::runFileTranscription(std::optional<FileToMake> copy, std::filesystem::path url,
                                              std::optional<std::string> shownName, bool ownCopy) {
    auto self = shared_from_this();
    if (!state.get().canStart()) {
        applog::info("file: not transcribed while busy: " + busyReason().value_or(std::string()));
        if (ownCopy && !copy) {
            std::function<void()> removal = [url] { detail::removeFileQuietly(url); };
            co_await context().work(std::move(removal));
        }
        co_return;
    }
    sessionGeneration = Uuid::random();
    const Uuid generation = sessionGeneration;
    // The work is known as a file's before the state tells its observers.
    const std::stop_token stop = beginRunWork(generation, TranscriptSource::file);
    // A file's run records nothing: its time starts at zero, not at the last recording's length.
    elapsed.set(0.0);
    state.set(RecordingState::transcribing());
    if (services_.hotkeys) services_.hotkeys->registerEscape();
    showStatus("Transcribing…", "waveform", 120);
    const ModelDescriptor model = selectedModel();
    // The user's own name for the file; the application's sample goes by the sample's.
    const bool sample = !copy && url == sampleRecordingURL();
    const std::string name = shownName && !shownName->empty() ? *shownName
                             : sample                          ? std::string(sampleRecordingName)
                                                               : url.filename().string();

    if (copy) {
        // The copy of a large file takes a while: it is this run's work, so
        // the run is busy, refuses other starts and is cancelled meanwhile.
        std::string copyFailure;
        bool made = false;
        try {
            std::function<std::filesystem::path()> job = [make = copy->make, stop] { return make(stop); };
            const std::filesystem::path madeFile = co_await context().work(std::move(job));
            url = madeFile;
            made = true;
        } catch (const WorkCancelled&) {
        } catch (const std::exception& error) {
            copyFailure = error.what();
        } catch (...) {
            copyFailure = notTranscribedFileMessage(name);
        }
        if (made && generation != sessionGeneration) {
            std::function<void()> removal = [url] { detail::removeFileQuietly(url); };
            co_await context().work(std::move(removal));
            made = false;
        }
        if (!made) {
            if (generation == sessionGeneration) {
                state.set(RecordingState::idle());
                hideStatus();
                if (services_.hotkeys) services_.hotkeys->unregisterEscape();
                if (!copyFailure.empty() && copy->failed) copy->failed(copyFailure);
            }
            endRunWork(generation);  // a cancel waiting for the copy ends here
            co_return;
        }
    }
    // A private copy goes whatever becomes of the run, before its end is
    // told; freeing a large file's blocks takes a while, so on a worker.
    std::function<void()> removeCopy = [url] { detail::removeFileQuietly(url); };

    // No watchdog and no retry copy: the user's own file stays where it is,
    // and a file may take as long as the engine needs, or until a cancel stops it.
    std::optional<TranscriptionOutput> output;
    std::string failure;
    try {
        std::function<TranscriptionOutput()> job = [self, url, model, name, stop] {
            const AudioFileCheck check = checkAudioFile(url);
            if (check.kind == AudioFileCheck::Kind::notAudio) throw FileProblem(notReadableAudioMessage(name));
            if (check.kind == AudioFileCheck::Kind::empty) throw FileProblem(emptyAudioFileMessage(name));
            try {
                // A compressed file can hold seconds of sound in fewer bytes
                // than the engine takes from a recording: it goes as 16 kHz pieces.
                if (fileBytes(url) < TranscriptionEngine::smallestAudioBytes) {
                    return self->transcribePieces(decodeAudioFile(url, 50.0, stop), model, check.duration, stop);
                }
                return self->transcribeRecordingAudio(url, model, check.duration, stop);
            } catch (const platform::audio::AudioError&) {
                throw FileProblem(damagedAudioFileMessage(name));
            } catch (const TranscriptionError& error) {
                // "Check your microphone" is about recordings, not files.
                if (error.code() == TranscriptionError::Code::emptyAudio) throw FileProblem(emptyAudioFileMessage(name));
                throw;
            }
        };
        output = co_await context().work(std::move(job));
    } catch (const FileProblem& error) {
        failure = error.what();
    } catch (const TranscriptionError& error) {
        failure = error.what();
    } catch (const WorkCancelled&) {
        failure = notTranscribedFileMessage(name);  // after a cancel only: not shown
    } catch (const std::exception& error) {
        // The engine's own words (a runtime node, an index) are for the log.
        applog::error("file: the engine failed on a file: " + std::string(error.what()));
        failure = notTranscribedFileMessage(name);
    } catch (...) {
        failure = notTranscribedFileMessage(name);
    }
    if (ownCopy) co_await context().work(std::move(removeCopy));

    // A cancel or a newer run replaced the generation: the result is dropped,
    // and the panel and Escape now belong to whatever runs next.
    if (generation != sessionGeneration) {
        endRunWork(generation);  // a cancel waiting for this work ends here
        co_return;
    }
    if (output) {
        lastApplication.set(name);
        recordingContext.set(TranscriptSource::file);
        recordingIsFormat.set(false);
        modelStore().activeModelID.set(model.id);
        finishTranscription(*output, false, output->audioDuration);
        state.set(RecordingState::idle());
    } else {
        state.set(RecordingState::failed(failure, TranscriptSource::file));
    }
    hideStatus();
    if (services_.hotkeys) services_.hotkeys->unregisterEscape();
    endRunWork(generation);
}

bool AppEnvironment::saveNote(const std::string& text, const std::string& title, std::optional<std::string> notes) {
    if (!history_) return false;  // no store
    reopenStoreForSave();
    const std::string cleaned = detail::cleanInSettingMode(*this, text);
    if (notes) notes = detail::trimmedUtf8(*notes);
    // The note's own recording's transcript: stored as the record its
    // recording names, with its own length (another recording may have come
    // since), and the recording then goes (a later save of it is a new record).
    const bool ownRecording = unsavedNote && text == unsavedNoteRaw_;
    const auto id = ownRecording ? recordingName(*unsavedNote).id : std::nullopt;
    const bool saved = history_->insertRecord(std::make_shared<TranscriptRecord>(TranscriptRecord::Values{
        id.value_or(Uuid::random()), text, cleaned, now(), ownRecording ? unsavedNoteSeconds_ : elapsed.get(),
        languageCode(),
        settings().defaultModelID.get(), std::string(rawValue(TranscriptSource::note)), title, false,
        std::move(notes)}));
    if (ownRecording && saved) {
        const std::filesystem::path note = *unsavedNote;
        unsavedNote.reset();
        // Its words first: a kill in between leaves a recording whose record
        // is stored (removed at the start), never words shown again as unsaved.
        detail::removeNoteWords(note);
        discardRecording(note);
        refreshKeptRecordings();  // one kept until the logout is no longer told
    }
    return saved;
}

void AppEnvironment::reopenStoreForSave() {
    const auto& container = services_.container;
    if (!container || container->isPersistent()) return;
    // Writable again since the start (space freed, the file made writable):
    // used from this save on, without a restart.
    if (container->writeAgain()) forgetUnsavedStoreNotice();
}

void AppEnvironment::forgetUnsavedStoreNotice() {
    if (storeToldUnsaved_.empty() || !services_.container || !services_.container->isPersistent()) return;
    if (withoutKeptInPlaceNotice(storeNotice.get()) == storeToldUnsaved_) storeNotice.set(keptInPlaceNotice_);
    storeToldUnsaved_.clear();
}

std::string AppEnvironment::lastSaveRefusal() const { return history_ ? history_->lastRefusal() : std::string(); }

void AppEnvironment::clearHistory() {
    if (services_.container) talvero::clearHistory(services_.container->mainContext());
}

}  // namespace talvero
