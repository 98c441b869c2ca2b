#pragma once
// Where the dictation is. A plain value.

#include "talvero/TranscriptSource.h"

#include <string>
#include <utility>

namespace talvero {

struct RecordingState {
    enum class Kind { idle, requestingPermission, recording, transcribing, failed };

    Kind kind = Kind::idle;
    std::string message;  // for failed: a full English sentence for the user
    // For failed: what the work that failed was for (a note's recording, a
    // file, a dictation), so each page shows only its own failures.
    TranscriptSource source = TranscriptSource::dictation;
    // For transcribing: a cancel has stopped the work, which is ending now.
    bool cancelling = false;

    static RecordingState idle() { return {}; }
    static RecordingState requestingPermission() { return {Kind::requestingPermission, {}}; }
    static RecordingState recording() { return {Kind::recording, {}}; }
    static RecordingState transcribing() { return {Kind::transcribing, {}}; }
    static RecordingState cancellingTranscription() { return {Kind::transcribing, {}, TranscriptSource::dictation, true}; }
    static RecordingState failed(std::string message, TranscriptSource source = TranscriptSource::dictation) {
        return {Kind::failed, std::move(message), source};
    }

    // idle and failed: a new dictation may start.
    bool canStart() const { return kind == Kind::idle || kind == Kind::failed; }

    friend bool operator==(const RecordingState&, const RecordingState&) = default;
};

}  // namespace talvero
