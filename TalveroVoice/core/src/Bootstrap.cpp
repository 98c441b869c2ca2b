// The one-time start-up at the first appearance of the main window and after
// its first frame, and the clean-up of the retry folder.
#include "talvero/AppEnvironment.h"

#include "talvero/AudioFiles.h"
#include "talvero/HotkeyManager.h"
#include "talvero/KeyCombo.h"
#include "talvero/MemoryPressureWatch.h"
#include "talvero/ModelContainer.h"
#include "talvero/ModelStore.h"
#include "talvero/PermissionsCenter.h"
#include "talvero/RecordingFiles.h"
#include "talvero/SettingsStore.h"
#include "talvero/TranscriptHistory.h"

#include "AppLog.h"
#include "DictationLog.h"
#include "EmptyRecording.h"
#include "MicrophoneProbe.h"
#include "QuietFiles.h"

#include "ombrisonic/foundation/Folders.h"
#include "platform/audio/AudioError.h"
#include "platform/audio/SoundServerSourceWatch.h"
#include "platform/audio/WAVWriter.h"

#include <algorithm>
#include <atomic>

namespace talvero {

void AppEnvironment::bootstrap() {
    if (hasBootstrapped.get()) return;
    hasBootstrapped.set(true);
    if (services_.permissions) services_.permissions->refreshDesktopStatuses();
    modelStore().refresh();
    // A "Delete everything" the last run was ended during takes the
    // recordings kept before it (its rows go as the store opens), as does a
    // deletion of recordings an earlier run was refused or ended during.
    loadRecordingDeletionAsk();
    if (services_.container) {
        if (const auto& asked = services_.container->interruptedDeletionAskedAt()) askRecordingDeletion(*asked, {});
    }
    // A note transcribed and not saved when the last run ended (a kill
    // among them) is shown again with its words, not offered for a
    // transcription: known before anything here drops words of no note shown.
    if (!restoreUnsavedNote()) restorePageTyping();
    const RecordingRemovals removals = carryOutRecordingDeletion(true);
    if (removals.deleted > 0) {
        applog::info("dictation: deleted " + std::to_string(removals.deleted) +
                     " kept recording(s) asked to be deleted before the last quit");
    }
    // Told as the transcripts' are, unless theirs (which names the
    // recordings too) comes once the store is checked.
    const bool storeTells = services_.container && services_.container->interruptedDeletionAskedAt();
    if (removals.deleted > 0 && !storeTells) {
        recordingsGoneNotice_ = removals.deleted == 1
                                    ? "The recording you deleted before Talvero Vurer last quit is now gone from this "
                                      "computer."
                                    : "The " + std::to_string(removals.deleted) +
                                          " recordings you deleted before Talvero Vurer last quit are now gone from "
                                          "this computer.";
        postUserNotification("Delete everything", recordingsGoneNotice_);
    }
    tellRecordingRemovals(removals);
    prunePendingAudio(retryFolder(), now());
    removeStoredKeptRecordings();
    recoverOrphanedRecordings();
    refreshKeptRecordings();  // those kept before the last quit are offered too
    removeLeftoverTemporaryAudio();
    removeLeftoverPhoneRecordings();
    if (!hotkeysRegistered_) registerHotkeys();
    if (settings().launchAtLogin.get() && services_.enableLoginItem) services_.enableLoginItem();
    updatePhoneLink();
    installMemoryPressureHandler();
    if (settings().preloadModel.get()) preloadActiveModel();
    if (settings().liveModeEnabled.get()) {
        context().post([weak = weak_from_this()] {
            if (auto self = weak.lock()) self->startLiveListening(false);
        });
    }
}

void AppEnvironment::finishBootstrap() {
    if (finishedBootstrap_) return;
    finishedBootstrap_ = true;
    bootstrap();
    applyAppearance(settings().appearance(), false);  // writes the settings file
    if (services_.permissions) {
        readMicrophone(weak_from_this());
        if (services_.watchSoundServer) {
            // Told on the watch's threads: one read answers every change told before it starts.
            auto queued = std::make_shared<std::atomic<bool>>(false);
            soundServerWatch_ = services_.watchSoundServer(
                [weak = weak_from_this(), post = context().executor(), queued] {
                    if (queued->exchange(true)) return;
                    post([weak, queued] {
                        queued->store(false);
                        readMicrophone(weak);
                    });
                },
                // The watch's own question went unanswered: told at once, not after a read's bound.
                [weak = weak_from_this(), post = context().executor()] {
                    post([weak] {
                        const auto self = weak.lock();
                        if (self && self->services_.permissions) self->services_.permissions->questionUnanswered();
                    });
                });
        }
    }
    writeAfterStoreCheck(weak_from_this());
}

MainTask AppEnvironment::readMicrophone(std::weak_ptr<AppEnvironment> weak) {
    const auto context = contextOf(weak);
    std::shared_ptr<PermissionsCenter> permissions;
    if (const auto self = weak.lock()) {
        // The center bounds its own wait and asks again after a silence.
        if (self->services_.permissions && self->services_.permissions->asksInBackground()) {
            self->services_.permissions->refreshMicrophone();
            co_return;
        }
        if (self->microphoneReading_) {
            self->microphoneStale_ = true;
            co_return;
        }
        self->microphoneReading_ = true;
        permissions = self->services_.permissions;
    }
    if (!context || !permissions) co_return;
    for (;;) {
        const auto answer = co_await detail::readMicrophoneOnWorker(*context, permissions);
        const auto self = weak.lock();
        if (!self) co_return;
        permissions->readAnswered(answer);
        if (!self->microphoneStale_) {
            self->microphoneReading_ = false;
            co_return;
        }
        self->microphoneStale_ = false;
    }
}

MainTask AppEnvironment::writeAfterStoreCheck(std::weak_ptr<AppEnvironment> weak) {
    const auto context = contextOf(weak);
    std::shared_ptr<ModelContainer> container;
    if (const auto self = weak.lock()) container = self->services_.container;
    if (!context) co_return;
    if (container) {
        std::function<void()> wait = [check = container->startIntegrityCheck()] { check.wait(); };
        co_await context->work(std::move(wait));
    }
    const auto self = weak.lock();
    if (!self) co_return;
    if (container) {
        container->settleIntegrityCheck();
        if (const auto& unsaved = container->unsavedHistoryMessage()) {
            self->storeNotice.set(*unsaved);
            self->storeToldUnsaved_ = *unsaved;  // until a write finds the file writable again
        }
        // What became of a "Delete everything" the last run was ended during:
        // told in the window (a desktop may have no notification service)
        // and by a notification.
        if (const auto& notice = container->interruptedDeletionNotice()) {
            self->storeDeletionNotice_ = *notice;
            self->showDeletionNotice();
            self->postUserNotification("Delete everything", *notice);
        }
    }
    if (self->history_) self->history_->pruneHistory();
}

void AppEnvironment::applyAppearance(AppearanceMode mode, bool force) {
    settings().appearanceRaw.set(std::string(rawValue(mode)));
    const AppearanceMode previous = lastAppliedAppearance();
    setLastAppliedAppearance(mode);
    if (services_.applyApplicationAppearance) services_.applyApplicationAppearance(mode);
    if (force || previous != mode) appearanceVersion.set(appearanceVersion.get() + 1);
}

void AppEnvironment::registerHotkeys() {
    if (!services_.hotkeys) return;
    hotkeysRegistered_ = true;
    HotkeyManager& hotkeys = *services_.hotkeys;
    std::weak_ptr<AppEnvironment> weak = weak_from_this();
    const MainExecutor post = context().executor();
    hotkeys.onPress = [weak, post](ShortcutAction action) {
        post([weak, action] {
            if (auto self = weak.lock()) self->handleShortcutPress(action);
        });
    };
    hotkeys.onRelease = [weak, post](ShortcutAction action) {
        post([weak, action] {
            if (auto self = weak.lock()) self->handleShortcutRelease(action);
        });
    };
    hotkeys.onShortcutsLost = [weak, post] {
        post([weak] {
            if (auto self = weak.lock()) self->handleShortcutsLost();
        });
    };
    // A desktop that answers later (the portal) may refuse a shortcut after registerAll.
    hotkeys.onErrorsChanged = [weak] {
        if (auto self = weak.lock()) {
            self->showHotkeyErrors();
            self->handleShortcutRefused();
        }
    };
    std::map<ShortcutAction, KeyCombo> combos;
    for (const ShortcutAction action : allShortcutActions()) combos[action] = settings().keyCombo(action);
    hotkeys.registerAll(combos);
    showHotkeyErrors();
}

void AppEnvironment::showHotkeyErrors() {
    const auto& errors = services_.hotkeys->lastErrors;
    hotkeyError.set(errors.empty() ? std::nullopt : std::optional<std::string>(errors.begin()->second));
}

void AppEnvironment::installMemoryPressureHandler() {
    memoryPressureSource_.reset();
    auto onCritical = [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->handleMemoryPressure();
    };
    memoryPressureSource_ = services_.watchMemoryPressure ? services_.watchMemoryPressure(onCritical)
                                                          : MemoryPressureWatch::start(onCritical);
}

void AppEnvironment::preloadActiveModel() {
    const ModelDescriptor model = selectedModel();
    if (modelStore().installedIDs.get().count(model.id) == 0) return;  // never downloaded at start-up
    preloadAfterDelay(weak_from_this(), model);
}

void AppEnvironment::prunePendingAudio(const std::filesystem::path& folder, WallTime now) {
    const auto cutoff = now - std::chrono::seconds(604800);
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) return;
    for (const auto& entry : entries) {
        std::error_code readError;
        const auto written = std::filesystem::last_write_time(entry.path(), readError);
        const bool old = readError || std::chrono::file_clock::to_sys(written) < cutoff;
        if (!old) continue;
        std::error_code ignored;
        std::filesystem::remove(entry.path(), ignored);
    }
}

