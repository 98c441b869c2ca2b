/*
 * Follows Japanese text from the MeCab binary files to phonemes, using one small fixture
 * dictionary. JapaneseMecabDictionary checks and opens the folder, JapaneseTokenizer shares
 * ownership of it and picks a path through known and unknown words, and JapaneseG2P builds on the
 * same folder plus a word list. Tests that need damaged files change bytes in a private copy, so
 * the fixture itself stays as it is for the others.
 */
#include "ombrisonic/g2p/KokoroAneError.h"
#include "ombrisonic/g2p/japanese/JapaneseG2P.h"
#include "ombrisonic/g2p/japanese/JapaneseMecabDictionary.h"
#include "ombrisonic/g2p/japanese/JapaneseTokenizer.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace japanese_dictionary_tests {

using namespace ombrisonic;

const std::filesystem::path fixtureFolder = tvtest::fixturePath("g2p/japanese");

std::vector<char> readBytes(const std::filesystem::path& path) {
    // Binary mode keeps the bytes exactly as stored. A file that cannot be opened reads as empty
    // instead of raising an error.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::filesystem::path& path, const std::vector<char>& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Writes little-endian whatever the host: 102 becomes 66 00 00 00 in hex. The four bytes must
// already exist, as the vector is not grown.
void putU32(std::vector<char>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A copy of the fixture folder whose one file the test rewrites.
struct EditedFolder {
    tvtest::ScratchDir dir;
    // The fixture folder must stay flat: the iterator does not descend, and copy_file fails on a
    // subfolder.
    EditedFolder() {
        for (const auto& entry : std::filesystem::directory_iterator(fixtureFolder)) {
            std::filesystem::copy_file(entry.path(), dir.path() / entry.path().filename());
        }
    }
    std::vector<char> read(const std::string& name) const { return readBytes(dir.path() / name); }
    void write(const std::string& name, const std::vector<char>& bytes) const { writeBytes(dir.path() / name, bytes); }
};

// Gives the error text, or "loaded" if nothing was thrown, so that a caller can compare either
// with one check. Other exception types pass through and fail the test.
std::string loadFailure(const std::filesystem::path& folder) {
    try {
        JapaneseMecabDictionary dictionary(folder);
    } catch (const KokoroAneError& e) {
        EXPECT_EQ(e.errorCase(), KokoroAneError::Case::modelNotLoaded);
        return e.what();
    }
    return "loaded";
}

// Validation reasons travel in the model name of modelNotLoaded, so each message carries that
// frame around it.
std::string wrapped(const std::string& reason) { return "KokoroAne model '" + reason + "' not loaded. Call initialize() first."; }

TEST(JapaneseMecabDictionary, ValidationMessages) {
    struct Edit {
        std::string file;
        // Receives the whole content of the file and edits it in place.
        std::function<void(std::vector<char>&)> change;
        std::string reason;
    };
    // Taken from the fixture rather than written out, so that the expected messages still hold
    // when the fixture changes.
    const std::size_t sysSize = readBytes(fixtureFolder / "sys.dic").size();
    const std::size_t charSize = readBytes(fixtureFolder / "char.bin").size();
    // The header of a .dic file takes 72 bytes, so 71 is truncated and 72 zero bytes get as far as
    // the section check. A token section of 15 bytes counts as empty because a MeCab token needs
    // 16. For char.bin, 262144 is 4 + 0 * 32 + 4 * 65535, the right size for no categories, so the
    // zero count alone is refused. A 1×1 matrix.bin has two 16-bit sizes and one 16-bit cost, 6
    // bytes, so one more makes 7.
    const std::vector<Edit> edits = {
        {"sys.dic", [](auto& b) { b.resize(71); }, "MeCab dictionary sys.dic is truncated"},
        {"unk.dic", [](auto& b) { putU32(b, 4, 101); }, "MeCab dictionary unk.dic has version 101, expected 102"},
        {"sys.dic", [](auto& b) { b.assign(72, 0); putU32(b, 4, 102); }, "MeCab dictionary sys.dic has an empty section"},
        {"sys.dic", [](auto& b) { putU32(b, 28, 15); }, "MeCab dictionary sys.dic has an empty section"},
        {"sys.dic", [](auto& b) { b.push_back(0); },
         "MeCab dictionary sys.dic is " + std::to_string(sysSize + 1) + " bytes, header implies " + std::to_string(sysSize)},
        {"sys.dic", [](auto& b) { b.pop_back(); },
         "MeCab dictionary sys.dic is " + std::to_string(sysSize - 1) + " bytes, header implies " + std::to_string(sysSize)},
        {"sys.dic", [](auto& b) { putU32(b, 16, 2); }, "MeCab dictionary contexts 2\u00D71 do not match matrix.bin 1\u00D71"},
        {"char.bin", [](auto& b) { b.resize(3); }, "MeCab char.bin is truncated"},
        {"char.bin", [](auto& b) { b.push_back(0); },
         "MeCab char.bin is " + std::to_string(charSize + 1) + " bytes with 11 categories"},
        {"char.bin", [](auto& b) { b.assign(262144, 0); }, "MeCab char.bin is 262144 bytes with 0 categories"},
        {"matrix.bin", [](auto& b) { b.resize(2); }, "MeCab matrix.bin is truncated"},
        {"matrix.bin", [](auto& b) { b.push_back(0); }, "MeCab matrix.bin is 7 bytes for 1\u00D71 contexts"},
    };
    for (const auto& edit : edits) {
        // A new copy for each edit, so that faults do not add up and hide one another.
        EditedFolder folder;
        auto bytes = folder.read(edit.file);
        edit.change(bytes);
        folder.write(edit.file, bytes);
        EXPECT_EQ(loadFailure(folder.dir.path()), wrapped(edit.reason)) << edit.reason;
        // The context mismatch shows only when sys.dic is held against matrix.bin, so the check of
        // a single file has to accept it. Each other fault is visible in the file alone.
        if (edit.reason.find("do not match") == std::string::npos) {
            EXPECT_THROW(JapaneseMecabDictionary::validateAssetFile(edit.file, folder.dir.path() / edit.file), KokoroAneError);
        } else {
            EXPECT_NO_THROW(JapaneseMecabDictionary::validateAssetFile(edit.file, folder.dir.path() / edit.file));
        }
    }
}

TEST(JapaneseMecabDictionary, AssetCheck) {
    tvtest::ScratchDir dir;
    writeBytes(dir / "ja_words.txt", {});
    try {
        JapaneseMecabDictionary::validateAssetFile("ja_words.txt", dir / "ja_words.txt");
        FAIL();
    } catch (const KokoroAneError& e) {
        EXPECT_EQ(std::string(e.what()), wrapped("Japanese G2P asset ja_words.txt is empty"));
    }
    // One byte is enough: for the word list this check looks at emptiness, not content.
    writeBytes(dir / "ja_words.txt", {'x'});
    EXPECT_NO_THROW(JapaneseMecabDictionary::validateAssetFile("ja_words.txt", dir / "ja_words.txt"));
    for (const char* name : {"sys.dic", "unk.dic", "char.bin", "matrix.bin"}) {
        EXPECT_NO_THROW(JapaneseMecabDictionary::validateAssetFile(name, fixtureFolder / name));
    }
    // A missing file is reported as a filesystem error, unlike a malformed one.
    EXPECT_THROW(JapaneseMecabDictionary::validateAssetFile("sys.dic", dir / "missing"), std::filesystem::filesystem_error);
}

TEST(JapaneseMecabDictionary, LookupsAndCategories) {
    const JapaneseMecabDictionary dictionary(fixtureFolder);
    EXPECT_EQ(dictionary.categoryNames().size(), 11u);
    EXPECT_EQ(dictionary.categoryNames()[3], "SYMBOL");
    EXPECT_EQ(dictionary.categoryNames()[6], "HIRAGANA");
    EXPECT_EQ(dictionary.categoryNames()[7], "KATAKANA");
    const std::string text = "こんにちは";
    // The span only views the bytes of text, which must outlive it.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    // Positions are byte offsets, end before start. The five kana take 3 bytes each, so the end is
    // 15 and the last kana starts at 12.
    const auto entries = dictionary.system().lookup(bytes, bytes.size(), 0);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].byteLength, static_cast<std::int64_t>(text.size()));
    // Part of speech, pronunciation and written reading: the final は is spoken ワ but spelled ハ.
    EXPECT_EQ(dictionary.system().features(entries[0].featureOffset), (std::array<std::string, 3>{"感動詞", "コンニチワ", "コンニチハ"}));
    EXPECT_EQ(dictionary.system().lookup(bytes, bytes.size(), 12).size(), 1u);  // は alone at the last character
    EXPECT_TRUE(dictionary.system().lookup(bytes, bytes.size(), 3).empty());
    // An offset far outside the feature text gives three empty strings instead of an error.
    EXPECT_EQ(dictionary.system().features(1 << 30), (std::array<std::string, 3>{}));
    const auto katakana = dictionary.charInfo(U'テ');
    EXPECT_EQ(katakana.defaultCategory, 7);
    EXPECT_TRUE(katakana.groupRun);
    EXPECT_TRUE(katakana.alwaysUnknown);
    EXPECT_EQ(katakana.unknownLength, 2);
    // The table stops within 16 bits, so characters above it share the entry of character 0.
    EXPECT_EQ(dictionary.charInfo(U'\U0001F600').defaultCategory, dictionary.charInfo(U'\0').defaultCategory);
    EXPECT_EQ(dictionary.connectionCost(0, 0), 0);
    // Context 5 lies outside the 1×1 matrix and costs 0.
    EXPECT_EQ(dictionary.connectionCost(5, 0), 0);
}

