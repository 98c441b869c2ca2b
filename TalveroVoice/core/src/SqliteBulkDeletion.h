#pragma once
// What a running "Delete everything" holds, shared by the context and the
// thread that deletes.

#include "SqliteModelContext.h"
#include "StoreWriteTurns.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace talvero::detail {

// What the deleting thread and the main thread's saves share.
struct BulkDeletionShared {
    StoreWriteTurns turns;
    std::mutex mutex;
    // The ids of records saved since it was asked, which it never deletes
    // (added by each save in its turn, before it writes).
    std::vector<std::string> savedIds;
};

// The rows it deletes (stored when it was asked: rowid up to `bound` then),
// the inserts it took out of the context, the records saved meanwhile, what
// waits for its end, and its outcome (written by the deleting thread before
// it posts its end).
struct SqliteModelContext::BulkDeletion {
    using Done = std::function<void(std::optional<StoreError>)>;

    std::int64_t bound = 0;
    std::unordered_map<Uuid, RecordPtr> heldOut;
    std::unordered_set<Uuid> savedMeanwhile;  // main thread's copy of `shared->savedIds`
    std::vector<Done> done;
    // Calls made after saves this one does not cover: they run once it ends.
    std::vector<std::pair<MainPoster, Done>> again;
    std::shared_ptr<BulkDeletionShared> shared = std::make_shared<BulkDeletionShared>();
    std::int64_t deleted = 0;
    std::optional<StoreError> failure;
};

}  // namespace talvero::detail
