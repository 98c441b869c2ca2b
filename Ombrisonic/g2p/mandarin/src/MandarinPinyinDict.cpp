/*
 * Decodes two binary tables, one from code point to pinyin readings and one from word to readings,
 * and answers lookups by pointer into the stored lists. Loading maps each file, parses it into
 * owning containers and passes both to the constructor, which re-keys the phrases by their
 * composed form and records the longest phrase length. The two parsers differ in their record
 * heads and share one decoder for the reading list that follows. A record that is cut short or
 * holds invalid UTF-8 throws, so a partly filled dictionary is never returned.
 */
#include "ombrisonic/g2p/mandarin/MandarinPinyinDict.h"

#include "G2PText.h"
#include "MandarinText.h"
#include "ombrisonic/foundation/MappedData.h"

#include <algorithm>

namespace ombrisonic {

namespace {

// Part names for the three ways a reading can fail, passed in so that the shared decoder's errors
// still say which table was being read.
struct DictReadingParts {
    const char* lengthMissing;
    const char* payloadShort;
    const char* notUtf8;
};

std::string dictText(std::span<const std::uint8_t> bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// N readings at offset; advances offset past them.
std::vector<std::string> parseDictReadings(std::span<const std::uint8_t> payload, std::size_t& offset,
                                           std::size_t count, const DictReadingParts& parts) {
    std::vector<std::string> readings;
    readings.reserve(count);
    for (std::size_t r = 0; r < count; ++r) {
        // The record's count byte may promise more readings than there are bytes left, so the
        // length byte is checked before it is read.
        if (offset >= payload.size()) throw MandarinPinyinDict::LoadError::truncated(parts.lengthMissing);
        const std::size_t length = payload[offset];
        // The subtraction cannot wrap, because offset is below the size here. With 10 bytes,
        // offset 6 and length 3, 10 - 6 - 1 leaves 3 and the reading just fits; length 4 throws.
        if (payload.size() - offset - 1 < length) throw MandarinPinyinDict::LoadError::truncated(parts.payloadShort);
        const auto bytes = payload.subspan(offset + 1, length);
        // Bad UTF-8 uses the same exception type as a short file; the part name tells the two
        // apart.
        if (!g2ptext::isValidUtf8(bytes)) throw MandarinPinyinDict::LoadError::truncated(parts.notUtf8);
        readings.push_back(dictText(bytes));
        offset += 1 + length;
    }
    return readings;
}

}  // namespace

MandarinPinyinDict::LoadError::LoadError(const std::string& part)
    : std::runtime_error("Mandarin G2P dict " + part + " is truncated"), part_(part) {}

MandarinPinyinDict::LoadError MandarinPinyinDict::LoadError::truncated(const std::string& part) {
    return LoadError(part);
}

MandarinPinyinDict::MandarinPinyinDict(Phrases phrases, Singles singles) : singles_(std::move(singles)) {
    phrases_.reserve(phrases.size());
    for (auto& [word, readings] : phrases) {
        // Length is counted in characters, not bytes: a phrase of three hanzi takes nine bytes in
        // UTF-8 and counts as 3.
        const auto characters = static_cast<std::int64_t>(mandarintext::characters(word).size());
        maxPhraseCharCount_ = std::max(maxPhraseCharCount_, characters);
        // Keys are composed here and again in phrase(), so a word is found whichever equivalent
        // Unicode spelling the file or the caller uses. Both places must keep using the same
        // function.
        phrases_.insert_or_assign(mandarintext::composedKey(word), std::move(readings));
    }
}

MandarinPinyinDict MandarinPinyinDict::load(const std::filesystem::path& singlesURL,
                                            const std::filesystem::path& phrasesURL) {
    // The mapped data is held only inside the lambda. That works because the parser copies the
    // readings into strings, so the result does not point into the file.
    auto singles = [&] {
        const auto data = MappedData::mapFile(singlesURL);
        return parseSingles(data->bytes());
    }();
    auto phrases = [&] {
        const auto data = MappedData::mapFile(phrasesURL);
        return parsePhrases(data->bytes());
    }();
    return MandarinPinyinDict(std::move(phrases), std::move(singles));
}

MandarinPinyinDict::Singles MandarinPinyinDict::parseSingles(std::span<const std::uint8_t> payload) {
    static constexpr DictReadingParts parts{"singles pinyin", "singles pinyin payload", "singles pinyin utf8"};
    Singles singles;
    std::size_t offset = 0;
    while (offset < payload.size()) {
        // The fixed head is five bytes: a little-endian 32-bit scalar and a count. Bytes 60 4F 00
        // 00 02 mean U+4F60 with two readings to follow.
        if (payload.size() - offset < 5) throw LoadError::truncated("singles");
        const std::uint32_t scalar = static_cast<std::uint32_t>(payload[offset]) |
                                     static_cast<std::uint32_t>(payload[offset + 1]) << 8 |
                                     static_cast<std::uint32_t>(payload[offset + 2]) << 16 |
                                     static_cast<std::uint32_t>(payload[offset + 3]) << 24;
        const std::size_t count = payload[offset + 4];
        offset += 5;
        // The decoder moves offset to the start of the next record. A later record for the same
        // scalar replaces the earlier one, and a count of zero stores an empty list, which lookups
        // return as a non-null pointer.
        singles.insert_or_assign(scalar, parseDictReadings(payload, offset, count, parts));
    }
    return singles;
}

MandarinPinyinDict::Phrases MandarinPinyinDict::parsePhrases(std::span<const std::uint8_t> payload) {
    static constexpr DictReadingParts parts{"phrases pinyin", "phrases pinyin payload", "phrases pinyin utf8"};
    Phrases phrases;
    std::size_t offset = 0;
    while (offset < payload.size()) {
        if (payload.size() - offset < 3) throw LoadError::truncated("phrases");
        const std::size_t wordLength =
            static_cast<std::size_t>(payload[offset]) | static_cast<std::size_t>(payload[offset + 1]) << 8;
        // Two length bytes, the word and the count byte must all be present before any of them is
        // used. A word of 6 bytes needs at least 9 bytes from offset.
        if (payload.size() - offset < 2 + wordLength + 1) throw LoadError::truncated("phrases payload");
        const auto wordBytes = payload.subspan(offset + 2, wordLength);
        if (!g2ptext::isValidUtf8(wordBytes)) throw LoadError::truncated("phrases utf8");
        const std::size_t count = payload[offset + 2 + wordLength];
        offset += 3 + wordLength;
        phrases.insert_or_assign(dictText(wordBytes), parseDictReadings(payload, offset, count, parts));
    }
    return phrases;
}

// Null means the word has no entry. Otherwise the pointer refers to the dictionary's own list and
// must not outlive it.
const std::vector<std::string>* MandarinPinyinDict::phrase(std::string_view word) const {
    const auto found = phrases_.find(mandarintext::composedKey(word));
    return found == phrases_.end() ? nullptr : &found->second;
}

const std::vector<std::string>* MandarinPinyinDict::single(std::uint32_t scalar) const {
    const auto found = singles_.find(scalar);
    return found == singles_.end() ? nullptr : &found->second;
}

}  // namespace ombrisonic
