#pragma once
// The chosen .ics files as last read, each kept until the file changes (its
// size or modification time), so a large calendar is parsed once per change
// rather than at every status check or page visit. A cache belongs to one
// thread at a time: the service hands it to its background load and takes it
// back with the result.

#include "IcsCalendarFile.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace talvero {

// What tells a changed file: a missing file has no stamp.
struct CalendarFileStamp {
    std::uintmax_t bytes = 0;
    std::filesystem::file_time_type modified{};
    bool operator==(const CalendarFileStamp&) const = default;
};
std::optional<CalendarFileStamp> calendarFileStamp(const std::filesystem::path& file);

struct CachedCalendarFile {
    std::optional<CalendarFileStamp> stamp;
    std::shared_ptr<IcsCalendarFile> file;  // null when it did not read
    std::string problem;                    // why, when it did not
};

class CalendarFileCache {
public:
    // The reading of `file` when it has not changed since it was read.
    const CachedCalendarFile* fresh(const std::filesystem::path& file) const;
    // The reading of `file`, read again when it changed (or was never read).
    const CachedCalendarFile& read(const std::filesystem::path& file);
    // Forgets the files not in `kept`.
    void keepOnly(const std::vector<std::filesystem::path>& kept);

private:
    std::map<std::filesystem::path, CachedCalendarFile> files_;
};

}  // namespace talvero
