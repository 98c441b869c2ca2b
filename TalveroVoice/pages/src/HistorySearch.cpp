#include "talvero/pages/HistorySearch.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <deque>
#include <future>
#include <numeric>
#include <thread>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace talvero::pages {

namespace {

// Records per block: a save rewrites one block (a few hundred kilobytes).
constexpr std::size_t kBlockRecords = 256;
// A scan asks memory for the start of the candidate this many ahead (at most
// these many 64-byte lines), when its byte set lets it through: records lie a
// kilobyte or more apart, so the hardware does not guess the next one, and a
// keystroke otherwise waits on each.
constexpr std::size_t kAhead = 3;
constexpr int kLinesAhead = 6;
// Ends each folded field. Folded text is valid UTF-8, which never holds this
// byte, so no folded search can match across two fields.
constexpr char kFieldEnd = '\xFF';

// Which of the 256 byte values a text holds.
using ByteSet = std::array<std::uint64_t, 4>;

void addBytes(ByteSet& set, std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        set[byte >> 6] |= std::uint64_t{1} << (byte & 63);
    }
}

bool holdsAll(const ByteSet& set, const ByteSet& wanted) {
    for (std::size_t i = 0; i < set.size(); ++i) {
        if ((set[i] & wanted[i]) != wanted[i]) return false;
    }
    return true;
}

// Records per batch folded on another thread while the next are read.
constexpr std::size_t kFoldBatch = 512;

// A record's searched texts as read, for folding on another thread.
struct RowTexts {
    std::string text;
    std::string rawText;
    std::optional<std::string> appName;
};

// A record's searched texts, folded, and their bytes.
struct FoldedRecord {
    std::string folded;
    ByteSet bytes{};
};

// The bytes of a UTF-8 sequence led by `lead`.
std::size_t sequenceLength(unsigned char lead) { return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1; }

// Each distinct non-ASCII character of `fields`, once and ended by kFieldEnd,
// then kFieldEnd: what a search of one such character needs to read, a few
// bytes instead of the whole record (typing "é" would read every record
// holding its two bytes anywhere). As no needle spans kFieldEnd and each
// character listed stands in the fields too, the list finds nothing the
// fields would not. A record of more characters than kListedAtMost starts
// with kUnlisted instead and is read whole.
constexpr std::size_t kListedAtMost = 24;
constexpr char kUnlisted = '\xFE';  // never in UTF-8 either

std::string characterList(std::string_view fields) {
    std::vector<std::string_view> seen;
    for (std::size_t at = 0; at < fields.size();) {
        const auto lead = static_cast<unsigned char>(fields[at]);
        const std::size_t length = lead == 0xFF ? 1 : sequenceLength(lead);
        const std::string_view character = fields.substr(at, length);
        at += length;
        if (length == 1 || std::find(seen.begin(), seen.end(), character) != seen.end()) continue;
        if (seen.size() == kListedAtMost) return {kUnlisted, kFieldEnd};
        seen.push_back(character);
    }
    std::string list;
    for (const auto character : seen) (list += character) += kFieldEnd;
    return list + kFieldEnd;
}

FoldedRecord foldRecord(std::string_view text, std::string_view rawText, std::optional<std::string_view> appName) {
    const std::string folded = searchFolded(text);
    const std::string raw = searchFolded(rawText);
    std::string fields = folded + kFieldEnd;
    // A raw text that folds like the text finds nothing more: kept once.
    if (raw != folded) fields += raw;
    fields += kFieldEnd;
    // An absent name folds like an empty one: neither holds a non-empty needle.
    if (appName) fields += searchFolded(*appName);
    fields += kFieldEnd;
    FoldedRecord record;
    record.folded = characterList(fields) + fields;
    addBytes(record.bytes, record.folded);
    return record;
}

// Bit i is set where a needle of length `last` + 1 starting at at[i] would
// begin with `first` and end with `last` bytes: sixteen places per step.
unsigned endsMatchAt(const char* at, std::size_t last, char first, char final) {
#if defined(__SSE2__)
    const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + last));
    return static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpeq_epi8(starts, _mm_set1_epi8(first)), _mm_cmpeq_epi8(ends, _mm_set1_epi8(final)))));
#else
    unsigned hits = 0;
    for (unsigned i = 0; i < 16; ++i) hits |= static_cast<unsigned>(at[i] == first && at[i + last] == final) << i;
    return hits;
#endif
}

// A folded search, ready to be looked for.
struct Needle {
    explicit Needle(std::string folded) : text(std::move(folded)) {
        addBytes(bytes, text);
        oneCharacter = text.size() > 1 && sequenceLength(static_cast<unsigned char>(text.front())) == text.size();
    }

