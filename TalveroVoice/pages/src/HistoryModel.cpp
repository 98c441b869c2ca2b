#include "talvero/pages/HistoryModel.h"

#include "talvero/StoreError.h"

#include <algorithm>

namespace talvero::pages {

HistoryModel::HistoryModel(ModelContext& context, DateEnvironment dates, LearnCorrections learnCorrections,
                           QObject* parent)
    : ViewModel(parent),
      context_(context),
      calendar_(std::move(dates)),
      learnCorrections_(std::move(learnCorrections)) {
    reload();
    followShown();
    keep(context_.observeSaves([this] {
        reload();
        followShown();
        announce();
    }));
}

const std::shared_ptr<const std::vector<std::uint32_t>>& HistoryModel::matches() const {
    if (!matches_) {
        matches_ = std::make_shared<const std::vector<std::uint32_t>>(index_.matching(filter_.search, filter_.source));
    }
    return matches_;
}

void HistoryModel::forgetMatches() { matches_.reset(); }

void HistoryModel::reindex() {
    index_.setRecords(records_);
    forgetMatches();
}

std::optional<TimePoint> HistoryModel::rangeCutoff() const {
    if (filter_.rangeDays < 1) return std::nullopt;
    return calendar_.addingDays(calendar_.environment().currentTime(), -filter_.rangeDays);
}

bool HistoryModel::inRange(const ModelContext::RecordPtr& record, const std::optional<TimePoint>& cutoff) const {
    return !cutoff || !(record->createdAt.get() < *cutoff);
}

HistoryRows HistoryModel::filteredRows() const {
    const auto& found = matches();
    const auto cutoff = rangeCutoff();
    if (!cutoff) return {records_, found, found->size()};
    const RecordList& records = *records_;
    if (newestFirst_) {
        // The records in range are a prefix.
        const auto end = std::partition_point(found->begin(), found->end(), [&](std::uint32_t position) {
            return inRange(records[position], cutoff);
        });
        return {records_, found, static_cast<std::size_t>(end - found->begin())};
    }
    std::vector<std::uint32_t> kept;
    for (const std::uint32_t position : *found) {
        if (inRange(records[position], cutoff)) kept.push_back(position);
    }
    const auto count = kept.size();
    return {records_, std::make_shared<const std::vector<std::uint32_t>>(std::move(kept)), count};
}

RecordList HistoryModel::filtered() const {
    const HistoryRows rows = filteredRows();
    RecordList kept;
    kept.reserve(rows.size());
    for (std::size_t row = 0; row < rows.size(); ++row) kept.push_back(rows[row]);
    return kept;
}

ModelContext::RecordPtr HistoryModel::selected() const {
    // selectedHistoryRecord() over filtered(), without copying the list.
    const HistoryRows rows = filteredRows();
    if (rows.empty()) return nullptr;
    if (selectedID_) {
        for (std::size_t row = 0; row < rows.size(); ++row) {
            if (rows[row]->id.get() == *selectedID_) return rows[row];
        }
    }
    return rows[0];
}

void HistoryModel::setSearch(std::string search) {
    filter_.search = std::move(search);
    forgetMatches();
    followShown();
    announce();
}

void HistoryModel::setSourceFilter(std::optional<TranscriptSource> source) {
    filter_.source = source;
    forgetMatches();
    followShown();
    announce();
}

void HistoryModel::setRangeDays(int days) {
    filter_.rangeDays = days;
    followShown();
    announce();
}

void HistoryModel::selectRecord(const ModelContext::RecordPtr& record) {
    if (!record) return;
    selectedID_ = record->id.get();
    loadRecord(record);
    announce();
}

void HistoryModel::setShowRaw(bool raw) {
    if (raw == showRaw_) return;
    showRaw_ = raw;
    if (const auto record = selected()) draft_ = raw ? record->rawText.get() : record->text.get();
    announce();
}

void HistoryModel::setDraft(std::string draft) {
    draft_ = std::move(draft);
    announce();
}

std::string HistoryModel::copyText() const {
    if (showRaw_) {
        if (const auto record = selected()) return record->rawText.get();
    }
    return draft_;
}

void HistoryModel::saveDraft() {
    const auto record = selected();
    if (!record) return;
    if (learnCorrections_) learnCorrections_(record->rawText.get(), draft_);
    record->text.set(draft_);
    saveQuietly();
    announce();
}

void HistoryModel::restoreOriginal() {
    const auto record = selected();
    if (!record) return;
    record->text.set(record->rawText.get());
    draft_ = record->rawText.get();
    showRaw_ = false;
    saveQuietly();
    announce();
}

void HistoryModel::toggleFavorite() {
    const auto record = selected();
    if (!record) return;
    record->isFavorite.set(!record->isFavorite.get());
    saveQuietly();
    announce();
}

void HistoryModel::deleteRecord(const ModelContext::RecordPtr& record) {
    if (!record) return;
    const Uuid deleted = record->id.get();
    context_.remove(*record);
    saveQuietly();
    reload();
    selectedID_.reset();
    for (const auto& candidate : filtered()) {
        if (candidate->id.get() != deleted) {
            selectedID_ = candidate->id.get();
            break;
        }
    }
    followShown();
    announce();
}

bool HistoryModel::saveEnabled() const {
    const auto record = selected();
    return record && !showRaw_ && draft_ != record->text.get();
}

bool HistoryModel::restoreEnabled() const {
    const auto record = selected();
    return record && (record->isEdited() || showRaw_);
}

void HistoryModel::loadRecord(const ModelContext::RecordPtr& record) {
    loadedID_ = record->id.get();
    showRaw_ = false;
    draft_ = record->text.get();
    selectedID_ = record->id.get();
}

void HistoryModel::followShown() {
    const auto shown = selected();
    if (shown && shown->id.get() != loadedID_) loadRecord(shown);
}

void HistoryModel::reload() {
    try {
        auto records = context_.transcriptsNewestFirst();
        newestFirst_ = std::is_sorted(records.begin(), records.end(), [](const auto& a, const auto& b) {
            return a->createdAt.get() > b->createdAt.get();
        });
        records_ = std::make_shared<const RecordList>(std::move(records));
    } catch (const StoreError&) {
        // An unreadable store keeps what was last read.
    }
    reindex();
}

void HistoryModel::saveQuietly() {
    try {
        context_.save();
    } catch (const StoreError&) {
        // Ignored: the change stays on the record and the next save retries
        // it. The search follows the edited text meanwhile.
        reindex();
    }
}

void HistoryModel::announce() { Q_EMIT changed(); }

}  // namespace talvero::pages
