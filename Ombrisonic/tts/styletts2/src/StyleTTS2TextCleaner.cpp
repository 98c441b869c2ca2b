/*
 * Converts text to model token ids by looking up each grapheme cluster in a fixed symbol table. An
 * id is a symbol's position in that table, so adding, removing or reordering a character shifts
 * the ids after it. The table and its lookup map are built once, on first use, and shared by later
 * calls.
 */
#include "ombrisonic/tts/styletts2/StyleTTS2TextCleaner.h"

#include "StyleTTS2Unicode.h"
#include "ombrisonic/tts/frontend/Graphemes.h"

namespace ombrisonic::StyleTTS2TextCleaner {

const std::string& punctuation() {
    static const std::string value = ";:,.!?\u00A1\u00BF\u2014\u2026\"\u00AB\u00BB\u201C\u201D ";
    return value;
}

const std::string& letters() {
    static const std::string value = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    return value;
}

const std::string& ipaLetters() {
    static const std::string value =
        "\u0251\u0250\u0252\u00E6\u0253\u0299\u03B2\u0254\u0255\u00E7\u0257\u0256\u00F0\u02A4\u0259\u0258\u025A"
        "\u025B\u025C\u025D\u025E\u025F\u0284\u0261\u0260\u0262\u029B\u0266\u0267\u0127\u0265\u029C\u0268\u026A"
        "\u029D\u026D\u026C\u026B\u026E\u029F\u0271\u026F\u0270\u014B\u0273\u0272\u0274\u00F8\u0275\u0278\u03B8"
        "\u0153\u0276\u0298\u0279\u027A\u027E\u027B\u0280\u0281\u027D\u0282\u0283\u0288\u02A7\u0289\u028A\u028B"
        "\u2C71\u028C\u0263\u0264\u028D\u03C7\u028E\u028F\u0291\u0290\u0292\u0294\u02A1\u0295\u02A2\u01C0\u01C1"
        "\u01C2\u01C3\u02C8\u02CC\u02D0\u02D1\u02BC\u02B4\u02B0\u02B1\u02B2\u02B7\u02E0\u02E4\u02DE\u2193\u2191"
        "\u2192\u2197\u2198'\u0329'\u1D7B";
    return value;
}

// The pad symbol takes id 0 and the other parts follow in order, so the first punctuation mark,
// the semicolon, gets 1 and the colon 2.
const std::vector<std::string>& symbols() {
    static const std::vector<std::string> table = [] {
        std::vector<std::string> out{padSymbol};
        for (const auto* part : {&punctuation(), &letters(), &ipaLetters()}) {
            for (auto& cluster : graphemeClusters(*part)) out.push_back(std::move(cluster));
        }
        return out;
    }();
    return table;
}

const std::unordered_map<std::string, std::int32_t>& dictionary() {
    static const std::unordered_map<std::string, std::int32_t> map = [] {
        std::unordered_map<std::string, std::int32_t> out;
        const auto& table = symbols();
        // Keys are stored normalised so that the fallback lookup in encode can match them. Should
        // two symbols normalise to the same key, the later id wins.
        for (std::size_t i = 0; i < table.size(); ++i) out[styletts2::nfc(table[i])] = static_cast<std::int32_t>(i);
        return out;
    }();
    return map;
}

std::size_t vocabularySize() { return symbols().size(); }

// Clusters found in neither lookup are dropped silently, so there may be fewer ids than clusters,
// and even none when no pad is requested.
std::vector<std::int32_t> encode(std::string_view text, bool prependPad) {
    const auto clusters = graphemeClusters(text);
    std::vector<std::int32_t> ids;
    ids.reserve(clusters.size() + (prependPad ? 1 : 0));
    if (prependPad) ids.push_back(0);
    const auto& map = dictionary();
    for (const auto& cluster : clusters) {
        auto it = map.find(cluster);
        // Normalising is left to clusters that miss as written. A c followed by U+0327 misses at
        // first, then composes to U+00E7, which is in the table.
        if (it == map.end()) it = map.find(styletts2::nfc(cluster));
        if (it != map.end()) ids.push_back(it->second);
    }
    return ids;
}

}  // namespace ombrisonic::StyleTTS2TextCleaner
