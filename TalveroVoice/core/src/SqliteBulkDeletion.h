#pragma once
// What the context holds while "Delete everything" runs.

#include "SqliteModelContext.h"

#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace talvero::detail {

// The inserts it took out of the context, the records saved since the last
// ask (which it keeps), what waits for its end, and how many erasures asked
// have not ended yet.
struct SqliteModelContext::BulkDeletion {
    using Done = std::function<void(std::optional<StoreError>)>;

    std::unordered_map<Uuid, RecordPtr> heldOut;
    std::unordered_set<Uuid> savedMeanwhile;
    std::vector<Done> done;
    MainPoster toMain;  // the last call's
    int running = 0;
};

}  // namespace talvero::detail
