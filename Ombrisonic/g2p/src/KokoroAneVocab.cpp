/*
 * Turns a phoneme string into the ids of a vocabulary, filled from a map or from a JSON object of
 * symbol to integer. Both ways in store the keys in NFC, and encode leans on that when it looks a
 * scalar up. Encoding first checks the length limit, then walks the UTF-8 text scalar by scalar
 * between a leading and a closing 0.
 */
#include "ombrisonic/g2p/KokoroAneVocab.h"

#include "G2PText.h"
#include "JsonFile.h"
#include "ombrisonic/g2p/KokoroAneError.h"

#include <nlohmann/json.hpp>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <limits>

namespace ombrisonic {

namespace {

// True when NFC leaves the scalar as it is, which spares encode a second lookup. An ICU failure
// also answers true, so the symbol is then tried only as written.
bool isComposedScalar(char32_t scalar) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || normalizer->isInert(static_cast<UChar32>(scalar))) return true;
    const bool normalized = normalizer->isNormalized(icu::UnicodeString(static_cast<UChar32>(scalar)), status);
    return U_FAILURE(status) || normalized;
}

}  // namespace

KokoroAneVocab::KokoroAneVocab(std::unordered_map<std::string, std::int32_t> entries) {
    map.reserve(entries.size());
    // Keys that compose to the same string share one slot, and the one visited last keeps its id.
    for (auto& [key, id] : entries) map[g2ptext::nfc(key)] = id;
}

KokoroAneVocab KokoroAneVocab::load(const std::filesystem::path& url) {
    if (!std::filesystem::exists(url)) throw KokoroAneError::vocabMissing(url);
    const nlohmann::json document = g2pjson::readJsonFile(url);
    if (!document.is_object()) throw KokoroAneError::vocabParseFailed(url, "expected top-level JSON object");
    KokoroAneVocab vocab;
    vocab.map.reserve(document.size());
    for (const auto& [key, value] : document.items()) {
        const auto id = g2pjson::int32Value(value);
        // An unusable entry is skipped rather than failing the load, so the map can end up smaller
        // than the document or empty.
        if (!id) continue;
        if (g2ptext::graphemes(key).size() != 1) continue;
        vocab.map[g2ptext::nfc(key)] = *id;
    }
    return vocab;
}

std::vector<std::int32_t> KokoroAneVocab::encode(std::string_view phonemes) const {
    // Counted in scalars, not bytes, and without the two zeros added below.
    const std::size_t count = phonemeLength(phonemes);
    if (count > static_cast<std::size_t>(KokoroAneError::maxPhonemeLength)) {
        throw KokoroAneError::phonemeSequenceTooLong(static_cast<std::int64_t>(count));
    }
    std::vector<std::int32_t> ids;
    ids.reserve(count + 2);
    ids.push_back(0);
    std::string symbol;
    std::size_t length = 0;
    for (std::size_t at = 0; at < phonemes.size(); at += length) {
        const char32_t scalar = g2ptext::decodeScalarAt(phonemes, at, length);
        symbol.assign(phonemes.substr(at, length));
        auto found = map.find(symbol);
        // Keys are composed; a scalar with a singleton decomposition (the ohm sign) finds its composed key.
        if (found == map.end() && !isComposedScalar(scalar)) found = map.find(g2ptext::nfc(symbol));
        // A scalar with no key adds nothing: three scalars, one of them unknown, give four ids
        // with the zeros.
        if (found != map.end()) ids.push_back(found->second);
    }
    ids.push_back(0);
    return ids;
}

std::size_t KokoroAneVocab::phonemeLength(std::string_view phonemes) { return g2ptext::scalarCount(phonemes); }

}  // namespace ombrisonic
