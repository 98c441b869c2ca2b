#include "talvero/pages/EnvironmentOperations.h"

#include "talvero/AppEnvironment.h"
#include "talvero/ModelStore.h"
#include "talvero/SettingsStore.h"


namespace talvero::pages {

namespace {

// Live listening needs the chosen model installed; without it the setting
// goes back off and the user is told why.
void startEnvironmentLiveListening(AppEnvironment& env) {
    const auto& services = env.services();
    if (env.isLiveListening.get()) return;
    const ModelDescriptor& model = ModelDescriptor::selected(services.settings->defaultModelID.get());
    if (services.modelStore->installedIDs.get().count(model.id) == 0) {
        env.liveStatus.set("Model missing");
        services.settings->liveModeEnabled.set(false);
        env.lastActionMessage.set(std::string("Install a speech model before starting live listening."));
        return;
    }
    if (env.startLiveListening) env.startLiveListening();
}

}  // namespace

ShellOperations environmentOperations(const std::shared_ptr<AppEnvironment>& environment) {
    const std::weak_ptr<AppEnvironment> weak = environment;
    const auto with = [weak](auto action) {
        return [weak, action](auto... args) {
            if (const auto env = weak.lock()) action(*env, args...);
        };
    };
    ShellOperations ops;
    ops.bootstrap = with([](AppEnvironment& env) { env.bootstrap(); });
    ops.toggleDictation = with([](AppEnvironment& env) { env.toggleDictation(false, false); });
    ops.stopRecording = with([](AppEnvironment& env) { env.stopRecording(false); });
    ops.cancelDictation = with([](AppEnvironment& env) { env.cancelDictation(); });
    ops.startLiveListening = with([](AppEnvironment& env, bool) { startEnvironmentLiveListening(env); });
    ops.stopLiveListening = with([](AppEnvironment& env, bool persist, bool) {
        if (persist) env.services().settings->liveModeEnabled.set(false);
        if (env.stopLiveListening) env.stopLiveListening();
    });
    ops.sampleRecordingURL = [weak]() -> std::optional<std::filesystem::path> {
        if (const auto env = weak.lock()) return env->sampleRecordingURL();
        return std::nullopt;
    };
    ops.registerHotkeys = with([](AppEnvironment& env) { env.registerHotkeys(); });
    return ops;
}

}  // namespace talvero::pages
