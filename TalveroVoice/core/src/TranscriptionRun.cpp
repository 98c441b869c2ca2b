// One transcription run of a finished recording: the engine on a worker under
// a watchdog, long recordings in pieces, stale results dropped, failed audio
// kept in the retry folder.
#include "talvero/AppEnvironment.h"

#include "talvero/ModelStore.h"
#include "talvero/SettingsStore.h"

#include "talvero/AudioFileMessages.h"
#include "talvero/AudioFiles.h"
#include "talvero/WorkCancelled.h"

#include "AppLog.h"
#include "DictationLog.h"
#include "EmptyRecording.h"
#include "PrivateFiles.h"
#include "QuietFiles.h"
#include "UnicodeText.h"

#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"
#include "talvero/RecordingFiles.h"
#include "talvero/StoreError.h"

#include "ombrisonic/foundation/Folders.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <functional>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace talvero {

namespace {

constexpr double kLongestSinglePiece = 75.0;
constexpr double kPieceSeconds = 50.0;

// Flushes a file's data to the disk; false when it cannot.
bool syncFile(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

void syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::filesystem::path pendingDirectory() {
    std::filesystem::path base;
    try {
        base = ombrisonic::applicationSupportDirectory();
    } catch (const std::exception&) {
        std::error_code ignored;
        base = std::filesystem::temp_directory_path(ignored);
    }
    return base / "Talvero Vurer" / "Pending";
}

std::optional<std::filesystem::path> moveIntoRetryFolder(const std::filesystem::path& file,
                                                         const std::filesystem::path& folder) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) return std::nullopt;
    if (!detail::makePrivateFolder(folder)) return file;
    // The name keeps what it is for and the record it becomes; a phone's
    // recording keeps its ".m4a".
    const std::string name = keptRecordingName(file);
    const std::filesystem::path target = folder / name;
    if (target == file) return file;
    std::filesystem::rename(file, target, error);
    if (!error) {
        detail::keepPrivate(target);
        syncFolder(folder);
        return target;
    }
    if (error != std::errc::cross_device_link) return file;

    // Another file system (the temporary folder is usually in memory): the
    // copy is complete on disk under a temporary name before it takes the
    // final name, and only then does the source go.
    const std::filesystem::path partial = folder / ("." + name + ".partial");
    std::error_code unread;
    const auto recorded = std::filesystem::last_write_time(file, unread);
    std::filesystem::copy_file(file, partial, std::filesystem::copy_options::overwrite_existing, error);
    detail::keepPrivate(partial);
    // The copy keeps the recording's time: a deletion covers what was recorded before it.
    if (!error && !unread) std::filesystem::last_write_time(partial, recorded, error);
    if (error || !syncFile(partial)) {
        std::filesystem::remove(partial, error);
        return file;
    }
    std::filesystem::rename(partial, target, error);
    if (error) {
        std::filesystem::remove(partial, error);
        return file;
    }
    syncFolder(folder);
    std::filesystem::remove(file, error);
    return target;
}

std::filesystem::path AppEnvironment::retryFolder() const {
    return services_.pendingFolder.empty() ? pendingDirectory() : services_.pendingFolder;
}

std::optional<std::filesystem::path> AppEnvironment::keepAudioForRetry(const std::filesystem::path& url) {
    const auto kept = moveIntoRetryFolder(url, retryFolder());
    if (kept) {
        noteKeptInPlace(*kept);
        retryAudioURL.set(*kept);
    }
    refreshKeptRecordings();
    return kept;
}

bool AppEnvironment::transcriptStored(const std::filesystem::path& recording) {
    const auto id = recordingName(recording).id;
    if (!id || !services_.container) return false;
    try {
        return services_.container->mainContext().transcript(*id) != nullptr;
    } catch (const StoreError&) {
        return false;  // unreadable: kept, a retry tells
    }
}

void AppEnvironment::refreshKeptRecordings() {
    dropStrayNoteWords();
    std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(retryFolder(), error)) {
        // Hidden names are copies not yet complete; the unsaved note is the note taker's.
        if (!isKeptRecording(entry.path()) || entry.path() == unsavedNote) continue;
        // Deleted by the user, its removal refused: gone as far as the user is concerned.
        if (askedToDelete(entry.path())) continue;
        std::error_code ignored;
        found.emplace_back(entry.last_write_time(ignored), entry.path());
    }
    // Those the retry folder refused wait where they were made.
    for (auto it = keptInPlace_.begin(); it != keptInPlace_.end();) {
        std::error_code gone;
        const auto written = std::filesystem::last_write_time(*it, gone);
        if (gone) {
            it = keptInPlace_.erase(it);
            continue;
        }
        if (*it != unsavedNote && !askedToDelete(*it)) found.emplace_back(written, *it);
        ++it;
    }
    if (keptInPlace_.empty() && !keptInPlaceNotice_.empty()) {
        storeNotice.set(withoutKeptInPlaceNotice(storeNotice.get()));
        keptInPlaceNotice_.clear();
    }
    // A note shown and let go since (or one kept before it gone): told as they stand.
    retellKeptInPlace();
    std::sort(found.begin(), found.end(), std::greater<>());
    std::vector<std::filesystem::path> kept;
    for (auto& [written, path] : found) kept.push_back(std::move(path));

    const auto& target = retryAudioURL.get();
    if (!target || std::find(kept.begin(), kept.end(), *target) == kept.end()) {
        // The recording under transcription is no one's target while it runs.
        const auto next = std::find_if(kept.begin(), kept.end(), [&](const auto& path) {
            return path != activeTranscriptionURL;
        });
        retryAudioURL.set(next == kept.end() ? std::nullopt : std::optional(*next));
    }
    keptRecordings.set(std::move(kept));
}

