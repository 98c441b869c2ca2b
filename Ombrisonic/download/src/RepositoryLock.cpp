#include "ombrisonic/download/RepositoryLock.h"

#include <map>
#include <string>

namespace fs = std::filesystem;

namespace ombrisonic {

namespace {

struct LockTable {
    std::mutex mutex;
    std::map<std::string, std::weak_ptr<std::recursive_mutex>> locks;
};

LockTable& lockTable() {
    static LockTable table;
    return table;
}

std::shared_ptr<std::recursive_mutex> lockFor(const fs::path& folder) {
    std::error_code ec;
    fs::path key = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    if (ec) key = fs::absolute(folder, ec);
    key = key.lexically_normal();
    std::string text = key.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();

    auto& table = lockTable();
    std::lock_guard guard(table.mutex);
    std::erase_if(table.locks, [](const auto& entry) { return entry.second.expired(); });
    auto& slot = table.locks[text];
    auto mutex = slot.lock();
    if (!mutex) {
        mutex = std::make_shared<std::recursive_mutex>();
        slot = mutex;
    }
    return mutex;
}

}  // namespace

RepositoryLock::RepositoryLock(const fs::path& folder) : mutex_(lockFor(folder)) { mutex_->lock(); }

RepositoryLock::~RepositoryLock() { mutex_->unlock(); }

}  // namespace ombrisonic
