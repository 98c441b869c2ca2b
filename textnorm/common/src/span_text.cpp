/*
 * Holds a sentence as tokens joined in one string and answers questions about token ranges from
 * work done once per sentence. SentenceText caches the lowered text, a running count per token
 * test and the scan results; add_token drops them all. SpanText stands for one range and asks its
 * sentence, or works on its own text when it has none. The phrase and piece classes match lowered
 * tokens or spans against fixed word lists. Const methods fill the caches without a lock, so one
 * sentence must not be queried from two threads at once.
 */
#include "textnorm/span_text.h"

#include "textnorm/text_util.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace textnorm {

namespace {

// Bytes of a capital sigma (U+03A3): the one letter whose lower case in the
// root locale depends on the letters around it.
constexpr std::string_view kCapitalSigma = "\xCE\xA3";

}  // namespace

// new_words_ holds a running word count in which a token with an empty separator shares the count
// of the one before: "Tel", a glued "." and a spaced "5" give 1, 1, 2. The first token's separator
// is dropped.
void SentenceText::add_token(std::string_view separator, std::string_view text) {
    const bool first = starts_.empty();
    if (!first) joined_ += separator;
    const std::size_t previous = first ? 0 : new_words_.back();
    new_words_.push_back(previous + ((first || !separator.empty()) ? 1 : 0));
    starts_.push_back(joined_.size());
    joined_ += text;
    ends_.push_back(joined_.size());
    // Cached answers describe the text before this token, so all of them go; lower_all clears its
    // own buffers when it next runs.
    lowered_ = false;
    passing_.clear();
    passing_slot_.fill(0);
    scans_.clear();
}

// Takes token indexes with `end` exclusive and greater than `start`. The view points into joined_,
// so adding a token afterwards can leave it dangling.
std::string_view SentenceText::span(std::size_t start, std::size_t end) const {
    return std::string_view(joined_).substr(starts_[start], ends_[end - 1] - starts_[start]);
}

void SentenceText::lower_all() const {
    lowered_ = true;
    lower_.clear();
    lower_starts_.clear();
    lower_ends_.clear();
    token_lower_.clear();
    // Lower-casing token by token equals lower-casing any run of them as a
    // whole unless a letter's case mapping looks at its neighbours.
    lower_exact_ = text::is_valid_utf8(joined_) && joined_.find(kCapitalSigma) == std::string::npos;
    for (std::size_t i = 0; i < starts_.size(); ++i) {
        token_lower_.push_back(text::to_lower(std::string_view(joined_).substr(starts_[i], ends_[i] - starts_[i])));
        if (i > 0) lower_.append(joined_, ends_[i - 1], starts_[i] - ends_[i - 1]);  // the separator
        // Lower-casing can change a letter's length in bytes, so the lowered text needs offsets of
        // its own.
        lower_starts_.push_back(lower_.size());
        lower_ += token_lower_.back();
        lower_ends_.push_back(lower_.size());
    }
}

std::optional<std::string_view> SentenceText::lower_span(std::size_t start, std::size_t end) const {
    if (!lowered_) lower_all();
    // Nothing here means the shared text may differ from lower-casing the span by itself;
    // SpanText::lower then does that.
    if (!lower_exact_) return std::nullopt;
    return std::string_view(lower_).substr(lower_starts_[start], lower_ends_[end - 1] - lower_starts_[start]);
}

// With running counts 1, 1, 2, the last two tokens give 2 - 1 + 1 = 2 words.
std::size_t SentenceText::word_count(std::size_t start, std::size_t end) const {
    // The first token of a span opens a word whatever its separator.
    return new_words_[end - 1] - new_words_[start] + 1;
}

