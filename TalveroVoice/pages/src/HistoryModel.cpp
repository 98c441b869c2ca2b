#include "talvero/pages/HistoryModel.h"

#include "talvero/StoreError.h"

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

RecordList HistoryModel::filtered() const { return filterHistory(records_, filter_, calendar_); }

ModelContext::RecordPtr HistoryModel::selected() const { return selectedHistoryRecord(filtered(), selectedID_); }

void HistoryModel::setSearch(std::string search) {
    filter_.search = std::move(search);
    followShown();
    announce();
}

void HistoryModel::setSourceFilter(std::optional<TranscriptSource> source) {
    filter_.source = source;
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
        records_ = context_.transcriptsNewestFirst();
    } catch (const StoreError&) {
        // An unreadable store keeps what was last read.
    }
}

void HistoryModel::saveQuietly() {
    try {
        context_.save();
    } catch (const StoreError&) {
        // Ignored: the change stays on the record and the next save retries it.
    }
}

void HistoryModel::announce() { Q_EMIT changed(); }

}  // namespace talvero::pages
