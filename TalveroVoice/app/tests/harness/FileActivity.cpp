/*
 * Keeps one inotify descriptor with a watch on each folder and turns its raw records into
 * FileEvents. The constructor watches the existing tree; take() drains the queue and, on meeting a
 * new folder, has watchNew() watch it and report what it already holds. watches_ maps each watch
 * number back to its folder, since the kernel's records carry only the number and a name.
 */
#include "FileActivity.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace apptest {

namespace fs = std::filesystem;

namespace {

// IN_ONLYDIR refuses a path that is not a folder, so watch() adds nothing for it.
constexpr std::uint32_t kWatched = IN_CREATE | IN_MOVED_TO | IN_OPEN | IN_ONLYDIR;

}  // namespace

FileActivity::FileActivity(const std::vector<fs::path>& folders) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ < 0) return;
    for (const auto& folder : folders) {
        // Watched before it is listed: a folder made in between shows up in the listing, in the
        // queue or in both, and watch() copes with both.
        watch(folder);
        std::error_code error;
        for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            if (it->is_directory(error)) watch(it->path());
        }
    }
}

void FileActivity::watchNew(const fs::path& folder, std::vector<FileEvent>& events) {
    watch(folder);
    // What was made in it before its watch began was made after the watch of its parent.
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_directory(error)) {
            watchNew(it->path(), events);
        } else {
            events.push_back({FileEvent::Kind::created, it->path()});
        }
    }
}

FileActivity::~FileActivity() {
    if (fd_ >= 0) ::close(fd_);
}

void FileActivity::watch(const fs::path& folder) {
    // For a folder already watched the kernel returns the same number, which the check below looks
    // for.
    const int wd = ::inotify_add_watch(fd_, folder.c_str(), kWatched);
    if (wd < 0) return;
    // The same folder added twice keeps its one watch.
    if (std::none_of(watches_.begin(), watches_.end(), [&](const auto& known) { return known.first == wd; })) {
        watches_.emplace_back(wd, folder);
    }
}

std::vector<FileEvent> FileActivity::take() {
    std::vector<FileEvent> events;
    if (fd_ < 0) return events;
    // The records are read in place through a cast, so the buffer needs their alignment.
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t length = ::read(fd_, buffer, sizeof buffer);
        if (length <= 0) {
            if (length < 0 && errno == EINTR) continue;
            break;  // EAGAIN: nothing more queued
        }
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Records vary in length: the fixed part is followed by len bytes of name, padding
            // included.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->len == 0) continue;  // about the watched folder itself
            const auto folder = std::find_if(watches_.begin(), watches_.end(),
                                             [&](const auto& known) { return known.first == event->wd; });
            if (folder == watches_.end()) continue;
            const fs::path path = folder->second / event->name;
            if (event->mask & IN_ISDIR) {
                // Opening a folder, as the listings here do themselves, also raises an event and
                // is dropped; only a folder made or moved in leads to new watches.
                if (event->mask & (IN_CREATE | IN_MOVED_TO)) watchNew(path, events);
                continue;
            }
            const bool opened = (event->mask & IN_OPEN) != 0;
            // A file moved in counts as created, the same as one made there.
            events.push_back({opened ? FileEvent::Kind::opened : FileEvent::Kind::created, path});
        }
    }
    return events;
}

}  // namespace apptest
