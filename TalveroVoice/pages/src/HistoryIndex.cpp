#include "talvero/pages/HistoryIndex.h"

#include "BackgroundBuild.h"

#include "talvero/StoreError.h"

#include <utility>

namespace talvero::pages {

namespace {

// Thrown inside a snapshot's read when the build is asked to stop.
struct HistoryBuildStopped {};

}  // namespace

HistoryIndex::HistoryIndex(ModelContext& context, QObject* parent)
    : QObject(parent), context_(context), build_(std::make_unique<BackgroundBuild>(this)) {
    changes_ = context_.observeTranscriptChanges([this](const ModelContext::TranscriptChanges& changes) {
        if (changes.cleared || unreadable_) {
            build();
        } else if (build_->running()) {
            if (!changes.changes.empty()) waiting_.push_back(changes);
        } else {
            apply(changes);
        }
        Q_EMIT changed();
    });
    build();
}

HistoryIndex::~HistoryIndex() = default;

void HistoryIndex::build() {
    ready_ = false;
    unreadable_ = false;
    waiting_.clear();
    // Taken here, so the saves after this moment are exactly those that
    // come to the observer above.
    std::shared_ptr<ModelContext::Snapshot> snapshot;
    try {
        snapshot = context_.snapshot();
    } catch (const StoreError&) {
        // An unreadable store shows no record; saves add theirs, and the next
        // change reads it again.
        build_->stop();
        index_.clear();
        ready_ = true;
        unreadable_ = true;
        return;
    }
    build_->start([this, snapshot = std::move(snapshot)](std::stop_token stop) mutable -> BackgroundBuild::Done {
        auto made = std::make_shared<HistorySearchIndex>();
        bool readable = true;
        try {
            made->load(*snapshot, [&stop] {
                if (stop.stop_requested()) throw HistoryBuildStopped{};
            });
        } catch (const HistoryBuildStopped&) {
            return {};
        } catch (const StoreError&) {
            readable = false;
        }
        snapshot.reset();  // ends its read on this thread
        // Runs on the main thread.
        return [this, made, readable] {
            index_ = std::move(*made);
            unreadable_ = !readable;
            for (const auto& changes : std::exchange(waiting_, {})) apply(changes);
            ready_ = true;
            Q_EMIT changed();
        };
    });
}

void HistoryIndex::apply(const ModelContext::TranscriptChanges& changes) {
    for (const auto& change : changes.changes) {
        if (change.record) {
            index_.upsert(*change.record);
        } else {
            index_.remove(change.id);
        }
    }
}

void HistoryIndex::follow(const ModelContext::RecordPtr& record) {
    if (!record) return;
    if (build_->running()) {
        // Applied with the values it has then, after the saves before it.
        ModelContext::TranscriptChanges changes;
        changes.changes.push_back({record->id.get(), record, std::nullopt, std::nullopt});
        waiting_.push_back(std::move(changes));
        return;
    }
    index_.upsert(*record);
}

void HistoryIndex::forget(const Uuid& id) {
    if (build_->running()) {
        ModelContext::TranscriptChanges changes;
        changes.changes.push_back({id, nullptr, std::nullopt, std::nullopt});
        waiting_.push_back(std::move(changes));
        return;
    }
    index_.remove(id);
}

}  // namespace talvero::pages