    // The 64-byte lines at the start of a record that answering reads
    // (beyond its byte set).
    int linesRead() const { return text.size() <= 1 ? 0 : oneCharacter ? 1 : kLinesAhead; }

    // Whether a record's folded form holds it: one character is looked up in
    // the record's list of characters, when it has one.
    bool foundInRecord(const char* begin, const char* end) const {
        if (!oneCharacter || *begin == kUnlisted) return foundIn(begin, end);
        for (const char* at = begin; *at != kFieldEnd;) {
            const char* const after = std::find(at, end, kFieldEnd);
            if (std::string_view(at, static_cast<std::size_t>(after - at)) == text) return true;
            at = after + 1;
        }
        return false;
    }

    // Whether [begin, end) holds it. Places where both its first and last
    // bytes sit are found sixteen at a time, and only those are compared.
    bool foundIn(const char* begin, const char* end) const {
        const std::size_t n = text.size();
        if (n <= 1) return true;  // the byte set has answered
        if (static_cast<std::size_t>(end - begin) < n) return false;
        const char* const lastStart = end - n;
        const auto matchesAt = [&](const char* start) { return std::memcmp(start + 1, text.data() + 1, n - 2) == 0; };
        const char* at = begin;
        for (; lastStart - at >= 15; at += 16) {
            for (unsigned hits = endsMatchAt(at, n - 1, text.front(), text.back()); hits != 0; hits &= hits - 1) {
                if (matchesAt(at + std::countr_zero(hits))) return true;
            }
        }
        for (; at <= lastStart; ++at) {
            if (at[0] == text.front() && at[n - 1] == text.back() && matchesAt(at)) return true;
        }
        return false;
    }

    std::string text;
    ByteSet bytes{};
    bool oneCharacter = false;  // a single non-ASCII character
};

bool newerFirst(const HistoryEntry& a, TimePoint createdAt, const Uuid& id) {
    return a.createdAt != createdAt ? a.createdAt > createdAt : a.id < id;
}

}  // namespace

struct HistorySearchIndex::Blocks {
    struct Block {
        std::string folded;               // the records' folded fields, side by side
        std::vector<std::uint32_t> ends;  // where each record's fields end in `folded`
        std::vector<ByteSet> bytes;       // the bytes each record's fields hold

        std::size_t size() const { return ends.size(); }
        std::uint32_t begin(std::size_t local) const { return local == 0 ? 0 : ends[local - 1]; }
        bool holds(std::size_t local, const Needle& needle) const {
            if (!holdsAll(bytes[local], needle.bytes)) return false;
            return needle.foundInRecord(folded.data() + begin(local), folded.data() + ends[local]);
        }
        void insert(std::size_t local, const FoldedRecord& record) {
            const std::uint32_t at = begin(local);
            const auto length = static_cast<std::uint32_t>(record.folded.size());
            folded.insert(at, record.folded);
            for (std::size_t i = local; i < ends.size(); ++i) ends[i] += length;
            ends.insert(ends.begin() + static_cast<std::ptrdiff_t>(local), at + length);
            bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(local), record.bytes);
        }
        void erase(std::size_t local) {
            const std::uint32_t at = begin(local);
            const std::uint32_t length = ends[local] - at;
            folded.erase(at, length);
            ends.erase(ends.begin() + static_cast<std::ptrdiff_t>(local));
            for (std::size_t i = local; i < ends.size(); ++i) ends[i] -= length;
            bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(local));
        }
        // Moves the records from `local` on into a new block.
        Block splitAt(std::size_t local) {
            Block tail;
            const std::uint32_t at = begin(local);
            tail.folded = folded.substr(at);
            for (std::size_t i = local; i < ends.size(); ++i) tail.ends.push_back(ends[i] - at);
            tail.bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(local), bytes.end());
            folded.resize(at);
            folded.shrink_to_fit();
            ends.resize(local);
            bytes.resize(local);
            return tail;
        }
    };

    std::vector<Block> blocks;
    std::vector<std::size_t> starts;  // the position of each block's first record

    void renumber() {
        starts.resize(blocks.size());
        std::size_t position = 0;
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            starts[i] = position;
            position += blocks[i].size();
        }
    }
    // The block holding `position` and the place in it; the end goes to the last block.
    std::pair<std::size_t, std::size_t> locate(std::size_t position) const {
        const auto after = std::upper_bound(starts.begin(), starts.end(), position);
        const auto block = static_cast<std::size_t>(after - starts.begin()) - 1;
        return {block, position - starts[block]};
    }
    void append(const FoldedRecord& record) {
        if (blocks.empty() || blocks.back().size() >= kBlockRecords) blocks.emplace_back();
        blocks.back().insert(blocks.back().size(), record);
    }
    void insert(std::size_t position, const FoldedRecord& record) {
        if (blocks.empty()) {
            append(record);
        } else {
            const auto [block, local] = locate(position);
            blocks[block].insert(local, record);
            if (blocks[block].size() > 2 * kBlockRecords) {
                auto tail = blocks[block].splitAt(kBlockRecords);
                blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(block) + 1, std::move(tail));
            }
        }
        renumber();
    }
    // The positions of `candidates` (ascending) whose records hold the needle.
    std::vector<std::uint32_t> holding(const std::vector<std::uint32_t>& candidates, const Needle& needle) const {
        std::vector<std::uint32_t> found;
        const int lines = needle.linesRead();
        std::size_t block = 0;
        for (std::size_t k = 0; k < candidates.size(); ++k) {
            const std::uint32_t position = candidates[k];
            while (starts[block] + blocks[block].size() <= position) ++block;
            const Block& here = blocks[block];
            if (lines > 0 && k + kAhead < candidates.size()) {
                const std::size_t ahead = candidates[k + kAhead] - starts[block];
                if (ahead < here.size() && holdsAll(here.bytes[ahead], needle.bytes)) {
                    const char* next = here.folded.data() + here.begin(ahead);
                    for (int line = 0; line < lines; ++line) __builtin_prefetch(next + 64 * line);
                }
            }
            if (here.holds(position - starts[block], needle)) found.push_back(position);
        }
        return found;
    }
    void erase(std::size_t position) {
        const auto [block, local] = locate(position);
        blocks[block].erase(local);
        if (blocks[block].size() == 0) blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(block));
        renumber();
    }
};

