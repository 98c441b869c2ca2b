#pragma once
// What the programs of a test do with the files in some folders, as the
// kernel tells it (inotify): each file created or opened there, however
// short-lived, in the order it happened. A poll of the folders misses a file
// made and removed between two looks; this does not. Folders made inside a
// watched one are watched as they are seen, and what they already hold then
// counts as made. Main thread only.
#include <filesystem>
#include <string>
#include <vector>

namespace apptest {

struct FileEvent {
    enum class Kind { created, opened };
    Kind kind;
    std::filesystem::path path;
};

class FileActivity {
public:
    // Watches `folders` (which exist) and the folders in them from now on.
    explicit FileActivity(const std::vector<std::filesystem::path>& folders);
    FileActivity(const FileActivity&) = delete;
    FileActivity& operator=(const FileActivity&) = delete;
    ~FileActivity();

    bool ready() const { return fd_ >= 0; }
    // What happened since the last call: reads all the kernel has queued up to now.
    std::vector<FileEvent> take();

private:
    void watch(const std::filesystem::path& folder);
    void watchNew(const std::filesystem::path& folder, std::vector<FileEvent>& events);

    int fd_ = -1;
    std::vector<std::pair<int, std::filesystem::path>> watches_;
};

}  // namespace apptest
