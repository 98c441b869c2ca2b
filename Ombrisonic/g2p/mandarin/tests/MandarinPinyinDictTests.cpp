/*
 * Tests build dictionary payloads byte by byte, parse them, and check the readings, the longest
 * phrase length and the errors. singleRecord and phraseRecord write the two record layouts,
 * dictConcat joins records into one payload, and truncationPart turns a failed parse into the name
 * of the part that broke. The first test compares singleRecord with a hand-written byte sequence,
 * so the tests that use it rest on a known layout. The last test writes such payloads to disk and
 * reads them back through load.
 */
#include "ombrisonic/g2p/mandarin/MandarinPinyinDict.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace mandarin_pinyin_dict_tests {

using ombrisonic::MandarinPinyinDict;
using Bytes = std::vector<std::uint8_t>;
using Readings = std::vector<std::string>;

void dictAppendText(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

// The layout is the code point in four little-endian bytes, one count byte, then each reading as a
// length byte followed by its UTF-8 text. Count and lengths are narrowed to one byte, so more than
// 255 readings, or a reading over 255 bytes, would give a wrong record.
Bytes singleRecord(std::uint32_t scalar, const Readings& readings) {
    Bytes out = {static_cast<std::uint8_t>(scalar), static_cast<std::uint8_t>(scalar >> 8),
                 static_cast<std::uint8_t>(scalar >> 16), static_cast<std::uint8_t>(scalar >> 24),
                 static_cast<std::uint8_t>(readings.size())};
    for (const auto& r : readings) {
        out.push_back(static_cast<std::uint8_t>(r.size()));
        dictAppendText(out, r);
    }
    return out;
}

// The word's length comes first as two little-endian bytes and counts bytes, not characters: 你好 is
// written as 6, 0. The readings then follow in the same form as in singleRecord.
Bytes phraseRecord(const std::string& word, const Readings& readings) {
    Bytes out = {static_cast<std::uint8_t>(word.size()), static_cast<std::uint8_t>(word.size() >> 8)};
    dictAppendText(out, word);
    out.push_back(static_cast<std::uint8_t>(readings.size()));
    for (const auto& r : readings) {
        out.push_back(static_cast<std::uint8_t>(r.size()));
        dictAppendText(out, r);
    }
    return out;
}

Bytes dictConcat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Returns the part named by the LoadError and checks the full message on the way. A parse that
// succeeds yields a text that matches no expected part, so the caller's comparison fails rather
// than passing unnoticed. Other exception types go through to the test.
std::string truncationPart(const std::function<void()>& parse) {
    try {
        parse();
    } catch (const MandarinPinyinDict::LoadError& error) {
        EXPECT_EQ(error.errorDescription(), "Mandarin G2P dict " + error.part() + " is truncated");
        return error.part();
    }
    return "(no error)";
}

TEST(MandarinPinyinDict, ExampleRecordAndEmptyEntries) {
    // The first four bytes are 0x4E00 with the lowest byte first, then one reading of three bytes:
    // 0x79 is y and 0xC4 0xAB is ī in UTF-8.
    const Bytes example = {0x00, 0x4E, 0x00, 0x00, 0x01, 0x03, 0x79, 0xC4, 0xAB};
    const auto singles = MandarinPinyinDict::parseSingles(example);
    EXPECT_EQ(singles.at(0x4E00), Readings{"yī"});
    EXPECT_EQ(singleRecord(0x4E00, {"yī"}), example);  // the record writer the other tests use

    // Having no readings and having one empty reading are different results, and the parser must
    // keep them apart.
    const auto withEmpty = MandarinPinyinDict::parseSingles(dictConcat({singleRecord(0x597D, {}), singleRecord(0x4E86, {""})}));
    EXPECT_EQ(withEmpty.at(0x597D), Readings{});
    EXPECT_EQ(withEmpty.at(0x4E86), Readings{""});

    // When a key occurs twice, the later record replaces the earlier one; the readings are not
    // merged.
    const auto later = MandarinPinyinDict::parseSingles(dictConcat({singleRecord(0x597D, {"hǎo"}), singleRecord(0x597D, {"hào"})}));
    EXPECT_EQ(later.at(0x597D), Readings{"hào"});
    const auto laterPhrase = MandarinPinyinDict::parsePhrases(dictConcat({phraseRecord("你好", {"nǐ", "hǎo"}), phraseRecord("你好", {"x"})}));
    EXPECT_EQ(laterPhrase.at("你好"), Readings{"x"});
}

TEST(MandarinPinyinDict, EmptyPayloadsAndMaxPhraseLength) {
    // An empty payload is valid, not truncated. The maximum length is then 1 rather than 0.
    const MandarinPinyinDict empty(MandarinPinyinDict::parsePhrases({}), MandarinPinyinDict::parseSingles({}));
    EXPECT_TRUE(empty.phrases().empty());
    EXPECT_TRUE(empty.singles().empty());
    EXPECT_EQ(empty.maxPhraseCharCount(), 1);

    const auto phrases = MandarinPinyinDict::parsePhrases(dictConcat({
        phraseRecord("你好", {"nǐ", "hǎo"}), phraseRecord("一心一意", {"yī", "xīn", "yī", "yì"}),
        phraseRecord("中国", {"zhōng", "guó"}),
    }));
    const MandarinPinyinDict dict(phrases, {});
    EXPECT_EQ(dict.maxPhraseCharCount(), 4);  // 12 bytes, 4 characters
    ASSERT_NE(dict.phrase("你好"), nullptr);
    EXPECT_EQ(*dict.phrase("你好"), (Readings{"nǐ", "hǎo"}));
    // The start of a stored phrase is not a match by itself; an unknown phrase gives a null
    // pointer, not an exception.
    EXPECT_EQ(dict.phrase("你"), nullptr);
}

TEST(MandarinPinyinDict, PhraseKeysCompareUnderCanonicalEquivalence) {
    // The key is stored with e and a combining accent, five code points, and looked up with the
    // single code point é. Both spellings must reach the same entry, and the length counts four
    // characters as a reader sees them.
    const MandarinPinyinDict dict({{"cafe\u0301", {"x"}}}, {});
    ASSERT_NE(dict.phrase("caf\u00E9"), nullptr);
    EXPECT_EQ(dict.maxPhraseCharCount(), 4);
}

TEST(MandarinPinyinDict, TruncationNamesThePart) {
    const auto single = singleRecord(0x4E00, {"yī"});
    const auto phrase = phraseRecord("你好", {"nǐ"});
    // The count byte promises one reading, but no length byte follows it.
    const Bytes singleHeaderOnly = {0x00, 0x4E, 0x00, 0x00, 0x01};
    // Without its last byte, the reading still declares three bytes while two remain.
    Bytes singleShortReading(single.begin(), single.end() - 1);
    // 0xFF never occurs in UTF-8. The declared length fits, so this reaches the text check and not
    // the length check.
    Bytes singleBadUtf8 = {0x00, 0x4E, 0x00, 0x00, 0x01, 0x01, 0xFF};
    // The length field says 16 bytes and two follow.
    Bytes phraseWordPastEnd = {0x10, 0x00, 'a', 'b'};
    // The closing zero is a valid reading count, so the bad word is the only thing wrong with this
    // record.
    Bytes phraseBadWord = {0x01, 0x00, 0xFF, 0x00};
    Bytes phraseHeaderOnly = {0x01, 0x00, 'a', 0x01};
    Bytes phraseShortReading(phrase.begin(), phrase.end() - 1);
    Bytes phraseBadReading = {0x01, 0x00, 'a', 0x01, 0x01, 0xFF};
    // The second row adds a lone byte after a complete record: a remainder too short for a header
    // is an error, not padding to be skipped.
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { MandarinPinyinDict::parseSingles(Bytes{0, 0x4E, 0, 0}); }, "singles"},
        {[&] { MandarinPinyinDict::parseSingles(dictConcat({single, Bytes{1}})); }, "singles"},
        {[&] { MandarinPinyinDict::parseSingles(singleHeaderOnly); }, "singles pinyin"},
        {[&] { MandarinPinyinDict::parseSingles(singleShortReading); }, "singles pinyin payload"},
        {[&] { MandarinPinyinDict::parseSingles(singleBadUtf8); }, "singles pinyin utf8"},
        {[&] { MandarinPinyinDict::parsePhrases(Bytes{0x02, 0x00}); }, "phrases"},
        {[&] { MandarinPinyinDict::parsePhrases(phraseWordPastEnd); }, "phrases payload"},
        {[&] { MandarinPinyinDict::parsePhrases(phraseBadWord); }, "phrases utf8"},
        {[&] { MandarinPinyinDict::parsePhrases(phraseHeaderOnly); }, "phrases pinyin"},
        {[&] { MandarinPinyinDict::parsePhrases(phraseShortReading); }, "phrases pinyin payload"},
        {[&] { MandarinPinyinDict::parsePhrases(phraseBadReading); }, "phrases pinyin utf8"},
    };
    for (const auto& [parse, part] : cases) EXPECT_EQ(truncationPart(parse), part);
}

