#pragma once
// The history page's state and operations: filters, the selection held by id,
// the detail panel's draft with its Cleaned/Raw switch, save, restore,
// favourite and delete. Records are re-read after every save of the context.
// The search runs over a folded index of the records, and its result (with
// the source filter) is kept until the search, the filter or the records
// change; the range is applied at each call, against the clock.
// A failed save is ignored (the change stays on the record in memory). Main
// thread only.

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

    // Every stored record, newest first.
    const RecordList& records() const { return *records_; }
    RecordList filtered() const;
    // The same records as positions in records(): the search and source
    // result is kept until the search, the source or the records change; the
    // range is checked against the clock at each call.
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
    void reload();
    void saveQuietly();
    void announce();
    // The positions of the records passing the search and the source filter.
    const std::shared_ptr<const std::vector<std::uint32_t>>& matches() const;
    void forgetMatches();
    void reindex();
    bool inRange(const ModelContext::RecordPtr& record, const std::optional<TimePoint>& cutoff) const;
    std::optional<TimePoint> rangeCutoff() const;

    ModelContext& context_;
    CalendarHelper calendar_;
    LearnCorrections learnCorrections_;
    std::shared_ptr<const RecordList> records_ = std::make_shared<const RecordList>();
    HistorySearchIndex index_;
    bool newestFirst_ = true;  // records_ by createdAt, newest first: the range keeps a prefix
    mutable std::shared_ptr<const std::vector<std::uint32_t>> matches_;
    HistoryFilter filter_;
    std::optional<Uuid> selectedID_;
    std::optional<Uuid> loadedID_;
    bool showRaw_ = false;
    std::string draft_;
};

}  // namespace talvero::pages
