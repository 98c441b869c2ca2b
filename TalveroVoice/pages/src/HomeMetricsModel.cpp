#include "talvero/pages/HomeMetricsModel.h"

#include "talvero/StoreError.h"

namespace talvero::pages {

HomeMetricsModel::HomeMetricsModel(ModelContext& context,
                                   const platform::Observable<std::optional<Uuid>>& lastRecordID,
                                   DateEnvironment dates, QObject* parent)
    : ViewModel(parent), context_(context), calendar_(std::move(dates)) {
    reload();
    keep(context_.observeSaves([this] {
        const std::int64_t before = snapshot_.count;
        reload();
        if (snapshot_.count != before) recompute();
        Q_EMIT changed();
    }));
    keep(lastRecordID.observe([this](const std::optional<Uuid>&) {
        reload();
        recompute();
        Q_EMIT changed();
    }));
}

void HomeMetricsModel::appeared() {
    // Every save re-reads, so a read that succeeded is current while the
    // context holds no unsaved change: the page's first appearance, just
    // after its construction read, does not read the store again.
    if (!readCurrent_ || context_.hasChanges()) reload();
    recompute();
    Q_EMIT changed();
}

void HomeMetricsModel::reload() {
    try {
        snapshot_ = readHomeSnapshot(context_, calendar_);
        readCurrent_ = true;
        ++readCount_;
    } catch (const StoreError&) {
        // An unreadable store shows what was last read.
        readCurrent_ = false;
    }
}

void HomeMetricsModel::recompute() { metrics_ = computeHomeMetrics(snapshot_, calendar_); }

}  // namespace talvero::pages