// Returns prefix counts for the test, built on first use: entry i is how many tokens before i
// pass. Use the reference before asking about another test, because passing_ may grow then.
const std::vector<std::uint32_t>& SentenceText::passing(TokenTest test) const {
    // Slots hold 1 + an index into passing_; 0 is free.
    std::size_t slot = (reinterpret_cast<std::uintptr_t>(test) >> 4) % passing_slot_.size();
    for (std::size_t probe = 0; probe < passing_slot_.size(); ++probe) {
        const auto held = passing_slot_[slot];
        // Slots are emptied only all together, so a free one ends the probe: the test is not in
        // the table.
        if (held == 0) break;
        if (passing_[static_cast<std::size_t>(held - 1)].first == test) {
            return passing_[static_cast<std::size_t>(held - 1)].second;
        }
        slot = (slot + 1) % passing_slot_.size();
    }
    for (const auto& [known, counts] : passing_) {  // past the table's size
        if (known == test) return counts;
    }
    if (!lowered_) lower_all();
    // One entry more than there are tokens, so `end` may be the token count. Pass, fail, pass
    // gives 0, 1, 1, 2, and tokens 1 to 3 hold 2 - 1 = 1 passing.
    std::vector<std::uint32_t> counts(starts_.size() + 1, 0);
    for (std::size_t i = 0; i < starts_.size(); ++i) {
        counts[i + 1] = counts[i] + (test(token_lower_[i]) ? 1 : 0);
    }
    passing_.emplace_back(test, std::move(counts));
    // The last free slot is never filled, so a probe for an unknown test still meets a free one.
    // Tests beyond that are found by the linear search above.
    if (passing_.size() < passing_slot_.size() && passing_slot_[slot] == 0) {
        passing_slot_[slot] = static_cast<std::int8_t>(passing_.size());
    }
    return passing_.back().second;
}

std::size_t SentenceText::tokens_passing(std::size_t start, std::size_t end, TokenTest test) const {
    const auto& counts = passing(test);
    return counts[end] - counts[start];
}

// Returns the end of the longest run from `start` that satisfies the filter, or `start` itself if
// there is none. Every token of the run must pass `all`; one passing `any` is enough.
std::size_t SentenceText::reach(std::size_t start, std::size_t limit, const TokenFilter& filter) const {
    limit = std::min(limit, starts_.size());
    if (start >= limit) return start;
    std::size_t end = limit;
    if (filter.all != nullptr) {
        const auto& counts = passing(filter.all);
        end = start;
        while (end < limit && counts[end + 1] != counts[end]) ++end;
    }
    // If the longest run has no token passing `any`, no shorter run from the same start has one
    // either.
    if (filter.any != nullptr && tokens_passing(start, end, filter.any) == 0) return start;
    return end;
}

std::uint64_t SentenceText::scan(TextScan scanner) const {
    for (const auto& [known, bits] : scans_) {
        if (known == scanner) return bits;
    }
    const std::uint64_t bits = scanner(joined_);
    scans_.emplace_back(scanner, bits);
    return bits;
}

// Keeps a view and a pointer into the sentence, which must outlive the span.
SpanText::SpanText(const SentenceText& sentence, std::size_t start, std::size_t end)
    : text_(sentence.span(start, end)), sentence_(&sentence), start_(start), end_(end) {}

SpanText::SpanText(const SpanText& other)
    : text_(other.text_),
      sentence_(other.sentence_),
      start_(other.start_),
      end_(other.end_),
      lower_(other.lower_),
      owned_lower_(other.owned_lower_),
      lower_owned_(other.lower_owned_) {
    // The copied view still points at the other span's string; it has to point at this one's own
    // copy.
    if (lower_owned_) lower_ = owned_lower_;
}

// Prefers the sentence's shared lowered text and makes a string of its own only without a sentence
// or when lower_span declines. The result is kept for later calls.
std::string_view SpanText::lower() const {
    if (lower_) return *lower_;
    if (sentence_ != nullptr) lower_ = sentence_->lower_span(start_, end_);
    if (!lower_) {
        owned_lower_ = text::to_lower(text_);
        lower_owned_ = true;
        lower_ = owned_lower_;
    }
    return *lower_;
}

std::size_t SpanText::word_count() const {
    if (sentence_ != nullptr) return sentence_->word_count(start_, end_);
    return text::count_words(text_);
}

// Without a sentence there are no tokens to test, so both this and any_token say yes and `passes`
// rules nothing out.
bool SpanText::all_tokens(TokenTest test) const {
    return sentence_ == nullptr || sentence_->tokens_passing(start_, end_, test) == end_ - start_;
}

