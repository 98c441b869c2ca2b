#pragma once
// The history page's state and operations: filters, the selection held by id,
// the detail panel's draft with its Cleaned/Raw switch, save, restore,
// favourite and delete. The list is History's index of the records
// (HistoryIndex.h), shared by every visit and changed in place by each save;
// a record is fetched when it is shown, and the few last shown are kept.
// While the index is still being made, the list holds the newest records
// (an indexed read), and a filter is answered by a scan of the store on a
// thread of its own (the index may take seconds on a large store being
// brought up to date): the rows it has found show as it goes, newest first,
// and the answer is pending until that scan has read every record or the
// index answers. The search and source result is kept
// until the search, the filter or the records change; the range is applied
// at each call, against the clock. A failed save is ignored (the change
// stays on the record in memory). Main thread only.

#include "talvero/pages/HistoryFilter.h"
#include "talvero/pages/HistoryIndex.h"
#include "talvero/pages/HistorySearch.h"
#include "talvero/pages/ViewModel.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace talvero::pages {

class BackgroundBuild;

class HistoryModel : public ViewModel {
    Q_OBJECT
public:
    // (old text, new text): learns corrections from a user's edit.
    using LearnCorrections = std::function<void(const std::string&, const std::string&)>;

    // `context` must outlive the model. `index`: History's index the pages
    // share; none: the model makes one of its own.
    HistoryModel(ModelContext& context, DateEnvironment dates, LearnCorrections learnCorrections,
                 std::shared_ptr<HistoryIndex> index = nullptr, QObject* parent = nullptr);
    ~HistoryModel() override;

    // The index holds every record; before, the list is the newest few.
    bool ready() const { return index_->ready(); }
    // A filter is set, the index that answers it is still being made, and
    // the scan of the store has not read every record yet (the rows it
    // found so far are listed meanwhile).
    bool answerPending() const;
    // Every record's entry, newest first (before the index is ready: the newest few).
    const std::vector<HistoryEntry>& entries() const { return *listedEntries(); }
    // Every stored record (before the index is ready: as the store counts them).
    std::size_t recordCount() const;
    // The record of an entry, or of the entry at `position`; null when the
    // store no longer has it.
    ModelContext::RecordPtr record(const HistoryEntry& entry) const;
    ModelContext::RecordPtr recordAt(std::size_t position) const { return record(entries().at(position)); }
    // The records passing the filter (each fetched: for small lists).
    RecordList filtered() const;
    // The same as positions in entries(): the search and source result is
    // kept until the search, the source or the records change; the range is
    // checked against the clock at each call. While the answer is pending:
    // the rows the scan has found so far (none before its first).
    HistoryRows filteredRows() const;
    // The record the detail panel shows, or null ("No match" or empty store).
    // While the answer is pending and no row is found yet: the record loaded
    // before (the panel stays).
    ModelContext::RecordPtr selected() const;

    const HistoryFilter& filter() const { return filter_; }
    void setSearch(std::string search);
    void clearSearch() { setSearch(std::string()); }
    void setSourceFilter(std::optional<TranscriptSource> source);
    void setRangeDays(int days);

    const std::optional<Uuid>& selectedID() const { return selectedID_; }
    const std::optional<Uuid>& loadedID() const { return loadedID_; }
    bool showRaw() const { return showRaw_; }
    const std::string& draft() const { return draft_; }

    // A row click: selects and (re)loads the record, even the one shown.
    void selectRecord(const ModelContext::RecordPtr& record);
    void setShowRaw(bool raw);
    void setDraft(std::string draft);

    // The text Copy puts on the clipboard: the raw text in Raw mode, else the draft.
    std::string copyText() const;
    void saveDraft();
    void restoreOriginal();
    void toggleFavorite();
    // Deletes `record` and selects the first other match (or nothing).
    void deleteRecord(const ModelContext::RecordPtr& record);
    // Why the last save, restore, favourite or delete was undone: the store
    // could not be written (its cause and way out); nothing when it was kept.
    const std::optional<std::string>& refusal() const { return refused_; }

    // Enabled states of the detail panel's controls.
    bool editorEnabled() const { return !showRaw_; }
    bool insertEnabled() const { return !showRaw_; }
    bool saveEnabled() const;
    bool restoreEnabled() const;

private:
    void loadRecord(const ModelContext::RecordPtr& record);
    // The index was made or changed: the list, and the shown record, follow.
    void indexChanged();
    // The newest records and the count, while the index is being made.
    void readPreview();
    const std::shared_ptr<const std::vector<HistoryEntry>>& listedEntries() const;
    ModelContext::RecordPtr recordWithID(const Uuid& id) const;
    // Loads the shown record when it is not the one in the draft.
    void followShown();
    // Returns false when the save failed: `undo` has run and refusal() says
    // why (the cause and the way out).
    bool saveQuietly(const std::function<void()>& undo);
    void announce();
    // A filter is set while the index is being made: the scan starts when
    // none has answered this search and source.
    void followFilter();
    void searchWithoutIndex();
    void showScanned(std::shared_ptr<const std::vector<HistoryEntry>> entries, std::string search,
                     std::optional<TranscriptSource> source, bool complete);
    bool filterSet() const;
    bool scanAnswers() const;
    // The positions of the records passing the search and the source filter.
    const std::shared_ptr<const std::vector<std::uint32_t>>& matches() const;
    void forgetMatches();
    std::optional<TimePoint> rangeCutoff() const;

    ModelContext& context_;
    CalendarHelper calendar_;
    LearnCorrections learnCorrections_;
    std::shared_ptr<HistoryIndex> index_;
    // While the index is being made: the newest records and the stored count.
    std::shared_ptr<const std::vector<HistoryEntry>> preview_;
    std::shared_ptr<const std::vector<std::uint32_t>> previewPositions_;
    std::size_t previewCount_ = 0;
    mutable std::vector<ModelContext::RecordPtr> shown_;  // the last records fetched, newest last
    mutable std::shared_ptr<const std::vector<std::uint32_t>> matches_;
    HistoryFilter filter_;
    std::optional<Uuid> selectedID_;
    std::optional<Uuid> loadedID_;
    bool showRaw_ = false;
    std::string draft_;
    std::optional<std::string> refused_;
    // The scan's answer while the index is being made: the records passing
    // `scannedSearch` and `scannedSource`, newest first.
    std::shared_ptr<const std::vector<HistoryEntry>> scanned_;
    std::shared_ptr<const std::vector<std::uint32_t>> scannedPositions_;
    std::string scannedSearch_;
    std::optional<TranscriptSource> scannedSource_;
    bool scanComplete_ = false;
    std::uint64_t scanGeneration_ = 0;  // tells a running scan's rows from an earlier one's
    std::unique_ptr<BackgroundBuild> scan_;  // last: stops before the rest goes
};

}  // namespace talvero::pages
