#include "talvero/pages/HistoryModel.h"

#include "talvero/StoreError.h"

#include "BackgroundBuild.h"
#include "StoreRefusal.h"

#include <algorithm>
#include <numeric>

namespace talvero::pages {

namespace {

// Records kept after they were shown: more than a list shows at once, so
// repainting the visible rows fetches nothing.
constexpr std::size_t kShownKept = 64;
// The rows listed while the index is being made: more than the list shows
// at once (each is read whole, on the main thread).
constexpr std::size_t kPreviewRows = 24;

// Thrown inside a scan's read when a newer filter or the index replaces it.
struct ScanStopped {};

// The scan shows its first rows once it has found a list's worth, then at
// each fourfold: the copies it hands over add up to about a third more
// than the whole answer.
constexpr std::size_t kFirstScannedRows = 48;

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `text` folded as searchFolded() does holds `needle` (folded):
// an ASCII text is compared as it is, without a folded copy.
bool foldedHolds(std::string_view text, std::string_view needle) {
    if (!isAscii(text)) return searchFolded(text).find(needle) != std::string::npos;
    const auto found = std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                                   [](char a, char b) { return asciiLower(a) == b; });
    return found != text.end() || needle.empty();
}

}  // namespace

HistoryModel::HistoryModel(ModelContext& context, DateEnvironment dates, LearnCorrections learnCorrections,
                           std::shared_ptr<HistoryIndex> index, QObject* parent)
    : ViewModel(parent),
      context_(context),
      calendar_(std::move(dates)),
      learnCorrections_(std::move(learnCorrections)),
      index_(index ? std::move(index) : std::make_shared<HistoryIndex>(context)),
      // The user waits for its answer: not behind the index's background threads.
      scan_(std::make_unique<BackgroundBuild>(this, BackgroundBuild::Priority::awaited)) {
    if (!index_->ready()) readPreview();
    followShown();
    connect(index_.get(), &HistoryIndex::changed, this, [this] { indexChanged(); });
}

HistoryModel::~HistoryModel() = default;

void HistoryModel::indexChanged() {
    // Records the page fetched may have changed or gone.
    shown_.clear();
    forgetMatches();
    if (index_->ready()) {
        preview_.reset();
        previewPositions_.reset();
        scan_->stop();
        ++scanGeneration_;
        scanned_.reset();
        scannedPositions_.reset();
    } else {
        readPreview();
        // A save meanwhile: the scan's answer is read again (the one shown stays until then).
        if (filterSet()) searchWithoutIndex();
    }
    followShown();
    announce();
}

void HistoryModel::readPreview() {
    auto entries = std::make_shared<std::vector<HistoryEntry>>();
    auto positions = std::make_shared<std::vector<std::uint32_t>>();
    try {
        for (const auto& record : context_.newestTranscripts(kPreviewRows)) {
            positions->push_back(static_cast<std::uint32_t>(entries->size()));
            entries->push_back({record->id.get(), record->createdAt.get(), record->source()});
        }
        previewCount_ = static_cast<std::size_t>(std::max<std::int64_t>(0, context_.transcriptCount()));
    } catch (const StoreError&) {
        // An unreadable store lists nothing.
        entries->clear();
        positions->clear();
        previewCount_ = 0;
    }
    previewCount_ = std::max(previewCount_, entries->size());
    preview_ = std::move(entries);
    previewPositions_ = std::move(positions);
}

const std::shared_ptr<const std::vector<HistoryEntry>>& HistoryModel::listedEntries() const {
    if (index_->ready() || !preview_) return index_->index().entries();
    return preview_;
}

std::size_t HistoryModel::recordCount() const { return index_->ready() ? index_->index().size() : previewCount_; }

bool HistoryModel::filterSet() const {
    return !isBlankSearch(filter_.search) || filter_.source || filter_.rangeDays >= 1;
}

bool HistoryModel::answerPending() const {
    if (index_->ready()) return false;
    return filterSet() && !(scanAnswers() && scanComplete_);
}

bool HistoryModel::scanAnswers() const {
    return scanned_ && scannedSearch_ == filter_.search && scannedSource_ == filter_.source;
}

void HistoryModel::followFilter() {
    if (index_->ready() || !filterSet() || scanAnswers()) return;
    searchWithoutIndex();
}

