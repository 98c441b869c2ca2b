#pragma once
// What a running "Delete everything" holds, shared by the context and the
// thread that deletes.

#include "SqliteModelContext.h"
#include "StoreWriteTurns.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace talvero::detail {

// The rows it deletes (rowid up to `bound`), the inserts it took out of the
// context, what waits for its end, and its outcome (written by the deleting
// thread before it posts its end).
struct SqliteModelContext::BulkDeletion {
    using Done = std::function<void(std::optional<StoreError>)>;

    std::int64_t bound = 0;
    std::unordered_map<Uuid, RecordPtr> heldOut;
    std::vector<Done> done;
    // Calls made after saves this one does not cover: they run once it ends.
    std::vector<std::pair<MainPoster, Done>> again;
    std::shared_ptr<StoreWriteTurns> turns = std::make_shared<StoreWriteTurns>();
    std::int64_t deleted = 0;
    std::optional<StoreError> failure;
};

}  // namespace talvero::detail
