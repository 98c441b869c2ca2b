#pragma once
// The history search over a large store: each record's searched texts
// (cleaned text, raw text, application name) are folded as searchFolded()
// does when the records are set, and kept side by side in one buffer, so a
// keystroke is one scan of that buffer instead of folding every record again.
// Folded forms are remembered by text, so setting the records again after a
// save folds only the new and edited texts. Gives exactly the records
// filterHistory()'s search stage keeps. Main thread only.

#include "talvero/pages/HistoryFilter.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvero::pages {

// A filtered list as positions in a shared list of records: copied and
// compared without touching the records.
struct HistoryRows {
    std::shared_ptr<const RecordList> records = std::make_shared<const RecordList>();
    std::shared_ptr<const std::vector<std::uint32_t>> positions = std::make_shared<const std::vector<std::uint32_t>>();
    std::size_t count = 0;  // the rows are the first `count` positions

    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    const ModelContext::RecordPtr& operator[](std::size_t row) const { return (*records)[(*positions)[row]]; }
    // The same lists (not merely equal ones) and the same length.
    friend bool operator==(const HistoryRows&, const HistoryRows&) = default;
};

class HistorySearchIndex {
public:
    HistorySearchIndex();
    ~HistorySearchIndex();
    HistorySearchIndex(const HistorySearchIndex&) = delete;
    HistorySearchIndex& operator=(const HistorySearchIndex&) = delete;

    // The records searched from now on, in their order. Call again after
    // their texts or sources change.
    void setRecords(std::shared_ptr<const RecordList> records);
    const std::shared_ptr<const RecordList>& records() const { return records_; }

    // The positions, ascending, of the records whose folded texts contain the
    // folded `search` (as typed, untrimmed; every record when it is blank)
    // and, when `source` is set, whose source is it.
    std::vector<std::uint32_t> matching(std::string_view search, std::optional<TranscriptSource> source) const;

private:
    struct Folds;
    std::unique_ptr<Folds> folds_;
    std::shared_ptr<const RecordList> records_ = std::make_shared<const RecordList>();
    std::vector<TranscriptSource> sources_;
    std::string buffer_;              // each record's three folded fields, each ended by '\0'
    std::vector<std::size_t> ends_;   // where each record's fields end in buffer_
};

}  // namespace talvero::pages
