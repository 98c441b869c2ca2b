/*
 * Turns text into token ids: an ICU pattern cuts the text into pieces, each piece is spelled in
 * byte characters, ranked merges join those, and the vocabulary maps the resulting symbols to ids.
 * The constructor fills the maps and compiles the pattern once; afterwards encode and tokenId only
 * read them, and encode creates its own matcher per call, which lets threads share one tokenizer.
 * Added tokens are consulted by tokenId but not by encode, so a special token has to enter a
 * prompt by its id and not as text.
 */
#include "ombrisonic/tts/neutts/NeuTtsBpeTokenizer.h"

#include "ombrisonic/tts/chatterbox/ChatterboxNanoTokenizer.h"
#include "ombrisonic/tts/frontend/SafetensorsContainer.h"

#include <nlohmann/json.hpp>
#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace ombrisonic {

namespace {

// A pattern from the file must not hang or exhaust memory on crafted text:
// the match engine's step budget (about milliseconds) and backtrack stack.
constexpr int32_t kNeuTtsRegexTimeLimit = 1000;
// In bytes: 8 * 1024 * 1024 = 8388608. Passing it makes find fail through its status, which encode
// turns into a TokenizerError.
constexpr int32_t kNeuTtsRegexStackLimit = 8 * 1024 * 1024;

// An unsigned JSON value above INT64_MAX would turn negative in get<std::int64_t>, so only
// unsigned values need the range test. 9223372036854775807 passes, 9223372036854775808 does not,
// and neither does 5.0, which is parsed as a float.
bool neuTtsFitsInt64(const nlohmann::json& value) {
    return value.is_number_integer() &&
           (!value.is_number_unsigned() || value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX));
}

}  // namespace

const char* const NeuTtsBpeTokenizer::defaultSplitPattern =
    R"((?i:'s|'t|'re|'ve|'m|'ll|'d)|[^\r\n\p{L}\p{N}]?\p{L}+|\p{N}| ?[^\s\p{L}\p{N}]+[\r\n]*|\s*[\r\n]+|\s+(?!\S)|\s+)";

// Keeps ICU types out of the header. Because the type is incomplete there, the tokenizer's
// destructor must be defined in this file, after this definition.
struct NeuTtsBpeTokenizer::Regex {
    std::unique_ptr<icu::RegexPattern> pattern;
};

// The base class is initialized first, so it reads message before the member takes it by move.
NeuTtsBpeTokenizer::TokenizerError::TokenizerError(std::string message)
    : std::runtime_error("Malformed tokenizer.json: " + message), message_(std::move(message)) {}

NeuTtsBpeTokenizer::TokenizerError NeuTtsBpeTokenizer::TokenizerError::malformedTokenizerJson(
    const std::string& message) {
    return TokenizerError(message);
}

// Any mismatch in shape gives nullopt instead of an error, so the caller can try the next entry. A
// "pattern" object holding a key other than "Regex" counts as a mismatch too.
std::optional<std::string> NeuTtsBpeTokenizer::splitPatternOfEntry(const nlohmann::json& entry) {
    if (!entry.is_object()) return std::nullopt;
    const auto type = entry.find("type");
    if (type == entry.end() || !type->is_string() || type->get<std::string>() != "Split") return std::nullopt;
    const auto pattern = entry.find("pattern");
    if (pattern == entry.end() || !pattern->is_object()) return std::nullopt;
    const auto regex = pattern->find("Regex");
    if (regex == pattern->end() || !regex->is_string()) return std::nullopt;
    return regex->get<std::string>();
}

std::optional<std::string> NeuTtsBpeTokenizer::splitPattern(const nlohmann::json& root) {
    const auto pre = root.find("pre_tokenizer");
    if (pre == root.end() || !pre->is_object()) return std::nullopt;
    // The pre-tokenizer may itself be the split or a sequence of steps. Its own pattern wins;
    // otherwise the first matching list entry does, and later ones are ignored.
    if (auto own = splitPatternOfEntry(*pre)) return own;
    const auto list = pre->find("pretokenizers");
    if (list == pre->end() || !list->is_array()) return std::nullopt;
    for (const auto& entry : *list) {
        if (auto found = splitPatternOfEntry(entry)) return found;
    }
    return std::nullopt;
}

