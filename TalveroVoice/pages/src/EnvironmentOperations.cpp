/*
 * Turns an application environment into a set of callbacks that a shell can hold without keeping
 * that environment alive. Each callback that needs the environment locks a weak pointer when
 * called, and does nothing, or returns an empty result, once it is gone. File transcription goes
 * through a coroutine, so that its completion callback can follow the awaited run.
 */
#include "talvero/pages/EnvironmentOperations.h"

#include "talvero/AppEnvironment.h"
#include "talvero/HapticFeedback.h"
#include "talvero/ModelStore.h"
#include "talvero/SettingsStore.h"

namespace talvero::pages {

namespace {

// Runs `done` once the file's transcription has ended, whatever its outcome.
MainTask transcribeFileThen(std::shared_ptr<AppEnvironment> environment, std::filesystem::path url,
                            std::function<void()> done) {
    // The parameters are taken by value because the coroutine frame must own them after the caller
    // has moved on.
    MainTask run = environment->transcribeFile(std::move(url));
    environment.reset();  // the run holds the environment itself while it lasts
    co_await run;
    if (done) done();
}

}  // namespace

ShellOperations environmentOperations(const std::shared_ptr<AppEnvironment>& environment) {
    const std::weak_ptr<AppEnvironment> weak = environment;
    // Wraps an action so that the locked pointer keeps the environment alive until the action
    // returns. Arguments pass through unchanged, but the result is dropped, so an operation that
    // returns something needs its own lambda.
    const auto with = [weak](auto action) {
        return [weak, action](auto... args) {
            if (const auto env = weak.lock()) action(*env, args...);
        };
    };
    ShellOperations ops;
    ops.bootstrap = with([](AppEnvironment& env) { env.bootstrap(); });
    ops.finishBootstrap = with([](AppEnvironment& env) { env.finishBootstrap(); });
    ops.toggleDictation = with([](AppEnvironment& env) { env.toggleDictation(false, false); });
    ops.stopRecording = with([](AppEnvironment& env) { env.stopRecording(false); });
    ops.cancelDictation = with([](AppEnvironment& env) { env.cancelDictation(); });
    ops.startLiveListening = with([](AppEnvironment& env, bool interactive) { env.startLiveListening(interactive); });
    ops.stopLiveListening = with([](AppEnvironment& env, bool persist, bool feedback) {
        env.stopLiveListening(persist, feedback);
    });
    ops.sampleRecordingURL = [weak]() -> std::optional<std::filesystem::path> {
        if (const auto env = weak.lock()) return env->sampleRecordingURL();
        return std::nullopt;
    };
    ops.transcribeFile = [weak](const std::filesystem::path& url, std::function<void()> done) {
        if (const auto env = weak.lock()) {
            transcribeFileThen(env, url, std::move(done));
        } else if (done) {
            // With no environment there is no run to wait for, so completion is reported at once
            // and the caller isn't left waiting.
            done();
        }
    };
    ops.registerHotkeys = with([](AppEnvironment& env) { env.registerHotkeys(); });
    ops.performHaptic = [](HapticPattern pattern) { HapticFeedback::shared().perform(pattern); };
    return ops;
}

}  // namespace talvero::pages
