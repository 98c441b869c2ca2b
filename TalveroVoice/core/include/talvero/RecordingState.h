#pragma once
// Where the dictation is. A plain value.

#include <string>
#include <utility>

namespace talvero {

struct RecordingState {
    enum class Kind { idle, requestingPermission, recording, transcribing, failed };

    Kind kind = Kind::idle;
    std::string message;  // for failed: a full English sentence for the user

    static RecordingState idle() { return {}; }
    static RecordingState requestingPermission() { return {Kind::requestingPermission, {}}; }
    static RecordingState recording() { return {Kind::recording, {}}; }
    static RecordingState transcribing() { return {Kind::transcribing, {}}; }
    static RecordingState failed(std::string message) { return {Kind::failed, std::move(message)}; }

    // idle and failed: a new dictation may start.
    bool canStart() const { return kind == Kind::idle || kind == Kind::failed; }

    friend bool operator==(const RecordingState&, const RecordingState&) = default;
};

}  // namespace talvero
