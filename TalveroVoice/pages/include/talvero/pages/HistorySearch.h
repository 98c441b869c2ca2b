#pragma once
// The history list of a large store without its records: one small entry per
// record (id, time, source), newest first, and each record's searched texts
// (cleaned text, raw text, application name) folded as searchFolded() does,
// kept once, in blocks of a few hundred records side by side. A save moves,
// adds or drops one entry and rewrites one block; a keystroke scans the
// blocks, skipping records that lack a byte of the search, and a search that
// extends an earlier one looks only at the earlier one's matches. Gives
// exactly the records filterHistory()'s search and source stages keep. Main
// thread only.

#include "talvero/ModelContext.h"
#include "talvero/pages/HistoryFilter.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvero::pages {

// A record as the history list orders and filters it; the record itself is
// fetched when it is shown.
struct HistoryEntry {
    Uuid id;
    TimePoint createdAt;
    TranscriptSource source;
};

// A filtered list as positions in a shared list of entries: copied and
// compared without touching the entries.
struct HistoryRows {
    std::shared_ptr<const std::vector<HistoryEntry>> entries = std::make_shared<const std::vector<HistoryEntry>>();
    std::shared_ptr<const std::vector<std::uint32_t>> positions = std::make_shared<const std::vector<std::uint32_t>>();
    std::size_t count = 0;  // the rows are the first `count` positions

    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    const HistoryEntry& operator[](std::size_t row) const { return (*entries)[(*positions)[row]]; }
    // The same lists (not merely equal ones) and the same length.
    friend bool operator==(const HistoryRows&, const HistoryRows&) = default;
};

class HistorySearchIndex {
public:
    HistorySearchIndex();
    ~HistorySearchIndex();
    HistorySearchIndex(const HistorySearchIndex&) = delete;
    HistorySearchIndex& operator=(const HistorySearchIndex&) = delete;
    // Moves hand an index made on another thread to the main thread.
    HistorySearchIndex(HistorySearchIndex&&) noexcept;
    HistorySearchIndex& operator=(HistorySearchIndex&&) noexcept;

    // Every record of the context, read without making objects. Throws
    // StoreError when the store cannot be read (the index is then empty).
    void load(ModelContext& context);
    // The same from a snapshot, on any one thread (a few more fold the texts
    // meanwhile); throws what its reads or `each` throw (the index is then
    // empty). `each` runs before every record, on the calling thread.
    void load(ModelContext::Snapshot& snapshot, const std::function<void()>& each = {});
    void clear();
    // Puts the record where its time places it, replacing its earlier entry.
    void upsert(const TranscriptRecord& record);
    // Drops the record's entry, if it has one.
    void remove(const Uuid& id);

    // Every entry, newest first (equal times: id order). A change makes a
    // new list, so one handed out stays as it was.
    const std::shared_ptr<const std::vector<HistoryEntry>>& entries() const { return entries_; }
    std::size_t size() const { return entries_->size(); }

    // The positions, ascending, of the entries whose folded texts contain
    // the folded `search` (as typed, untrimmed; every entry when it is blank)
    // and, when `source` is set, whose source is it.
    std::vector<std::uint32_t> matching(std::string_view search, std::optional<TranscriptSource> source) const;

private:
    struct Blocks;
    struct Found;
    using Listing = ModelContext::TranscriptListing;
    // `folders`: threads that fold the texts while this one reads (0: none).
    void loadFrom(const std::function<void(const std::function<void(const Listing&)>&)>& forEach,
                  const std::function<void()>& each, unsigned folders);
    void insertAt(std::size_t position, const HistoryEntry& entry, std::string_view text, std::string_view rawText,
                  std::optional<std::string_view> appName);
    void eraseAt(std::size_t position);
    std::optional<std::size_t> positionOf(const Uuid& id) const;
    // Where a record of this time and id goes.
    std::size_t placeFor(TimePoint createdAt, const Uuid& id) const;
    std::shared_ptr<const std::vector<std::uint32_t>> textMatches(std::string_view search) const;

    std::shared_ptr<const std::vector<HistoryEntry>> entries_;
    std::unique_ptr<Blocks> blocks_;
    std::unique_ptr<Found> found_;
};

}  // namespace talvero::pages
