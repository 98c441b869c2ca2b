/*
 * Looks up environment variables through a replaceable reader, falling back to getenv when none is
 * set; the reader sits in one mutex-guarded slot shared by the process.
 */
#include "ombrisonic/foundation/Environment.h"

#include <cstdlib>
#include <memory>
#include <mutex>

namespace ombrisonic {
namespace {

struct ReaderSlot {
    std::mutex mutex;
    std::shared_ptr<const EnvironmentReader> reader;
};

ReaderSlot& slot() {
    // Not destroyed at exit, so lookups made from static destructors still find a live mutex.
    static ReaderSlot* const shared = new ReaderSlot();
    return *shared;
}

}  // namespace

std::optional<std::string> environmentValue(const std::string& name) {
    std::shared_ptr<const EnvironmentReader> reader;
    {
        std::lock_guard lock(slot().mutex);
        reader = slot().reader;
    }
    // Runs after the lock is released: the copied pointer keeps the reader alive if it is replaced
    // meanwhile, and a reader may itself call environmentValue without deadlock.
    if (reader) return (*reader)(name);
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

void setEnvironmentReader(EnvironmentReader reader) {
    // An empty function is stored as null, which restores getenv.
    auto shared = reader ? std::make_shared<const EnvironmentReader>(std::move(reader)) : nullptr;
    std::lock_guard lock(slot().mutex);
    slot().reader = std::move(shared);
}

EnvironmentReader environmentFromTable(std::map<std::string, std::string> table) {
    return [table = std::move(table)](const std::string& name) -> std::optional<std::string> {
        const auto found = table.find(name);
        if (found == table.end()) return std::nullopt;
        return found->second;
    };
}

}  // namespace ombrisonic
