/*
 * Encodes lexicon maps to the binary format, edits single bytes at known offsets and decodes the
 * result, so that each refusal can be tied to its own error code. The header holds magic, version,
 * two 32-byte keys and the body digest; the body starts at 104 with the token table, followed by
 * the index width and the two maps. Edits inside the body need reseal() first, or the digest check
 * would answer instead of the one under test. The last tests go through files, covering names,
 * logging and the removal of stale siblings.
 */
#include "ombrisonic/tts/frontend/LexiconDerivedCache.h"

#include "LogCapture.h"
#include "TestSupport.h"
#include "ombrisonic/foundation/Digest.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace ombrisonic {
namespace {

using LexiconDerivedCache::DecodeError;
using LexiconDerivedCache::Key;

Key keyOf(std::uint8_t fill) {
    Key key{};
    key.fill(fill);
    return key;
}

// The two fills differ, so source and filter keys swapped by mistake would not match.
const Key kSource = keyOf(0x11);
const Key kFilter = keyOf(0x22);

// Recomputes the body digest after an edit, so the checks behind it are reached.
void reseal(std::vector<std::uint8_t>& bytes) {
    // The digest sits in bytes 72 to 103 and covers only what follows them. Magic, version and
    // keys lie outside it, so edits to those need no resealing.
    const auto digest = sha256(std::span(bytes).subspan(104));
    std::copy(digest.begin(), digest.end(), bytes.begin() + 72);
}

// One token "a", the word "w" -> ["a"], no case-sensitive entries: W at 110, the index at 120.
std::vector<std::uint8_t> tinyFile() {
    return LexiconDerivedCache::encode({{"w", {"a"}}}, {}, kSource, kFilter);
}

// Reaching the end means the bytes were accepted. ADD_FAILURE is what fails the test then, because
// the returned truncated is only a filler and could equal the expected code.
DecodeError::Code decodeFailure(const std::vector<std::uint8_t>& bytes) {
    try {
        LexiconDerivedCache::decode(bytes, kSource, kFilter);
    } catch (const DecodeError& error) {
        return error.code();
    }
    ADD_FAILURE() << "decoded";
    return DecodeError::Code::truncated;
}

TEST(LexiconDerivedCacheTest, RoundTrip) {
    // Covers a word without phonemes, a non-ASCII word and a token made of two code points, which
    // must come back unsplit.
    const PhonemeMap lower{{"read", {"ɹ", "ɛ", "d"}}, {"a", {"ə"}}, {"empty", {}}, {"café", {"k", "æ", "f", "e\u0301"}}};
    const PhonemeMap caseSensitive{{"US", {"j", "u", "ɛ", "s"}}};
    const auto bytes = LexiconDerivedCache::encode(lower, caseSensitive, kSource, kFilter);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "OSLX");
    const auto maps = LexiconDerivedCache::decode(bytes, kSource, kFilter);
    EXPECT_EQ(maps.lower, lower);
    EXPECT_EQ(maps.caseSensitive, caseSensitive);
    // 104 header bytes plus 21 of body: 4 for the token count, 2 for "a", 1 for the width, 4 for
    // the entry count, 2 + 1 for "w", 2 for its phoneme count, 1 for the index and 4 for the empty
    // second map's count.
    EXPECT_EQ(tinyFile().size(), 125u);
}

TEST(LexiconDerivedCacheTest, EachCheckHasItsError) {
    using Code = DecodeError::Code;
    const auto good = tinyFile();
    // Guards the offsets used below: if the layout moved, the edits would hit other fields and the
    // later results would mislead.
    ASSERT_EQ(good[110], 1);
    ASSERT_EQ(good[120], 0);

    EXPECT_EQ(decodeFailure({'O', 'S', 'L'}), Code::truncated);
    auto magic = good;
    magic[0] = 'X';
    EXPECT_EQ(decodeFailure(magic), Code::badMagic);

    auto version = good;
    version[4] = 2;
    try {
        LexiconDerivedCache::decode(version, kSource, kFilter);
        FAIL();
    } catch (const DecodeError& error) {
        EXPECT_EQ(error, DecodeError::unsupportedVersion(2));
        EXPECT_STREQ(error.what(), "format version 2 is not 1");
    }

    // First and last byte of the source key (8, 39) and of the filter key (40, 71), so a
    // comparison that stops short is noticed.
    for (const std::size_t offset : {8u, 39u, 40u, 71u}) {
        auto key = good;
        key[offset] ^= 0x01;
        EXPECT_EQ(decodeFailure(key), Code::keyMismatch) << offset;
    }
    // Runs over the stored digest as well as the body; a flipped bit on either side breaks the
    // match.
    for (std::size_t offset = 72; offset < good.size(); ++offset) {
        auto body = good;
        body[offset] ^= 0x40;
        EXPECT_EQ(decodeFailure(body), Code::bodyDigestMismatch) << offset;
    }
    for (const std::uint8_t width : {0, 3}) {
        auto badWidth = good;
        badWidth[110] = width;
        reseal(badWidth);
        try {
            LexiconDerivedCache::decode(badWidth, kSource, kFilter);
            FAIL();
        } catch (const DecodeError& error) {
            EXPECT_EQ(error.code(), Code::badIndexWidth);
            EXPECT_EQ(std::string(error.what()), "token index width " + std::to_string(width));
        }
    }
    auto index = good;
    // The table has one token, so 0 is the only valid index and 1 is the first one out of range.
    index[120] = 1;  // T
    reseal(index);
    EXPECT_EQ(decodeFailure(index), Code::badTokenIndex);

    auto trailing = good;
    trailing.push_back(0);
    reseal(trailing);
    EXPECT_EQ(decodeFailure(trailing), Code::trailingBytes);

    auto cut = good;
    // Removes the last byte of the 4-byte count that ends the file, leaving a field that cannot be
    // read whole.
    cut.pop_back();
    reseal(cut);
    EXPECT_EQ(decodeFailure(cut), Code::truncated);
}

