#pragma once
// The words of the note the note taker shows and has not saved, kept beside
// its recording in the retry folder ("words-<UUID>.json", the recording's
// UUID): a start after a kill shows the note as transcribed, with its words
// and what the user typed for it, instead of offering its recording as
// waiting for a transcription. A note still recorded or transcribed has
// only what was typed for it there, which comes back with its retry. Written
// whole or not at all (a partial copy, synced, then renamed); the transcript
// itself is never logged.

#include "talvero/Uuid.h"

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

// Where the words of the note recorded as `id` are kept in the retry folder `folder`.
std::filesystem::path noteWordsFileFor(const std::filesystem::path& folder, const Uuid& id);
// Where the words of `recording` (a kept note) are kept, in its folder;
// nothing for a name that is no kept note's.
std::optional<std::filesystem::path> noteWordsFile(const std::filesystem::path& recording);
// A words file of the retry folder (complete or not).
bool isNoteWordsFile(const std::filesystem::path& file);
// The id of the note recording a words file is for (nothing for a partial copy).
std::optional<Uuid> idOfNoteWords(const std::filesystem::path& words);
// The kept note recording `words` belongs to, in the same folder.
std::optional<std::filesystem::path> recordingOfNoteWords(const std::filesystem::path& words);

// False when the words could not be written whole (nothing is left then).
bool writeNoteWords(const std::filesystem::path& recording, const NoteWords& words);
// Nothing when there are none, or they cannot be read as written.
std::optional<NoteWords> readNoteWords(const std::filesystem::path& recording);
void removeNoteWords(const std::filesystem::path& recording);

// What was typed for the note recorded as `id` (its words, if any, kept);
// nothing typed for one without words removes its file. False when it could
// not be written.
bool writeNoteTyping(const std::filesystem::path& folder, const Uuid& id, const std::string& title,
                     const std::string& notes);
// Its title and notes (in `title` and `notes`); nothing when none were typed.
std::optional<NoteWords> readNoteTyping(const std::filesystem::path& folder, const Uuid& id);

// What is typed on Notes for no recording (a blank page before its
// recording begins, or edits of a stored note shown): one file in the retry
// folder, "typed-note.json", with the stored note's id when it is for one.
struct PageTyping {
    std::string title;
    std::string notes;
    std::optional<Uuid> storedNote;
};
// False when it could not be written.
bool writePageTyping(const std::filesystem::path& folder, const PageTyping& typed);
std::optional<PageTyping> readPageTyping(const std::filesystem::path& folder);
void removePageTyping(const std::filesystem::path& folder);

}  // namespace talvero::detail