TEST(JapaneseMecabDictionary, ACorruptTrieEndsTheSearch) {
    EditedFolder folder;
    auto bytes = folder.read("sys.dic");
    // Every unit's base points far outside the trie.
    const std::uint32_t darts = static_cast<std::uint8_t>(bytes[24]) | (static_cast<std::uint8_t>(bytes[25]) << 8) |
                                (static_cast<std::uint8_t>(bytes[26]) << 16) | (static_cast<std::uint8_t>(bytes[27]) << 24);
    // Each unit takes 8 bytes and only its first four, the base, are changed. Even units get
    // 0x7FFFFFF0 and odd ones 0xFFFFFFF0, which is -16 as a signed number, so both ends of the
    // range are tried. The section sizes stay the same, so the dictionary still loads and the
    // lookup itself has to notice.
    for (std::size_t unit = 0; unit < darts / 8; ++unit) putU32(bytes, 72 + 8 * unit, 0x7FFFFFF0u + (unit % 2 ? 0x80000000u : 0));
    folder.write("sys.dic", bytes);
    const JapaneseMecabDictionary dictionary(folder.dir.path());
    const std::string text = "東京";
    const std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    EXPECT_TRUE(dictionary.system().lookup(span, span.size(), 0).empty());
}

using Word = JapaneseTokenizer::Word;

