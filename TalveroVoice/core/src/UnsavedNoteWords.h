#pragma once
// The words of the note the note taker shows and has not saved, kept beside
// its recording in the retry folder ("words-<UUID>.json", the recording's
// UUID): a start after a kill shows the note as transcribed, with its words
// and what the user typed for it, instead of offering its recording as
// waiting for a transcription. Written
// whole or not at all (a partial copy, synced, then renamed); the transcript
// itself is never logged.

#include <filesystem>
#include <optional>
#include <string>

namespace talvero::detail {

struct NoteWords {
    std::string raw;
    std::string cleaned;
    double seconds = 0;
    // Typed on Notes for it (empty: nothing typed).
    std::string title;
    std::string notes;
};

// Where the words of `recording` (a kept note) are kept, in its folder;
// nothing for a name that is no kept note's.
std::optional<std::filesystem::path> noteWordsFile(const std::filesystem::path& recording);
// A words file of the retry folder (complete or not).
bool isNoteWordsFile(const std::filesystem::path& file);
// The kept note recording `words` belongs to, in the same folder.
std::optional<std::filesystem::path> recordingOfNoteWords(const std::filesystem::path& words);

// False when the words could not be written whole (nothing is left then).
bool writeNoteWords(const std::filesystem::path& recording, const NoteWords& words);
// Nothing when there are none, or they cannot be read as written.
std::optional<NoteWords> readNoteWords(const std::filesystem::path& recording);
void removeNoteWords(const std::filesystem::path& recording);

}  // namespace talvero::detail