TEST(MandarinPinyinDict, LoadReadsBothFiles) {
    const auto dir = std::filesystem::path(testing::TempDir()) / "mandarin_dict_load";
    std::filesystem::create_directories(dir);
    // Binary mode keeps the bytes as they are on platforms that translate line ends. The stream is
    // a temporary, so the file is closed when the statement ends and load can read all of it.
    const auto write = [&](const std::string& name, const Bytes& bytes) {
        std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          static_cast<std::streamsize>(bytes.size()));
    };
    write("pinyin_single.bin", singleRecord(0x597D, {"hǎo", "hào"}));
    write("pinyin_phrases.bin", phraseRecord("你好", {"nǐ", "hǎo"}));
    const auto dict = MandarinPinyinDict::load(dir / "pinyin_single.bin", dir / "pinyin_phrases.bin");
    EXPECT_EQ(*dict.single(0x597D), (Readings{"hǎo", "hào"}));
    EXPECT_EQ(dict.maxPhraseCharCount(), 2);
    // A file that is not there and a file that is cut short raise different exception types, so a
    // caller can tell them apart.
    EXPECT_THROW(MandarinPinyinDict::load(dir / "missing.bin", dir / "pinyin_phrases.bin"),
                 std::filesystem::filesystem_error);
    write("bad.bin", Bytes{1, 2});
    EXPECT_THROW(MandarinPinyinDict::load(dir / "pinyin_single.bin", dir / "bad.bin"), MandarinPinyinDict::LoadError);
    std::filesystem::remove_all(dir);
}

}  // namespace mandarin_pinyin_dict_tests
