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

bool synced(const std::filesystem::path& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool done = ::fsync(fd) == 0;
    ::close(fd);
    return done;
}

}  // namespace

std::optional<std::filesystem::path> noteWordsFile(const std::filesystem::path& recording) {
    const RecordingName name = recordingName(recording);
    if (name.purpose != RecordingPurpose::note || !name.id || !isKeptRecording(recording)) return std::nullopt;
    return recording.parent_path() / (std::string(kWordsPrefix) + name.id->uuidString() + std::string(kWordsExtension));
}

bool isNoteWordsFile(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    // Its partial copy is ".words-….json.partial".
    const std::string_view plain = name.starts_with('.') ? std::string_view(name).substr(1) : std::string_view(name);
    return plain.starts_with(kWordsPrefix);
}

std::optional<std::filesystem::path> recordingOfNoteWords(const std::filesystem::path& words) {
    const std::string name = words.filename().string();
    if (!name.starts_with(kWordsPrefix) || !name.ends_with(kWordsExtension)) return std::nullopt;
    const std::string id = name.substr(kWordsPrefix.size(), name.size() - kWordsPrefix.size() - kWordsExtension.size());
    if (!Uuid::fromString(id)) return std::nullopt;
    return words.parent_path() / (std::string(kKeptNotePrefix) + id + ".wav");
}

bool writeNoteWords(const std::filesystem::path& recording, const NoteWords& words) {
    const auto file = noteWordsFile(recording);
    if (!file) return false;
    const std::filesystem::path partial = file->parent_path() / ("." + file->filename().string() + ".partial");
    const std::string text =
        nlohmann::json{{"raw", words.raw},     {"cleaned", words.cleaned}, {"seconds", words.seconds},
                       {"title", words.title}, {"notes", words.notes}}
            .dump();
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out) {
            removeFileQuietly(partial);
            return false;
        }
    }
    keepPrivate(partial);
    std::error_code error;
    if (!synced(partial, O_RDONLY)) {
        removeFileQuietly(partial);
        return false;
    }
    std::filesystem::rename(partial, *file, error);
    if (error) {
        removeFileQuietly(partial);
        return false;
    }
    synced(file->parent_path(), O_RDONLY | O_DIRECTORY);
    return true;
}

std::optional<NoteWords> readNoteWords(const std::filesystem::path& recording) {
    const auto file = noteWordsFile(recording);
    if (!file) return std::nullopt;
    std::ifstream in(*file, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    const auto raw = json.find("raw");
    const auto cleaned = json.find("cleaned");
    const auto seconds = json.find("seconds");
    if (raw == json.end() || !raw->is_string() || cleaned == json.end() || !cleaned->is_string() ||
        seconds == json.end() || !seconds->is_number()) {
        return std::nullopt;
    }
    NoteWords words{raw->get<std::string>(), cleaned->get<std::string>(), seconds->get<double>(), {}, {}};
    if (words.raw.empty() || words.cleaned.empty()) return std::nullopt;
    // Written before anything was typed for it (or by an earlier version): none.
    const auto typed = [&](const char* key) {
        const auto found = json.find(key);
        return found != json.end() && found->is_string() ? found->get<std::string>() : std::string();
    };
    words.title = typed("title");
    words.notes = typed("notes");
    return words;
}

void removeNoteWords(const std::filesystem::path& recording) {
    if (const auto file = noteWordsFile(recording)) removeFileQuietly(*file);
}

}  // namespace talvero::detail
