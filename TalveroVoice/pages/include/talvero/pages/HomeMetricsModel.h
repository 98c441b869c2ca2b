#pragma once
// The home page's snapshot of today's numbers. It is recomputed when the page
// appears, when a save changes the number of records and when the latest
// record's id changes; an edit of a record's text alone leaves it. Each read
// takes only what the page shows (HomeSnapshot). Main thread only.

#include "platform/observe/Observable.h"
#include "talvero/Uuid.h"
#include "talvero/pages/HomeMetrics.h"
#include "talvero/pages/ViewModel.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace talvero::pages {

class HomeMetricsModel : public ViewModel {
    Q_OBJECT
public:
    // `context` and `lastRecordID` must outlive the model.
    HomeMetricsModel(ModelContext& context, const platform::Observable<std::optional<Uuid>>& lastRecordID,
                     DateEnvironment dates, QObject* parent = nullptr);

    const HomeMetrics& metrics() const { return metrics_; }
    // The newest records (at most five), newest first, as the page last read them.
    const RecordList& records() const { return snapshot_.newest; }
    // Bumped by every read that succeeded: while it stands, records() is
    // unchanged and what was built from it need not be built again.
    std::uint64_t readCount() const { return readCount_; }

    // The page appeared: re-read (when the last read may be stale) and recompute.
    void appeared();

private:
    void reload();
    void recompute();

    ModelContext& context_;
    CalendarHelper calendar_;
    HomeSnapshot snapshot_;
    HomeMetrics metrics_;
    bool readCurrent_ = false;  // the last read succeeded
    std::uint64_t readCount_ = 0;
};

}  // namespace talvero::pages
