#pragma once
// What a recording's file name says: what it is for and which record its
// transcript becomes. "talvero-voice-<UUID>.wav" (a dictation) and
// "talvero-note-<UUID>.wav" (a note) while recorded; "retry-<UUID>.<ext>" and
// "retry-note-<UUID>.wav" once kept for a retry. The UUID is the id of the
// record its transcript is saved as, so a start can tell a recording whose
// transcript is stored (and deletes it) from one still waiting. Plain values.

#include "talvero/Uuid.h"

#include <filesystem>
#include <optional>
#include <string>

namespace talvero {

enum class RecordingPurpose { dictation, note };

struct RecordingName {
    RecordingPurpose purpose = RecordingPurpose::dictation;
    std::optional<Uuid> id;  // none: a name of no recording of ours
};

// The prefix the recorder names a recording for `purpose` with ("talvero-voice", "talvero-note").
std::string recordingPrefix(RecordingPurpose purpose);

// A recording being made, as a crash leaves it: one of the two prefixes and ".wav".
bool isRecordingInProgress(const std::filesystem::path& file);

// A recording kept for a retry ("retry-" and not a hidden partial copy).
bool isKeptRecording(const std::filesystem::path& file);

// What the name of a recording (made or kept) says; a kept one without
// "note-" is a dictation's (a phone's recordings too).
RecordingName recordingName(const std::filesystem::path& file);

// The name `file` is kept under in the retry folder: "retry-", "note-" for a
// note, its UUID (a new one when its name has none) and its own extension
// (".wav" when it has none).
std::string keptRecordingName(const std::filesystem::path& file);

}  // namespace talvero
