/*
 * Loads a BPE tokenizer from its JSON file and turns text into token ids. Loading checks the model
 * fields and passes vocabulary, merges and added tokens to the constructor, which ranks each merge
 * by its position. Encoding normalises the text, splits it into grapheme clusters, joins the
 * best-ranked neighbouring pair until no listed pair is left, and looks up an id for each
 * remaining symbol. It changes none of the loaded tables.
 */
#include "ombrisonic/vocabulary/BpeTokenizer.h"

#include "Utf8Text.h"

#include "ombrisonic/foundation/ASRConstants.h"

#include <nlohmann/json.hpp>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <fstream>
#include <limits>

namespace ombrisonic {

namespace {

// Lowercasing uses the root locale, so the result does not vary with the user's language settings
// (Turkish maps "I" differently). With the leading mark requested, "New York" becomes mark, "new",
// mark, "york".
std::string preparedBpeText(const std::string& text, bool prependWordBoundary) {
    UErrorCode status = U_ZERO_ERROR;
    const auto* nfkc = icu::Normalizer2::getNFKCInstance(status);
    if (U_FAILURE(status)) throw std::runtime_error("ICU NFKC normaliser unavailable");
    auto unicode = icu::UnicodeString::fromUTF8(text);
    unicode.toLower(icu::Locale::getRoot());
    std::string composed;
    nfkc->normalize(unicode, status).toUTF8String(composed);
    const std::string boundary = ASRConstants::sentencePieceWordBoundary;
    std::string out = prependWordBoundary ? boundary : std::string();
    // The scan runs after NFKC, which turns a no-break space into a plain one, so that becomes a
    // boundary too. Going byte by byte works because a UTF-8 multi-byte sequence never contains
    // the byte of a space.
    for (const char c : composed) {
        if (c == ' ')
            out += boundary;
        else
            out += c;
    }
    return out;
}

}  // namespace

BpeTokenizer::BpeTokenizer(std::unordered_map<std::string, std::int64_t> vocab,
                           std::vector<std::pair<std::string, std::string>> merges,
                           std::unordered_map<std::string, std::int64_t> addedTokens)
    : vocab_(std::move(vocab)), merges_(std::move(merges)), addedTokens_(std::move(addedTokens)) {
    // A lower rank means an earlier merge. For a pair listed twice try_emplace keeps the first,
    // lower rank.
    for (std::size_t rank = 0; rank < merges_.size(); ++rank) ranks_.try_emplace(merges_[rank], rank);
}

BpeTokenizer BpeTokenizer::load(const std::filesystem::path& folder) {
    const auto file = folder / "tokenizer.json";
    if (!std::filesystem::exists(file)) throw BpeTokenizerError::fileNotFound(file);
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::system_error(errno, std::generic_category(), "Cannot read " + file.string());
    // Text that is not JSON raises the library's own parse_error; the BpeTokenizerError cases
    // below concern JSON of the wrong shape.
    const auto root = nlohmann::json::parse(in);
    if (!root.is_object()) throw BpeTokenizerError::invalidJSON("Root is not a dictionary");
    const auto model = root.find("model");
    if (model == root.end() || !model->is_object()) throw BpeTokenizerError::missingField("model");
    const auto type = model->find("type");
    if (type == model->end() || !type->is_string()) throw BpeTokenizerError::missingField("model.type");
    if (type->get<std::string>() != "BPE") throw BpeTokenizerError::unsupportedTokenizerType(type->get<std::string>());

    const auto vocabField = model->find("vocab");
    if (vocabField == model->end() || !vocabField->is_object()) throw BpeTokenizerError::missingField("model.vocab");
    std::unordered_map<std::string, std::int64_t> vocab;
    for (const auto& [text, id] : vocabField->items()) {
        // One id that is not an integer, even 3.0, makes the whole load fail.
        if (!id.is_number_integer()) throw BpeTokenizerError::missingField("model.vocab");
        vocab[text] = id.get<std::int64_t>();
    }

    const auto mergesField = model->find("merges");
    if (mergesField == model->end() || !mergesField->is_array()) throw BpeTokenizerError::missingField("model.merges");
    std::vector<std::pair<std::string, std::string>> merges;
    for (const auto& entry : *mergesField) {
        if (!entry.is_string()) throw BpeTokenizerError::missingField("model.merges");
        const auto text = entry.get<std::string>();
        // Leading blanks are skipped, and an entry without two parts is dropped without taking up
        // a rank. "a  b c" gives the pair "a" and "b c".
        const auto left = text.find_first_not_of(' ');
        if (left == std::string::npos) continue;
        const auto blank = text.find(' ', left);
        if (blank == std::string::npos) continue;
        // One split at most: the right part keeps any further blanks, but not leading ones.
        const auto right = text.find_first_not_of(' ', blank);
        if (right == std::string::npos) continue;
        merges.emplace_back(text.substr(left, blank - left), text.substr(right));
    }

    std::unordered_map<std::string, std::int64_t> added;
    // Added tokens are optional: a missing list or an ill-formed entry is passed over, whereas the
    // same in the vocabulary or merges throws.
    if (const auto addedField = root.find("added_tokens"); addedField != root.end() && addedField->is_array()) {
        for (const auto& entry : *addedField) {
            if (!entry.is_object()) continue;
            const auto content = entry.find("content");
            const auto id = entry.find("id");
            if (content == entry.end() || !content->is_string() || id == entry.end() || !id->is_number_integer())
                continue;
            added[content->get<std::string>()] = id->get<std::int64_t>();
        }
    }
    return BpeTokenizer(std::move(vocab), std::move(merges), std::move(added));
}

std::vector<std::int64_t> BpeTokenizer::encode(const std::string& text, bool, bool prependWordBoundary) const {
    auto symbols = vocabtext::graphemeClusters(preparedBpeText(text, prependWordBoundary));
    // Each round joins at least one pair and so shortens the list, which guarantees an end. With
    // (o, w) ranked before (l, o), the symbols l, o, w become l, ow; l and o can then no longer be
    // joined.
    while (symbols.size() >= 2) {
        std::size_t bestRank = std::numeric_limits<std::size_t>::max();
        // Points at a key inside ranks_, not into symbols, so it stays valid while the symbol list
        // is rebuilt.
        const std::pair<std::string, std::string>* best = nullptr;
        for (std::size_t i = 0; i + 1 < symbols.size(); ++i) {
            const auto found = ranks_.find({symbols[i], symbols[i + 1]});
            if (found != ranks_.end() && found->second < bestRank) {
                bestRank = found->second;
                best = &found->first;
            }
        }
        if (!best) break;
        std::vector<std::string> merged;
        merged.reserve(symbols.size());
        // The chosen pair is joined wherever it occurs, left to right without overlap: a, a, a
        // with the merge (a, a) becomes aa, a.
        for (std::size_t i = 0; i < symbols.size();) {
            if (i + 1 < symbols.size() && symbols[i] == best->first && symbols[i + 1] == best->second) {
                merged.push_back(symbols[i] + symbols[i + 1]);
                i += 2;
            } else {
                merged.push_back(symbols[i++]);
            }
        }
        symbols = std::move(merged);
    }
    const auto lookup = [](const std::unordered_map<std::string, std::int64_t>& map,
                           const std::string& key) -> const std::int64_t* {
        const auto found = map.find(key);
        return found != map.end() ? &found->second : nullptr;
    };
    const std::string unknown = ASRConstants::sentencePieceUnknownToken;
    std::vector<std::int64_t> ids;
    ids.reserve(symbols.size());
    for (const auto& symbol : symbols) {
        // Added tokens take precedence over the vocabulary, for the symbol and then for the
        // unknown token. If neither table has the unknown token the id is 0, so the output holds
        // exactly one id per symbol.
        const std::int64_t* id = lookup(addedTokens_, symbol);
        if (!id) id = lookup(vocab_, symbol);
        if (!id) id = lookup(addedTokens_, unknown);
        if (!id) id = lookup(vocab_, unknown);
        ids.push_back(id ? *id : 0);
    }
    return ids;
}

}  // namespace ombrisonic
