#pragma once
// The history page's state and operations: filters, the selection held by id,
// the detail panel's draft with its Cleaned/Raw switch, save, restore,
// favourite and delete. The list is an index of the records (HistorySearch.h),
// read once and changed in place by each save of the context; a record is
// fetched when it is shown, and the few last shown are kept. The search and
// source result is kept until the search, the filter or the records change;
// the range is applied at each call, against the clock. A failed save is
// ignored (the change stays on the record in memory). Main thread only.

#include "talvero/pages/HistoryFilter.h"
#include "talvero/pages/HistorySearch.h"
#include "talvero/pages/ViewModel.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace talvero::pages {

class HistoryModel : public ViewModel {
    Q_OBJECT
public:
    // (old text, new text): learns corrections from a user's edit.
    using LearnCorrections = std::function<void(const std::string&, const std::string&)>;

    // `context` must outlive the model.
    HistoryModel(ModelContext& context, DateEnvironment dates, LearnCorrections learnCorrections,
                 QObject* parent = nullptr);

    // Every record's entry, newest first.
    const std::vector<HistoryEntry>& entries() const { return *index_.entries(); }
    std::size_t recordCount() const { return index_.size(); }
    // The record of an entry, or of the entry at `position`; null when the
    // store no longer has it.
    ModelContext::RecordPtr record(const HistoryEntry& entry) const;
    ModelContext::RecordPtr recordAt(std::size_t position) const { return record(entries().at(position)); }
    // The records passing the filter (each fetched: for small lists).
    RecordList filtered() const;
    // The same as positions in entries(): the search and source result is
    // kept until the search, the source or the records change; the range is
    // checked against the clock at each call.
    HistoryRows filteredRows() const;
    // The record the detail panel shows, or null ("No match" or empty store).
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

    // Enabled states of the detail panel's controls.
    bool editorEnabled() const { return !showRaw_; }
    bool insertEnabled() const { return !showRaw_; }
    bool saveEnabled() const;
    bool restoreEnabled() const;

private:
    void loadRecord(const ModelContext::RecordPtr& record);
    // Loads the shown record when it is not the one in the draft.
    void followShown();
    void apply(const ModelContext::TranscriptChanges& changes);
    // Returns false when the save failed; the list then follows the record's
    // unsaved values, as the context's fetches do.
    bool saveQuietly();
    void announce();
    // The positions of the records passing the search and the source filter.
    const std::shared_ptr<const std::vector<std::uint32_t>>& matches() const;
    void forgetMatches();
    void forgetShown(const Uuid& id) const;
    std::optional<TimePoint> rangeCutoff() const;

    ModelContext& context_;
    CalendarHelper calendar_;
    LearnCorrections learnCorrections_;
    HistorySearchIndex index_;
    mutable std::vector<ModelContext::RecordPtr> shown_;  // the last records fetched, newest last
    mutable std::shared_ptr<const std::vector<std::uint32_t>> matches_;
    HistoryFilter filter_;
    std::optional<Uuid> selectedID_;
    std::optional<Uuid> loadedID_;
    bool showRaw_ = false;
    std::string draft_;
};

}  // namespace talvero::pages
