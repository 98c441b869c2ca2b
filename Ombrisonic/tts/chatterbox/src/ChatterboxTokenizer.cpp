/*
 * Turns text into token ids for a given language, using a vocabulary, added tokens and merge ranks
 * that the constructor reads from a tokenizer JSON file. encode lowercases and decomposes the
 * text, puts the language tag in front, cuts out added tokens and sends what lies between them
 * through the split pattern and encodePiece. The constructor doesn't run validate, so a caller has
 * to ask for the id range check. normalizePunctuation uses none of this state, and encode doesn't
 * call it.
 */
#include "ombrisonic/tts/chatterbox/ChatterboxTokenizer.h"

#include "ChatterboxText.h"

#include "ombrisonic/tts/chatterbox/ChatterboxError.h"
#include "ombrisonic/tts/frontend/SafetensorsContainer.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace ombrisonic {

namespace {

bool graphemeTokenizerId(const nlohmann::json& value, std::int64_t& id) {
    if (!value.is_number_integer()) return false;
    // nlohmann counts unsigned numbers as integers too, and get would wrap one above INT64_MAX to
    // a negative id, so 9223372036854775808 is refused here.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) return false;
    id = value.get<std::int64_t>();
    return true;
}

}  // namespace

ChatterboxTokenizer::ChatterboxTokenizer(const std::filesystem::path& tokenizerJson) {
    const auto bytes = safetensors::readWholeFile(tokenizerJson.string());
    const auto json = nlohmann::json::parse(bytes.begin(), bytes.end());
    const auto missing = [] { return ChatterboxError::malformedAsset("tokenizer json missing model.vocab"); };
    if (!json.is_object()) throw missing();
    const auto model = json.find("model");
    if (model == json.end() || !model->is_object() || model->empty()) throw missing();
    const auto vocab = model->find("vocab");
    if (vocab == model->end() || !vocab->is_object()) throw missing();
    for (const auto& [token, value] : vocab->items()) {
        std::int64_t id = 0;
        if (!graphemeTokenizerId(value, id)) {
            throw ChatterboxError::malformedAsset("tokenizer json: non-integer id for vocab entry '" + token + "'");
        }
        vocab_.insert_or_assign(token, id);
    }

    const auto added = json.find("added_tokens");
    // A list holding even one non-object is skipped whole without an error, while an object with a
    // bad content or id throws below.
    if (added != json.end() && added->is_array() &&
        std::all_of(added->begin(), added->end(), [](const auto& entry) { return entry.is_object(); })) {
        std::vector<std::pair<std::string, std::int64_t>> tokens;
        for (const auto& entry : *added) {
            const auto content = entry.find("content");
            const auto idValue = entry.find("id");
            std::int64_t id = 0;
            // An empty content would match at every "[" without moving on.
            if (content == entry.end() || !content->is_string() || content->get_ref<const std::string&>().empty() ||
                idValue == entry.end() || !graphemeTokenizerId(*idValue, id)) {
                throw ChatterboxError::malformedAsset("tokenizer json: malformed added_tokens entry");
            }
            tokens.emplace_back(content->get<std::string>(), id);
        }
        // encode takes the first entry that matches, so longer contents must come first: "[ab]"
        // has to be tried before "[a". Equal lengths keep file order.
        std::stable_sort(tokens.begin(), tokens.end(), [](const auto& a, const auto& b) {
            return chatterbox_text::scalars(a.first).size() > chatterbox_text::scalars(b.first).size();
        });
        addedTokens_ = std::move(tokens);
    }

    const auto merges = model->find("merges");
    if (merges != model->end() && merges->is_array()) {
        std::int64_t rank = 0;
        for (const auto& element : *merges) {
            // A pair may be written as "a b" or as ["a", "b"]; both become the key "a b". A pair
            // listed twice keeps its later rank.
            if (element.is_string()) {
                mergeRank_.insert_or_assign(element.get<std::string>(), rank);
            } else if (element.is_array() && element.size() == 2 && element[0].is_string() && element[1].is_string()) {
                mergeRank_.insert_or_assign(element[0].get<std::string>() + " " + element[1].get<std::string>(), rank);
            }
            // Skipped elements use up a rank as well, so a rank is the position in the file's
            // list.
            ++rank;
        }
    }

    const auto unk = vocab_.find("[UNK]");
    // Id 1 stands in when the vocabulary has no [UNK]. validate checks unkId_ separately because
    // it may then be in neither table.
    unkId_ = unk != vocab_.end() ? unk->second : 1;
    // Takes runs of word characters or runs of other non-space characters; white space drops out,
    // so "hi, you" gives "hi", "," and "you".
    splitRegex_ = std::make_unique<chatterbox_text::SplitPattern>(R"([\w]+|[^\w\s]+)");
}

ChatterboxTokenizer::~ChatterboxTokenizer() = default;

