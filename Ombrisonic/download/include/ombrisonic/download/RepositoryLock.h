#pragma once
// One lock per repository folder, so that a download, a load and a recovery
// working on the same folder never delete each other's files. Re-entrant on
// the thread that holds it (a load that downloads takes it twice).

#include <filesystem>
#include <memory>
#include <mutex>

namespace ombrisonic {

class RepositoryLock {
public:
    // Blocks until no other thread holds the lock of `folder` (compared by
    // absolute, normalised path).
    explicit RepositoryLock(const std::filesystem::path& folder);
    ~RepositoryLock();

    RepositoryLock(const RepositoryLock&) = delete;
    RepositoryLock& operator=(const RepositoryLock&) = delete;

private:
    std::shared_ptr<std::recursive_mutex> mutex_;
};

}  // namespace ombrisonic
