#include "talvero/pages/HomeMetricsModel.h"

#include "talvero/StoreError.h"

namespace talvero::pages {

HomeMetricsModel::HomeMetricsModel(ModelContext& context,
                                   const platform::Observable<std::optional<Uuid>>& lastRecordID,
                                   DateEnvironment dates, QObject* parent)
    : ViewModel(parent), context_(context), calendar_(std::move(dates)) {
    reload();
    keep(context_.observeSaves([this] {
        const std::size_t before = records_.size();
        reload();
        if (records_.size() != before) recompute();
        Q_EMIT changed();
    }));
    keep(lastRecordID.observe([this](const std::optional<Uuid>&) {
        reload();
        recompute();
        Q_EMIT changed();
    }));
}

void HomeMetricsModel::appeared() {
    reload();
    recompute();
    Q_EMIT changed();
}

void HomeMetricsModel::reload() {
    try {
        records_ = context_.transcriptsNewestFirst();
    } catch (const StoreError&) {
        // An unreadable store shows what was last read.
    }
}

void HomeMetricsModel::recompute() { metrics_ = computeHomeMetrics(records_, calendar_); }

}  // namespace talvero::pages
