/*
 * Stores a pair of phoneme maps as a compact binary file beside the lexicon JSON, so that a later
 * run can read them back. computeKeys hashes the JSON bytes and the allowed tokens; both digests
 * shape the file name in cacheURL and are repeated in full in the header. load maps the file and
 * hands it to decode, and a file that fails a check is logged and treated as absent. store
 * encodes, writes atomically, then prunes siblings. encode and decode mirror one layout: header,
 * token table, index width, two sections of entries. A change to one side needs the same change in
 * the other.
 */
#include "ombrisonic/tts/frontend/LexiconDerivedCache.h"

#include "ombrisonic/download/StreamingDownload.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/Digest.h"
#include "ombrisonic/foundation/MappedData.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

namespace fs = std::filesystem;

namespace ombrisonic::LexiconDerivedCache {
namespace {

constexpr std::string_view kDerivedMagic = "OSLX";
// decode accepts this value alone, so a layout change needs a new number; otherwise files in the
// previous layout would be parsed by the new rules.
constexpr std::uint32_t kDerivedVersion = 1;
// 4 magic bytes, 4 version bytes and three 32-byte SHA-256 digests (source, filter, body): 8 + 96
// = 104. It only sizes the output buffer; decode follows the reader's offset instead.
constexpr std::size_t kDerivedHeaderSize = 104;

const AppLogger& derivedCacheLogger() {
    static const AppLogger logger("LexiconDerivedCache");
    return logger;
}

bool isAsciiText(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The standard string order: scalar order of the canonical (NFC) forms.
std::string canonicalSortKey(const std::string& token) {
    // ASCII text is already in NFC, so the ICU work can be skipped without changing the order.
    if (isAsciiText(token)) return token;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    // If ICU fails, the raw token becomes its own key: sorting still works, but by the bytes as
    // given.
    if (U_FAILURE(status)) return token;
    const auto source = icu::UnicodeString::fromUTF8(token);
    const auto normalized = nfc->normalize(source, status);
    if (U_FAILURE(status)) return token;
    std::string key;
    normalized.toUTF8String(key);
    return key;
}

// Callers pass tokens taken from unordered sets, so this order is what makes the filter digest and
// the token table reproducible. Tokens whose NFC forms coincide, such as a precomposed letter and
// the same letter with a combining mark, are ordered by their raw bytes, the second member of the
// pair.
std::vector<std::string> sortedTokens(std::vector<std::string> tokens) {
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(tokens.size());
    // std::move is only a cast here; the pair is built after both arguments are evaluated, so the
    // key is computed from an intact token.
    for (auto& token : tokens) keyed.emplace_back(canonicalSortKey(token), std::move(token));
    std::sort(keyed.begin(), keyed.end());
    tokens.clear();
    for (auto& entry : keyed) tokens.push_back(std::move(entry.second));
    return tokens;
}

// 8 bytes give 16 lowercase hex digits. removeStaleSiblings relies on that length.
std::string hexPrefix(const Key& key) { return lowerHex(std::span(key).first(8)); }

// UTF-8 with invalid sequences replaced by U+FFFD.
std::string repairedUtf8(const std::uint8_t* data, std::size_t length) {
    const auto* chars = reinterpret_cast<const char*>(data);
    bool valid = true;
    // U8_NEXT advances i past each sequence and sets c negative for an ill-formed one, which ends
    // the loop. Valid or empty input is copied directly, and only broken input pays for the round
    // trip through UTF-16.
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(length) && valid;) {
        UChar32 c = 0;
        U8_NEXT(chars, i, static_cast<std::int32_t>(length), c);
        valid = c >= 0;
    }
    if (valid) return std::string(chars, length);
    std::string repaired;
    icu::UnicodeString::fromUTF8(icu::StringPiece(chars, static_cast<std::int32_t>(length))).toUTF8String(repaired);
    return repaired;
}

// Forward-only cursor over bytes it doesn't own. Reads go through take, which keeps offset_ within
// bytes_, so the subtraction in remaining() can't wrap. Integers are assembled byte by byte as
// little-endian, independent of the host's byte order and alignment.
class DerivedReader {
public:
    explicit DerivedReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t remaining() const { return bytes_.size() - offset_; }
    std::size_t offset() const { return offset_; }