double AppEnvironment::watchdogTimeout(double duration) {
    return std::max(30.0, 1.5 * duration + 15.0);
}

TranscriptionOutput AppEnvironment::transcribeRecordingAudio(const std::filesystem::path& url,
                                                             const ModelDescriptor& model, double duration,
                                                             std::stop_token stop) const {
    TranscriptionEngine& engine = *services_.engine;
    if (duration <= kLongestSinglePiece) return engine.transcribe(url, model, languageCode());
    const std::vector<std::filesystem::path> pieces = decodeAudioFile(url, kPieceSeconds, stop);
    if (pieces.empty()) return engine.transcribe(url, model, languageCode());
    return transcribePieces(pieces, model, duration, stop);
}

TranscriptionOutput AppEnvironment::transcribePieces(const std::vector<std::filesystem::path>& pieces,
                                                     const ModelDescriptor& model, double duration,
                                                     std::stop_token stop) const {
    TranscriptionEngine& engine = *services_.engine;
    std::vector<std::string> texts;
    float confidence = 0;
    double processing = 0;
    try {
        for (const auto& piece : pieces) {
            if (stop.stop_requested()) throw WorkCancelled();
            const TranscriptionOutput part = engine.transcribe(piece, model, languageCode());
            std::string pieceText = detail::trimmedUtf8(part.text);
            if (!pieceText.empty()) texts.push_back(std::move(pieceText));
            confidence += part.confidence;
            processing += part.processingTime;
        }
    } catch (...) {
        detail::removeFilesQuietly(pieces);
        throw;
    }
    detail::removeFilesQuietly(pieces);
    TranscriptionOutput output;
    for (std::size_t i = 0; i < texts.size(); ++i) output.text += (i ? " " : "") + texts[i];
    output.confidence = pieces.empty() ? 0.0f : confidence / static_cast<float>(pieces.size());
    output.audioDuration = duration;
    output.processingTime = processing;
    output.modelID = model.id;
    return output;
}

MainTask AppEnvironment::stopAndTranscribe(std::filesystem::path url, bool insert, bool interrupted, Uuid generation,
                                           double duration) {
    auto self = shared_from_this();
    state.set(RecordingState::transcribing());
    activeTranscriptionURL = url;
    if (recordingContext.get() == TranscriptSource::note) keepNoteTyping();
    showStatus("Transcribing…", "waveform", 120);
    const std::uint64_t transcribingShown = statusShows_;
    armTranscriptionWatchdog(url, generation, duration);
    const ModelDescriptor model = selectedModel();
    const std::stop_token stop = beginRunWork(generation, recordingContext.get());

    bool keep = false;
    std::optional<TranscriptionOutput> output;
    std::string failure;
    try {
        std::function<TranscriptionOutput()> job = [self, url, model, duration, stop] {
            return self->transcribeRecordingAudio(url, model, duration, stop);
        };
        output = co_await context().work(std::move(job));
    } catch (const WorkCancelled&) {
        failure = "The transcription was cancelled.";  // only ever after a cancel or a time-out: not shown
    } catch (const TranscriptionError& error) {
        failure = error.what();
        if (error.code() == TranscriptionError::Code::modelDamaged) modelStore().markDamaged(model.id, error.files());
    } catch (const std::exception& error) {
        // The engine's own words (a runtime node, an index) are for the log.
        applog::error(std::string("dictation: the engine failed: ") + error.what());
        failure = recordingNotTranscribedMessage(recordingContext.get() == TranscriptSource::note);
    } catch (...) {
        failure = recordingNotTranscribedMessage(recordingContext.get() == TranscriptSource::note);
    }

    if (output && insert && services_.waitForHeldKeys) {
        // The key that ended the dictation may still be down: waited for on a
        // worker, so the window and panels go on while the user holds it.
        std::function<void()> wait = services_.waitForHeldKeys;
        co_await context().work(std::move(wait));
    }

    if (generation == sessionGeneration) {
        if (output) {
            keep = true;  // the finishing step decides what becomes of the recording
            modelStore().activeModelID.set(model.id);
            finishTranscription(*output, insert, duration, url);
            // A note, a spoken command or a silent recording shows no outcome:
            // "Transcribing…" ends with the work all the same.
            if (statusShows_ == transcribingShown) hideStatus();
            applog::info(dictationlog::transcribed(*output, duration, lastCleaned.get().empty(), lastInsertion.get(),
                                                   lastInsertionReason));
            if (interrupted) playCue(SoundFeedback::Cue::cancel);
            activeTranscriptionURL.reset();
            // A recording kept from an earlier failure stays the retry target.
            if (retryAudioURL.get() == std::optional<std::filesystem::path>(url)) retryAudioURL.set(std::nullopt);
            state.set(RecordingState::idle());
            dictationPreview.set("");
            recordingIsFormat.set(false);
            scheduleIdleUnload();
            if (pendingMemoryUnload) unloadModelNow();
            resumeLiveAfterDictation();
        } else {
            keep = true;
            activeTranscriptionURL.reset();
            applog::error("dictation: transcription failed, the recording kept for a retry: " + failure);
            keepAudioForRetry(url);
            state.set(RecordingState::failed(failure, recordingContext.get()));
            showStatus("Transcription failed", "xmark", 2.4);
            playCue(SoundFeedback::Cue::attention);
            resumeLiveAfterDictation();
        }
    }
    endTranscriptionRun(keep, url);
    refreshKeptRecordings();  // a retried recording is gone once transcribed
    endRunWork(generation);
}