TEST(JapaneseTokenizer, DictionaryAndUnknownWords) {
    const JapaneseTokenizer tokenizer(std::make_shared<const JapaneseMecabDictionary>(fixtureFolder));
    EXPECT_TRUE(tokenizer.tokenize("").empty());
    EXPECT_TRUE(tokenizer.tokenize(" \t\u3000").empty());
    EXPECT_EQ(tokenizer.tokenize("今日は 東京"),
              (std::vector<Word>{{"今日", "キョー", "キョウ", 2, false}, {"は", "ワ", "ハ", 6, false},
                                 {"東京", "トーキョー", "トウキョウ", 2, false}}));
    // A katakana run: grouped whole, and proposed even where the dictionary's テレビ starts (always unknown).
    EXPECT_EQ(tokenizer.tokenize("テレビ"), (std::vector<Word>{{"テレビ", "", "", 7, true}}));
    // Hiragana is not always unknown: the dictionary word wins however dear.
    EXPECT_EQ(tokenizer.tokenize("ねこ"), (std::vector<Word>{{"ねこ", "ネコ", "ネコ", 6, false}}));
    // Kanji: unknown lengths of 1 and 2 characters, no grouping.
    const auto kanji = tokenizer.tokenize("猫犬鳥");
    // An unknown kanji word spans at most two characters, so three need two words. Where the cut
    // falls is left open, hence the joined surfaces below.
    ASSERT_EQ(kanji.size(), 2u);
    EXPECT_EQ(kanji[0].surface + kanji[1].surface, "猫犬鳥");
    EXPECT_TRUE(kanji[0].isUnknown);
    // Two characters fit into one unknown word, which wins over two single ones.
    EXPECT_EQ(tokenizer.tokenize("猫犬"), (std::vector<Word>{{"猫犬", "", "", 2, true}}));
    // Unknown words carry no readings even when their features have them.
    const std::int64_t snowman = tokenizer.dictionary().charInfo(U'☃').defaultCategory;
    // The category comes from the dictionary, so the row does not depend on its number.
    EXPECT_EQ(tokenizer.tokenize("☃"), (std::vector<Word>{{"☃", "", "", snowman, true}}));
}

