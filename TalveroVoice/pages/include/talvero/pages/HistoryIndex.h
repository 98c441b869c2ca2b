#pragma once
// History's search index over every record, kept for the life of the store
// and shared by every visit of the page: made from a snapshot of the store
// on a thread of its own (a large history takes a second or more), then
// changed in place by each save. Saves made while it is being made are
// applied to it, in order, once it is; "Delete everything" or a store moved
// to memory makes it again. Main thread only.

#include "talvero/ModelContext.h"
#include "talvero/pages/HistorySearch.h"

#include <QObject>

#include <memory>
#include <vector>

namespace talvero::pages {

class BackgroundBuild;

class HistoryIndex : public QObject {
    Q_OBJECT
public:
    // Starts making the index. `context` must outlive it.
    explicit HistoryIndex(ModelContext& context, QObject* parent = nullptr);
    ~HistoryIndex() override;

    // The index holds every record (with the saves made since).
    bool ready() const { return ready_; }
    // Empty until ready.
    HistorySearchIndex& index() { return index_; }
    const HistorySearchIndex& index() const { return index_; }
    // A record's values, or its deletion, that the context holds but could
    // not save: the list follows them, as the context's reads do.
    void follow(const ModelContext::RecordPtr& record);
    void forget(const Uuid& id);

Q_SIGNALS:
    // Made, made again, or changed by a save (also while it is being made).
    void changed();

private:
    void build();
    void apply(const ModelContext::TranscriptChanges& changes);

    ModelContext& context_;
    HistorySearchIndex index_;
    bool ready_ = false;
    // The store could not be read: made again at the next change.
    bool unreadable_ = false;
    // What came while it was being made, applied in order once it is.
    std::vector<ModelContext::TranscriptChanges> waiting_;
    platform::Subscription changes_;
    std::unique_ptr<BackgroundBuild> build_;  // last: stops before the rest goes
};

}  // namespace talvero::pages