TEST(LexiconDerivedCacheTest, HostileCountsNeverAllocate) {
    using Code = DecodeError::Code;
    auto tokens = tinyFile();
    // Claims 4,294,967,295 tokens in a body of 21 bytes. The decoder must report truncated without
    // first reserving room for the claimed count.
    tokens[104] = tokens[105] = tokens[106] = tokens[107] = 0xFF;
    reseal(tokens);
    EXPECT_EQ(decodeFailure(tokens), Code::truncated);
    auto entries = tinyFile();
    entries[111] = entries[112] = entries[113] = entries[114] = 0xFF;
    reseal(entries);
    EXPECT_EQ(decodeFailure(entries), Code::truncated);
    auto phonemes = tinyFile();
    // Claims 65,535 phonemes with 5 bytes left. Those bytes are all zero and thus valid indices,
    // so running out of input is the only possible error.
    phonemes[118] = phonemes[119] = 0xFF;
    reseal(phonemes);
    EXPECT_EQ(decodeFailure(phonemes), Code::truncated);
}

TEST(LexiconDerivedCacheTest, WideIndicesFromTwoHundredFiftySevenTokens) {
    // The two sides of the width change: 256 tokens have indices 0 to 255, which fit one byte,
    // while the 257th needs index 256 and so two bytes.
    for (const std::size_t count : {256u, 257u}) {
        PhonemeMap lower;
        std::vector<std::string> all;
        for (std::size_t i = 0; i < count; ++i) all.push_back("t" + std::to_string(i));
        lower["every"] = all;
        const auto bytes = LexiconDerivedCache::encode(lower, {}, kSource, kFilter);
        // The table begins after the 4-byte token count at 104. Each token is a length byte plus
        // its text, so stepping over all of them ends on the width byte.
        std::size_t offset = 108;
        for (std::size_t i = 0; i < count; ++i) offset += 1 + bytes[offset];
        EXPECT_EQ(bytes[offset], count == 256 ? 1 : 2);
        EXPECT_EQ(LexiconDerivedCache::decode(bytes, kSource, kFilter).lower, lower);
    }
}

TEST(LexiconDerivedCacheTest, ReaderAcceptsWideIndicesForASmallTable) {
    // Hand-built: T = 1 ("a"), W = 2, {"w": [0]}, no case-sensitive entries.
    std::vector<std::uint8_t> bytes{'O', 'S', 'L', 'X', 1, 0, 0, 0};
    bytes.insert(bytes.end(), kSource.begin(), kSource.end());
    bytes.insert(bytes.end(), kFilter.begin(), kFilter.end());
    bytes.resize(104, 0);
    // The index takes two bytes here although one would do, a form encode() does not produce for
    // one token. The decoder must go by the stored width, not work it out from the table size.
    const std::vector<std::uint8_t> body{1, 0, 0, 0, 1, 'a', 2, 1, 0, 0, 0, 1, 0, 'w', 1, 0, 0, 0, 0, 0, 0, 0};
    bytes.insert(bytes.end(), body.begin(), body.end());
    reseal(bytes);
    const auto maps = LexiconDerivedCache::decode(bytes, kSource, kFilter);
    EXPECT_EQ(maps.lower, (PhonemeMap{{"w", {"a"}}}));
}