    // The returned pointer refers to the underlying buffer and is valid only as long as that
    // buffer is. A failed call throws before moving the offset.
    const std::uint8_t* take(std::size_t count) {
        if (count > remaining()) throw DecodeError::truncated();
        const std::uint8_t* start = bytes_.data() + offset_;
        offset_ += count;
        return start;
    }
    std::uint8_t u8() { return *take(1); }
    std::uint16_t u16() {
        const auto* p = take(2);
        return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    }
    std::uint32_t u32() {
        const auto* p = take(4);
        return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
               (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    }
    // Consumes the key's bytes whether or not they match.
    bool keyEquals(const Key& key) { return std::memcmp(take(key.size()), key.data(), key.size()) == 0; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t offset_ = 0;
};

PhonemeMap readDerivedSection(DerivedReader& reader, const std::vector<std::string>& tokens, std::uint8_t width) {
    const std::uint64_t entries = reader.u32();
    // An entry takes at least 4 bytes, two for the word length and two for the phoneme count. This
    // bounds the reserve below by the real file size, and the 64-bit product can't overflow.
    if (entries * 4 > reader.remaining()) throw DecodeError::truncated();
    PhonemeMap map;
    map.reserve(static_cast<std::size_t>(entries));
    for (std::uint64_t e = 0; e < entries; ++e) {
        const std::uint16_t wordLength = reader.u16();
        std::string word = repairedUtf8(reader.take(wordLength), wordLength);
        const std::uint16_t count = reader.u16();
        const std::uint8_t* indices = reader.take(static_cast<std::size_t>(count) * width);
        std::vector<std::string> phonemes;
        phonemes.reserve(count);
        for (std::size_t k = 0; k < count; ++k) {
            // Two-byte indices are little-endian: bytes 0x2C 0x01 give 0x2C | (0x01 << 8) = 300.
            const std::size_t index =
                width == 1 ? indices[k] : static_cast<std::size_t>(indices[2 * k] | (indices[2 * k + 1] << 8));
            if (index >= tokens.size()) throw DecodeError::badTokenIndex();
            phonemes.push_back(tokens[index]);
        }
        // If a word occurs twice, which repairing invalid UTF-8 can also cause, the later entry
        // wins.
        map.insert_or_assign(std::move(word), std::move(phonemes));
    }
    return map;
}

void putU16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void putU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
}

void putBytes(std::vector<std::uint8_t>& out, std::string_view bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

// Writes what readDerivedSection reads: entry count, then per entry the word length, word bytes,
// phoneme count and indices. Entries follow the map's iteration order, which the reader doesn't
// depend on.
void writeDerivedSection(std::vector<std::uint8_t>& body, const PhonemeMap& map,
                         const std::unordered_map<std::string, std::uint16_t>& indexOf, std::uint8_t width) {
    if (map.size() > std::numeric_limits<std::uint32_t>::max()) throw EncodeError::limitExceeded("entry count");
    putU32(body, static_cast<std::uint32_t>(map.size()));
    for (const auto& [word, phonemes] : map) {
        // Lengths and counts are stored in 16 bits. Throwing here prevents a silent truncation
        // that would shift everything after it.
        if (word.size() > 0xFFFF) throw EncodeError::limitExceeded("word length");
        if (phonemes.size() > 0xFFFF) throw EncodeError::limitExceeded("phoneme count");
        putU16(body, static_cast<std::uint16_t>(word.size()));
        putBytes(body, word);
        putU16(body, static_cast<std::uint16_t>(phonemes.size()));
        for (const auto& token : phonemes) {
            // at() finds every token because encode builds indexOf from the same two maps.
            const std::uint16_t index = indexOf.at(token);
            if (width == 1) {
                body.push_back(static_cast<std::uint8_t>(index));
            } else {
                putU16(body, index);
            }
        }
    }
}

}  // namespace

// value_ holds the offending version or width; the other kinds of error set it to 0.
DecodeError::DecodeError(Code code, std::uint32_t value, const std::string& description)
    : std::runtime_error(description), code_(code), value_(value) {}

DecodeError DecodeError::unsupportedVersion(std::uint32_t version) {
    // The text spells out the supported version, so it has to change along with kDerivedVersion.
    return {Code::unsupportedVersion, version, "format version " + std::to_string(version) + " is not 1"};
}
DecodeError DecodeError::badIndexWidth(std::uint8_t width) {
    return {Code::badIndexWidth, width, "token index width " + std::to_string(width)};
}
DecodeError DecodeError::truncated() { return {Code::truncated, 0, "truncated"}; }
DecodeError DecodeError::badMagic() { return {Code::badMagic, 0, "not a derived lexicon cache"}; }
DecodeError DecodeError::keyMismatch() {
    return {Code::keyMismatch, 0, "derived from other JSON bytes or another token filter"};
}
DecodeError DecodeError::bodyDigestMismatch() { return {Code::bodyDigestMismatch, 0, "body digest mismatch"}; }
DecodeError DecodeError::badTokenIndex() { return {Code::badTokenIndex, 0, "token index out of range"}; }
DecodeError DecodeError::trailingBytes() { return {Code::trailingBytes, 0, "trailing bytes after the last section"}; }

EncodeError::EncodeError(const std::string& quantity)
    : std::runtime_error(quantity + " exceeds the format limit"), quantity_(quantity) {}
EncodeError EncodeError::limitExceeded(const std::string& quantity) { return EncodeError(quantity); }

Keys computeKeys(std::span<const std::uint8_t> jsonBytes, const std::unordered_set<std::string>& allowedTokens) {
    Keys keys{};
    keys.source = sha256(jsonBytes);
    Digest filter(Digest::Algorithm::sha256);
    // Sorting first makes the digest independent of the set's iteration order, so equal sets give
    // equal keys.
    for (const auto& token : sortedTokens({allowedTokens.begin(), allowedTokens.end()})) {
        std::vector<std::uint8_t> length;
        // The length prefix marks where a token ends. Without it {"ab", "c"} and {"a", "bc"} would
        // both hash the bytes "abc" and share a key.
        putU32(length, static_cast<std::uint32_t>(token.size()));
        filter.update(length);
        filter.update(token);
    }
    keys.filter = finishSha256(filter);
    return keys;
}

// For "lex.json" the result is "lex.derived-<16 hex>-<16 hex>.bin" in the same directory, source
// first. removeStaleSiblings takes this name apart, so the two must agree.
fs::path cacheURL(const fs::path& jsonURL, const Key& sourceKey, const Key& filterKey) {
    return jsonURL.parent_path() /
           (jsonURL.stem().string() + ".derived-" + hexPrefix(sourceKey) + "-" + hexPrefix(filterKey) + ".bin");
}

Maps decode(std::span<const std::uint8_t> bytes, const Key& sourceKey, const Key& filterKey) {
    DerivedReader reader(bytes);
    // Fewer than 4 bytes is reported as truncated, not as a bad magic, because take throws first.
    if (std::memcmp(reader.take(4), kDerivedMagic.data(), 4) != 0) throw DecodeError::badMagic();
    const std::uint32_t version = reader.u32();
    if (version != kDerivedVersion) throw DecodeError::unsupportedVersion(version);
    const bool sourceMatches = reader.keyEquals(sourceKey);
    const bool filterMatches = reader.keyEquals(filterKey);
    // The file name carries just the first 8 bytes of each key, so the full digests are compared
    // here.
    if (!sourceMatches || !filterMatches) throw DecodeError::keyMismatch();
    Key stored{};
    std::memcpy(stored.data(), reader.take(stored.size()), stored.size());
    // After the stored digest the offset is 104, so the hash covers the whole body and not the
    // header. It is checked before any count or length in the body is used.
    if (sha256(bytes.subspan(reader.offset())) != stored) throw DecodeError::bodyDigestMismatch();

    const std::uint32_t tokenCount = reader.u32();
    // Each token needs at least its length byte, so a larger count can't be genuine, and it is
    // refused before memory is reserved for it.
    if (tokenCount > reader.remaining()) throw DecodeError::truncated();
    std::vector<std::string> tokens;
    tokens.reserve(tokenCount);
    for (std::uint32_t t = 0; t < tokenCount; ++t) {
        const std::uint8_t length = reader.u8();
        tokens.push_back(repairedUtf8(reader.take(length), length));
    }
    const std::uint8_t width = reader.u8();
    if (width != 1 && width != 2) throw DecodeError::badIndexWidth(width);
    Maps maps;
    maps.lower = readDerivedSection(reader, tokens, width);
    maps.caseSensitive = readDerivedSection(reader, tokens, width);
    // Both sections must use up the body exactly; leftover bytes reject the file.
    if (reader.remaining() != 0) throw DecodeError::trailingBytes();
    return maps;
}

std::vector<std::uint8_t> encode(const PhonemeMap& lowerMap, const PhonemeMap& caseSensitiveMap, const Key& sourceKey,
                                 const Key& filterKey) {
    std::unordered_set<std::string> distinct;
    for (const auto* map : {&lowerMap, &caseSensitiveMap}) {
        for (const auto& entry : *map) distinct.insert(entry.second.begin(), entry.second.end());
    }
    // At most 65535 tokens pass, so the largest index is 65534 and fits the 16-bit field.
    if (distinct.size() >= 65536) throw EncodeError::limitExceeded("token table");
    const auto tokens = sortedTokens({distinct.begin(), distinct.end()});
    std::unordered_map<std::string, std::uint16_t> indexOf;
    indexOf.reserve(tokens.size());
    std::vector<std::uint8_t> body;
    putU32(body, static_cast<std::uint32_t>(tokens.size()));
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        // A token's length is stored in one byte, so 255 bytes is the maximum.
        if (tokens[i].size() >= 256) throw EncodeError::limitExceeded("token length");
        body.push_back(static_cast<std::uint8_t>(tokens[i].size()));
        putBytes(body, tokens[i]);
        indexOf.emplace(tokens[i], static_cast<std::uint16_t>(i));
    }
    // 256 tokens have indices 0 to 255 and fit one byte; 257 tokens switch every index in both
    // sections to two bytes.
    const std::uint8_t width = tokens.size() <= 256 ? 1 : 2;
    body.push_back(width);
    writeDerivedSection(body, lowerMap, indexOf, width);
    writeDerivedSection(body, caseSensitiveMap, indexOf, width);

