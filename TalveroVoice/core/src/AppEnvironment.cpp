// The environment itself: construction, wiring, the level meters, model
// removal, the appearance and the settings it reads.
#include "talvero/AppEnvironment.h"

#include "talvero/AudioRecorder.h"
#include "talvero/HotkeyManager.h"
#include "talvero/MemoryPressureWatch.h"
#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"
#include "talvero/ModelStore.h"
#include "talvero/PermissionsCenter.h"
#include "talvero/RecordingInterruption.h"
#include "talvero/SettingsStore.h"
#include "talvero/StoreError.h"
#include "talvero/TranscriptHistory.h"

#include "QuietFiles.h"

#include "platform/audio/SoundServerSourceWatch.h"

#include <algorithm>
#include <atomic>

namespace talvero {

namespace {
std::atomic<AppearanceMode> appliedAppearance{AppearanceMode::system};
}

AppearanceMode AppEnvironment::lastAppliedAppearance() {
    return appliedAppearance.load();
}

void AppEnvironment::setLastAppliedAppearance(AppearanceMode mode) {
    appliedAppearance.store(mode);
}

std::shared_ptr<AppEnvironment> AppEnvironment::make(Services services) {
    std::shared_ptr<AppEnvironment> environment(new AppEnvironment(std::move(services)));
    environment->wire();
    return environment;
}

AppEnvironment::AppEnvironment(Services services) : services_(std::move(services)) {}

AppEnvironment::~AppEnvironment() {
    soundServerWatch_.reset();  // its news runs no more
    timerTask.cancel();
    idleUnloadTask.cancel();
    previewTask.cancel();
    transcriptionWatchdog.cancel();
    audioActivityTask.cancel();
    if (liveCapture) liveCapture->stop();
    for (const auto& segment : liveQueue) detail::removeFileQuietly(segment.url);
    if (services_.recorder) {
        services_.recorder->setOnLevel(nullptr);
        services_.recorder->setOnInterruption(nullptr);
    }
}

void AppEnvironment::wire() {
    std::weak_ptr<AppEnvironment> weak = weak_from_this();
    if (services_.container) {
        history_ = std::make_unique<TranscriptHistory>(TranscriptHistory::Dependencies{
            services_.container->mainContext(), *services_.settings->defaults(), services_.clock,
            [weak]() -> std::optional<std::string> {
                auto self = weak.lock();
                return self ? self->lastApplication.get() : std::nullopt;
            },
            lastRecordID, liveSessionRecordID});
        std::shared_ptr<ModelContainer> container = services_.container;
        // Any write may find the file writable again (ModelContainer::writeAgain): no longer said unsaved.
        storeSaves_ = container->mainContext().observeSaves([weak] {
            if (auto self = weak.lock()) self->forgetUnsavedStoreNotice();
        });
        if (!services_.vocabulary) {
            services_.vocabulary = [container] {
                std::vector<VocabularyRule> rules;
                try {
                    for (const auto& entry : container->mainContext().vocabularyEntries()) rules.push_back(entry->rule());
                } catch (const StoreError&) {
                    rules.clear();  // a failed fetch counts as empty
                }
                return rules;
            };
        }
        if (!services_.saveTranscript) {
            services_.saveTranscript = [weak](const TranscriptToSave& saved) {
                auto self = weak.lock();
                return self && self->history_ &&
                       self->history_->saveTranscriptRecord(saved.rawText, saved.text, saved.output, saved.source,
                                                            saved.duration, saved.id);
            };
        }
    }
    const MainExecutor post = context().executor();
    if (services_.recorder) {
        // Audio threads: hop to the main thread before touching anything.
        services_.recorder->setOnLevel([weak, post](float level) {
            post([weak, level] {
                if (auto self = weak.lock()) pushLevel(self->levels, level);
            });
        });
        services_.recorder->setOnInterruption([weak, post] {
            post([weak] {
                auto self = weak.lock();
                if (!self || self->state.get().kind != RecordingState::Kind::recording) return;
                self->stopRecording(true);
                explainInterruption(weak, false);
            });
        });
    }
    // Another note's transcript in the note taker's place (or the note
    // cleared there): the unsaved note waits among the kept recordings.
    // Another page's transcript leaves it on Notes (heldNote).
    latestCleanedWatch_ = lastCleaned.observe([weak](const std::string& text) {
        auto self = weak.lock();
        if (self && !self->givingBackOwn_) self->latestCleaned.set(text);
    });
    unsavedNoteWatch_ = lastRaw.observe([weak](const std::string& raw) {
        auto self = weak.lock();
        if (!self || !self->unsavedNote || raw == self->unsavedNoteRaw_ || !self->lastTranscriptIsNote.get()) return;
        // Another note's words in its place (a Retry of a kept note among
        // them): the note shown was transcribed, so it is stored as a note
        // rather than offered as waiting for a transcription; it waits among
        // the kept recordings only if the store refuses it.
        if (self->unsavedNoteRaw_.empty() || !self->storeLetGoNote()) {
            self->unsavedNote.reset();
        }
        self->refreshKeptRecordings();
    });
    services_.modelStore->onBeforeRemove = [weak](const std::string& modelID) {
        if (auto self = weak.lock()) self->handleModelRemoval(modelID);
    };
    if (services_.permissions) {
        // Told only of real changes: the cause the refusal named no longer holds.
        microphoneChanged_ = services_.permissions->microphone.observe([weak](const PermissionsCenter::MicrophoneState& now) {
            const auto self = weak.lock();
            if (!self) return;
            const bool works = now == PermissionsCenter::MicrophoneState::granted;
            // An interrupted recording's way out is told as it stands now; once a microphone works it is done.
            if (!self->interruptionNote.get().empty()) {
                self->interruptionNote.set(
                    works ? std::string()
                          : interruptionExplanation(now, self->services_.permissions->canOpenSoundSettings(), false));
            }
            // A hung server sends neither audio nor an end: what records from it stops as when
            // its stream ends, says why, and live listening waits for it to answer again.
            if (now == PermissionsCenter::MicrophoneState::notAnswering) {
                self->context().post([weak] {
                    const auto owner = weak.lock();
                    if (!owner || owner->services_.permissions->microphone.get() != PermissionsCenter::MicrophoneState::notAnswering) return;
                    if (owner->isLiveListening.get()) {
                        owner->stopLiveListening(false, true);
                        owner->liveAwaitsMicrophone_ = true;
                        explainInterruption(weak, true);
                    } else if (owner->state.get().kind == RecordingState::Kind::recording) {
                        owner->stopRecording(true);
                        explainInterruption(weak, false);
                    }
                });
            }
            if (works && self->liveAwaitsMicrophone_ && !self->isLiveListening.get()) {
                self->context().post([weak] {
                    if (auto owner = weak.lock(); owner && owner->liveAwaitsMicrophone_) owner->startLiveListening(false);
                });
            }
            if (!self->failedForMicrophone_) return;
            self->failedForMicrophone_ = false;
            if (self->state.get().kind == RecordingState::Kind::failed) self->state.set(RecordingState::idle());
        });
    }
    wirePhoneLink();
    setLastAppliedAppearance(settings().appearance());
}

bool AppEnvironment::isDefaultModelActive() const {
    const auto& active = modelStore().activeModelID.get();
    return active && *active == settings().defaultModelID.get();
}

void AppEnvironment::pushLevel(platform::Observable<std::vector<float>>& meter, float level) {
    std::vector<float> values = meter.get();
    if (!values.empty()) values.erase(values.begin());
    values.push_back(std::min(1.0f, std::max(0.02f, level)));
    meter.set(std::move(values));
}

void AppEnvironment::handleModelRemoval(const std::string& modelID) {
    if (!modelStore().activeModelID.get() || *modelStore().activeModelID.get() != modelID) return;
    std::weak_ptr<AppEnvironment> weak = weak_from_this();
    std::shared_ptr<TranscriptionEngine> engine = services_.engine;
    const MainExecutor post = context().executor();
    context().runOnWorker([weak, engine, post] {
        if (engine) engine->unload();
        post([weak] {
            if (auto self = weak.lock()) self->modelStore().activeModelID.set(std::nullopt);
        });
    });
}

void AppEnvironment::refreshSystemAppearance() {
    if (settings().appearance() != AppearanceMode::system) return;  // an unknown text reads as system
    setLastAppliedAppearance(AppearanceMode::system);
    appearanceVersion.set(appearanceVersion.get() + 1);
}

std::shared_ptr<MainContext> AppEnvironment::contextOf(const std::weak_ptr<AppEnvironment>& weak) {
    auto self = weak.lock();
    return self ? self->services_.context : nullptr;
}

ModelDescriptor AppEnvironment::selectedModel() const {
    return ModelDescriptor::selected(settings().defaultModelID.get());
}

std::string AppEnvironment::languageCode() const {
    // The backend is thread-safe: workers read the setting afresh.
    return services_.settings->defaults()->stringValue("languageCode").value_or("auto");
}

// ---- panels and cues ------------------------------------------------------

void AppEnvironment::playCue(SoundFeedback::Cue cue) const {
    // The paired haptic pattern has no device here.
    if (services_.playCue) services_.playCue(cue);
}

void AppEnvironment::showStatus(const std::string& title, const std::string& symbol, double seconds) {
    ++statusShows_;
    if (services_.statusHUD) services_.statusHUD->show(title, symbol, seconds);
}

void AppEnvironment::hideStatus() const {
    if (services_.statusHUD) services_.statusHUD->hide();
}

void AppEnvironment::hideCapsule() const {
    if (services_.hud) services_.hud->hide();
}

}  // namespace talvero