void AppEnvironment::endTranscriptionRun(bool keep, const std::filesystem::path& url) {
    transcriptionWatchdog.cancel();
    transcriptionWatchdog = {};
    // Already moved for a retry after a time-out: nothing there, unless it is kept where it was.
    if (!keep && !keptInPlace_.contains(url)) discardRecording(url);
}

void AppEnvironment::armTranscriptionWatchdog(const std::filesystem::path& url, const Uuid& generation,
                                              double duration) {
    transcriptionWatchdog.cancel();
    transcriptionWatchdog = watchdogTask(weak_from_this(), url, generation, watchdogTimeout(duration));
}

MainTask AppEnvironment::watchdogTask(std::weak_ptr<AppEnvironment> weak, std::filesystem::path url, Uuid generation,
                                      double timeout) {
    const std::shared_ptr<MainContext> context = contextOf(weak);
    if (!context) co_return;
    const bool expired = co_await context->sleepSeconds(timeout);
    if (!expired) co_return;
    if (auto self = weak.lock()) self->transcriptionTimedOut(url, generation);
}

void AppEnvironment::transcriptionTimedOut(const std::filesystem::path& url, const Uuid& generation) {
    if (state.get().kind != RecordingState::Kind::transcribing || sessionGeneration != generation) return;
    sessionGeneration = Uuid::random();  // the engine's answer, when it comes, is dropped
    if (runningWork && runningWork->generation == generation) runningWork->stop.request_stop();
    activeTranscriptionURL.reset();
    applog::error("dictation: transcription took too long, the recording kept for a retry");
    keepAudioForRetry(url);
    state.set(RecordingState::failed("Transcription took too long. You can retry it.", recordingContext.get()));
    showStatus("Transcription timed out", "clock", 2.4);
    playCue(SoundFeedback::Cue::attention);
    resumeLiveAfterDictation();
}

MainTask AppEnvironment::retryTranscription() {
    auto self = shared_from_this();
    if (!retryAudioURL.get()) co_return;
    if (!state.get().canStart()) co_return;
    const std::filesystem::path url = *retryAudioURL.get();
    std::error_code error;
    if (!std::filesystem::exists(url, error)) {
        refreshKeptRecordings();  // deleted behind our back: the next one, if any
        co_return;
    }
    retryAudioURL.set(std::nullopt);
    // Transcribed as what it was: a kept note goes to the note taker.
    recordingContext.set(recordingName(url).purpose == RecordingPurpose::note ? TranscriptSource::note
                                                                                : TranscriptSource::dictation);
    if (detail::holdsNothingToTranscribe(url)) {
        // No words to lose, and nothing the microphone could have done better now.
        discardRecording(url);
        applog::info("dictation: a kept recording had nothing in it to transcribe and is removed");
        refreshKeptRecordings();
        state.set(RecordingState::failed(std::string(kEmptyKeptRecordingMessage), recordingContext.get()));
        co_return;
    }

    const double duration = audioFileDuration(url);
    applog::info("dictation: retrying a kept recording of " + dictationlog::seconds(duration));
    sessionGeneration = Uuid::random();
    const Uuid generation = sessionGeneration;
    elapsed.set(duration);
    if (recordingContext.get() == TranscriptSource::note) adoptKeptNoteTyping(url);
    co_await stopAndTranscribe(url, false, false, generation, duration);
}

void AppEnvironment::scheduleIdleUnload() {
    idleUnloadTask.cancel();
    if (!settings().unloadModelWhenIdle.get()) return;
    const double seconds = std::max(1.0, static_cast<double>(settings().idleUnloadMinutes.get())) * 60.0;
    idleUnloadTask = idleUnloadAfterDelay(weak_from_this(), seconds);
}

}  // namespace talvero
