// The environment itself: construction, wiring, the level meters, model
// removal, the appearance and the settings it reads.
#include "talvero/AppEnvironment.h"

#include "talvero/AudioRecorder.h"
#include "talvero/HotkeyManager.h"
#include "talvero/PermissionsCenter.h"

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
    timerTask.cancel();
    idleUnloadTask.cancel();
    previewTask.cancel();
    transcriptionWatchdog.cancel();
    if (services_.recorder) {
        services_.recorder->setOnLevel(nullptr);
        services_.recorder->setOnInterruption(nullptr);
    }
}

void AppEnvironment::wire() {
    std::weak_ptr<AppEnvironment> weak = weak_from_this();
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
            });
        });
    }
    setLastAppliedAppearance(appearanceModeFromRawValue(text("appearance", "system")).value_or(AppearanceMode::system));
}

bool AppEnvironment::isDefaultModelActive() const {
    const auto& active = activeModelID.get();
    return active && *active == text("defaultModelID", "parakeet-ultra");
}

void AppEnvironment::pushLevel(platform::Observable<std::vector<float>>& meter, float level) {
    std::vector<float> values = meter.get();
    if (!values.empty()) values.erase(values.begin());
    values.push_back(std::min(1.0f, std::max(0.02f, level)));
    meter.set(std::move(values));
}

void AppEnvironment::handleModelRemoval(const std::string& modelID) {
    if (!activeModelID.get() || *activeModelID.get() != modelID) return;
    std::weak_ptr<AppEnvironment> weak = weak_from_this();
    std::shared_ptr<TranscriptionEngine> engine = services_.engine;
    const MainExecutor post = context().executor();
    context().runOnWorker([weak, engine, post] {
        if (engine) engine->unload();
        post([weak] {
            if (auto self = weak.lock()) self->activeModelID.set(std::nullopt);
        });
    });
}

void AppEnvironment::refreshSystemAppearance() {
    const auto mode = appearanceModeFromRawValue(text("appearance", "system"));
    if (mode && *mode != AppearanceMode::system) return;
    setLastAppliedAppearance(AppearanceMode::system);
    appearanceVersion.set(appearanceVersion.get() + 1);
}

// ---- settings -------------------------------------------------------------

bool AppEnvironment::setting(const char* key, bool fallback) const {
    return services_.settings ? services_.settings->boolValue(key).value_or(fallback) : fallback;
}

double AppEnvironment::number(const char* key, double fallback) const {
    return services_.settings ? services_.settings->numberValue(key).value_or(fallback) : fallback;
}

std::string AppEnvironment::text(const char* key, const std::string& fallback) const {
    return services_.settings ? services_.settings->stringValue(key).value_or(fallback) : fallback;
}

ModelDescriptor AppEnvironment::selectedModel() const {
    const std::string id = text("defaultModelID", "parakeet-ultra");
    if (services_.findModel) {
        if (auto row = services_.findModel(id)) return *row;
    }
    if (services_.firstModel) return services_.firstModel();
    return ModelDescriptor{id, id, std::nullopt};
}

// ---- panels and cues ------------------------------------------------------

void AppEnvironment::playCue(SoundFeedback::Cue cue) const {
    // The paired haptic pattern has no device here.
    if (services_.playCue) services_.playCue(cue);
}

void AppEnvironment::showStatus(const std::string& title, const std::string& symbol, double seconds) const {
    if (services_.statusHUD) services_.statusHUD->show(title, symbol, seconds);
}

void AppEnvironment::hideCapsule() const {
    if (services_.hud) services_.hud->hide();
}

}  // namespace talvero
