/*
 * Loads the id-to-piece table from vocab.json and turns token ids back into text. loadVocabulary
 * reads the JSON, and cohereVocabKey turns its keys into ids. detokenize looks ids up, gathers the
 * byte pieces recognised by byteValue in a buffer, and empties that buffer through
 * cohereFlushBytes before ordinary text is added, which keeps the output in token order.
 */
#include "ombrisonic/asr/cohere/CohereVocabulary.h"

#include "CohereFiles.h"
#include "ombrisonic/asr/cohere/CohereAsrError.h"
#include "ombrisonic/foundation/AppLogger.h"

#include <nlohmann/json.hpp>
#include <unicode/utf8.h>

#include <charconv>
#include <limits>

namespace ombrisonic::CohereVocabulary {
namespace {

// Optional sign then digits only, within 64 bits.
std::optional<int64_t> cohereVocabKey(std::string_view key) {
    bool negative = false;
    if (!key.empty() && (key.front() == '+' || key.front() == '-')) {
        negative = key.front() == '-';
        key.remove_prefix(1);
    }
    if (key.empty()) return std::nullopt;
    uint64_t magnitude = 0;
    const auto* end = key.data() + key.size();
    // Parsing as unsigned refuses a second sign, so "+-5" fails, and the end check refuses
    // trailing characters as in "12a".
    const auto [ptr, ec] = std::from_chars(key.data(), end, magnitude);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    constexpr auto maxPositive = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (!negative) {
        if (magnitude > maxPositive) return std::nullopt;
        return static_cast<int64_t>(magnitude);
    }
    if (magnitude > maxPositive + 1) return std::nullopt;
    // The magnitude 2^63 fits no positive int64_t, so it maps straight to the minimum instead of
    // being cast and negated.
    return magnitude == maxPositive + 1 ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
}

// Each ill-formed subsequence becomes U+FFFD.
void cohereFlushBytes(std::string& bytes, std::string& text) {
    if (bytes.empty()) return;
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto length = static_cast<int32_t>(bytes.size());
    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 c = 0;
        // U8_NEXT moves i past what it read even when that is ill-formed, so the loop ends.
        U8_NEXT(s, i, length, c);
        if (c < 0)
            text += "\xEF\xBF\xBD";
        else
            text.append(bytes, static_cast<size_t>(start), static_cast<size_t>(i - start));
    }
    bytes.clear();
}

std::string cohereReplaceMarks(const std::string& text) {
    static constexpr std::string_view mark = "\xE2\x96\x81";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text.compare(i, mark.size(), mark) == 0) {
            out += ' ';
            i += mark.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

}  // namespace

Vocabulary loadVocabulary(const std::filesystem::path& directory) {
    const auto json = nlohmann::ordered_json::parse(detail::cohereReadFile(directory / "vocab.json"));
    if (!json.is_object()) throw CohereAsrError::modelNotFound("Invalid vocab.json format");
    for (const auto& [key, value] : json.items())
        if (!value.is_string()) throw CohereAsrError::modelNotFound("Invalid vocab.json format");
    Vocabulary vocabulary;
    // Keys that are not integers are skipped. Two spellings of one id, such as "7" and "+7", share
    // an entry, and the later one in the file wins.
    for (const auto& [key, value] : json.items())
        if (const auto id = cohereVocabKey(key)) vocabulary[*id] = value.get<std::string>();
    AppLogger("CoherePipeline").info("Loaded vocabulary with " + std::to_string(vocabulary.size()) + " tokens");
    return vocabulary;
}

// Needs exactly two hex digits: "<0x41>" gives 65, while "<0x4G>" fails because parsing stops one
// character short.
std::optional<uint8_t> byteValue(std::string_view piece) {
    if (piece.size() != 6 || !piece.starts_with("<0x") || !piece.ends_with(">")) return std::nullopt;
    uint8_t value = 0;
    const auto* first = piece.data() + 3;
    const auto [ptr, ec] = std::from_chars(first, first + 2, value, 16);
    if (ec != std::errc() || ptr != first + 2) return std::nullopt;
    return value;
}

std::string detokenize(const std::vector<int64_t>& tokens, const Vocabulary& vocabulary) {
    if (tokens.empty()) return "";
    std::string text;
    std::string bytes;
    for (const int64_t id : tokens) {
        if (id < 5) continue;
        const auto found = vocabulary.find(id);
        if (found == vocabulary.end()) continue;
        const std::string& piece = found->second;
        if (piece.empty() || piece.starts_with("<|")) continue;
        // Bytes wait in the buffer because one character may be spread over several tokens;
        // decoding them singly would give U+FFFD for each part.
        if (const auto byte = byteValue(piece)) {
            bytes += static_cast<char>(*byte);
            continue;
        }
        cohereFlushBytes(bytes, text);
        text += piece;
    }
    cohereFlushBytes(bytes, text);
    // Marks become spaces before trimming, so a mark at the start of the first piece leaves no
    // leading space.
    text = cohereReplaceMarks(text);
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace ombrisonic::CohereVocabulary