TEST(LexiconDerivedCacheTest, KeysAndNames) {
    const std::string json = R"({"lower":{}})";
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(json.data()), json.size());
    // The same set given in another order must yield the same key, or equal filters would miss
    // each other's files.
    const auto a = LexiconDerivedCache::computeKeys(bytes, {"b", "a"});
    const auto b = LexiconDerivedCache::computeKeys(bytes, {"a", "b"});
    const auto c = LexiconDerivedCache::computeKeys(bytes, {"a"});
    EXPECT_EQ(a.source, b.source);
    EXPECT_EQ(a.filter, b.filter);
    EXPECT_NE(a.filter, c.filter);
    // The empty set hashes empty input.
    EXPECT_EQ(LexiconDerivedCache::computeKeys(bytes, {}).filter, sha256({}));
    // Length-prefixed: {"ab"} and {"a", "b"} differ.
    EXPECT_NE(LexiconDerivedCache::computeKeys(bytes, {"ab"}).filter, a.filter);

    // The name carries sixteen hex digits, or eight bytes, of each key, source before filter. A
    // different JSON or filter thus leads to a different file name.
    const auto url = LexiconDerivedCache::cacheURL("/x/us_lexicon_cache.json", keyOf(0xAB), keyOf(0x01));
    EXPECT_EQ(url, fs::path("/x/us_lexicon_cache.derived-abababababababab-0101010101010101.bin"));
}

TEST(LexiconDerivedCacheTest, TooManyTokensAreLoggedAndNotWritten) {
    tvtest::ScratchDir scratch;
    dltest::LogCapture log;
    PhonemeMap lower;
    auto& tokens = lower["all"];
    // All 65,536 strings are distinct, so none of them share a slot in the token table. store()
    // reports the limit in the log and does not throw.
    for (int i = 0; i < 65536; ++i) tokens.push_back(std::to_string(i));
    const fs::path url = scratch / "lex.derived-1-2.bin";
    LexiconDerivedCache::store(lower, {}, kSource, kFilter, url);
    EXPECT_FALSE(fs::exists(url));
    const auto record = log.find("Not caching the derived lexicon ");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->message, "Not caching the derived lexicon lex.derived-1-2.bin: token table exceeds the format limit");
    EXPECT_EQ(record->level, AppLogger::Level::info);
    EXPECT_EQ(record->category, "LexiconDerivedCache");
}

TEST(LexiconDerivedCacheTest, StoreLoadAndStaleSiblings) {
    tvtest::ScratchDir scratch;
    dltest::LogCapture log;
    const fs::path json = scratch / "us_lexicon_cache.json";
    const Key otherSource = keyOf(0x33);
    const Key otherFilter = keyOf(0x44);
    const auto staleURL = LexiconDerivedCache::cacheURL(json, otherSource, kFilter);
    const auto otherFilterURL = LexiconDerivedCache::cacheURL(json, kSource, otherFilter);
    // Four neighbours for the cleanup: another source with the same filter, the same source with
    // another filter, a derived file of another lexicon, and an unrelated file. Only the first is
    // stale.
    for (const auto& path : {staleURL, otherFilterURL, scratch / "gb_lexicon_cache.derived-x.bin", scratch / "notes.txt"}) {
        std::ofstream(path) << "old";
    }
    const auto url = LexiconDerivedCache::cacheURL(json, kSource, kFilter);
    // A file that does not exist is a normal miss: the result is empty and nothing is logged.
    EXPECT_FALSE(LexiconDerivedCache::load(url, kSource, kFilter));
    EXPECT_TRUE(log.messages().empty());

    LexiconDerivedCache::store({{"w", {"a"}}}, {{"W", {"a"}}}, kSource, kFilter, url);
    EXPECT_TRUE(fs::exists(url));
    EXPECT_FALSE(fs::exists(staleURL));
    EXPECT_TRUE(fs::exists(otherFilterURL));
    EXPECT_TRUE(fs::exists(scratch / "gb_lexicon_cache.derived-x.bin"));
    EXPECT_TRUE(fs::exists(scratch / "notes.txt"));
    EXPECT_TRUE(log.contains("Wrote derived lexicon cache " + url.filename().string() + " (" +
                             std::to_string(fs::file_size(url)) + " bytes)"));
    EXPECT_TRUE(log.contains("Removed stale derived lexicon cache " + staleURL.filename().string()));

    const auto maps = LexiconDerivedCache::load(url, kSource, kFilter);
    ASSERT_TRUE(maps);
    EXPECT_EQ(maps->caseSensitive, (PhonemeMap{{"W", {"a"}}}));
    // Another filter's keys refuse the file with a warning.
    EXPECT_FALSE(LexiconDerivedCache::load(url, kSource, otherFilter));
    const auto warning = log.find("Ignoring derived lexicon cache ");
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->message, "Ignoring derived lexicon cache " + url.filename().string() +
                                    ": derived from other JSON bytes or another token filter");
    EXPECT_EQ(warning->level, AppLogger::Level::warning);
}

}  // namespace
}  // namespace ombrisonic
