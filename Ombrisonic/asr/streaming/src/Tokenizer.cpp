/*
 * Loads a JSON vocabulary that maps decimal ids to text pieces and turns id sequences back into
 * text. The constructor reads the file, keeps the raw key and piece pairs in vocab_, then builds
 * idToToken_ from the keys that parse as integers. Both lookups, decode and piece, are const and
 * read idToToken_ alone, so a key that isn't a number can't be reached by id.
 */
#include "ombrisonic/asr/streaming/Tokenizer.h"

#include "ombrisonic/asr/ASRError.h"

#include <nlohmann/json.hpp>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <sstream>
#include <system_error>

namespace ombrisonic {

namespace {

// Decimal 64-bit integer with an optional sign; nothing else, no overflow.
std::optional<std::int64_t> tokenizerParseId(const std::string& key) {
    std::string_view digits = key;
    std::size_t firstDigit = 0;
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);  // from_chars takes a minus sign only
    } else if (!digits.empty() && digits.front() == '-') {
        firstDigit = 1;
    }
    // Rejects an empty key, a lone sign and a doubled one: "+-5" has lost its plus here,
    // firstDigit is still 0, and '-' is no digit.
    if (digits.size() <= firstDigit || !std::isdigit(static_cast<unsigned char>(digits[firstDigit]))) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // "12a" stops before the end and a value beyond 64 bits gives an error; both yield no id.
    if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

std::string tokenizerReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::filesystem::filesystem_error("cannot read the vocabulary", path,
                                                std::error_code(errno ? errno : ENOENT, std::generic_category()));
    }
    std::ostringstream bytes;
    bytes << file.rdbuf();
    if (file.bad()) {
        throw std::filesystem::filesystem_error("cannot read the vocabulary", path,
                                                std::make_error_code(std::errc::io_error));
    }
    return bytes.str();
}

// Trims blanks and tabs (horizontal white space), not line breaks.
std::string tokenizerTrimHorizontal(const std::string& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t begin = 0;
    while (begin < length) {
        std::int32_t next = begin;
        UChar32 c = 0;
        U8_NEXT(bytes, next, length, c);
        // U8_NEXT sets c negative on malformed UTF-8, so trimming stops there and such bytes are
        // kept.
        if (c < 0 || !u_isblank(c)) break;
        begin = next;
    }
    std::int32_t end = length;
    // Stopping at begin keeps an all-blank text from being trimmed twice; it comes out empty.
    while (end > begin) {
        std::int32_t previous = end;
        UChar32 c = 0;
        U8_PREV(bytes, 0, previous, c);
        if (c < 0 || !u_isblank(c)) break;
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

}  // namespace

Tokenizer::Tokenizer(const std::filesystem::path& vocabPath) {
    const nlohmann::json document = nlohmann::json::parse(tokenizerReadFile(vocabPath));
    if (!document.is_object()) {
        throw ASRError::processingFailed("the vocabulary " + vocabPath.string() + " is not a JSON object");
    }
    for (const auto& [key, value] : document.items()) {
        if (!value.is_string()) {
            throw ASRError::processingFailed("the vocabulary " + vocabPath.string() + " maps \"" + key +
                                             "\" to something other than a string");
        }
        vocab_.emplace(key, value.get<std::string>());
    }
    for (const auto& [key, piece] : vocab_) {
        // Keys such as "7" and "+7" give the same id; the one visited later wins.
        if (const auto id = tokenizerParseId(key)) idToToken_[*id] = piece;
    }
}

std::string Tokenizer::decode(std::span<const std::int64_t> ids) const {
    static constexpr std::string_view wordMark = "\xE2\x96\x81";  // U+2581
    std::string joined;
    for (const std::int64_t id : ids) {
        const auto found = idToToken_.find(id);
        // Unknown ids add nothing and raise no error.
        if (found != idToToken_.end()) joined += found->second;
    }
    std::string text;
    text.reserve(joined.size());
    for (std::size_t i = 0; i < joined.size();) {
        if (joined.compare(i, wordMark.size(), wordMark) == 0) {
            text += ' ';
            i += wordMark.size();
        } else {
            text += joined[i++];
        }
    }
    return tokenizerTrimHorizontal(text);
}

std::optional<std::string> Tokenizer::piece(std::int64_t id) const {
    const auto found = idToToken_.find(id);
    if (found == idToToken_.end()) return std::nullopt;
    return found->second;
}

}  // namespace ombrisonic
