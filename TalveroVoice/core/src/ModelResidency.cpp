// When the model is loaded ahead of use and released again: the delayed
// preload, the idle unload, the memory-pressure unload, and the self-test.
#include "talvero/AppEnvironment.h"

#include "talvero/ModelStore.h"

#include <cmath>

namespace talvero {

namespace {

// Looks at the recording state only. Live listening is a separate flag, which the preload and the
// memory-pressure paths test themselves.
bool isIdle(const AppEnvironment& environment) {
    return environment.state.get().kind == RecordingState::Kind::idle;
}

}  // namespace

// Works from a weak pointer, so a suspended unload does not keep the environment alive. The
// context and engine are copied out first and stay usable if it goes away.
MainTask AppEnvironment::unloadModel(std::weak_ptr<AppEnvironment> weak) {
    std::shared_ptr<MainContext> context;
    std::shared_ptr<TranscriptionEngine> engine;
    if (auto self = weak.lock()) {
        context = self->services_.context;
        engine = self->services_.engine;
    }
    if (!context || !engine) co_return;
    std::function<void()> release = [engine] { engine->unload(); };
    co_await context->work(std::move(release));
    // The active model is cleared only after the unload has ended. The pointer is locked again
    // because the environment may have gone during the wait.
    if (auto self = weak.lock()) self->modelStore().activeModelID.set(std::nullopt);
}

MainTask AppEnvironment::preloadAfterDelay(std::weak_ptr<AppEnvironment> weak, ModelDescriptor model) {
    const std::shared_ptr<MainContext> context = contextOf(weak);
    if (!context) co_return;
    co_await context->sleepSeconds(1.2);  // a cancel only ends the wait early
    std::shared_ptr<TranscriptionEngine> engine;
    {
        // The strong reference lives only in this block, so it is not held while the model loads.
        // Recording or live listening may have begun during the delay, which is why both are
        // tested here and not before it.
        auto self = weak.lock();
        if (!self || !isIdle(*self) || self->isLiveListening.get()) co_return;
        engine = self->services_.engine;
    }
    std::function<bool()> load = [engine, model] {
        try {
            engine->loadModel(model);
        } catch (const std::exception&) {
            // A failed preload leaves things as they were; the next dictation loads on demand.
        }
        // Success is read from the engine, not from the lack of an exception: if another model is
        // still loaded after a failure, the ids differ and activeModelID stays as it was.
        return engine->loadedID() == std::optional<std::string>(model.id) && engine->manager() != nullptr;
    };
    const bool loaded = co_await context->work(std::move(load));
    if (!loaded) co_return;
    if (auto self = weak.lock()) self->modelStore().activeModelID.set(model.id);
}

MainTask AppEnvironment::idleUnloadAfterDelay(std::weak_ptr<AppEnvironment> weak, double seconds) {
    const std::shared_ptr<MainContext> context = contextOf(weak);
    if (!context) co_return;
    co_await context->sleepSeconds(seconds);
    // A cancelled sleep returns early, so without this test a cancel would unload the model at
    // once instead of keeping it.
    const bool cancelled = co_await MainTask::isCancelledNow();
    if (cancelled) co_return;
    {
        auto self = weak.lock();
        if (!self || !isIdle(*self)) co_return;
    }
    co_await unloadModel(weak);
}

void AppEnvironment::handleMemoryPressure() {
    if (!isIdle(*this) || isLiveListening.get()) {
        // Only notes the request while the model is in use. unloadModelNow has to be called later
        // to act on it.
        pendingMemoryUnload = true;
        return;
    }
    unloadModelNow();
}

void AppEnvironment::unloadModelNow() {
    // Cleared before the checks, so a call that finds nothing to unload also uses up the request.
    pendingMemoryUnload = false;
    if (!isIdle(*this) || isLiveListening.get() || !modelStore().activeModelID.get()) return;
    unloadModel(weak_from_this());
}

std::string AppEnvironment::progressText(const std::string& message, double fraction) {
    // Converting NaN or infinity to an integer is undefined, so both read as 0. Truncation turns
    // 0.999 into 99%, so 100% appears only once the fraction reaches 1. Larger values are not
    // clamped: 1.5 gives 150%.
    const double percent = std::isfinite(fraction) ? std::trunc(fraction * 100.0) : 0.0;
    return message + " · " + std::to_string(static_cast<long long>(percent)) + "%";
}

std::optional<std::filesystem::path> AppEnvironment::sampleRecordingURL() const {
    const std::filesystem::path folder =
        services_.resourceFolder.empty() ? std::filesystem::path(TV_RESOURCE_DIR) : services_.resourceFolder;
    std::error_code ignored;
    // The folder itself is tried before its Samples subfolder, and the first regular file wins. A
    // path that cannot be read counts as absent, because the error code overload does not throw.
    for (const auto& candidate : {folder / "model-test.wav", folder / "Samples" / "model-test.wav"}) {
        if (std::filesystem::is_regular_file(candidate, ignored)) return candidate;
    }
    return std::nullopt;
}

MainTask AppEnvironment::runModelSelfTest(ModelDescriptor model) {
    if (!model.version) co_return;
    // What is needed after the first wait is copied out now. The environment may be gone when the
    // coroutine resumes, so from then on it is reached only through the weak pointer.
    std::weak_ptr<AppEnvironment> weak = weak_from_this();
    std::shared_ptr<MainContext> context = services_.context;
    std::shared_ptr<TranscriptionEngine> engine = services_.engine;
    testProgress.set("Loading " + model.name);
    testResult.set(std::nullopt);

    const MainExecutor post = context->executor();
    std::function<void()> load = [engine, model, weak, post] {
        engine->loadModel(model, [weak, post](const std::string& message, double fraction) {
            std::string text = progressText(message, fraction);
            // Reports are posted through the executor instead of being written from inside the
            // load, and they are dropped if the environment has gone.
            post([weak, text] {
                if (auto self = weak.lock()) self->testProgress.set(text);
            });
        });
    };
    std::string failure;
    try {
        co_await context->work(std::move(load));
    } catch (const std::exception& error) {
        failure = error.what();
    }
    auto self = weak.lock();
    if (!self) co_return;
    if (!failure.empty()) {
        self->testProgress.set(std::nullopt);
        self->testResult.set("Test failed: " + failure);
        co_return;
    }
    const auto sample = self->sampleRecordingURL();
    if (!sample) {
        self->testProgress.set(std::nullopt);
        self->testResult.set(std::string("The bundled test recording is missing."));
        co_return;
    }
    self->testProgress.set(std::string("Transcribing the sample"));
    // Gives up the strong reference, so a long transcription does not keep the environment alive.
    self.reset();

    std::function<TranscriptionOutput()> transcribe = [engine, model, path = *sample] {
        return engine->transcribe(path, model, "en");
    };
    // An optional tells a failed run from a successful one whose text is empty.
    std::optional<TranscriptionOutput> output;
    try {
        output = co_await context->work(std::move(transcribe));
    } catch (const std::exception& error) {
        failure = error.what();
    }
    self = weak.lock();
    if (!self) co_return;
    self->testProgress.set(std::nullopt);
    if (!output) {
        self->testResult.set("Test failed: " + failure);
        co_return;
    }
    // The engine has just used this model, so it is recorded as active even if the sample gave no
    // text.
    self->modelStore().activeModelID.set(model.id);
    self->testResult.set(output->text);
}

}  // namespace talvero