bool SpanText::any_token(TokenTest test) const {
    return sentence_ == nullptr || sentence_->tokens_passing(start_, end_, test) > 0;
}

bool SpanText::passes(const TokenFilter& filter) const {
    return (filter.all == nullptr || all_tokens(filter.all)) && (filter.any == nullptr || any_token(filter.any));
}

// Within a sentence the scanner sees the whole sentence, so the bits may stem from text outside
// this span.
std::uint64_t SpanText::scan(TextScan scanner) const {
    return sentence_ != nullptr ? sentence_->scan(scanner) : scanner(text_);
}

PhraseWords::PhraseWords(const std::vector<std::string_view>& phrases) {
    for (const std::string_view phrase : phrases) {
        for (const std::string_view word : text::split_white_space(phrase)) {
            if (std::find(words_.begin(), words_.end(), word) == words_.end()) words_.emplace_back(word);
        }
    }
}

// Looks for a listed word inside the token, so "uhr" is held by "14uhr". WholePhrases::holds looks
// the other way round, for the token inside a phrase.
bool PhraseWords::held_by(std::string_view token_lower) const {
    return std::any_of(words_.begin(), words_.end(),
                       [&](const std::string& word) { return token_lower.find(word) != std::string_view::npos; });
}

WordPieces::WordPieces(const std::vector<std::string_view>& pieces) {
    for (const std::string_view piece : pieces) {
        if (piece.empty()) continue;
        // `spell` tracks positions in a ring of kMaxPieceBytes; a piece of that length would land
        // on the slot of its own start.
        if (piece.size() >= kMaxPieceBytes) throw std::length_error("word piece too long");
        auto& bucket = by_first_byte_[static_cast<unsigned char>(piece.front())];
        if (std::find(bucket.begin(), bucket.end(), piece) == bucket.end()) bucket.emplace_back(piece);
    }
}

// Follows all ways of cutting the token at once, without backtracking. With the pieces "ein",
// "und" and "zwanzig", "einundzwanzig" reaches positions 3, 6 and 13, and 13 is its length.
bool WordPieces::spell(std::string_view token_lower) const {
    if (token_lower.empty()) return false;
    // Whether the first p bytes are pieces end to end, for the positions a
    // piece can still reach: p at p % kMaxPieceBytes, cleared once passed.
    std::array<bool, kMaxPieceBytes> reached{};
    reached[0] = true;
    for (std::size_t i = 0; i < token_lower.size(); ++i) {
        const bool here = reached[i % kMaxPieceBytes];
        reached[i % kMaxPieceBytes] = false;
        if (!here) continue;
        const std::string_view rest = token_lower.substr(i);
        for (const std::string& piece : by_first_byte_[static_cast<unsigned char>(rest.front())]) {
            if (rest.starts_with(piece)) reached[(i + piece.size()) % kMaxPieceBytes] = true;
        }
    }
    return reached[token_lower.size() % kMaxPieceBytes];
}

// Keeps a pointer to the table, which must outlive this object.
WholePhrases::WholePhrases(const PhrasePairs& table) : table_(&table) {
    for (const auto& [spoken, written] : table) max_words_ = std::max(max_words_, text::count_words(spoken));
}

std::optional<std::string> WholePhrases::read(const SpanText& span) const {
    // Counting words is free over a sentence; most spans end here.
    if (span.word_count() > max_words_) return std::nullopt;
    // Lower-casing leaves white space alone, so trimming before or after is the same.
    const std::string_view lower = text::trim(span.lower());
    // The first equal row wins. The comparison is exact, so a spoken form matches only if the
    // table has it lower-cased and trimmed.
    for (const auto& [spoken, written] : *table_) {
        if (lower == spoken) return std::string(written);
    }
    return std::nullopt;
}

bool WholePhrases::holds(std::string_view token_lower) const {
    return std::any_of(table_->begin(), table_->end(), [&](const auto& row) {
        return row.first.find(token_lower) != std::string_view::npos;
    });
}

}  // namespace textnorm
