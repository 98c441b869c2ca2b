/*
 * Keeps parsed calendar files by path and parses one again when its size or modification time no
 * longer matches the kept stamp. A read looks for a fresh entry first and otherwise parses and
 * stores the outcome, failures included, so an unchanged broken file is not parsed twice.
 */
#include "CalendarFileCache.h"

#include <algorithm>

namespace talvero {

namespace fs = std::filesystem;

std::optional<CalendarFileStamp> calendarFileStamp(const fs::path& file) {
    std::error_code error;
    const auto bytes = fs::file_size(file, error);
    if (error) return std::nullopt;
    const auto modified = fs::last_write_time(file, error);
    if (error) return std::nullopt;
    return CalendarFileStamp{bytes, modified};
}

const CachedCalendarFile* CalendarFileCache::fresh(const fs::path& file) const {
    const auto found = files_.find(file);
    if (found == files_.end()) return nullptr;
    const auto stamp = calendarFileStamp(file);
    // A file that is gone is read again, so its problem says so.
    if (!stamp || stamp != found->second.stamp) return nullptr;
    return &found->second;
}

const CachedCalendarFile& CalendarFileCache::read(const fs::path& file) {
    if (const CachedCalendarFile* kept = fresh(file)) return *kept;
    CachedCalendarFile entry;
    // Stamped before parsing: a write that lands during the parse leaves the older stamp here, so
    // the next fresh() misses and the file is read again.
    entry.stamp = calendarFileStamp(file);
    IcsCalendarFile::Reading reading = IcsCalendarFile::read(file);
    if (reading.file) {
        entry.file = std::make_shared<IcsCalendarFile>(std::move(*reading.file));
    } else {
        entry.problem = std::move(reading.problem);
    }
    return files_[file] = std::move(entry);
}

void CalendarFileCache::keepOnly(const std::vector<fs::path>& kept) {
    std::erase_if(files_, [&](const auto& entry) {
        return std::find(kept.begin(), kept.end(), entry.first) == kept.end();
    });
}

}  // namespace talvero