NeuTtsBpeTokenizer::NeuTtsBpeTokenizer(const std::filesystem::path& file)
    : byteChars_(ChatterboxNanoTokenizer::byteToUnicodeTable()) {
    const auto bytes = safetensors::readWholeFile(file.string());
    const auto root = nlohmann::json::parse(bytes.begin(), bytes.end());
    if (!root.is_object()) throw TokenizerError::malformedTokenizerJson("root is not an object");

    const auto model = root.find("model");
    if (model == root.end() || !model->is_object()) throw TokenizerError::malformedTokenizerJson("missing model.vocab");
    const auto vocab = model->find("vocab");
    if (vocab == model->end() || !vocab->is_object()) {
        throw TokenizerError::malformedTokenizerJson("missing model.vocab");
    }
    for (const auto& [symbol, id] : vocab->items()) {
        // An entry whose id is not a 64-bit integer is skipped without an error; encode then emits
        // nothing for that symbol.
        if (neuTtsFitsInt64(id)) vocab_.insert_or_assign(symbol, id.get<std::int64_t>());
    }

    const auto merges = model->find("merges");
    if (merges == model->end() || !merges->is_array()) {
        throw TokenizerError::malformedTokenizerJson("missing model.merges");
    }
    // The rank is the position in the list: "a b", 7, ["c", "d"] gives "a b" rank 0 and "c d" rank
    // 2. A merge listed twice keeps its later rank.
    std::int64_t rank = 0;
    for (const auto& element : *merges) {
        if (element.is_string()) {
            mergeRank_.insert_or_assign(element.get<std::string>(), rank);
        } else if (element.is_array() && element.size() == 2 && element[0].is_string() && element[1].is_string()) {
            // The pair form is joined with a space so that both notations share one key format in
            // mergeRank_.
            mergeRank_.insert_or_assign(element[0].get<std::string>() + " " + element[1].get<std::string>(), rank);
        }
        ++rank;  // a skipped element still takes its position
    }

    const auto added = root.find("added_tokens");
    // Unlike the vocabulary and the merges, this list is optional, and malformed entries in it are
    // passed over.
    if (added != root.end() && added->is_array()) {
        for (const auto& token : *added) {
            if (!token.is_object()) continue;
            const auto content = token.find("content");
            const auto id = token.find("id");
            if (content == token.end() || !content->is_string() || id == token.end() || !neuTtsFitsInt64(*id)) continue;
            addedTokens_.insert_or_assign(content->get<std::string>(), id->get<std::int64_t>());
        }
    }

    pattern_ = splitPattern(root).value_or(defaultSplitPattern);
    splitRegex_ = std::make_unique<Regex>();
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    // The pattern is compiled here so that a bad one fails on loading and not at the first encode.
    splitRegex_->pattern.reset(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern_), 0, parseError, status));
    if (U_FAILURE(status) || !splitRegex_->pattern) {
        throw std::runtime_error(std::string("The split pattern does not compile: ") + u_errorName(status));
    }
}

NeuTtsBpeTokenizer::~NeuTtsBpeTokenizer() = default;

std::optional<std::int64_t> NeuTtsBpeTokenizer::tokenId(std::string_view token) const {
    const std::string key(token);
    // A string present in both maps gets its added-token id.
    if (const auto found = addedTokens_.find(key); found != addedTokens_.end()) return found->second;
    if (const auto found = vocab_.find(key); found != vocab_.end()) return found->second;
    return std::nullopt;
}

std::vector<std::int64_t> NeuTtsBpeTokenizer::encode(std::string_view text) const {
    std::vector<std::int64_t> ids;
    if (text.empty()) return ids;
    // The matcher refers to this string without copying it, so input must outlive the matcher.
    const auto input = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(splitRegex_->pattern->matcher(input, status));
    // Both limits must be set before the first find. A failed status skips the remaining setup and
    // the loop, which also keeps a null matcher from being used.
    if (U_SUCCESS(status)) matcher->setTimeLimit(kNeuTtsRegexTimeLimit, status);
    if (U_SUCCESS(status)) matcher->setStackLimit(kNeuTtsRegexStackLimit, status);
    std::string piece;
    while (U_SUCCESS(status) && matcher->find(status)) {
        const auto start = matcher->start(status);
        const auto end = matcher->end(status);
        if (U_FAILURE(status)) break;
        piece.clear();
        // The offsets count UTF-16 units, so the cut is made on input and not on the UTF-8 text.
        // toUTF8String appends, hence the clear before it.
        input.tempSubStringBetween(start, end).toUTF8String(piece);
        auto symbols = ChatterboxNanoTokenizer::applyMerges(ChatterboxNanoTokenizer::encodeWord(piece, byteChars_),
                                                            mergeRank_);
        for (const auto& symbol : symbols) {
            if (const auto found = vocab_.find(symbol); found != vocab_.end()) ids.push_back(found->second);
        }
    }
    // Running out of matches leaves the status successful, so a failure here means the matching
    // broke off; the ids gathered so far are discarded.
    if (U_FAILURE(status)) {
        throw TokenizerError::malformedTokenizerJson(std::string("split pattern failed on the text: ") +
                                                     u_errorName(status));
    }
    return ids;
}

}  // namespace ombrisonic
