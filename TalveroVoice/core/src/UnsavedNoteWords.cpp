/*
 * Keeps a note's words and typed texts as small JSON files in the folder of its recording, tied to
 * it by the UUID in the file name. Every write goes through writeWholeFile, which replaces the old
 * file in one step. Reads are lenient: a missing or damaged file gives empty parts, and the public
 * readers decide which empty parts mean there is nothing. Transcribed words and typing for one
 * note share a file, so writeNoteTyping reads it before writing it back. Typing that belongs to no
 * recording has a single file of its own per folder.
 */
#include "UnsavedNoteWords.h"

#include "PrivateFiles.h"
#include "QuietFiles.h"

#include "talvero/RecordingFiles.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string_view>

namespace talvero::detail {

namespace {

constexpr std::string_view kWordsPrefix = "words-";
constexpr std::string_view kWordsExtension = ".json";
constexpr std::string_view kKeptNotePrefix = "retry-note-";
constexpr std::string_view kPageTypingName = "typed-note.json";

// Flushes a file or, with O_DIRECTORY, a folder's entries to disk. A fresh descriptor will do,
// since fsync covers the file's data whichever descriptor wrote it.
bool synced(const std::filesystem::path& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool done = ::fsync(fd) == 0;
    ::close(fd);
    return done;
}

}  // namespace

std::filesystem::path noteWordsFileFor(const std::filesystem::path& folder, const Uuid& id) {
    return folder / (std::string(kWordsPrefix) + id.uuidString() + std::string(kWordsExtension));
}

std::optional<std::filesystem::path> noteWordsFile(const std::filesystem::path& recording) {
    const RecordingName name = recordingName(recording);
    if (name.purpose != RecordingPurpose::note || !name.id || !isKeptRecording(recording)) return std::nullopt;
    return noteWordsFileFor(recording.parent_path(), *name.id);
}

// Tests only the prefix, after dropping one leading dot, so partial copies count too;
// idOfNoteWords is the strict test.
bool isNoteWordsFile(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    // Its partial copy is ".words-….json.partial".
    const std::string_view plain = name.starts_with('.') ? std::string_view(name).substr(1) : std::string_view(name);
    return plain.starts_with(kWordsPrefix);
}

std::optional<Uuid> idOfNoteWords(const std::filesystem::path& words) {
    const std::string name = words.filename().string();
    // A partial copy fails on its leading dot. The prefix and extension cannot overlap, so the
    // length computed below never wraps: a full name has 6 + 36 + 5 = 47 characters, which leaves
    // the 36 of the UUID.
    if (!name.starts_with(kWordsPrefix) || !name.ends_with(kWordsExtension)) return std::nullopt;
    return Uuid::fromString(
        name.substr(kWordsPrefix.size(), name.size() - kWordsPrefix.size() - kWordsExtension.size()));
}

std::optional<std::filesystem::path> recordingOfNoteWords(const std::filesystem::path& words) {
    const auto id = idOfNoteWords(words);
    if (!id) return std::nullopt;
    // Only builds the path; whether the recording exists is for the caller to check.
    return words.parent_path() / (std::string(kKeptNotePrefix) + id->uuidString() + ".wav");
}

namespace {

// On failure the partial copy is removed and an earlier `file` stays as it was.
bool writeWholeFile(const std::filesystem::path& file, const std::string& text) {
    // In the same folder, so the rename stays within one file system and can replace the old file
    // atomically.
    const std::filesystem::path partial = file.parent_path() / ("." + file.filename().string() + ".partial");
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << text;
        // Closing flushes the buffer, so a full disk may show up only here; the stream is
        // therefore tested afterwards.
        out.close();
        if (!out) {
            removeFileQuietly(partial);
            return false;
        }
    }
    keepPrivate(partial);
    std::error_code error;
    // Synced before the rename: otherwise a power loss could leave the final name on a file whose
    // contents never reached the disk.
    if (!synced(partial, O_RDONLY)) {
        removeFileQuietly(partial);
        return false;
    }
    std::filesystem::rename(partial, file, error);
    if (error) {
        removeFileQuietly(partial);
        return false;
    }
    // Makes the rename itself durable. The result is not used, since the complete file already
    // stands under its final name.
    synced(file.parent_path(), O_RDONLY | O_DIRECTORY);
    return true;
}

bool writeWordsFile(const std::filesystem::path& file, const NoteWords& words) {
    return writeWholeFile(file, nlohmann::json{{"raw", words.raw},
                                               {"cleaned", words.cleaned},
                                               {"seconds", words.seconds},
                                               {"title", words.title},
                                               {"notes", words.notes}}
                                    .dump());
}

// Whatever the file holds, each part read on its own: typed texts may be
// kept before there are any words (the note not yet transcribed).
NoteWords readWordsFile(const std::filesystem::path& file) {
    NoteWords words;
    std::ifstream in(file, std::ios::binary);
    if (!in) return words;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // With exceptions off, bad JSON gives a discarded value, which is no object, so a damaged file
    // reads like a missing one.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object()) return words;
    const auto part = [&](const char* key) {
        const auto found = json.find(key);
        // The type is checked first because get throws on a value of another type.
        return found != json.end() && found->is_string() ? found->get<std::string>() : std::string();
    };
    const auto seconds = json.find("seconds");
    words.raw = part("raw");
    words.cleaned = part("cleaned");
    words.seconds = seconds != json.end() && seconds->is_number() ? seconds->get<double>() : 0.0;
    // Written before anything was typed for it (or by an earlier version): none.
    words.title = part("title");
    words.notes = part("notes");
    return words;
}

}  // namespace

