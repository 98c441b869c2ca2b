/*
 * Loads a word lexicon from JSON and answers lookups in it. Keys are put into NFC both when loaded
 * and when looked up, so composed and decomposed spellings of a word meet; changing one side alone
 * would break matches. Decoding reports a malformed payload with plain runtime errors, which load
 * turns into the library's own error type.
 */
#include "ombrisonic/g2p/KokoroAneLexicon.h"

#include "G2PText.h"
#include "JsonFile.h"
#include "ombrisonic/g2p/KokoroAneError.h"

#include <stdexcept>

namespace ombrisonic {

namespace {

std::unordered_map<std::string, std::string> joinedLexiconEntries(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) throw std::runtime_error(std::string("\"") + key + "\" is not an object");
    std::unordered_map<std::string, std::string> out;
    out.reserve(object.size());
    for (const auto& [word, pieces] : object.items()) {
        if (!pieces.is_array()) throw std::runtime_error("\"" + word + "\" in \"" + key + "\" is not an array");
        std::string joined;
        for (const auto& piece : pieces) {
            if (!piece.is_string()) throw std::runtime_error("\"" + word + "\" in \"" + key + "\" holds a non-string");
            // Pieces are joined without a separator: ["a", "b"] becomes "ab". An empty array still
            // makes an entry, with an empty string as its value.
            joined += piece.get_ref<const std::string&>();
        }
        // Two spellings with the same NFC form share one entry, and the one iterated later wins.
        out[g2ptext::nfc(word)] = std::move(joined);
    }
    return out;
}

KokoroAneLexicon decodeLexiconPayload(const std::filesystem::path& url) {
    const nlohmann::json document = g2pjson::readJsonFile(url);
    if (!document.is_object()) throw std::runtime_error("expected a JSON object");
    const auto lower = document.find("lower");
    if (lower == document.end()) throw std::runtime_error("key \"lower\" not found");
    KokoroAneLexicon lexicon;
    // Keys are not lower-cased here, so the file must hold them in lower case for lookup to find
    // them.
    lexicon.lower = joinedLexiconEntries(*lower, "lower");
    const auto caseSensitive = document.find("caseSensitive");
    // Unlike "lower", this key and "hAspire" may be absent or null, which leaves their containers
    // empty.
    if (caseSensitive != document.end() && !caseSensitive->is_null()) {
        lexicon.caseSensitive = joinedLexiconEntries(*caseSensitive, "caseSensitive");
    }
    const auto hAspire = document.find("hAspire");
    if (hAspire != document.end() && !hAspire->is_null()) {
        if (!hAspire->is_array()) throw std::runtime_error("\"hAspire\" is not an array");
        for (const auto& word : *hAspire) {
            if (!word.is_string()) throw std::runtime_error("\"hAspire\" holds a non-string");
            lexicon.hAspireWords.insert(g2ptext::nfc(word.get_ref<const std::string&>()));
        }
    }
    return lexicon;
}

}  // namespace

KokoroAneLexicon KokoroAneLexicon::load(const std::filesystem::path& url) {
    try {
        return decodeLexiconPayload(url);
    } catch (const std::exception& e) {
        throw KokoroAneError::inputProcessingFailed("Failed to load lexicon cache " + url.filename().string() + ": " +
                                                    e.what());
    }
}

std::optional<std::string> KokoroAneLexicon::lookup(std::string_view word) const {
    const std::string key = g2ptext::nfc(word);
    if (const auto found = caseSensitive.find(key); found != caseSensitive.end()) return found->second;
    // "Paris" is tried as written in caseSensitive, then as "paris" here. Lower-casing can leave
    // text that is not NFC, hence the second normalization.
    if (const auto found = lower.find(g2ptext::nfc(g2ptext::lowercased(key))); found != lower.end()) {
        return found->second;
    }
    return std::nullopt;
}

// Case is not folded, so an entry "haricot" does not match "Haricot".
bool KokoroAneLexicon::isHAspire(std::string_view word) const { return hAspireWords.count(g2ptext::nfc(word)) != 0; }

// The shared instance is built on first use, which the language makes thread-safe, and callers may
// keep the reference.
const KokoroAneLexicon& KokoroAneLexicon::empty() {
    static const KokoroAneLexicon instance;
    return instance;
}

}  // namespace ombrisonic
