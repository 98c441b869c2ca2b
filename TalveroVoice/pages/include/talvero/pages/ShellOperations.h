#pragma once
// What the shell (window, menus, guide) asks of the application core, as plain
// functions: main fills them from the AppEnvironment, tests from the real core
// or from recorders. An empty function does nothing. Main thread only.

#include "platform/haptics/HapticPattern.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace talvero::pages {

struct ShellOperations {
    // The one-time start-up work (runs once per process however often called):
    // what the window shows, before it is shown; the rest once its first
    // frame is up.
    std::function<void()> bootstrap;
    std::function<void()> finishBootstrap;
    // Start a recording in idle or failed; both flags false from the menus.
    std::function<void()> toggleDictation;
    // Stop the running recording and transcribe it.
    std::function<void()> stopRecording;
    std::function<void()> cancelDictation;
    // interactive: the user asked for it (may prompt for the microphone).
    std::function<void(bool interactive)> startLiveListening;
    std::function<void(bool persist, bool feedback)> stopLiveListening;
    // The sample recording among the resources, if there is one.
    std::function<std::optional<std::filesystem::path>()> sampleRecordingURL;
    // Transcribes a file through the normal file path; `done` runs on the main
    // thread when it has ended, whatever the outcome.
    std::function<void(const std::filesystem::path&, std::function<void()> done)> transcribeFile;
    std::function<void()> registerHotkeys;
    // Asks the desktop for permission to send keys (the trust prompt).
    std::function<void()> requestKeyTrust;
    // Opens a web address in the default browser; `notOpened` runs (on the
    // main thread) when no browser takes it, so the caller can say so.
    std::function<void(const std::string& address, std::function<void()> notOpened)> openWebAddress;
    // Puts plain text on the clipboard (replacing what was there).
    std::function<void(const std::string&)> copyText;
    // Ends the application.
    std::function<void()> quit;
    // Plays a haptic pattern when haptic feedback is on (the sidebar, the guide).
    platform::haptics::HapticPerformer performHaptic;
};

// Calls `function` with `args` when it is set.
template <typename Function, typename... Args>
void callIfSet(const Function& function, Args&&... args) {
    if (function) function(std::forward<Args>(args)...);
}

}  // namespace talvero::pages
