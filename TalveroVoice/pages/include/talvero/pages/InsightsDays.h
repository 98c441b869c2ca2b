#pragma once
// The insights page's figures kept per calendar day: every stored record's
// tally (its word counts, stored with it, and no text) is read once, and each
// save adds and takes away what it changed, so a range change adds up days
// and a page opened on a large history reads no text. Gives what the
// functions of InsightsFigures.h give over the stored records. Days are in
// the calendar's zone. `changed` follows each save that changed a record.
// Main thread only.

#include "talvero/ModelContext.h"
#include "talvero/pages/CalendarHelper.h"
#include "talvero/pages/InsightsSummary.h"
#include "talvero/pages/ViewModel.h"

#include <memory>

namespace talvero::pages {

class InsightsDays : public ViewModel {
    Q_OBJECT
public:
    // `context` must outlive it. An unreadable store counts as empty until a
    // save tells of records.
    InsightsDays(ModelContext& context, DateEnvironment dates, QObject* parent = nullptr);
    ~InsightsDays() override;

    // No record is stored.
    bool empty() const;
    // The figures over the last `rangeDays` days, at the calendar's current time.
    InsightsSummary summary(int rangeDays) const;

private:
    struct Days;
    void apply(const ModelContext::TranscriptChanges& changes);

    CalendarHelper calendar_;
    std::unique_ptr<Days> days_;
};

}  // namespace talvero::pages
