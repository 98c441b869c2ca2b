/*
 * Turns text into ids for the Nano text embedding with byte-level pair merging. The constructor
 * reads vocabulary, merges and added tokens and sorts the added tokens for matching. encode cuts
 * added tokens out of the text first, then splits the rest by pattern, maps bytes to symbols,
 * merges them by rank and looks the results up. normalizePunctuation is a separate step that the
 * caller applies before encode, and validate checks the ids against the embedding size before they
 * are used as row numbers.
 */
#include "ombrisonic/tts/chatterbox/ChatterboxNanoTokenizer.h"

#include "ChatterboxText.h"

#include "ombrisonic/tts/chatterbox/ChatterboxError.h"
#include "ombrisonic/tts/frontend/Graphemes.h"
#include "ombrisonic/tts/frontend/SafetensorsContainer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

namespace ombrisonic {

namespace {

// A piece may carry one leading space, and a run of whitespace leaves its last space to the word
// after it: "a", two spaces and "b" split into "a", " " and " b". The order of the alternatives
// matters, since the first that matches wins.
constexpr const char* kNanoSplitPattern =
    R"('s|'t|'re|'ve|'m|'ll|'d| ?\p{L}+| ?\p{N}+| ?[^\s\p{L}\p{N}]+|\s+(?!\S)|\s+)";

std::string nanoReadText(const std::filesystem::path& path) {
    const auto bytes = safetensors::readWholeFile(path.string());
    return {bytes.begin(), bytes.end()};
}

// A JSON object of content -> integer id, members in the parser's order.
std::vector<std::pair<std::string, std::int64_t>> nanoReadIdTable(const std::filesystem::path& path) {
    const std::string file = path.filename().string();
    const auto json = nlohmann::json::parse(nanoReadText(path));
    if (!json.is_object()) throw ChatterboxError::malformedAsset(file + ": not an object");
    std::vector<std::pair<std::string, std::int64_t>> table;
    table.reserve(json.size());
    for (const auto& [key, value] : json.items()) {
        // The parser counts unsigned numbers as integers too. One above INT64_MAX would not
        // survive the conversion to a signed id, so it is refused here.
        const bool fits = value.is_number_integer() &&
                          (!value.is_number_unsigned() ||
                           value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX));
        if (!fits) throw ChatterboxError::malformedAsset(file + ": non-integer id for '" + key + "'");
        table.emplace_back(key, value.get<std::int64_t>());
    }
    return table;
}

}  // namespace

