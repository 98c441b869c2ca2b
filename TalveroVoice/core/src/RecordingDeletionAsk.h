#pragma once
// The kept recordings the user asked to delete and that are not gone yet
// (their removal was refused, or a kill came first), noted on disk beside
// the retry folder so that the next start deletes them and nothing offers
// them meanwhile: every one written up to a time ("Delete everything") and
// single ones by name (Delete, a note let go).

#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace talvero::detail {

struct RecordingDeletionAsk {
    std::optional<std::filesystem::file_time_type> upTo;
    std::set<std::string> names;  // file names in the retry folder

    bool empty() const { return !upTo && names.empty(); }
    // Whether `file`, last written at `written` (unknown: none), is asked for.
    bool covers(const std::filesystem::path& file, std::optional<std::filesystem::file_time_type> written) const;
    // Both asks: the later time, every name.
    void merge(const RecordingDeletionAsk& other);
};

// "Vurer.recording-deletion" in the retry folder's parent (the data folder),
// so a retry folder that refuses changes does not refuse the note too.
std::filesystem::path recordingDeletionAskFile(const std::filesystem::path& retryFolder);

// The ask noted beside `retryFolder`; empty when there is none. An unreadable
// line asks for nothing.
RecordingDeletionAsk readRecordingDeletionAsk(const std::filesystem::path& retryFolder);

// Notes `ask` (0600, written new, synced, renamed into place); an empty ask
// removes the note. False when it could not be written.
bool writeRecordingDeletionAsk(const std::filesystem::path& retryFolder, const RecordingDeletionAsk& ask);

}  // namespace talvero::detail
