/*
 * Keeps a request to delete recordings as a small text note, one request per line, and tells
 * whether a given file falls under it. Reading folds the lines into one ask, where the latest time
 * wins and names add up; lines that don't parse are skipped. Writing replaces the whole note, so a
 * caller that wants to add to it has to read and merge first. Times pass through system-clock
 * nanoseconds in both directions, which lets the two conversions undo each other.
 */
#include "RecordingDeletionAsk.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <fstream>

#include <fcntl.h>
#include <unistd.h>

namespace talvero::detail {

namespace {

// The trailing space belongs to both markers: reader and writer use the same constants, and the
// value starts right after them.
constexpr const char* kUpTo = "up-to ";
constexpr const char* kName = "name ";

// The time as nanoseconds since 1970, the same whatever the file clock's epoch.
std::int64_t nanoseconds(std::filesystem::file_time_type time) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::file_clock::to_sys(time).time_since_epoch())
        .count();
}

std::filesystem::file_time_type fileTime(std::int64_t nanoseconds) {
    return std::chrono::file_clock::from_sys(
        std::chrono::sys_time<std::chrono::nanoseconds>(std::chrono::nanoseconds(nanoseconds)));
}

// Syncing a file doesn't make its folder entry durable. Without this, a power loss could undo the
// rename or removal of the note.
bool syncNoteFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

}  // namespace

bool RecordingDeletionAsk::covers(const std::filesystem::path& file,
                                  std::optional<std::filesystem::file_time_type> written) const {
    // A listed name counts whatever the file's time, so a file written after `upTo` can still be
    // covered.
    if (names.count(file.filename().string()) != 0) return true;
    // A file whose time cannot be read is taken as asked for: it may be.
    return upTo && (!written || *written <= *upTo);
}

void RecordingDeletionAsk::merge(const RecordingDeletionAsk& other) {
    if (other.upTo && (!upTo || *other.upTo > *upTo)) upTo = other.upTo;
    names.insert(other.names.begin(), other.names.end());
}

std::filesystem::path recordingDeletionAskFile(const std::filesystem::path& retryFolder) {
    return retryFolder.parent_path() / "Vurer.recording-deletion";
}

RecordingDeletionAsk readRecordingDeletionAsk(const std::filesystem::path& retryFolder) {
    RecordingDeletionAsk ask;
    std::ifstream in(recordingDeletionAskFile(retryFolder));
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with(kUpTo)) {
            std::int64_t value = 0;
            const char* begin = line.data() + std::char_traits<char>::length(kUpTo);
            const char* end = line.data() + line.size();
            const auto [stop, error] = std::from_chars(begin, end, value);
            // The number must fill the rest of the line: "up-to 12x" stops before the x and is
            // skipped, as is a value too large for 64 bits. Merging keeps the latest time if there
            // are several such lines.
            if (error == std::errc() && stop == end) ask.merge({fileTime(value), {}});
        } else if (line.starts_with(kName)) {
            const std::string name = line.substr(std::char_traits<char>::length(kName));
            // Names only: nothing outside the retry folder is ever asked for.
            if (!name.empty() && name.find('/') == std::string::npos && name != "." && name != "..") {
                ask.names.insert(name);
            }
        }
    }
    return ask;
}

bool writeRecordingDeletionAsk(const std::filesystem::path& retryFolder, const RecordingDeletionAsk& ask) {
    const std::filesystem::path file = recordingDeletionAskFile(retryFolder);
    if (ask.empty()) {
        // A note that is already gone counts as removed, so clearing twice succeeds.
        if (::unlink(file.c_str()) != 0 && errno != ENOENT) return false;
        syncNoteFolder(file.parent_path());
        return true;
    }
    std::string text;
    if (ask.upTo) text += kUpTo + std::to_string(nanoseconds(*ask.upTo)) + "\n";
    for (const auto& name : ask.names) {
        // Each name takes one line; a line break inside it would read back as a shortened name
        // plus a stray line.
        if (name.find('\n') == std::string::npos) text += kName + name + "\n";
    }
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    const std::filesystem::path fresh = file.string() + ".new";
    // O_TRUNC clears what an interrupted write left under this name, and O_NOFOLLOW makes the open
    // fail if a link stands there.
    const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    // A short write counts as failure. The data is synced before the rename, or a crash could
    // leave the final name on a file whose contents never reached the disk.
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(fresh.c_str(), file.c_str()) != 0) {
        ::unlink(fresh.c_str());
        return false;
    }
    return syncNoteFolder(file.parent_path());
}

}  // namespace talvero::detail
