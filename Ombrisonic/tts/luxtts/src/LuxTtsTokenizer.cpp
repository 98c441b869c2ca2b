/*
 * Reads a table of tab-separated symbols and ids, and turns phonemes into ids through it. Loading
 * is strict: unreadable bytes, a malformed line, a repeated symbol or a missing pad entry each
 * throw, so a tokenizer from init has a full table. Lookups are lenient: a symbol the table lacks
 * adds no id. Keys and looked-up symbols pass through the same canonical form, which is what makes
 * them comparable.
 */
#include "ombrisonic/tts/luxtts/LuxTtsTokenizer.h"

#include "LuxTtsText.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/tts/luxtts/LuxTtsError.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <utility>

namespace ombrisonic {
namespace {

const AppLogger& tokenizerLogger() {
    static const AppLogger logger("LuxTtsTokenizer");
    return logger;
}


// The canonical composed form, so that a precomposed letter and its decomposed
// spelling are one key.
std::string tokenizerCanonical(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(text);
    const icu::UnicodeString source = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    // Text already in composed form is returned as it came, which spares the round trip through
    // UTF-16.
    if (nfc->isNormalized(source, status) && U_SUCCESS(status)) return std::string(text);
    // ICU calls do nothing when handed a failed status, so an error from the check above must be
    // cleared before normalizing.
    status = U_ZERO_ERROR;
    const icu::UnicodeString normal = nfc->normalize(source, status);
    if (U_FAILURE(status)) return std::string(text);
    std::string out;
    normal.toUTF8String(out);
    return out;
}

// An optional sign and ASCII digits, nothing else. The ids feed an int32 model
// input, so anything outside int32 is refused here rather than wrapped later.
bool tokenizerParseId(std::string_view text, std::int64_t& id) {
    if (text.empty()) return false;
    std::string_view digits = text;
    bool negative = false;
    if (digits.front() == '+' || digits.front() == '-') {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // A sign alone is no number. A second sign, as in "+-5", is refused below, because from_chars
    // takes no sign for an unsigned type.
    if (digits.empty()) return false;
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (error != std::errc() || end != digits.data() + digits.size()) return false;
    constexpr auto maxMagnitude = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
    // The negative side reaches one further: -2147483648 passes, while 2147483648 is refused.
    if (magnitude > maxMagnitude + (negative ? 1 : 0)) return false;
    id = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
}


}  // namespace

LuxTtsTokenizer LuxTtsTokenizer::init(const std::filesystem::path& tokensFile) {
    std::ifstream in(tokensFile, std::ios::binary);
    std::ostringstream buffer;
    if (in) buffer << in.rdbuf();
    // An empty file gets past this check and fails later, for want of a pad token.
    if (!in || in.bad()) {
        const int error = errno;
        throw LuxTtsError::tokenizerFailed("cannot read " + tokensFile.string() + ": " +
                                           (error != 0 ? std::strerror(error) : "the file could not be read"));
    }
    const std::string text = std::move(buffer).str();
    if (!luxtts_text::isValidUtf8(text)) {
        throw LuxTtsError::tokenizerFailed("cannot read " + tokensFile.string() + ": the file is not valid UTF-8");
    }

    std::map<std::string, std::int64_t> table;
    for (const std::string_view line : luxtts_text::lines(text)) {
        // The first tab divides the line. A second tab, a trailing space or a CR lands in the id
        // text and makes the line malformed.
        const std::size_t tab = line.find('\t');
        std::int64_t id = 0;
        if (tab == std::string_view::npos || !tokenizerParseId(line.substr(tab + 1), id)) {
            throw LuxTtsError::tokenizerFailed("malformed tokens.txt line: " + std::string(line));
        }
        const std::string symbol(line.substr(0, tab));
        // Two spellings with one canonical form count as duplicates, even when their ids agree.
        if (!table.emplace(tokenizerCanonical(symbol), id).second) {
            throw LuxTtsError::tokenizerFailed("duplicate token: " + symbol);
        }
    }
    const auto pad = table.find("_");
    if (pad == table.end()) throw LuxTtsError::tokenizerFailed("tokens.txt has no pad token '_'");
    // Copied out before the table is moved into the tokenizer.
    const std::int64_t padId = pad->second;
    return LuxTtsTokenizer(std::move(table), padId);
}

// The pointer leads into the tokenizer's own table, so it must not outlive the tokenizer; null
// means the symbol is absent.
const std::int64_t* LuxTtsTokenizer::find(std::string_view symbol) const {
    const auto it = tokenToId_.find(tokenizerCanonical(symbol));
    return it == tokenToId_.end() ? nullptr : &it->second;
}

// Looks up each code point alone, so a letter and a combining mark after it are two symbols here.
std::vector<std::int64_t> LuxTtsTokenizer::encode(std::string_view phonemes) const {
    std::vector<std::int64_t> ids;
    // A set, so a code point missing many times is named once in the warning.
    std::set<UChar32> skipped;
    std::int32_t i = 0;
    const auto length = static_cast<std::int32_t>(phonemes.size());
    while (i < length) {
        const std::int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(phonemes.data(), i, length, c);
        // U8_NEXT has already moved i past the bad bytes, so the loop still ends.
        if (c < 0) continue;  // not a scalar: nothing to look up
        const std::string_view symbol = phonemes.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start));
        if (const std::int64_t* id = find(symbol)) {
            ids.push_back(*id);
        } else {
            skipped.insert(c);
        }
    }
    if (!skipped.empty()) {
        std::string list;
        for (const UChar32 c : skipped) {
            if (!list.empty()) list += ' ';
            icu::UnicodeString(c).toUTF8String(list);
        }
        tokenizerLogger().warning("Skipped OOV phoneme tokens: " + list);
    }
    return ids;
}

// Looks up whole tokens, which may hold several code points. Unknown ones are dropped without a
// warning, so the result can be shorter than the input and positions need not match.
std::vector<std::int64_t> LuxTtsTokenizer::encode(const std::vector<std::string>& tokens) const {
    std::vector<std::int64_t> ids;
    ids.reserve(tokens.size());
    for (const std::string& token : tokens) {
        if (const std::int64_t* id = find(token)) ids.push_back(*id);
    }
    return ids;
}

}  // namespace ombrisonic