// Replaces the whole file, so `words` must carry the typed title and notes if they are to last.
// False also for a recording that is no kept note.
bool writeNoteWords(const std::filesystem::path& recording, const NoteWords& words) {
    const auto file = noteWordsFile(recording);
    return file && writeWordsFile(*file, words);
}

std::optional<NoteWords> readNoteWords(const std::filesystem::path& recording) {
    const auto file = noteWordsFile(recording);
    if (!file) return std::nullopt;
    NoteWords words = readWordsFile(*file);
    // A file holding only typed texts counts as no words here; readNoteTyping still returns it.
    if (words.raw.empty() || words.cleaned.empty()) return std::nullopt;
    return words;
}

bool writeNoteTyping(const std::filesystem::path& folder, const Uuid& id, const std::string& title,
                     const std::string& notes) {
    const std::filesystem::path file = noteWordsFileFor(folder, id);
    NoteWords words = readWordsFile(file);  // its words, if it has any, stay
    std::error_code error;
    if (words.raw.empty() && title.empty() && notes.empty()) {
        // Nothing typed for a note not transcribed: nothing to keep.
        return !std::filesystem::exists(file, error) || std::filesystem::remove(file, error);
    }
    // Unchanged typing returns here without a write and its syncs.
    if (words.title == title && words.notes == notes && std::filesystem::exists(file, error)) return true;
    // Only the typed parts change. Clearing both for a transcribed note rewrites the file with its
    // words and an empty title and notes.
    words.title = title;
    words.notes = notes;
    if (!makePrivateFolder(folder)) return false;
    return writeWordsFile(file, words);
}

// The result also carries the transcribed words, which may be empty.
std::optional<NoteWords> readNoteTyping(const std::filesystem::path& folder, const Uuid& id) {
    NoteWords words = readWordsFile(noteWordsFileFor(folder, id));
    if (words.title.empty() && words.notes.empty()) return std::nullopt;
    return words;
}

// Typed texts for the note go too, as they share the file.
void removeNoteWords(const std::filesystem::path& recording) {
    if (const auto file = noteWordsFile(recording)) removeFileQuietly(*file);
}

bool writePageTyping(const std::filesystem::path& folder, const PageTyping& typed) {
    nlohmann::json json{{"title", typed.title}, {"notes", typed.notes}};
    // The key is left out when there is no stored note; the reader then passes an empty string to
    // Uuid::fromString, which refuses any length but 36.
    if (typed.storedNote) json["note"] = typed.storedNote->uuidString();
    return makePrivateFolder(folder) && writeWholeFile(folder / kPageTypingName, json.dump());
}

std::optional<PageTyping> readPageTyping(const std::filesystem::path& folder) {
    std::ifstream in(folder / kPageTypingName, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    const auto part = [&](const char* key) {
        const auto found = json.find(key);
        return found != json.end() && found->is_string() ? found->get<std::string>() : std::string();
    };
    PageTyping typed{part("title"), part("notes"), Uuid::fromString(part("note"))};
    // An id alone is enough: a stored note whose title and notes were both cleared is still an
    // edit to bring back.
    if (typed.title.empty() && typed.notes.empty() && !typed.storedNote) return std::nullopt;
    return typed;
}

void removePageTyping(const std::filesystem::path& folder) { removeFileQuietly(folder / kPageTypingName); }

}  // namespace talvero::detail