void AppEnvironment::removeLeftoverTemporaryAudio() {
    ombrisonic::removeTemporaryFilesOfEndedProcesses();
    if (!state.get().canStart() || isLiveListening.get()) return;  // ours may be in use
    std::filesystem::path folder = services_.temporaryFolder;
    if (folder.empty()) {
        try {
            folder = ombrisonic::privateTemporaryDirectory();
        } catch (const std::exception&) {
            return;
        }
    }
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        for (const char* prefix : {previewFilePrefix, liveFilePrefix, chunkFilePrefix}) {
            if (name.starts_with(std::string(prefix) + "-") && entry.path().extension() == ".wav") {
                detail::removeFileQuietly(entry.path());
            }
        }
    }
}

void AppEnvironment::removeStoredKeptRecordings() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(retryFolder(), error)) {
        if (!isKeptRecording(entry.path())) continue;
        // Its words are stored, or it holds none: a removal refused loses
        // nothing and is tried at the next start.
        const bool stored = transcriptStored(entry.path());
        if (!stored && !detail::holdsNothingToTranscribe(entry.path())) continue;
        std::error_code refused;
        if (std::filesystem::remove(entry.path(), refused)) {
            applog::info(stored ? "dictation: removed a kept recording whose transcript is stored"
                                : "dictation: removed a kept recording with nothing in it to transcribe");
        }
    }
}

