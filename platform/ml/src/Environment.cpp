#include "platform/ml/Environment.h"

#include "platform/loader/SharedLibrary.h"
#include "platform/ml/ModelError.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "EnvironmentAccess.h"

namespace platform::ml {

namespace {

// The runtime's usage telemetry stays off: nothing about the user's use leaves this
// computer. Its worker thread is started with the environment, which is never
// destroyed, so it would still be running (and reading the runtime's freed statics)
// while static destructors run at exit. Only this variable, read when the
// environment is created, keeps the thread from starting; set before main, while
// the process is still single-threaded.
const bool runtimeTelemetryOff = ::setenv("ORT_DISABLE_TELEMETRY", "1", 1) == 0;

// Opens the runtime library and hands its function table to the C++
// interface, before any of the runtime's objects exists (even an empty one
// calls the table when it goes). Throws ModelError(loadFailed).
void openRuntime() {
    using GetApiBase = const OrtApiBase* (*)();
    try {
        const auto getApiBase =
            reinterpret_cast<GetApiBase>(sharedLibrarySymbol(TV_ONNXRUNTIME_LIBRARY, "OrtGetApiBase"));
        const OrtApi* api = getApiBase()->GetApi(ORT_API_VERSION);
        if (!api) {
            throw std::runtime_error("the library lacks interface version " + std::to_string(ORT_API_VERSION));
        }
        Ort::InitApi(api);
    } catch (const std::runtime_error& error) {
        throw ModelError(ModelError::Code::loadFailed,
                         std::string("The model runtime is unavailable: ") + error.what());
    }
}

}  // namespace

struct Environment::Impl {
    Impl() {
        (void)runtimeTelemetryOff;
        env.DisableTelemetryEvents();
    }

    // Errors only: the runtime's warnings (graph rewrites and the like) are noise in our log.
    Ort::Env env{ORT_LOGGING_LEVEL_ERROR, "platform_ml"};
    std::atomic<int> defaultIntraOpThreads{
        std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4)};
};

Environment::Environment() : impl_((openRuntime(), new Impl)) {}

Environment& Environment::shared() {
    // Never destroyed: models in other process-wide objects may outlive any static here.
    // A runtime that would not open is tried again on the next call.
    static Environment* const instance = new Environment();
    return *instance;
}

void Environment::setDefaultIntraOpThreadCount(int count) noexcept {
    impl_->defaultIntraOpThreads.store(std::max(count, 1));
}

int Environment::defaultIntraOpThreadCount() const noexcept { return impl_->defaultIntraOpThreads.load(); }

Ort::Env& EnvironmentAccess::ortEnv(Environment& environment) { return environment.impl_->env; }

}  // namespace platform::ml