void HistoryModel::searchWithoutIndex() {
    std::shared_ptr<ModelContext::Snapshot> snapshot;
    try {
        snapshot = context_.snapshot();
    } catch (const StoreError&) {
        return;  // the index answers, with what it could read
    }
    const std::string search = filter_.search;
    const std::optional<TranscriptSource> source = filter_.source;
    const std::uint64_t generation = ++scanGeneration_;
    scan_->start([this, snapshot = std::move(snapshot), search, source, generation](std::stop_token stop) mutable
                 -> BackgroundBuild::Done {
        // What filterHistory() keeps, record by record, as the index gives it.
        const bool blank = isBlankSearch(search);
        const std::string needle = blank ? std::string() : searchFolded(search);
        const auto holds = [&needle](std::string_view text) { return foldedHolds(text, needle); };
        auto found = std::make_shared<std::vector<HistoryEntry>>();
        std::size_t shownAt = kFirstScannedRows;
        // The rows found so far, to the main thread (this model outlives the
        // scan, which its end stops; a newer scan's generation drops them).
        const auto showSoFar = [&] {
            auto soFar = std::make_shared<const std::vector<HistoryEntry>>(*found);
            QMetaObject::invokeMethod(
                this,
                [this, soFar, search, source, generation] {
                    if (generation != scanGeneration_ || index_->ready()) return;
                    showScanned(soFar, search, source, false);
                },
                Qt::QueuedConnection);
        };
        try {
            snapshot->forEachTranscript([&](const ModelContext::TranscriptListing& row) {
                if (stop.stop_requested()) throw ScanStopped{};
                const TranscriptSource rowSource =
                    transcriptSourceFromRawValue(row.sourceRaw).value_or(TranscriptSource::dictation);
                if (source && rowSource != *source) return;
                if (!blank && !holds(row.text) && !holds(row.rawText) && !(row.appName && holds(*row.appName))) return;
                found->push_back({row.id, row.createdAt, rowSource});
                if (found->size() == shownAt) {
                    showSoFar();
                    shownAt *= 4;
                }
            });
        } catch (const ScanStopped&) {
            return {};
        } catch (const StoreError&) {
            return {};  // the index answers, with what it could read
        }
        snapshot.reset();  // ends its read on this thread
        return [this, found = std::shared_ptr<const std::vector<HistoryEntry>>(found), search, source, generation] {
            if (generation != scanGeneration_ || index_->ready()) return;
            showScanned(found, search, source, true);
        };
    });
}

void HistoryModel::showScanned(std::shared_ptr<const std::vector<HistoryEntry>> entries, std::string search,
                               std::optional<TranscriptSource> source, bool complete) {
    auto positions = std::make_shared<std::vector<std::uint32_t>>(entries->size());
    std::iota(positions->begin(), positions->end(), 0U);
    scanned_ = std::move(entries);
    scannedPositions_ = std::move(positions);
    scannedSearch_ = std::move(search);
    scannedSource_ = source;
    scanComplete_ = complete;
    followShown();
    announce();
}

ModelContext::RecordPtr HistoryModel::record(const HistoryEntry& entry) const { return recordWithID(entry.id); }

ModelContext::RecordPtr HistoryModel::recordWithID(const Uuid& id) const {
    const auto kept = std::find_if(shown_.begin(), shown_.end(),
                                   [&id](const ModelContext::RecordPtr& record) { return record->id.get() == id; });
    if (kept != shown_.end()) return *kept;
    ModelContext::RecordPtr fetched;
    try {
        fetched = context_.transcript(id);
    } catch (const StoreError&) {
        return nullptr;
    }
    if (!fetched) return nullptr;
    if (shown_.size() == kShownKept) shown_.erase(shown_.begin());
    shown_.push_back(fetched);
    return fetched;
}

const std::shared_ptr<const std::vector<std::uint32_t>>& HistoryModel::matches() const {
    if (!matches_) {
        matches_ = std::make_shared<const std::vector<std::uint32_t>>(
            index_->index().matching(filter_.search, filter_.source));
    }
    return matches_;
}

void HistoryModel::forgetMatches() { matches_.reset(); }

std::optional<TimePoint> HistoryModel::rangeCutoff() const {
    if (filter_.rangeDays < 1) return std::nullopt;
    return calendar_.addingDays(calendar_.environment().currentTime(), -filter_.rangeDays);
}

