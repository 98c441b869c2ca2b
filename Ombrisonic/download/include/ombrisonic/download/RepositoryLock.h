#pragma once
// One lock per repository folder, so that a download, a load and a recovery
// working on the same folder never delete each other's files. Re-entrant on
// the thread that holds it (a load that downloads takes it twice).
//
// The loaders hold it across their whole operation, and so the caller's load
// closure and progress handler run under it: a load reads the files a
// recovery on another thread would delete. Those callbacks must therefore not
// wait for another operation on the same folder from another thread.

#include <filesystem>
#include <memory>
#include <stop_token>

namespace ombrisonic {

class RepositoryLock {
public:
    // Blocks until no other thread holds the lock of `folder` (compared by
    // absolute, normalised path). Throws platform::CancellationError when
    // `stop` fires first.
    explicit RepositoryLock(const std::filesystem::path& folder, std::stop_token stop = {});
    ~RepositoryLock();

    RepositoryLock(const RepositoryLock&) = delete;
    RepositoryLock& operator=(const RepositoryLock&) = delete;

    struct Slot;  // internal

private:
    std::shared_ptr<Slot> slot_;
};

}  // namespace ombrisonic
