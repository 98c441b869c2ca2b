#pragma once
// The text a converter reads. A sentence is joined, lower-cased and scanned
// once (SentenceText); each candidate span of its tokens is then a pair of
// views into it (SpanText), so trying every span of a sentence neither copies
// nor lower-cases again. A SpanText made from a plain string works the same
// way, computing what it is asked for on first use. Neither type is
// thread-safe; both live for one call on one thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace textnorm {

// Whether a lower-cased token may stand in a span a converter accepts. Only
// a "no" has to be certain: a span holding a token the test refuses is one
// the converter declines.
using TokenTest = bool (*)(std::string_view token_lower);

// What a converter needs of a span's tokens: each passes `all` and at least
// one passes `any` (a test left null asks nothing).
struct TokenFilter {
    TokenTest all = nullptr;
    TokenTest any = nullptr;
};

// The words of a converter's key phrases (lower case, letters only), for a
// filter's `any` test: a span whose text holds one of the phrases has a
// token holding one of its words, as a run of letters never straddles two
// tokens. Built once per converter, then read-only.
class PhraseWords {
public:
    explicit PhraseWords(const std::vector<std::string_view>& phrases);
    // Some word occurs in the token (anywhere in it).
    bool held_by(std::string_view token_lower) const;

private:
    std::vector<std::string> words_;
};

// The pieces a converter reads its words from (number words, endings, key
// and unit words; lower case): a token it can read is a run of them, glued or
// not, for a filter's `all` test. Built once per converter, then read-only.
class WordPieces {
public:
    // Pieces are shorter than this (a longer one is refused with std::length_error).
    static constexpr std::size_t kMaxPieceBytes = 64;

    explicit WordPieces(const std::vector<std::string_view>& pieces);
    // The token is one or more pieces end to end.
    bool spell(std::string_view token_lower) const;

private:
    std::array<std::vector<std::string>, 256> by_first_byte_;
};

// Bits a converter derives from a whole text (for example which rows of a
// table occur in it at all). Over a sentence a bit left clear must stay clear
// over every span of it.
using TextScan = std::uint64_t (*)(std::string_view text);

class SentenceText {
public:
    // Tokens in order; `separator` is what joins a token to the one before
    // it ("" or " "; ignored for the first token). `text` is never empty and
    // holds no white space, as the tokenizer makes it.
    void add_token(std::string_view separator, std::string_view text);

    std::size_t token_count() const { return starts_.size(); }
    // The tokens joined, as join_tokens gives them.
    std::string_view text() const { return joined_; }
    // Tokens [start, end) joined; start < end <= token_count().
    std::string_view span(std::size_t start, std::size_t end) const;
    // text::to_lower of span(start, end), or nothing when that is not a view
    // of the lower-cased sentence (a capital sigma, whose lower case depends
    // on its neighbours; ill-formed UTF-8).
    std::optional<std::string_view> lower_span(std::size_t start, std::size_t end) const;
    // Words of span(start, end), as text::count_words counts them.
    std::size_t word_count(std::size_t start, std::size_t end) const;
    // How many tokens in [start, end) pass the test (lower-cased); each test
    // runs once per token of the sentence.
    std::size_t tokens_passing(std::size_t start, std::size_t end, TokenTest test) const;
    // The furthest end of a span from `start` (at most `limit`) that can pass
    // the filter: no span [start, e) with e past it does. `start` when none does.
    std::size_t reach(std::size_t start, std::size_t limit, const TokenFilter& filter) const;
    // scanner(text()), computed once per sentence and scanner.
    std::uint64_t scan(TextScan scanner) const;

private:
    void lower_all() const;
    const std::vector<std::uint32_t>& passing(TokenTest test) const;

    std::string joined_;
    std::vector<std::size_t> starts_;      // byte offset of each token in joined_
    std::vector<std::size_t> ends_;
    std::vector<std::size_t> new_words_;   // tokens opening a word among [0, i], per i
    mutable bool lowered_ = false;
    mutable bool lower_exact_ = false;
    mutable std::string lower_;
    mutable std::vector<std::size_t> lower_starts_;
    mutable std::vector<std::size_t> lower_ends_;
    mutable std::vector<std::string> token_lower_;
    // Per token test: tokens among [0, i) that pass, per i. Found by the
    // test's address in a small open-addressed table, as a span asks often.
    mutable std::vector<std::pair<TokenTest, std::vector<std::uint32_t>>> passing_;
    mutable std::array<std::int8_t, 64> passing_slot_{};
    mutable std::vector<std::pair<TextScan, std::uint64_t>> scans_;
};

class SpanText {
public:
    // A text on its own; everything is computed from the text itself.
    SpanText(std::string_view text) : text_(text) {}  // NOLINT: implicit by design
    SpanText(const char* text) : text_(text) {}       // NOLINT
    SpanText(const std::string& text) : text_(text) {}  // NOLINT
    // Tokens [start, end) of a sentence, which must outlive the span.
    SpanText(const SentenceText& sentence, std::size_t start, std::size_t end);

    SpanText(const SpanText& other);
    SpanText& operator=(const SpanText&) = delete;

    std::string_view text() const { return text_; }
    operator std::string_view() const { return text_; }  // NOLINT: a span reads as its text
    // The sentence the span is tokens of (null for a text on its own), and
    // its tokens [start, end) there.
    const SentenceText* sentence() const { return sentence_; }
    std::size_t start() const { return start_; }
    std::size_t end() const { return end_; }
    // text::to_lower(text()).
    std::string_view lower() const;
    // text::count_words(text()).
    std::size_t word_count() const;
    // False only when some token of the span fails the test, or when none
    // passes it. A span without a sentence has no tokens to test: both are true.
    bool all_tokens(TokenTest test) const;
    bool any_token(TokenTest test) const;
    bool passes(const TokenFilter& filter) const;
    // scanner over the sentence (or, on its own, over the text): a bit clear
    // here is clear for this span.
    std::uint64_t scan(TextScan scanner) const;

private:
    std::string_view text_;
    const SentenceText* sentence_ = nullptr;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
    mutable std::optional<std::string_view> lower_;
    mutable std::string owned_lower_;
    mutable bool lower_owned_ = false;  // lower_ views owned_lower_
};

// (spoken lower-case phrase, written form) rows of a converter that rewrites
// fixed phrases.
using PhrasePairs = std::vector<std::pair<std::string_view, std::string_view>>;

// Reads a phrase table the way a sentence's span must: the span, lower-cased
// and trimmed, is one whole phrase. A span holding other words as well is
// refused, so it never carries them (the numbers among them) into a rewrite
// that would leave them unread; the sentence loop offers the phrase alone.
// Built once per converter over a table that outlives it, then read-only.
class WholePhrases {
public:
    explicit WholePhrases(const PhrasePairs& table);
    // The written form of the first row whose phrase is the whole span.
    std::optional<std::string> read(const SpanText& span) const;
    // Some phrase holds the token: a span with any other token reads as none.
    bool holds(std::string_view token_lower) const;

private:
    const PhrasePairs* table_;
    std::size_t max_words_ = 0;
};

}  // namespace textnorm
