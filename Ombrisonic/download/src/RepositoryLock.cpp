/*
 * Lets one thread at a time work on a repository folder within this process. Lock objects for the
 * same folder share a slot, found through a global table by normalised path. The slot's mutex
 * guards just the bookkeeping; the folder counts as held while depth is above zero, and the owning
 * thread may lock it again.
 */
#include "ombrisonic/download/RepositoryLock.h"

#include "platform/concurrency/CancellationError.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace ombrisonic {

// A re-entrant lock whose wait ends on a stop request.
struct RepositoryLock::Slot {
    std::mutex mutex;
    std::condition_variable_any released;
    // Meaningful only while depth is above zero.
    std::thread::id owner;
    int depth = 0;
};

namespace {

struct LockTable {
    std::mutex mutex;
    // Weak entries let a slot die with its last RepositoryLock; slotFor sweeps out the expired
    // ones.
    std::map<std::string, std::weak_ptr<RepositoryLock::Slot>> locks;
};

LockTable& lockTable() {
    static LockTable table;
    return table;
}

std::shared_ptr<RepositoryLock::Slot> slotFor(const fs::path& folder) {
    std::error_code ec;
    // Different spellings of a folder must give one key, also when the folder does not exist yet.
    fs::path key = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    if (ec) key = fs::absolute(folder, ec);
    key = key.lexically_normal();
    std::string text = key.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();

    auto& table = lockTable();
    std::lock_guard guard(table.mutex);
    std::erase_if(table.locks, [](const auto& entry) { return entry.second.expired(); });
    auto& weak = table.locks[text];
    auto slot = weak.lock();
    if (!slot) {
        slot = std::make_shared<RepositoryLock::Slot>();
        weak = slot;
    }
    return slot;
}

}  // namespace

RepositoryLock::RepositoryLock(const fs::path& folder, std::stop_token stop) : slot_(slotFor(folder)) {
    const auto self = std::this_thread::get_id();
    std::unique_lock lock(slot_->mutex);
    if (slot_->depth > 0 && slot_->owner == self) {
        ++slot_->depth;
        return;
    }
    // On a stop request the wait still returns the predicate's value, so a free folder is taken
    // even then. When this throws, depth is untouched and no destructor runs.
    if (!slot_->released.wait(lock, stop, [&] { return slot_->depth == 0; })) throw platform::CancellationError();
    slot_->owner = self;
    slot_->depth = 1;
}

RepositoryLock::~RepositoryLock() {
    std::lock_guard lock(slot_->mutex);
    if (--slot_->depth > 0) return;
    slot_->owner = std::thread::id();
    // Every waiter: one woken by a stop request may leave without taking it.
    slot_->released.notify_all();
}

}  // namespace ombrisonic