HistoryRows HistoryModel::filteredRows() const {
    if (!index_->ready()) {
        // The newest records, or the rows the scan has found for the filter so far.
        if (filterSet()) {
            if (!scanAnswers()) return {};
            const auto cutoff = rangeCutoff();
            if (!cutoff) return {scanned_, scannedPositions_, scannedPositions_->size()};
            const auto end = std::partition_point(scanned_->begin(), scanned_->end(), [&](const HistoryEntry& entry) {
                return !(entry.createdAt < *cutoff);
            });
            return {scanned_, scannedPositions_, static_cast<std::size_t>(end - scanned_->begin())};
        }
        if (!preview_) return {};
        return {preview_, previewPositions_, previewPositions_->size()};
    }
    const auto& found = matches();
    const auto& entries = index_->index().entries();
    const auto cutoff = rangeCutoff();
    if (!cutoff) return {entries, found, found->size()};
    // Entries are newest first: those in range are a prefix.
    const auto end = std::partition_point(found->begin(), found->end(), [&](std::uint32_t position) {
        return !((*entries)[position].createdAt < *cutoff);
    });
    return {entries, found, static_cast<std::size_t>(end - found->begin())};
}

RecordList HistoryModel::filtered() const {
    const HistoryRows rows = filteredRows();
    RecordList kept;
    kept.reserve(rows.size());
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (auto fetched = record(rows[row])) kept.push_back(std::move(fetched));
    }
    return kept;
}

ModelContext::RecordPtr HistoryModel::selected() const {
    // selectedHistoryRecord() over filtered(), without fetching the list.
    const HistoryRows rows = filteredRows();
    // Until the first rows of the answer: the record loaded before.
    if (rows.empty() && answerPending()) return loadedID_ ? recordWithID(*loadedID_) : nullptr;
    if (rows.empty()) return nullptr;
    if (selectedID_) {
        for (std::size_t row = 0; row < rows.size(); ++row) {
            if (rows[row].id == *selectedID_) return record(rows[row]);
        }
    }
    return record(rows[0]);
}

void HistoryModel::setSearch(std::string search) {
    filter_.search = std::move(search);
    forgetMatches();
    followFilter();
    followShown();
    announce();
}

void HistoryModel::setSourceFilter(std::optional<TranscriptSource> source) {
    filter_.source = source;
    forgetMatches();
    followFilter();
    followShown();
    announce();
}

void HistoryModel::setRangeDays(int days) {
    filter_.rangeDays = days;
    followFilter();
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
    const std::string stored = record->text.get();
    record->text.set(draft_);
    saveQuietly([&] { record->text.set(stored); });
    announce();
}

void HistoryModel::restoreOriginal() {
    const auto record = selected();
    if (!record) return;
    const std::string stored = record->text.get();
    record->text.set(record->rawText.get());
    if (saveQuietly([&] { record->text.set(stored); })) {
        draft_ = record->rawText.get();
        showRaw_ = false;
    }
    announce();
}

void HistoryModel::toggleFavorite() {
    const auto record = selected();
    if (!record) return;
    record->isFavorite.set(!record->isFavorite.get());
    saveQuietly([&] { record->isFavorite.set(!record->isFavorite.get()); });
    announce();
}

void HistoryModel::deleteRecord(const ModelContext::RecordPtr& record) {
    if (!record) return;
    const Uuid deleted = record->id.get();
    context_.remove(*record);
    if (!saveQuietly([&] { context_.insert(record); })) {
        // Still there: it stays shown and selected.
        announce();
        return;
    }
    selectedID_.reset();
    const HistoryRows rows = filteredRows();
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (rows[row].id != deleted) {
            selectedID_ = rows[row].id;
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
    if (answerPending() && filteredRows().empty()) return;
    const auto shown = selected();
    if (shown && shown->id.get() != loadedID_) loadRecord(shown);
}

bool HistoryModel::saveQuietly(const std::function<void()>& undo) {
    refused_.reset();
    try {
        context_.save();
        return true;
    } catch (const StoreError& error) {
        // Undone in either case: a change kept only in memory would look
        // done and be gone at quit. A read-only store says its own way out.
        undo();
        refused_ = detail::storeRefusalReason(error);
        if (const auto shown = selected()) index_->follow(shown);
        forgetMatches();
        return false;
    }
}

void HistoryModel::announce() { Q_EMIT changed(); }

}  // namespace talvero::pages