TEST(JapaneseTokenizer, CategoryWithoutANameReadsDefault) {
    EditedFolder folder;
    auto chars = folder.read("char.bin");
    // A 4-byte count, 11 names of 32 bytes, then 4 bytes per character: 4 + 352 + 4 * 9731 =
    // 39280.
    const std::size_t offset = 4 + 32 * 11 + 4 * 0x2603;  // ☃
    putU32(chars, offset, (20u << 18) | (1u << 30));  // category 20 (unnamed), grouped, no mask bit
    folder.write("char.bin", chars);
    const JapaneseTokenizer tokenizer(std::make_shared<const JapaneseMecabDictionary>(folder.dir.path()));
    // The grouping flag joins nothing here, because without a mask bit the second ☃ does not
    // continue the run. The words keep category 20 even though the unknown entries of the default
    // one serve them.
    EXPECT_EQ(tokenizer.tokenize("☃☃"), (std::vector<Word>{{"☃", "", "", 20, true}, {"☃", "", "", 20, true}}));

    // A category name without unknown entries leaves no path.
    std::copy_n("NOPE\0\0\0\0", 8, chars.begin() + 4 + 32 * 2);  // KANJI
    folder.write("char.bin", chars);
    const JapaneseTokenizer renamed(std::make_shared<const JapaneseMecabDictionary>(folder.dir.path()));
    // 猫 is not in the dictionary and its renamed category offers no unknown word, so the result is
    // empty rather than an error. Known words need no category entry and still come through.
    EXPECT_TRUE(renamed.tokenize("猫").empty());
    EXPECT_EQ(renamed.tokenize("東京").size(), 1u);
}

TEST(JapaneseG2P, Phonemize) {
    const JapaneseG2P g2p(fixtureFolder);
    // The last row passes through every stage: the digits and 〜 turn into "さん からご ", which is
    // tokenized and read, and the outer spaces are gone from the result.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"東京", "toːkʲoː"},
        {"切手", "kʲiʔte"},
        {"新聞", "ɕimbɯɴ"},
        {"銀行", "ɡʲiŋkoː"},
        {"こんにちは", "koɲɲiʨiβa"},
        {"今日は", "kʲoː βa"},
        {"私へ", "βataɕi e"},
        {"ティー", "tʲiː"},
        {"心", "kokoɾo"},
        {"鈴木", "sɨzɨkʲi"},
        {"あった", "aʔta"},
        {"「はい」。", "“hai”."},
        {"(注)", "«ʨɨː»"},
        {"東京・東京", "toːkʲoː toːkʲoː"},
        {"新聞銀行", "ɕimbɯŋɡʲiŋkoː"},  // a listed word: one word, the nasal assimilates
        {"Apple", "Apple"},
        {" 3〜5 ", "saɴ kaɾaɡo"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(g2p.phonemize(text), expected) << text;
    EXPECT_EQ(g2p.dictionaryWords(), (JapaneseCutlet::WordSet{"新聞銀行", "東京"}));
}

TEST(JapaneseG2P, Failures) {
    const JapaneseG2P g2p(fixtureFolder);
    const auto message = [&](const std::string& text) {
        try {
            g2p.phonemize(text);
        } catch (const KokoroAneError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message(" \n\u3000"), "KokoroAne input processing failed: Japanese G2P received empty text.");
    // The unknown word has no reading and so yields no phonemes. The message quotes the text as
    // given, with its spaces.
    EXPECT_EQ(message(" 猫 "), "KokoroAne input processing failed: Japanese G2P produced no phonemes for ' 猫 '.");

    tvtest::ScratchDir missing;
    EXPECT_THROW(JapaneseG2P{missing.path()}, std::filesystem::filesystem_error);
    EditedFolder folder;
    // The byte 0xFF never occurs in UTF-8, so the list cannot be decoded, although its size would
    // pass the asset check.
    writeBytes(folder.dir.path() / "ja_words.txt", {'\xFF'});
    EXPECT_THROW(JapaneseG2P{folder.dir.path()}, std::filesystem::filesystem_error);
    // The dictionary files are intact here, so this shows that the word list is required too.
    std::filesystem::remove(folder.dir.path() / "ja_words.txt");
    EXPECT_THROW(JapaneseG2P{folder.dir.path()}, std::filesystem::filesystem_error);
}

TEST(JapaneseG2P, WordListLines) {
    // The empty entry comes from lines that hold only white space: they are trimmed but still
    // added. LF, CRLF, CR, vertical tab and U+2028 each end a line, and the repeated 東京 of the
    // last text collapses in the set.
    const JapaneseCutlet::WordSet expected = {"東京", "新聞", ""};
    for (const std::string text : {"東京\n新聞\n \n", "東京\r\n新聞\r\n\t\r\n", "東京\r新聞\r \r", "東京\u2028 新聞\u3000\u2029\u0085 ",
                                   "\n\n東京\v新聞\f \n東京"}) {
        EXPECT_EQ(JapaneseG2P::parseWordList(text), expected) << text;
    }
    EXPECT_TRUE(JapaneseG2P::parseWordList("").empty());
}

}  // namespace japanese_dictionary_tests
