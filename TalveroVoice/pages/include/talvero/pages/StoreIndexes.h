#pragma once
// What the pages keep over every stored record for the life of the store:
// History's search index and Insights' day figures. Each is made at its
// first need, on a thread of its own, and then shared by every visit of its
// page, so opening a page never reads the whole store on the main thread.
// The application makes one over its store; a page given none makes its
// own. Main thread only.

#include "talvero/ModelContext.h"
#include "talvero/pages/DateEnvironment.h"
#include "talvero/pages/HistoryIndex.h"
#include "talvero/pages/InsightsDays.h"

#include <memory>

namespace talvero::pages {

class StoreIndexes {
public:
    // `context` must outlive it; `dates` are those of the pages it serves.
    StoreIndexes(ModelContext& context, DateEnvironment dates) : context_(context), dates_(std::move(dates)) {}

    std::shared_ptr<HistoryIndex> history() {
        if (!history_) history_ = std::make_shared<HistoryIndex>(context_);
        return history_;
    }
    std::shared_ptr<InsightsDays> insights() {
        if (!insights_) insights_ = std::make_shared<InsightsDays>(context_, dates_);
        return insights_;
    }

private:
    ModelContext& context_;
    DateEnvironment dates_;
    std::shared_ptr<HistoryIndex> history_;
    std::shared_ptr<InsightsDays> insights_;
};

}  // namespace talvero::pages