    std::vector<std::uint8_t> file;
    file.reserve(kDerivedHeaderSize + body.size());
    putBytes(file, kDerivedMagic);
    putU32(file, kDerivedVersion);
    file.insert(file.end(), sourceKey.begin(), sourceKey.end());
    file.insert(file.end(), filterKey.begin(), filterKey.end());
    const Key digest = sha256(body);
    file.insert(file.end(), digest.begin(), digest.end());
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

std::optional<Maps> load(const fs::path& cacheURL, const Key& sourceKey, const Key& filterKey) {
    std::error_code ec;
    // A missing file is the ordinary case and returns without a log line. symlink_status doesn't
    // follow links, so a dangling link counts as present and ends in the warning below.
    if (!fs::exists(fs::symlink_status(cacheURL, ec))) return std::nullopt;
    try {
        // The mapping must stay alive during decode, which reads from it directly; the returned
        // maps own their strings.
        const auto data = MappedData::mapFile(cacheURL);
        return decode(data->bytes(), sourceKey, filterKey);
    } catch (const std::exception& error) {
        derivedCacheLogger().warning("Ignoring derived lexicon cache " + cacheURL.filename().string() + ": " +
                                     error.what());
        return std::nullopt;
    }
}

void store(const PhonemeMap& lowerMap, const PhonemeMap& caseSensitiveMap, const Key& sourceKey, const Key& filterKey,
           const fs::path& cacheURL) {
    const std::string name = cacheURL.filename().string();
    try {
        const auto bytes = encode(lowerMap, caseSensitiveMap, sourceKey, filterKey);
        DownloadUtils::writeFileAtomically(
            cacheURL, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        derivedCacheLogger().info("Wrote derived lexicon cache " + name + " (" + std::to_string(bytes.size()) +
                                  " bytes)");
    } catch (const std::exception& error) {
        // Caching is optional: an exceeded format limit or a failed write is logged and not passed
        // on. Returning here also leaves the sibling files alone when no new file was written.
        derivedCacheLogger().info("Not caching the derived lexicon " + name + ": " + error.what());
        return;
    }
    removeStaleSiblings(cacheURL, sourceKey, filterKey);
}

void removeStaleSiblings(const fs::path& cacheURL, const Key& sourceKey, const Key& filterKey) {
    const std::string sourceTag = hexPrefix(sourceKey);
    const std::string tag = ".derived-" + sourceTag + "-" + hexPrefix(filterKey) + ".bin";
    const std::string name = cacheURL.filename().string();
    // Only a name that cacheURL would build for these keys is accepted, since the stem is
    // recovered by cutting this suffix off.
    if (name.size() < tag.size() || name.compare(name.size() - tag.size(), tag.size(), tag) != 0) return;
    // "lex.derived-<source>-<filter>.bin" gives the prefix "lex.derived-".
    const std::string prefix = name.substr(0, name.size() - tag.size()) + ".derived-";
    // Names are collected first and removed later, because it is unspecified whether a running
    // directory iteration notices changes. If the listing fails, nothing is deleted.
    std::vector<std::string> stale;
    try {
        for (const auto& entry : fs::directory_iterator(cacheURL.parent_path())) {
            const std::string sibling = entry.path().filename().string();
            // 17 is the 16 hex digits of the source tag plus the dash that follows them.
            if (sibling == name || sibling.size() < prefix.size() + 17) continue;
            if (sibling.compare(0, prefix.size(), prefix) != 0) continue;
            if (sibling.size() < 4 || sibling.compare(sibling.size() - 4, 4, ".bin") != 0) continue;
            // Only files with another source tag are stale. Those with the same source and a
            // different filter stay, so several filters can share one lexicon.
            if (sibling.compare(prefix.size(), sourceTag.size(), sourceTag) != 0) stale.push_back(sibling);
        }
    } catch (const std::exception&) {
        return;
    }
    for (const auto& sibling : stale) {
        std::error_code ec;
        if (fs::remove(cacheURL.parent_path() / sibling, ec)) {
            derivedCacheLogger().info("Removed stale derived lexicon cache " + sibling);
        }
    }
}

}  // namespace ombrisonic::LexiconDerivedCache
