#pragma once
// The insights page's figures kept per calendar day: every stored record's
// tally (its word counts, stored with it, and no text) is read once, on a
// thread of its own from a snapshot of the store, and then each save adds
// and takes away what it changed, so a range change adds up days and a page
// opened on a large history reads no text. Kept for the life of the store
// and shared by every visit of the page. Gives what the functions of
// InsightsFigures.h give over the stored records. Days are in the calendar's
// zone. `changed` follows each save that changed a record, and the end of
// each reading. Main thread only.

#include "talvero/ModelContext.h"
#include "talvero/pages/CalendarHelper.h"
#include "talvero/pages/InsightsSummary.h"
#include "talvero/pages/ViewModel.h"

#include <memory>
#include <vector>

namespace talvero::pages {

class BackgroundBuild;

class InsightsDays : public ViewModel {
    Q_OBJECT
public:
    // Starts reading the tallies. `context` must outlive it. An unreadable
    // store counts as empty until the next change reads it again.
    InsightsDays(ModelContext& context, DateEnvironment dates, QObject* parent = nullptr);
    ~InsightsDays() override;

    // Every stored record is counted, words included. Until then the
    // figures below are not the store's (a page says they are being added
    // up): the tallies are being read, or the store is writing the word
    // counts of a file of the first schema.
    bool ready() const;
    // No record is stored.
    bool empty() const;
    // The figures over the last `rangeDays` days, at the calendar's current time.
    InsightsSummary summary(int rangeDays) const;

private:
    struct Days;
    void read();
    void apply(const ModelContext::TranscriptChanges& changes);

    ModelContext& context_;
    CalendarHelper calendar_;
    std::unique_ptr<Days> days_;
    bool ready_ = false;
    bool unreadable_ = false;
    std::vector<ModelContext::TranscriptChanges> waiting_;  // saves made while reading
    std::unique_ptr<BackgroundBuild> build_;                // last: stops before the rest goes
};

}  // namespace talvero::pages