void AppEnvironment::recoverOrphanedRecordings() {
    if (!state.get().canStart()) return;  // a recording of ours may be running
    const std::filesystem::path folder = recordingTemporaryFolder();
    if (folder.empty()) return;
    std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> orphans;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (!isRecordingInProgress(entry.path())) continue;
        // Deleted by the user and refused removal: not brought back.
        if (askedToDelete(entry.path())) continue;
        std::error_code ignored;
        orphans.emplace_back(std::filesystem::last_write_time(entry.path(), ignored), entry.path());
    }
    std::sort(orphans.begin(), orphans.end());
    for (const auto& [written, path] : orphans) {
        // Killed after its transcript was stored and before it was deleted.
        if (transcriptStored(path)) {
            detail::removeFileQuietly(path);
            continue;
        }
        // The recorder refreshes the header now and then; the samples reached the disk as they came.
        std::string length = "with an unreadable header";
        try {
            platform::audio::repairWAVHeader(path);
            length = "of " + dictationlog::seconds(audioFileDuration(path));
        } catch (const platform::audio::AudioError&) {
            // Kept all the same unless it is too short to hold any: a retry reports what is wrong with it.
        }
        // Killed just after its start: a header and a moment of audio hold no words.
        if (detail::holdsNothingToTranscribe(path)) {
            detail::removeFileQuietly(path);
            applog::info("dictation: removed a recording left by a crash with nothing in it to transcribe");
            continue;
        }
        // The repair keeps the time it was recorded: a deletion covers what was recorded before it.
        std::error_code untimed;
        if (written != std::filesystem::file_time_type::min()) std::filesystem::last_write_time(path, written, untimed);
        applog::info("dictation: recovered a recording " + length + " left by a crash, kept for a retry");
        keepAudioForRetry(path);  // the newest, last, stays the target
    }
}

}  // namespace talvero
