/*
 * Translates between recording file names and what they stand for: a purpose, note or dictation,
 * and a UUID. A name is a prefix, the UUID and an extension, and the prefix alone carries the
 * purpose. Recordings in progress and kept ones use different prefixes, and keeping a recording
 * carries its purpose and id over into the new name.
 */
#include "talvero/RecordingFiles.h"

#include <string_view>

namespace talvero {

namespace {

constexpr std::string_view kDictationPrefix = "talvero-voice-";
constexpr std::string_view kNotePrefix = "talvero-note-";
constexpr std::string_view kKeptPrefix = "retry-";
constexpr std::string_view kKeptNotePrefix = "note-";
// Phone recordings are "talvero-iphone-<UUID>.m4a".
constexpr std::string_view kPhonePrefix = "talvero-iphone-";

// None covers two cases: another prefix, or a remainder that is not a UUID.
std::optional<Uuid> uuidAfter(std::string_view stem, std::string_view prefix) {
    if (!stem.starts_with(prefix)) return std::nullopt;
    return Uuid::fromString(stem.substr(prefix.size()));
}

}  // namespace

std::string recordingPrefix(RecordingPurpose purpose) {
    const std::string_view prefix = purpose == RecordingPurpose::note ? kNotePrefix : kDictationPrefix;
    // Drops the final dash, so "talvero-note-" is returned as "talvero-note".
    return std::string(prefix.substr(0, prefix.size() - 1));
}

bool isRecordingInProgress(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    return (name.starts_with(kDictationPrefix) || name.starts_with(kNotePrefix)) && file.extension() == ".wav";
}

bool isKeptRecording(const std::filesystem::path& file) { return file.filename().string().starts_with(kKeptPrefix); }

RecordingName recordingName(const std::filesystem::path& file) {
    const std::string stem = file.stem().string();
    RecordingName name;
    // For "retry-note-<UUID>" both prefixes are cut before the id is parsed. A kept name returns
    // here even when its id can't be read.
    if (stem.starts_with(kKeptPrefix)) {
        std::string_view rest = std::string_view(stem).substr(kKeptPrefix.size());
        if (rest.starts_with(kKeptNotePrefix)) {
            name.purpose = RecordingPurpose::note;
            rest.remove_prefix(kKeptNotePrefix.size());
        }
        name.id = Uuid::fromString(rest);
        return name;
    }
    if (auto id = uuidAfter(stem, kNotePrefix)) return {RecordingPurpose::note, id};
    if (auto id = uuidAfter(stem, kDictationPrefix)) return {RecordingPurpose::dictation, id};
    // Names that match no prefix also end here, as a dictation without an id.
    return {RecordingPurpose::dictation, uuidAfter(stem, kPhonePrefix)};
}

// "talvero-note-<UUID>.m4a" becomes "retry-note-<UUID>.m4a" with the same id. A name without a
// readable id gets a random one, so two such files don't end up under the same kept name.
std::string keptRecordingName(const std::filesystem::path& file) {
    const RecordingName name = recordingName(file);
    const std::string extension = file.has_extension() ? file.extension().string() : std::string(".wav");
    return std::string(kKeptPrefix) + (name.purpose == RecordingPurpose::note ? std::string(kKeptNotePrefix) : "") +
           name.id.value_or(Uuid::random()).uuidString() + extension;
}

}  // namespace talvero
