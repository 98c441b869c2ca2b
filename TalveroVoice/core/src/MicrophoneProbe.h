#pragma once
// The microphone permission read off the main thread (the sound server may
// take a while); the caller stores the answer on the main thread.

#include "talvero/MainTask.h"
#include "talvero/PermissionsCenter.h"

#include <functional>
#include <memory>

namespace talvero::detail {

inline MainContext::WorkAwaiter<PermissionsCenter::MicrophoneAnswer> readMicrophoneOnWorker(
    MainContext& context, std::shared_ptr<PermissionsCenter> permissions) {
    std::function<PermissionsCenter::MicrophoneAnswer()> ask = [permissions] {
        return permissions->readMicrophoneAnswer();
    };
    return context.work(std::move(ask));
}

}  // namespace talvero::detail