// Recent searches and their matches, while the records stay as they were.
struct HistorySearchIndex::Found {
    static constexpr std::size_t kKept = 8;
    std::vector<std::pair<std::string, std::shared_ptr<const std::vector<std::uint32_t>>>> recent;  // newest last
};

HistorySearchIndex::HistorySearchIndex()
    : entries_(std::make_shared<const std::vector<HistoryEntry>>()),
      blocks_(std::make_unique<Blocks>()),
      found_(std::make_unique<Found>()) {}

HistorySearchIndex::~HistorySearchIndex() = default;
HistorySearchIndex::HistorySearchIndex(HistorySearchIndex&&) noexcept = default;
HistorySearchIndex& HistorySearchIndex::operator=(HistorySearchIndex&&) noexcept = default;

void HistorySearchIndex::clear() {
    entries_ = std::make_shared<const std::vector<HistoryEntry>>();
    blocks_ = std::make_unique<Blocks>();
    found_->recent.clear();
}

void HistorySearchIndex::load(ModelContext& context) {
    loadFrom([&context](const auto& visit) { context.forEachTranscript(visit); }, {}, 0);
}

void HistorySearchIndex::load(ModelContext::Snapshot& snapshot, const std::function<void()>& each) {
    // Folding (ICU, over every text) is most of the work: a few threads fold
    // batches while this one reads, so a large history is ready sooner (they
    // inherit this thread's priority).
    const unsigned cores = std::max(2U, std::thread::hardware_concurrency());
    loadFrom([&snapshot](const auto& visit) { snapshot.forEachTranscript(visit); }, each, std::min(3U, cores - 1));
}

void HistorySearchIndex::loadFrom(const std::function<void(const std::function<void(const Listing&)>&)>& forEach,
                                  const std::function<void()>& each, unsigned folders) {
    clear();
    std::vector<HistoryEntry> entries;
    // Batches being folded, oldest first: appended in the order they were read.
    std::deque<std::future<std::vector<FoldedRecord>>> folding;
    std::vector<RowTexts> batch;
    const auto appendOldest = [&] {
        for (const auto& record : folding.front().get()) blocks_->append(record);
        folding.pop_front();
    };
    const auto foldBatch = [&] {
        folding.push_back(std::async(std::launch::async, [rows = std::move(batch)] {
            std::vector<FoldedRecord> folded;
            folded.reserve(rows.size());
            for (const auto& row : rows) folded.push_back(foldRecord(row.text, row.rawText, row.appName));
            return folded;
        }));
        batch = {};
        if (folding.size() > folders) appendOldest();
    };
    try {
        forEach([&](const Listing& row) {
            if (each) each();
            entries.push_back({row.id, row.createdAt,
                               transcriptSourceFromRawValue(row.sourceRaw).value_or(TranscriptSource::dictation)});
            if (folders == 0) {
                blocks_->append(foldRecord(row.text, row.rawText, row.appName));
                return;
            }
            batch.push_back({std::string(row.text), std::string(row.rawText),
                             row.appName ? std::optional<std::string>(*row.appName) : std::nullopt});
            if (batch.size() == kFoldBatch) foldBatch();
        });
        if (!batch.empty()) foldBatch();
        while (!folding.empty()) appendOldest();
    } catch (...) {
        folding.clear();  // waits for the batches being folded
        clear();
        throw;
    }
    blocks_->renumber();
    entries_ = std::make_shared<const std::vector<HistoryEntry>>(std::move(entries));
}