ChatterboxNanoTokenizer::ChatterboxNanoTokenizer(const std::filesystem::path& vocabJson,
                                                 const std::filesystem::path& mergesTxt,
                                                 const std::filesystem::path& addedTokensJson)
    : byteChars_(byteToUnicodeTable()) {
    for (auto& [symbol, id] : nanoReadIdTable(vocabJson)) vocab_.insert_or_assign(std::move(symbol), id);
    mergeRank_ = parseMerges(nanoReadText(mergesTxt));
    addedTokens_ = nanoReadIdTable(addedTokensJson);
    // An empty token would match everywhere without moving on.
    for (const auto& [content, id] : addedTokens_) {
        if (content.empty()) throw ChatterboxError::malformedAsset("added_tokens.json: empty token");
    }
    std::vector<std::vector<std::string>> clusters;
    clusters.reserve(addedTokens_.size());
    // Length is measured in grapheme clusters, the same unit that encode steps through, and not in
    // bytes.
    for (const auto& token : addedTokens_) clusters.push_back(graphemeClusters(token.first));
    std::vector<std::size_t> order(addedTokens_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Longest first, because encode takes the first token that matches: with "<x>" and "<x>y" in
    // the table, the text "<x>y" has to yield the longer one. Equal lengths keep their table
    // order.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return clusters[a].size() > clusters[b].size(); });
    std::vector<std::pair<std::string, std::int64_t>> sorted;
    // Both lists are filled in the same order, so index t in encode names the same token in each.
    // Reordering one alone would emit wrong ids.
    for (const auto i : order) {
        sorted.push_back(std::move(addedTokens_[i]));
        addedTokenClusters_.push_back(std::move(clusters[i]));
    }
    addedTokens_ = std::move(sorted);
    splitRegex_ = std::make_unique<chatterbox_text::SplitPattern>(kNanoSplitPattern);
}

// Defined here, where SplitPattern is a complete type, as the deleter of unique_ptr requires.
ChatterboxNanoTokenizer::~ChatterboxNanoTokenizer() = default;

// A merge's rank is its place among the kept lines, since empty lines and those starting with '#'
// use up no number: "#v", "h e", "l l" give "h e" rank 0 and "l l" rank 1. A repeated line takes
// its later rank.
ChatterboxNanoTokenizer::MergeRanks ChatterboxNanoTokenizer::parseMerges(std::string_view text) {
    MergeRanks ranks;
    std::int64_t rank = 0;
    std::size_t from = 0;
    const auto keep = [&](std::size_t end) {
        const auto line = text.substr(from, end - from);
        if (!line.empty() && line.front() != '#') ranks.insert_or_assign(std::string(line), rank++);
        // Moves on for skipped lines too; otherwise the next line would begin with the skipped
        // text.
        from = end + 1;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        // CR LF is one character, not a line feed: only a lone LF ends a line.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) keep(i);
    }
    // Picks up a last line that has no line feed after it.
    if (from < text.size()) keep(text.size());
    return ranks;
}

// Gives each of the 256 byte values a visible one-character symbol of its own, so any input can be
// written in vocabulary symbols. The table is built on first use and then shared.
const ChatterboxNanoTokenizer::ByteChars& ChatterboxNanoTokenizer::byteToUnicodeTable() {
    static const ByteChars table = [] {
        ByteChars chars;
        char32_t next = 0x100;
        for (int b = 0; b < 256; ++b) {
            // Printable bytes stand for themselves; the others take code points from 0x100 upward
            // in byte order. Bytes 0 to 31 use the first 32, so the space, byte 32, becomes 0x120.
            const bool printable = (b >= 33 && b <= 126) || (b >= 161 && b <= 172) || (b >= 174 && b <= 255);
            const char32_t scalar = printable ? static_cast<char32_t>(b) : next++;
            chars[static_cast<std::size_t>(b)] = chatterbox_text::utf8(std::u32string(1, scalar));
        }
        return chars;
    }();
    return table;
}

std::vector<std::string> ChatterboxNanoTokenizer::encodeWord(std::string_view preToken, const ByteChars& byteChars) {
    std::vector<std::string> symbols;
    symbols.reserve(preToken.size());
    // Works on bytes, not characters: a two-byte UTF-8 letter gives two symbols. The cast is
    // needed because char may be signed, and a byte above 127 would then index below the array.
    for (const char byte : preToken) symbols.push_back(byteChars[static_cast<unsigned char>(byte)]);
    return symbols;
}

std::vector<std::string> ChatterboxNanoTokenizer::applyMerges(std::vector<std::string> symbols,
                                                              const MergeRanks& mergeRank) {
    return chatterbox_text::mergeByRank(std::move(symbols), mergeRank);
}

// Covers both id sources of encode, so no id it returns can fall outside the limit. The exclusive
// limit given by the asset loader is the row count of the text embedding.
void ChatterboxNanoTokenizer::validate(std::int64_t limit) const {
    const auto outside = [limit](std::int64_t id) { return id < 0 || id >= limit; };
    for (const auto& [symbol, id] : vocab_) {
        if (outside(id)) {
            throw ChatterboxError::malformedAsset("vocab id " + std::to_string(id) + " for '" + symbol +
                                                  "' outside 0..<" + std::to_string(limit));
        }
    }
    for (const auto& [content, id] : addedTokens_) {
        if (outside(id)) {
            throw ChatterboxError::malformedAsset("added-token id " + std::to_string(id) + " for '" + content +
                                                  "' outside 0..<" + std::to_string(limit));
        }
    }
}

std::vector<std::int64_t> ChatterboxNanoTokenizer::encode(std::string_view text) const {
    std::vector<std::int64_t> ids;
    const auto encodeRun = [&](const std::string& run) {
        for (const auto& piece : splitRegex_->matches(run)) {
            for (const auto& symbol : applyMerges(encodeWord(piece))) {
                // A symbol missing from the vocabulary is dropped without an error or an unknown
                // id, so the result can be shorter than the symbol list, or empty.
                const auto found = vocab_.find(symbol);
                if (found != vocab_.end()) ids.push_back(found->second);
            }
        }
    };
    // Without added tokens there is nothing to cut out, so the whole text goes through as one run
    // and the cluster scan is skipped.
    if (addedTokens_.empty()) {
        if (!text.empty()) encodeRun(std::string(text));
        return ids;
    }
    // Matching whole clusters keeps an added token from matching part of a character, such as an
    // "e" whose combining accent follows.
    const auto clusters = graphemeClusters(text);
    std::string pending;
    std::size_t at = 0;
    while (at < clusters.size()) {
        bool matched = false;
        for (std::size_t t = 0; t < addedTokens_.size() && !matched; ++t) {
            const auto& token = addedTokenClusters_[t];
            // Keeps std::equal from reading past the end of the text when fewer clusters remain
            // than the token has.
            if (token.size() > clusters.size() - at) continue;
            if (!std::equal(token.begin(), token.end(), clusters.begin() + static_cast<std::ptrdiff_t>(at))) continue;
            // The ordinary text before the token has to be encoded first, or its ids would land
            // after the token's id.
            if (!pending.empty()) encodeRun(pending);
            pending.clear();
            ids.push_back(addedTokens_[t].second);
            at += token.size();
            matched = true;
        }
        if (!matched) pending += clusters[at++];
    }
    // Encodes what follows the last added token, or the whole text when none matched.
    if (!pending.empty()) encodeRun(pending);
    return ids;
}

std::string ChatterboxNanoTokenizer::normalizePunctuation(std::string_view text) {
    if (text.empty()) return "You need to add some text for me to talk.";
    std::string result(text);
    const auto clusters = graphemeClusters(text);
    const auto first = chatterbox_text::scalars(clusters.front());
    if (!first.empty() && chatterbox_text::isLowercase(first.front())) {
        // The rest is cut by the byte size of the original cluster, because its uppercase form can
        // have a different length.
        result = chatterbox_text::uppercased(clusters.front()) + result.substr(clusters.front().size());
    }
    result = chatterbox_text::collapseSeparators(result, chatterbox_text::isWhiteSpace);
    static const std::pair<const char*, const char*> replacements[] = {
        {"\u2026", ", "}, {":", ","},   {"\u2014", "-"}, {"\u2013", "-"}, {" ,", ","},
        {"\u201C", "\""}, {"\u201D", "\""}, {"\u2018", "'"}, {"\u2019", "'"}};
    for (const auto& [find, with] : replacements) result = chatterbox_text::replaceAll(std::move(result), find, with);
    while (!result.empty() && result.back() == ' ') result.pop_back();
    // Text with nothing left after trimming comes back empty and gets no period; the default
    // sentence is only for input that was empty from the start.
    if (result.empty()) return result;
    const auto last = graphemeClusters(result).back();
    // A closing comma or hyphen counts as an ending as well, so "Wait," stays as it is while
    // "Hello" becomes "Hello.".
    if (last != "." && last != "!" && last != "?" && last != "-" && last != ",") result += ".";
    return result;
}

}  // namespace ombrisonic