void ChatterboxTokenizer::validate(std::int64_t limit) const {
    const auto outside = [limit](std::int64_t id) { return id < 0 || id >= limit; };
    for (const auto& [token, id] : vocab_) {
        if (outside(id)) {
            throw ChatterboxError::malformedAsset("tokenizer vocab id " + std::to_string(id) + " for '" + token +
                                                  "' outside 0..<" + std::to_string(limit));
        }
    }
    for (const auto& [content, id] : addedTokens_) {
        if (outside(id)) {
            throw ChatterboxError::malformedAsset("tokenizer added-token id " + std::to_string(id) + " for '" +
                                                  content + "' outside 0..<" + std::to_string(limit));
        }
    }
    if (outside(unkId_)) {
        throw ChatterboxError::malformedAsset("tokenizer [UNK] id " + std::to_string(unkId_) + " out of range");
    }
}

// Starts from one symbol per scalar, not per byte, so a multi-byte character stays whole. What is
// left after the merges is looked up as it is, and a symbol not in vocab_ gives unkId_.
void ChatterboxTokenizer::encodePiece(const std::string& piece, std::vector<std::int64_t>& ids) const {
    const auto pieceScalars = chatterbox_text::scalars(piece);
    std::vector<std::string> symbols;
    symbols.reserve(pieceScalars.size());
    for (const char32_t c : pieceScalars) symbols.push_back(chatterbox_text::utf8(std::u32string(1, c)));
    for (const auto& symbol : chatterbox_text::mergeByRank(std::move(symbols), mergeRank_)) {
        const auto found = vocab_.find(symbol);
        ids.push_back(found != vocab_.end() ? found->second : unkId_);
    }
}

std::vector<std::int64_t> ChatterboxTokenizer::encode(std::string_view text, std::string_view languageCode) const {
    // Decomposition can itself produce spaces, as from a no-break space, so it must come before
    // the [SPACE] replacement. Lowercasing must too, or it would turn the inserted text into
    // "[space]". With "en", "a b" ends up as "[en]a[SPACE]b".
    std::string prepared = chatterbox_text::nfkd(chatterbox_text::lowercased(text));
    prepared = "[" + chatterbox_text::lowercased(languageCode) + "]" + prepared;
    prepared = chatterbox_text::replaceAll(std::move(prepared), " ", "[SPACE]");

    std::vector<std::int64_t> ids;
    const auto encodeRun = [&](const std::string& run) {
        for (const auto& piece : splitRegex_->matches(run)) encodePiece(piece, ids);
    };
    // Whole-scalar matches of valid UTF-8 are byte-prefix matches.
    std::string pending;
    std::size_t at = 0;
    while (at < prepared.size()) {
        // Added tokens are tried only at a "[", so one that starts otherwise is never matched.
        if (prepared[at] == '[') {
            const auto match = std::find_if(addedTokens_.begin(), addedTokens_.end(), [&](const auto& token) {
                return prepared.compare(at, token.first.size(), token.first) == 0;
            });
            if (match != addedTokens_.end()) {
                // The text before the token has to be encoded first, or its ids would land after
                // the token's.
                if (!pending.empty()) encodeRun(pending);
                pending.clear();
                ids.push_back(match->second);
                at += match->first.size();
                continue;
            }
        }
        pending.push_back(prepared[at++]);
    }
    if (!pending.empty()) encodeRun(pending);
    return ids;
}

std::string ChatterboxTokenizer::normalizePunctuation(std::string_view text) {
    if (text.empty()) return "You need to add some text for me to talk.";
    auto all = chatterbox_text::scalars(text);
    std::string result;
    // Tested before white space is collapsed, so after a leading space the first letter keeps its
    // case.
    if (chatterbox_text::isLowercase(all.front())) {
        result = chatterbox_text::uppercased(chatterbox_text::utf8(all.substr(0, 1))) +
                 chatterbox_text::utf8(std::u32string_view(all).substr(1));
    } else {
        result = std::string(text);
    }
    result = chatterbox_text::collapseSeparators(result, [](char32_t c) {
        return chatterbox_text::isWhiteSpace(c) || (c >= 0x1C && c <= 0x1F);
    });
    static const std::pair<const char*, const char*> replacements[] = {
        {"...", ", "}, {"\u2026", ", "}, {":", ","},      {" - ", ", "},     {";", ", "},      {"\u2014", "-"},
        {"\u2013", "-"}, {" ,", ","},    {"\u201C", "\""}, {"\u201D", "\""}, {"\u2018", "'"}, {"\u2019", "'"}};
    for (const auto& [find, with] : replacements) result = chatterbox_text::replaceAll(std::move(result), find, with);
    while (!result.empty() && result.back() == ' ') result.pop_back();
    if (result.empty()) return ".";
    // Compared as a scalar because enders such as U+3002 take several bytes in UTF-8.
    const char32_t last = chatterbox_text::scalars(result).back();
    static const std::u32string enders = U".!?-,\u3001\uFF0C\u3002\uFF1F\uFF01";
    if (enders.find(last) == std::u32string::npos) result += ".";
    return result;
}

}  // namespace ombrisonic