std::optional<std::size_t> HistorySearchIndex::positionOf(const Uuid& id) const {
    const auto& entries = *entries_;
    const auto found =
        std::find_if(entries.begin(), entries.end(), [&id](const HistoryEntry& entry) { return entry.id == id; });
    if (found == entries.end()) return std::nullopt;
    return static_cast<std::size_t>(found - entries.begin());
}

std::size_t HistorySearchIndex::placeFor(TimePoint createdAt, const Uuid& id) const {
    const auto& entries = *entries_;
    const auto after = std::partition_point(entries.begin(), entries.end(), [&](const HistoryEntry& entry) {
        return newerFirst(entry, createdAt, id);
    });
    return static_cast<std::size_t>(after - entries.begin());
}

void HistorySearchIndex::insertAt(std::size_t position, const HistoryEntry& entry, std::string_view text,
                                  std::string_view rawText, std::optional<std::string_view> appName) {
    auto entries = std::make_shared<std::vector<HistoryEntry>>();
    entries->reserve(entries_->size() + 1);
    entries->assign(entries_->begin(), entries_->begin() + static_cast<std::ptrdiff_t>(position));
    entries->push_back(entry);
    entries->insert(entries->end(), entries_->begin() + static_cast<std::ptrdiff_t>(position), entries_->end());
    blocks_->insert(position, foldRecord(text, rawText, appName));
    entries_ = std::move(entries);
}

void HistorySearchIndex::eraseAt(std::size_t position) {
    auto entries = std::make_shared<std::vector<HistoryEntry>>(*entries_);
    entries->erase(entries->begin() + static_cast<std::ptrdiff_t>(position));
    blocks_->erase(position);
    entries_ = std::move(entries);
}

void HistorySearchIndex::upsert(const TranscriptRecord& record) {
    const Uuid& id = record.id.get();
    if (const auto old = positionOf(id)) eraseAt(*old);
    const auto& appName = record.appName.get();
    insertAt(placeFor(record.createdAt.get(), id), HistoryEntry{id, record.createdAt.get(), record.source()},
             record.text.get(), record.rawText.get(),
             appName ? std::optional<std::string_view>(*appName) : std::nullopt);
    found_->recent.clear();
}

void HistorySearchIndex::remove(const Uuid& id) {
    if (const auto old = positionOf(id)) {
        eraseAt(*old);
        found_->recent.clear();
    }
}

std::shared_ptr<const std::vector<std::uint32_t>> HistorySearchIndex::textMatches(std::string_view search) const {
    const Needle needle(searchFolded(search));
    auto& recent = found_->recent;
    // Asked just before (a key typed and erased).
    for (auto kept = recent.rbegin(); kept != recent.rend(); ++kept) {
        if (kept->first == needle.text) return kept->second;
    }
    // A search holding an earlier one matches only records that one matched.
    const std::vector<std::uint32_t>* candidates = nullptr;
    std::size_t longest = 0;
    for (const auto& [text, matches] : recent) {
        if (text.size() >= longest && needle.text.find(text) != std::string::npos) {
            candidates = matches.get();
            longest = text.size();
        }
    }
    std::vector<std::uint32_t> every;
    if (!candidates) {
        every.resize(entries_->size());
        std::iota(every.begin(), every.end(), 0U);
        candidates = &every;
    }
    auto matches = std::make_shared<const std::vector<std::uint32_t>>(blocks_->holding(*candidates, needle));
    if (recent.size() == Found::kKept) recent.erase(recent.begin());
    recent.emplace_back(needle.text, matches);
    return matches;
}

std::vector<std::uint32_t> HistorySearchIndex::matching(std::string_view search,
                                                        std::optional<TranscriptSource> source) const {
    const auto& entries = *entries_;
    std::vector<std::uint32_t> kept;
    const auto keep = [&](std::uint32_t position) {
        if (!source || entries[position].source == *source) kept.push_back(position);
    };
    if (isBlankSearch(search)) {
        kept.reserve(entries.size());
        for (std::size_t position = 0; position < entries.size(); ++position) keep(static_cast<std::uint32_t>(position));
        return kept;
    }
    const auto matches = textMatches(search);
    kept.reserve(matches->size());
    for (const std::uint32_t position : *matches) keep(position);
    return kept;
}

}  // namespace talvero::pages
