/*
 * Finds out why a write to the store failed by trying the kinds of access a write needs and
 * turning the first error that refusalOfChange can explain into a cause and a way out. It goes
 * from the store file and its companions to the folder, then to the free space, and ends with
 * general advice when none of these gives a cause.
 */
#include "StoreWriteProbe.h"

#include "AppLog.h"
#include "ChangeRefusal.h"

#include <cerrno>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace talvero::detail {

namespace {

bool full(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

}  // namespace

StoreWriteRefusal probeStoreWrite(const std::filesystem::path& file, const std::string& failure) {
    const auto refused = [](const std::filesystem::path& target, bool folder, int error,
                            const std::string& name) -> std::optional<StoreWriteRefusal> {
        if (auto why = refusalOfChange(target, folder, error, name)) return StoreWriteRefusal{why->cause, why->wayOut};
        return std::nullopt;
    };
    // The file itself, opened for writing without changing it; then its log
    // and shared memory, which SQLite writes as much (when they are there).
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::filesystem::path part = file.string() + suffix;
        // Without O_CREAT or O_TRUNC the open neither makes nor empties a file; O_NOFOLLOW makes a
        // symbolic link fail, and O_NONBLOCK keeps a FIFO from stalling it.
        const int fd = ::open(part.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd >= 0) {
            ::close(fd);
            continue;
        }
        const int error = errno;
        // A missing log or shared-memory file is normal, while a missing store file is examined as
        // an error.
        if (error == ENOENT && *suffix != '\0') continue;
        if (auto why = refused(part, false, error, "the file " + part.string())) return *why;
    }
    // Its folder, where SQLite makes its log: a file made there, a page written, removed.
    const std::string probe = file.string() + "-probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (auto why = refused(file.parent_path(), true, errno, "its folder " + file.parent_path().string())) return *why;
    } else {
        const char page[4096] = {};
        std::size_t written = 0;
        int error = 0;
        // One write may accept only part: after 1000 of the 4096 bytes, the next call offers the
        // other 3096.
        while (written < sizeof page) {
            const ssize_t wrote = ::write(fd, page + written, sizeof page - written);
            if (wrote <= 0) {
                error = errno;
                break;
            }
            written += static_cast<std::size_t>(wrote);
        }
        ::close(fd);
        ::unlink(probe.c_str());
        if (full(error)) return *refused(file, false, error, {});
    }
    std::error_code unknown;
    const auto space = std::filesystem::space(file.parent_path(), unknown);
    // Less than 1 MiB free counts as full even if the page above could be written; when the space
    // cannot be read, this check is skipped.
    if (!unknown && space.available < 1024 * 1024) return *refused(file, false, ENOSPC, {});
    applog::error("store: the file cannot be written: " + failure);
    return {"it could not be written", "check the disk that holds it and that nothing else keeps the file", false};
}

}  // namespace talvero::detail
